#pragma once

#include "SimFaults.h"
#include "SimRoutes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QHttpServerRequest;
class QWebSocket;

namespace lumivoke::sim {

class HttpFront;
class HttpReply;
class SimBoard;
class SimState;

struct SimOptions
{
    QHostAddress address = QHostAddress::LocalHost;
    quint16 cloudPort = 8443;  // 0: any free port
    quint16 devicePort = 8081; // 0: any free port
    QString certFile;          // PEM certificate of the cloud's TLS port
    QString keyFile;           // its PEM private key
    QString seedFile;          // JSON seed of accounts, boards and the local board
    std::chrono::milliseconds restartDowntime{5000}; // how long a restarted board stays offline
    QString outboxDir;         // where mailed codes go, one file per message; empty: mail cannot be sent
    std::chrono::milliseconds codeLifetime = std::chrono::minutes(10); // how long a mailed code is valid
};

// Plays both peers of the client in one process, with in-memory state:
// the cloud (HTTPS REST + WebSocket channel on one TLS port) and one board in access-point mode (HTTP).
class SimServer : public QObject
{
    Q_OBJECT
public:
    explicit SimServer(QObject *parent = nullptr);
    ~SimServer() override;

    // Loads the seed, hashes its passwords and starts listening. False (with *error) on any failure.
    bool start(const SimOptions &options, QString *error = nullptr);

    quint16 cloudPort() const { return m_cloudPort; }
    quint16 devicePort() const { return m_devicePort; }

    // Test hooks.
    // Marks a bound board online or offline and pushes the new list to its account's channels.
    bool setDeviceOnline(qint64 boardId, bool online);
    // The value (0/1) of a relay of any account; nothing for an unknown relay.
    std::optional<int> relayValue(qint64 relayId) const;
    // The board whose access point the computer has joined (a spare or a bound board); false for an
    // unknown id. A login token of the board before stops working.
    bool setNearbyBoard(qint64 boardId);
    // The board's port refuses connections (the computer is not on its access point), or accepts again.
    bool setBoardReachable(bool reachable);
    // How the board writes its following replies (SimFaults.h): whole, cut, or trickled (a slow board).
    void setBoardReplyFault(const ReplyFault &fault);
    // Open channels of all accounts.
    int channelCount() const { return int(m_channels.size()); }

    // Fault switches of the cloud (SimFaults.h); all off after start. None touches the board's port.
    // Stops or resumes listening on the cloud's port: new connections are refused, open ones stay.
    // False when the port cannot be listened on again.
    bool setRefusing(bool refuse);
    bool refusing() const { return m_refusing; }
    // How the cloud writes its following HTTP replies: whole, cut in the middle, or trickled.
    void setReplyFault(const ReplyFault &fault);
    // Sends a text that is not JSON on every open channel; returns on how many.
    int sendGarbage();
    // Sends the account's list, padded to `bytes` bytes, on every open channel; returns on how many.
    int sendOversize(qsizetype bytes);
    // Starts a flood of device lists on every open channel, each channel getting its own account's lists
    // (channels that open meanwhile join in); a flood still running ends first. floodEnded() follows.
    // The relays of an account take the values of each list made for it, so a list asked for meanwhile
    // or later is the last one made.
    void startFlood(const Flood &flood);
    bool flooding() const { return m_floodTimer.isActive(); }
    // A restart: every channel and connection is dropped, the port is refused for `down` and then
    // listened on again (at once for zero). Accounts, boards and tokens survive, as in a real cloud.
    void restartCloud(std::chrono::milliseconds down);

    // For the endpoints of each feature (SimRoutes.h).
    SimState &state() { return *m_state; }
    const SimOptions &options() const { return m_options; }
    // Serves POST /<path> on the cloud's port with the route (path without its leading "/").
    void addCloudRoute(const QString &path, CloudRoute route);
    // The same for an endpoint whose body may also be a JSON array (CloudRequest::list).
    void addCloudListRoute(const QString &path, CloudRoute route);
    // Sends the account's current list on each of its open channels.
    void pushList(int account);

Q_SIGNALS:
    // The cloud listens again after restartCloud's pause.
    void cloudBack();
    // A flood has ended (at the end of its time, or when a new one started).
    void floodEnded(const lumivoke::sim::FloodReport &report);

private:
    void handleCloud(const QHttpServerRequest &request, HttpReply &reply);
    int sendToChannels(const std::function<QString(int account)> &text);
    void acceptChannels();
    void handleChannelText(QWebSocket *channel, const QString &text);
    void floodTick();
    void sendFloodList();
    qint64 unsentBytes(QWebSocket *channel) const;
    void endFlood();

    SimOptions m_options;
    std::unique_ptr<SimState> m_state;
    std::unique_ptr<HttpFront> m_cloud;
    std::unique_ptr<HttpFront> m_device;
    std::unique_ptr<SimBoard> m_board;
    QHash<QString, CloudRoute> m_routes;  // cloud endpoint -> its handler
    QSet<QString> m_listRoutes;           // endpoints that take an array body too
    QHash<QWebSocket *, int> m_channels; // open channel -> account index
    QHash<QWebSocket *, QPointer<QTcpSocket>> m_transports; // open channel -> the connection it runs on
    quint16 m_cloudPort = 0;
    quint16 m_devicePort = 0;
    QHostAddress m_address;
    bool m_refusing = false;
    QTimer m_backTimer; // ends the pause of a restart
    // The flood running, if any: its lists per account, made at the first channel of the account.
    Flood m_flood;
    FloodReport m_floodReport;
    QHash<int, std::shared_ptr<FloodLists>> m_floodLists;
    QHash<int, QString> m_sameLists; // a flood of the same list: that list per account, once made
    qint64 m_floodDue = 0;           // lists whose time has come, made or skipped
    quint64 m_floodSerial = 0;       // serial of the last flood list made, counting on across floods
    QElapsedTimer m_floodClock;
    QTimer m_floodTimer;
};

} // namespace lumivoke::sim
