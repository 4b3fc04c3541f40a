/*
 * Builds the simulator's in-memory state from a JSON seed, then serves look-ups and changes on it.
 * One SeedReader walks the parsed seed and keeps its first problem, at which the loops stop; a
 * state that read well is cached for the process under a digest of the seed text. A board sits
 * either in an account or among the spare ones, and binding and unbinding move it between them.
 * Accounts are named by index and tokens map to that index, so their order must not change.
 * Returned pointers reach into the vectors and go stale when boards move.
 */
#include "SimState.h"

#include "SimJson.h"

#include <QMutex>

#include <boost/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <limits>
#include <map>

namespace json = boost::json;

namespace lumivoke::sim {

namespace {

// Reads members of seed objects; the first problem found is kept, with the place it was found.
class SeedReader
{
public:
    // Empty means no failure so far; fail() puts a colon into whatever it stores, so a recorded
    // problem is never empty.
    QString error;

    bool failed() const { return !error.isEmpty(); }

    // Later problems are dropped because they may only follow from the first: a failed read
    // returns 0 or an empty text, which can trip the next check.
    void fail(const QString &where, const QString &what)
    {
        if (error.isEmpty())
            error = where + QStringLiteral(": ") + what;
    }

    // Without a fallback the member is required; passing QString() makes it optional and empty.
    // The fallback covers a missing member only, so a number where text belongs still fails.
    QString text(const json::object &o, std::string_view key, const QString &where,
                 std::optional<QString> fallback = std::nullopt)
    {
        const json::value *v = o.if_contains(key);
        if (!v) {
            if (!fallback)
                fail(where, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key.data(), qsizetype(key.size()))));
            return fallback.value_or(QString());
        }
        if (!v->is_string()) {
            fail(where, QStringLiteral("\"%1\" must be text").arg(QLatin1String(key.data(), qsizetype(key.size()))));
            return {};
        }
        return fromJson(v->get_string());
    }

    // Accepts whole numbers in the qint64 range. Boost.JSON parses 1.0 and 1e3 as doubles, so both
    // are refused here although their values are whole.
    qint64 integer(const json::object &o, std::string_view key, const QString &where,
                   std::optional<qint64> fallback = std::nullopt)
    {
        const json::value *v = o.if_contains(key);
        const QString name = QLatin1String(key.data(), qsizetype(key.size()));
        if (!v) {
            if (!fallback)
                fail(where, QStringLiteral("\"%1\" is missing").arg(name));
            return fallback.value_or(0);
        }
        if (v->is_int64())
            return v->get_int64();
        // The parser picks uint64 only for numbers too large for int64, so 9223372036854775808
        // arrives here and must be refused, as the cast would turn it negative.
        if (v->is_uint64() && v->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(v->get_uint64());
        fail(where, QStringLiteral("\"%1\" must be a whole number").arg(name));
        return 0;
    }

    // The fallback is mandatory, so a missing flag is no error; a value of another type, such as 1
    // or "true", is.
    bool boolean(const json::object &o, std::string_view key, const QString &where, bool fallback)
    {
        const json::value *v = o.if_contains(key);
        if (!v)
            return fallback;
        if (!v->is_bool()) {
            fail(where, QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(key.data(), qsizetype(key.size()))));
            return fallback;
        }
        return v->get_bool();
    }

    // The pointer reaches into the parsed document and is valid only as long as that lives.
    // Callers must test for nullptr, which stands for both a missing member and one of another
    // type.
    const json::array *array(const json::object &o, std::string_view key, const QString &where)
    {
        const json::value *v = o.if_contains(key);
        if (!v || !v->is_array()) {
            fail(where, QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key.data(), qsizetype(key.size()))));
            return nullptr;
        }
        return &v->get_array();
    }

    const json::object *object(const json::value &v, const QString &where)
    {
        if (!v.is_object()) {
            fail(where, QStringLiteral("must be an object"));
            return nullptr;
        }
        return &v.get_object();
    }

    // May return a half-filled board after a problem; the caller has to check failed() before
    // using it. The fallbacks here are the settings of a board whose seed leaves them out.
    Board board(const json::object &o, const QString &where)
    {
        Board b;
        b.id = integer(o, "id", where);
        b.key = text(o, "key", where);
        b.chip = text(o, "chip", where);
        b.mac = text(o, "mac", where);
        b.name = text(o, "name", where);
        b.description = text(o, "description", where, QString());
        b.online = boolean(o, "online", where, false);
        b.disconnectionTimeout = integer(o, "disconnectionTimeout", where, 5);
        b.timeZone = integer(o, "timeZone", where, 12600);
        b.wifiName = text(o, "wifi", where, QString());
        const json::array *relays = array(o, "relays", where);
        if (!relays)
            return b;
        if (relays->size() != 3) {
            fail(where, QStringLiteral("a board has exactly three relays"));
            return b;
        }
        for (size_t i = 0; i < relays->size(); ++i) {
            // Places nest as the reading goes down, for example "accounts[0].boards[1].relays[2]",
            // counted from 0, while the relay's name on the same board counts from 1.
            const QString at = where + QStringLiteral(".relays[%1]").arg(i);
            const json::object *r = object((*relays)[i], at);
            if (!r)
                return b;
            Relay relay;
            relay.id = integer(*r, "id", at);
            relay.key = text(*r, "key", at);
            relay.name = QStringLiteral("Relay%1").arg(i + 1);
            relay.description = text(*r, "description", at, QString());
            relay.value = int(integer(*r, "value", at, 0));
            if (relay.value != 0 && relay.value != 1)
                fail(at, QStringLiteral("\"value\" must be 0 or 1"));
            b.relays.push_back(relay);
        }
        return b;
    }
};

