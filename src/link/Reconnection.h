#pragma once

// The channel's answer to what the computer says of its network and its sleep (NetworkWatch, through the
// context): no connection attempt while there is no network; one at once when it comes back; and after a
// wake, a ping that must be answered within `Timing::wakeProbe`, or the channel is given up and opened
// again. Every attempt keeps to the throttle: one that it holds back goes when the throttle's period
// ends, by a single-shot timer, not at the next tick.

#include <QObject>
#include <QPointer>
#include <QTimer>

class AppContext;
class Channel;
class ChannelSocket;

class Reconnection : public QObject
{
    Q_OBJECT
public:
    Reconnection(AppContext &context, Channel &channel);

    // The system says that there is no network: an attempt now would be spent for nothing.
    bool networkAbsent() const;
    // A connection attempt now, or when the throttle lets the next one pass; nothing while there is no
    // session, no network or an up channel.
    void attemptWhenAllowed();
    // The channel has made an attempt (or closed for a sign-out): nothing held or probed is left.
    void reset();
    // A text has arrived on the channel: a probe is answered.
    void textArrived();

private:
    void networkChanged(bool available);
    // The channel may be dead without knowing it: a ping, and the probe's timer.
    void probe();
    void probeUnanswered();

    AppContext &m_ctx;
    Channel &m_channel;
    QTimer m_held;                    // the attempt the throttle holds back
    QTimer m_probe;                   // the wait for an answer to the probe's ping
    QPointer<ChannelSocket> m_probed; // the channel the probe is for
};
