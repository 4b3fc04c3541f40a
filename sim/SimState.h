#pragma once

#include "SimJson.h"
#include "SimSecrets.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace lumivoke::sim {

struct Relay
{
    qint64 id = 0;
    QString key;
    QString name;        // "Relay1".."Relay3", by position on the board
    QString description; // the user's label
    int value = 0;       // 0 or 1
};

struct Board
{
    qint64 id = 0;
    QString key;
    QString chip;
    QString mac;
    QString name;
    QString description;
    bool online = false;
    qint64 disconnectionTimeout = 0; // minutes
    qint64 timeZone = 0;             // seconds east of UTC
    QString wifiName;
    std::vector<Relay> relays; // always three
    // The relay schedules as last stored ("setscheduler"), exactly as received; empty when never set.
    boost::json::array schedule;
};

struct Account
{
    QString username;
    QByteArray passwordHash; // crypto_pwhash_str
    QString email;
    QString mobile;
    std::vector<Board> boards; // kept in id order
};

// The board that sits in access-point mode next to the user, not yet bound to any account.
struct LocalBoard
{
    Board board;
    QByteArray adminPasswordHash;
    QByteArray tokenDigest; // the one token of its last login; empty when none is valid
    bool bound = false;
};

// Everything the simulated peers know, in memory.
class SimState
{
public:
    // Reads a seed file's JSON text; hashes its passwords (once per process for the same text).
    // On failure returns nothing and sets *error.
    static std::optional<SimState> fromSeed(const QByteArray &json, QString *error);

    std::vector<Account> accounts;
    LocalBoard local;
    SimSecrets secrets;

    // Index of the account, or -1.
    int accountByUsername(const QString &username) const;
    int accountByToken(const QString &token) const;
    // Issues a fresh token for the account; earlier tokens stay valid.
    QString issueToken(int account);

    // The relay with this id and key among the account's boards, and its board; nullptr when none.
    Relay *findRelay(int account, qint64 relayId, const QString &relayKey, Board **board = nullptr);
    // The relay or board with this id anywhere in the state; nullptr when none.
    Relay *relayById(qint64 relayId, int *account = nullptr);
    Board *boardById(qint64 boardId, int *account = nullptr);

    // Moves the local board into the account (it keeps its network name) and marks it online.
    void bindLocalBoard(int account);

    // {"command":"ongetswitches","data":[...]} for the account, compact UTF-8 JSON.
    std::string listMessage(int account) const;

private:
    static std::optional<SimState> readSeed(const QByteArray &json, QString *error);

    QHash<QByteArray, int> m_tokenOwners; // token digest -> account index
};

} // namespace lumivoke::sim
