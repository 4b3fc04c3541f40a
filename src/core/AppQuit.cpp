#include "core/AppQuit.h"

#include "core/AppContext.h"
#include "core/LoadingOverlay.h"

#include <QCoroTimer>
#include <QTimer>

#include <memory>

namespace {

// Goes back to the earlier network, then lets the timer that the quit waits on go off at once. Left to
// run on its own: the quit does not wait past its limit.
QCoro::Task<> goBackThenRing(WifiPort *wifi, std::shared_ptr<QTimer> limit, std::shared_ptr<bool> back)
{
    const WifiFailure failure = co_await wifi->restore();
    if (failure != WifiFailure::None)
        qCDebug(lcWifi) << "going back to the earlier network before the end failed:" << int(failure);
    *back = true;
    if (limit->isActive())
        limit->start(0);
}

} // namespace

QCoro::Task<> AppQuit::quit()
{
    if (m_quitting)
        co_return;
    m_quitting = true;
    if (WifiPort *wifi = m_ctx.wifi) {
        const LoadingOverlay::Busy busy = m_ctx.loadingOverlay().busy();
        auto limit = std::make_shared<QTimer>();
        limit->setSingleShot(true);
        limit->start(m_ctx.timing.quitRestore);
        auto back = std::make_shared<bool>(false);
        goBackThenRing(wifi, limit, back);
        if (!*back)
            co_await *limit;
        if (!*back)
            qCDebug(lcWifi) << "the program ends before the earlier network is back";
    }
    m_quitting = false;
    m_exit.exitApp();
}