// Seeds already read in this process, by keyed digest of their text, with their passwords already hashed:
// starting again from the same seed (as every test does) skips the deliberately slow password hashing.
struct SeedCache
{
    // Guards both members below; digest() writes the key on first use, so it too must run under
    // this lock.
    QMutex mutex;
    QByteArray key;
    // Entries are added and never dropped, so memory grows with the number of different seeds.
    // Callers get copies, which keeps their changes out of the cache.
    std::map<QByteArray, SimState> states;

    QByteArray digest(const QByteArray &text)
    {
        // The random key is made once per process, so digests mean nothing outside it. Making it
        // anew on each call would give the same text a new digest and the cache would never hit.
        if (key.isEmpty()) {
            key.resize(crypto_generichash_KEYBYTES);
            randombytes_buf(key.data(), size_t(key.size()));
        }
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), size_t(out.size()),
                           reinterpret_cast<const unsigned char *>(text.constData()), size_t(text.size()),
                           reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()));
        return out;
    }
};

SeedCache &seedCache()
{
    static SeedCache cache;
    return cache;
}

} // namespace

// Looks in the cache, and on a miss reads the seed with the mutex released, so slow hashing
// doesn't hold up other threads. Two threads may then read the same new seed at once; each returns
// its own state and emplace keeps the one stored first.
std::optional<SimState> SimState::fromSeed(const QByteArray &text, QString *error)
{
    // Has to come before digest() and the password hashing, which use libsodium.
    if (!SimSecrets::init()) {
        if (error)
            *error = QStringLiteral("libsodium could not be initialised");
        return std::nullopt;
    }
    SeedCache &cache = seedCache();
    QByteArray cacheKey;
    {
        const QMutexLocker lock(&cache.mutex);
        cacheKey = cache.digest(text);
        const auto found = cache.states.find(cacheKey);
        if (found != cache.states.end()) {
            SimState state = found->second;
            // The copy would otherwise carry the cached state's secrets, and all states started
            // from one seed would share them.
            state.secrets = SimSecrets();
            return state;
        }
    }
    std::optional<SimState> state = readSeed(text, error);
    // Failures are not stored, so a bad seed is read again each time and reports its error each
    // time.
    if (state) {
        const QMutexLocker lock(&cache.mutex);
        cache.states.emplace(cacheKey, *state);
    }
    return state;
}

