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

// What a factory reset forgets: the network to join and the relays' states. The labels and settings are
// the cloud's record of the board and stay with it.
void resetToFactory(Board &board);

// The board port: the one board whose access point the computer has joined. A new board is bound to no
// account; a board of an account answers there too when its access point is the one joined.
struct BoardPort
{
    qint64 nearbyId = 0;          // the board that answers; 0 for none
    QByteArray adminPasswordHash; // of the boards' "admin" (one factory password for all)
    QByteArray tokenDigest;       // the one token of the last login; empty when none is valid
};

// Everything the simulated peers know, in memory.
class SimState
{
public:
    // Reads a seed file's JSON text; hashes its passwords (once per process for the same text).
    // On failure returns nothing and sets *error.
    static std::optional<SimState> fromSeed(const QByteArray &json, QString *error);

    std::vector<Account> accounts;
    std::vector<Board> spareBoards; // bound to no account: new boards, removed and reset ones
    BoardPort port;
    SimSecrets secrets;

    // Index of the account, or -1.
    int accountByUsername(const QString &username) const;
    int accountByToken(const QString &token) const;
    // Issues a fresh token for the account; earlier tokens stay valid.
    QString issueToken(int account);
    // The token stops working.
    void revokeToken(const QString &token);

    // The relay with this id and key among the account's boards, and its board; nullptr when none.
    Relay *findRelay(int account, qint64 relayId, const QString &relayKey, Board **board = nullptr);
    // The relay or board with this id anywhere in the state; nullptr when none.
    Relay *relayById(qint64 relayId, int *account = nullptr);
    Board *boardById(qint64 boardId, int *account = nullptr);

    // The board answering on the board port and its account (-1 when it is spare); nullptr for none.
    Board *nearbyBoard(int *account = nullptr);
    // The account's board with this key; nullptr when the account has none.
    Board *boardByKey(int account, const QString &key);

    enum class Binding { Bound, Taken, Unknown };
    // Moves the spare board of this chip and MAC (compared without case) into the account; it is online
    // when it has a network to join. Taken: another account (or this one) holds it.
    Binding bindBoard(int account, const QString &chip, const QString &mac);
    // The board leaves its account and becomes spare, after a factory reset (resetToFactory) or not.
    // False when no account holds it.
    bool unbindBoard(qint64 boardId, bool factoryReset);

    // {"command":"ongetswitches","data":[...]} for the account, compact UTF-8 JSON.
    std::string listMessage(int account) const;

private:
    static std::optional<SimState> readSeed(const QByteArray &json, QString *error);

    QHash<QByteArray, int> m_tokenOwners; // token digest -> account index
};

} // namespace lumivoke::sim
