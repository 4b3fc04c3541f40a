#include "link/Reconnection.h"

#include "core/AppContext.h"
#include "link/Channel.h"

Reconnection::Reconnection(AppContext &context, Channel &channel)
    : QObject(&channel), m_ctx(context), m_channel(channel)
{
    m_held.setSingleShot(true);
    // Never early: an attempt that came before the end of the throttle's period would be refused again.
    m_held.setTimerType(Qt::PreciseTimer);
    connect(&m_held, &QTimer::timeout, this, &Reconnection::attemptWhenAllowed);
    m_probe.setSingleShot(true);
    m_probe.setTimerType(Qt::PreciseTimer); // the whole wait, not up to 5 % less
    connect(&m_probe, &QTimer::timeout, this, &Reconnection::probeUnanswered);
    if (NetworkWatch *watch = m_ctx.networkWatch) {
        connect(watch, &NetworkWatch::availableChanged, this, &Reconnection::networkChanged);
        connect(watch, &NetworkWatch::woke, this, &Reconnection::probe);
    }
}

bool Reconnection::networkAbsent() const
{
    return m_ctx.networkWatch && !m_ctx.networkWatch->isAvailable();
}

void Reconnection::attemptWhenAllowed()
{
    if (!m_ctx.session.isSignedIn() || networkAbsent() || m_channel.socketConnected())
        return;
    const qint64 left = m_channel.throttleLeftMs();
    if (left > 0) {
        qCInfo(lcLink) << "next connection attempt in" << left << "ms";
        m_held.start(int(left));
        return;
    }
    m_channel.connectToServer();
}

void Reconnection::reset()
{
    m_held.stop();
    m_probe.stop();
    m_probed = nullptr;
}

void Reconnection::textArrived()
{
    if (m_probe.isActive() && m_channel.socket() == m_probed) {
        m_probe.stop();
        m_probed = nullptr;
    }
}

void Reconnection::networkChanged(bool available)
{
    qCInfo(lcLink) << (available ? "the network is back" : "the network has gone");
    if (!available) {
        m_held.stop();
        return;
    }
    // A channel that was up across the change may have lost its way (another network, another address):
    // it is asked, as after a wake.
    probe();
}

void Reconnection::probe()
{
    if (!m_channel.hasLiveChannel()) {
        attemptWhenAllowed();
        return;
    }
    if (m_probe.isActive())
        return; // the ping of the probe running already will do
    qCInfo(lcLink) << "asking the channel whether it still answers";
    m_probed = m_channel.socket();
    m_probe.start(m_ctx.timing.wakeProbe);
    m_channel.sendPing();
}

void Reconnection::probeUnanswered()
{
    const bool same = m_probed && m_channel.socket() == m_probed && m_channel.hasLiveChannel();
    m_probed = nullptr;
    if (!same)
        return;
    qCInfo(lcLink) << "no answer on the channel; opening a new one";
    m_channel.failCurrentChannel();
    attemptWhenAllowed();
}