// Parses, then reads the accounts, then the local board. Nothing partial gets out: every failure
// returns nothing, and the state under construction is discarded.
std::optional<SimState> SimState::readSeed(const QByteArray &text, QString *error)
{
    auto failWith = [error](const QString &message) -> std::optional<SimState> {
        if (error)
            *error = message;
        return std::nullopt;
    };

    json::error_code ec;
    const json::value root = json::parse(json::string_view(text.constData(), size_t(text.size())), ec);
    if (ec)
        return failWith(QStringLiteral("seed: not valid JSON (%1)").arg(QString::fromStdString(ec.message())));

    SeedReader read;
    const json::object *top = read.object(root, QStringLiteral("seed"));
    if (!top)
        return failWith(read.error);

    SimState state;
    // Ids must be unique over all accounts and the local board, since relayById and boardById stop
    // at the first match. Boards and relays are counted apart, so board 1 may hold relay 1.
    QSet<qint64> boardIds, relayIds;
    auto checkIds = [&](const Board &b, const QString &where) {
        if (boardIds.contains(b.id))
            read.fail(where, QStringLiteral("board id %1 is used twice").arg(b.id));
        boardIds.insert(b.id);
        for (const Relay &r : b.relays) {
            if (relayIds.contains(r.id))
                read.fail(where, QStringLiteral("relay id %1 is used twice").arg(r.id));
            relayIds.insert(r.id);
        }
    };

    const json::array *accounts = read.array(*top, "accounts", QStringLiteral("seed"));
    // The condition also covers a missing list, where the pointer is null, and ends the loop at
    // the first problem.
    for (size_t i = 0; accounts && i < accounts->size() && !read.failed(); ++i) {
        const QString where = QStringLiteral("accounts[%1]").arg(i);
        const json::object *a = read.object((*accounts)[i], where);
        if (!a)
            break;
        Account account;
        account.username = read.text(*a, "username", where);
        const QString password = read.text(*a, "password", where);
        account.email = read.text(*a, "email", where, QString());
        account.mobile = read.text(*a, "mobile", where, QString());
        if (!read.failed() && (account.username.isEmpty() || password.isEmpty()))
            read.fail(where, QStringLiteral("user name and password may not be empty"));
        if (!read.failed() && state.accountByUsername(account.username) >= 0)
            read.fail(where, QStringLiteral("the user name is used twice"));
        const json::array *boards = read.array(*a, "boards", where);
        for (size_t j = 0; boards && j < boards->size() && !read.failed(); ++j) {
            const QString at = where + QStringLiteral(".boards[%1]").arg(j);
            if (const json::object *b = read.object((*boards)[j], at)) {
                account.boards.push_back(read.board(*b, at));
                checkIds(account.boards.back(), at);
            }
        }
        if (read.failed())
            break;
        // The seed may list boards in any order; bindBoard sorts the same way to keep this one.
        std::sort(account.boards.begin(), account.boards.end(),
                  [](const Board &x, const Board &y) { return x.id < y.id; });
        // Comes after the check for failure, so no time goes into hashing for an account that is
        // about to be rejected.
        account.passwordHash = SimSecrets::hashPassword(password);
        if (account.passwordHash.isEmpty())
            return failWith(QStringLiteral("%1: the password could not be hashed").arg(where));
        state.accounts.push_back(std::move(account));
    }

    if (!read.failed()) {
        const QString where = QStringLiteral("localBoard");
        const json::value *v = top->if_contains("localBoard");
        const json::object *o = v ? read.object(*v, where) : nullptr;
        if (!v)
            read.fail(where, QStringLiteral("is missing"));
        if (o) {
            Board board = read.board(*o, where);
            // Overrides an "online" in the seed: this board starts as a spare, and bindBoard
            // decides whether it goes online.
            board.online = false;
            checkIds(board, where);
            const QString admin = read.text(*o, "adminPassword", where, QStringLiteral("QqRr2736"));
            if (!read.failed()) {
                state.port.adminPasswordHash = SimSecrets::hashPassword(admin);
                if (state.port.adminPasswordHash.isEmpty())
                    return failWith(QStringLiteral("localBoard: the admin password could not be hashed"));
            }
            // Makes the new board the one nearbyBoard() finds until another id is set.
            state.port.nearbyId = board.id;
            state.spareBoards.push_back(std::move(board));
        }
    }

    if (read.failed())
        return failWith(QStringLiteral("seed: ") + read.error);
    return state;
}

// Compares exactly, so "Ann" and "ann" are two accounts. The seed may not repeat a name, which
// leaves at most one match.
int SimState::accountByUsername(const QString &username) const
{
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].username == username)
            return int(i);
    return -1;
}

// Only digests are kept as keys, so the given token is digested before the look-up. An unknown or
// revoked one gives -1, like an empty one.
int SimState::accountByToken(const QString &token) const
{
    if (token.isEmpty())
        return -1;
    return m_tokenOwners.value(secrets.tokenDigest(token), -1);
}

QString SimState::issueToken(int account)
{
    const QString token = SimSecrets::newToken();
    m_tokenOwners.insert(secrets.tokenDigest(token), account);
    return token;
}

void SimState::revokeToken(const QString &token)
{
    m_tokenOwners.remove(secrets.tokenDigest(token));
}

// Id and key must both match, and only within this account: a right id with a wrong key gives
// nullptr, as does an index out of range. *board is left alone when nothing is found.
Relay *SimState::findRelay(int account, qint64 relayId, const QString &relayKey, Board **board)
{
    if (account < 0 || size_t(account) >= accounts.size())
        return nullptr;
    for (Board &b : accounts[size_t(account)].boards) {
        for (Relay &r : b.relays) {
            if (r.id == relayId && r.key == relayKey) {
                if (board)
                    *board = &b;
                return &r;
            }
        }
    }
    return nullptr;
}

