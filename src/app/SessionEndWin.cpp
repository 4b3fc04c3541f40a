#include "app/SessionEnd.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Windows asks every top-level window with WM_QUERYENDSESSION whether the session may end (Qt answers
// yes), then tells it with WM_ENDSESSION whether it does. Qt would answer the latter by closing the
// windows, which asks the exit dialog; the program ends without it instead, as Windows ends the process
// soon after (a board's network is left first: the Wi-Fi port asks for the network before at once, and
// the quit waits for it no longer than its limit). A session end that was called off (wParam FALSE)
// changes nothing.
struct SessionEndWatcher::Private final : QAbstractNativeEventFilter
{
    explicit Private(AppExit &exit) : exit(exit) {}

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override
    {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_ENDSESSION || msg->wParam == FALSE)
            return false;
        if (!ended) {
            ended = true;
            exit.exitApp();
        }
        if (result)
            *result = 0;
        return true;
    }

    AppExit &exit;
    bool ended = false;
};

SessionEndWatcher::SessionEndWatcher(AppExit &exit) : d(std::make_unique<Private>(exit))
{
    if (auto *app = QCoreApplication::instance())
        app->installNativeEventFilter(d.get());
}

SessionEndWatcher::~SessionEndWatcher()
{
    if (auto *app = QCoreApplication::instance())
        app->removeNativeEventFilter(d.get());
}
