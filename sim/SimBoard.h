#pragma once

#include <QObject>

#include <chrono>
#include <functional>

class QHttpServerRequest;

namespace lumivoke::sim {

class HttpReply;
class SimState;

// The board-local HTTP API of the board whose access point the computer has joined (SimState::port):
// the administrator login, then one command per login token: "changewifi", "restart", "restfactory";
// and the firmware pre-update page. What a command does to a bound board reaches its account's channels
// as fresh lists.
class SimBoard : public QObject
{
    Q_OBJECT
public:
    SimBoard(SimState &state, std::function<void(int account)> pushList, QObject *parent = nullptr);

    void handle(const QHttpServerRequest &request, HttpReply &reply);

    // How long a restarted board stays offline.
    void setRestartDowntime(std::chrono::milliseconds downtime) { m_downtime = downtime; }

private:
    bool takeToken(const QString &token);
    void restart(qint64 boardId);

    SimState &m_state;
    std::function<void(int)> m_pushList;
    std::chrono::milliseconds m_downtime{5000};
};

} // namespace lumivoke::sim