// Searches the boards of accounts only; a relay on a spare board gives nullptr. *account is
// written only on a match.
Relay *SimState::relayById(qint64 relayId, int *account)
{
    for (size_t i = 0; i < accounts.size(); ++i)
        for (Board &b : accounts[i].boards)
            for (Relay &r : b.relays)
                if (r.id == relayId) {
                    if (account)
                        *account = int(i);
                    return &r;
                }
    return nullptr;
}

// Spare boards are not searched, which is how unbindBoard tells that a board has no account.
Board *SimState::boardById(qint64 boardId, int *account)
{
    for (size_t i = 0; i < accounts.size(); ++i)
        for (Board &b : accounts[i].boards)
            if (b.id == boardId) {
                if (account)
                    *account = int(i);
                return &b;
            }
    return nullptr;
}

// Leaves the online flag to the caller. With the network name cleared, a later bindBoard keeps the
// board offline.
void resetToFactory(Board &board)
{
    board.wifiName.clear();
    for (Relay &r : board.relays)
        r.value = 0;
}

Board *SimState::nearbyBoard(int *account)
{
    // Set first, because boardById writes the index only on a match and a spare board has none.
    if (account)
        *account = -1;
    for (Board &b : spareBoards)
        if (b.id == port.nearbyId)
            return &b;
    return boardById(port.nearbyId, account);
}

Board *SimState::boardByKey(int account, const QString &key)
{
    if (account < 0 || size_t(account) >= accounts.size() || key.isEmpty())
        return nullptr;
    for (Board &b : accounts[size_t(account)].boards)
        if (b.key == key)
            return &b;
    return nullptr;
}

// Expects a valid account index. Spare boards are tried first, and only then the accounts, to tell
// Taken from Unknown. Blanks around the given chip and MAC are ignored.
SimState::Binding SimState::bindBoard(int account, const QString &chip, const QString &mac)
{
    auto same = [&](const Board &b) {
        return b.chip.compare(chip.trimmed(), Qt::CaseInsensitive) == 0
               && b.mac.compare(mac.trimmed(), Qt::CaseInsensitive) == 0;
    };
    const auto spare = std::find_if(spareBoards.begin(), spareBoards.end(), same);
    if (spare == spareBoards.end()) {
        for (const Account &a : accounts)
            if (std::any_of(a.boards.begin(), a.boards.end(), same))
                return Binding::Taken;
        return Binding::Unknown;
    }
    // The board is moved out before erase, which invalidates the iterator.
    Board board = std::move(*spare);
    spareBoards.erase(spare);
    board.online = !board.wifiName.isEmpty();
    auto &boards = accounts[size_t(account)].boards;
    boards.push_back(std::move(board));
    std::sort(boards.begin(), boards.end(), [](const Board &x, const Board &y) { return x.id < y.id; });
    return Binding::Bound;
}

// The board goes offline in either case. Without a factory reset it keeps its network name, so
// binding it again brings it online at once.
bool SimState::unbindBoard(qint64 boardId, bool factoryReset)
{
    int account = -1;
    if (!boardById(boardId, &account))
        return false;
    auto &boards = accounts[size_t(account)].boards;
    const auto it = std::find_if(boards.begin(), boards.end(), [&](const Board &b) { return b.id == boardId; });
    Board board = std::move(*it);
    boards.erase(it);
    board.online = false;
    if (factoryReset)
        resetToFactory(board);
    spareBoards.push_back(std::move(board));
    return true;
}

// Writes one flat entry per relay and repeats the board's fields in each, so two boards give six
// entries; "Device.Id" is a single key with a dot, not a nested object. An account without boards
// gives an empty list.
std::string SimState::listMessage(int account) const
{
    json::array data;
    for (const Board &b : accounts[size_t(account)].boards) {
        for (const Relay &r : b.relays) {
            json::object e;
            e["Id"] = r.id;
            e["Key"] = toJson(r.key);
            e["Name"] = toJson(r.name);
            e["Description"] = toJson(r.description);
            // Sent as text, "0" or "1", whereas "Device.Connected" below is a number.
            e["Value"] = std::to_string(r.value);
            e["DeviceId"] = b.id;
            e["Device.Id"] = b.id;
            e["Device.Key"] = toJson(b.key);
            e["Device.Name"] = toJson(b.name);
            e["Device.Description"] = toJson(b.description);
            e["Device.Connected"] = b.online ? 1 : 0;
            e["Device.Chip"] = toJson(b.chip);
            e["Device.Mac"] = toJson(b.mac);
            e["Device.DisconnectionTimeOut"] = b.disconnectionTimeout;
            e["Device.TimeZone"] = b.timeZone;
            e["Device.WifiUsername"] = toJson(b.wifiName);
            data.push_back(std::move(e));
        }
    }
    json::object message;
    message["command"] = "ongetswitches";
    message["data"] = std::move(data);
    return json::serialize(message);
}

} // namespace lumivoke::sim
