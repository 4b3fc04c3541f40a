#pragma once

// The realtime channel with the cloud: one WebSocket, a 10-second service tick that keeps it alive,
// reconnection at most once per throttle period (following the computer's network and sleep: see
// Reconnection.h), and delivery of the live device list into the store. It knows no screen: it tells what
// happened through its signals.

#include "link/ChannelSocket.h"
#include "link/DeviceListMessage.h"
#include "link/Reconnection.h"

#include <boost/json/value.hpp>
#include <memory>
#include <QCoroTask>
#include <QDateTime>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

class AppContext;
class DeviceListStore;
struct ChannelLink;

Q_DECLARE_LOGGING_CATEGORY(lcLink)

class Channel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool socketConnected READ socketConnected NOTIFY socketConnectedChanged)
    Q_PROPERTY(bool hasFreshList READ hasFreshList NOTIFY hasFreshListChanged)
public:
    Channel(AppContext &context, DeviceListStore &store, QObject *parent = nullptr);
    ~Channel() override;

    // Starts the periodic service tick (first run one period after the call).
    QCoro::Task<> initializeService();
    // One run of the tick. Reconnects when the channel is down, asks for the device list once it is up
    // and every 17th tick, and pings. An up channel that has stayed silent through
    // `Timing::silentTicksLimit` pinged ticks is given up like a closed one.
    QCoro::Task<> serviceTick();
    // Opens a new channel when there is a token, the channel is not up and the throttle allows it. The
    // older channel, if any, is cut from its handlers and closed first.
    QCoro::Task<> connectToServer();
    // Sends the ping "0" when a channel exists.
    void sendPing();
    // Handles a pong: asks for the device list while a pong should (see setListRequestOnPong).
    void receivePong();
    // Sends {"command":"getswitches","data":""}; false when there is no channel or the send failed.
    QCoro::Task<bool> getSwitches();
    // Sends a text when a channel exists; failures are ignored.
    void sendData(const QString &text);
    // Asks the cloud to push fresh device data.
    QCoro::Task<> readServerDeviceInfo();
    // Puts the device list of the last stored "ongetswitches" message back into the store.
    QCoro::Task<> restoreOffline();
    // Closes the current channel and forgets it (sign-out); no restore and no reconnection follow.
    void closeChannel();
    // The session's token has changed (a new account, a verified profile): closes the channel of the old
    // token and opens one with the new token at once. A new session is not a retry, so the throttle on
    // connection attempts does not hold it back.
    QCoro::Task<> reconnectWithNewToken();

    // True from the first text received on the channel until it closes or fails.
    bool socketConnected() const { return m_socketConnected; }
    // True once a device list has arrived on the channel that is up now; false while it is down or has
    // sent no list yet (the screens then show the stored list and say that they are connecting).
    bool hasFreshList() const { return m_hasFreshList; }
    // The socket of the channel opened last, while it exists.
    ChannelSocket *socket() const { return m_socket.data(); }
    // Called on the network thread with every text as it arrives on a channel opened from now on
    // (measurements).
    void setArrivalProbe(std::function<void(const QString &)> probe) { m_arrivalProbe = std::move(probe); }
    // Whether each pong asks for a fresh device list: while the page does not know the shown board to
    // be online. Off until the page says otherwise.
    void setListRequestOnPong(bool on) { m_listRequestOnPong = on; }
    // What the screens derive from every list, made on the worker thread that parses it and kept with
    // the list in the store. Runs on that thread: it may read only the list it is given.
    void setListDigester(ListDigester digester) { m_digester = std::move(digester); }

    // The compact text of a command message: {"command":<command>,"data":<data>}.
    static QString commandMessage(std::string_view command, const boost::json::value &data = boost::json::string());

Q_SIGNALS:
    void socketConnectedChanged();
    void hasFreshListChanged();
    // A device list arrived, replaced the store's list and was kept under "devices".
    void deviceListArrived();
    // The channel opened last closed or failed (not a refused token, which the session reports); the
    // offline list and a reconnection follow.
    void channelFailed();
    // Something the screens show may have changed (a message was handled, the channel went down).
    void refreshNeeded();

private:
    friend struct ChannelProbe; // tests read and set the tick's counters
    friend class Reconnection;

    // How long the throttle still holds the next attempt back; 0 when it would pass now.
    qint64 throttleLeftMs() const;
    // The channel opened last is still in use: neither failed nor given up.
    bool hasLiveChannel() const;

    void setSocketConnected(bool up);
    void setHasFreshList(bool fresh);
    void retireCurrentChannel(bool polite);
    void cancelSubscription();
    bool sendOnChannel(const QString &text);
    void openChannel(const QUrl &url);
    void onTextsWaiting(const std::shared_ptr<ChannelLink> &link);
    QCoro::Task<> drainTexts(std::shared_ptr<ChannelLink> link);
    QCoro::Task<> handleText(std::shared_ptr<ChannelLink> link, QByteArray text);
    void dropForBadText(const std::shared_ptr<ChannelLink> &link);
    QCoro::Task<> onChannelFailed(std::shared_ptr<ChannelLink> link);
    void applyList(DeviceList list, std::shared_ptr<ListDigest> digest);
    void storeList(QByteArray utf8, const TextFingerprint &fingerprint);
    QCoro::Task<> writePendingLists();
    void trimSoon(qsizetype bytes);
    void failCurrentChannel();
    void onTokenRefused(const std::shared_ptr<ChannelLink> &link);
    // A sign-in or sign-out: the channel closed and the device list emptied.
    void endSessionChannel();

    AppContext &m_ctx;
    DeviceListStore &m_store;

    QThread m_networkThread;                   // where the sockets are read and written
    std::function<void(const QString &)> m_arrivalProbe;
    QPointer<ChannelSocket> m_socket;          // the channel opened last
    std::shared_ptr<ChannelLink> m_link;       // its handlers' shared state
    QList<QMetaObject::Connection> m_subscription;
    bool m_socketConnected = false;
    bool m_hasFreshList = false;
    bool m_listRequestOnPong = false;
    QDateTime m_connectTime;                   // start of the last attempt that passed the throttle
    bool m_timerBusy = false;
    int m_pingCounter = 0;
    bool m_switchesRequested = false;          // the channel opened last has asked for the list
    int m_silentTicks = 0;                     // ticks since the last text arrived on an up channel
    // The list the store holds, when it came from the channel: its fingerprint, not its text (a list can be
    // tens of megabytes).
    TextFingerprint m_appliedList;
    // The "devices" preference: the list last handed to the writer, and the newest one waiting for it.
    TextFingerprint m_storedList;
    struct PendingList
    {
        QByteArray utf8;
        TextFingerprint fingerprint;
    };
    std::optional<PendingList> m_pendingList;
    bool m_writingLists = false;
    QTimer m_serviceTimer;
    // Attempts when the network comes back, and the channel's probe after a wake.
    Reconnection *m_reconnection;
    // After a run of large texts, the freed memory goes back to the system once the channel is quiet.
    QTimer m_trimTimer;
    ListDigester m_digester;
    qsizetype m_bytesSinceTrim = 0;
};
