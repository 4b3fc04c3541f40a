/*
 * Answers HTTP requests as the one board that is currently nearby, which /sim/nearby selects. A
 * /login leaves a token digest in the shared port state, and /changewifi, /restart and
 * /restfactory each spend it through takeToken(), so each needs a login of its own. Changes are
 * made in SimState, and the push callback is then called with the account concerned.
 */
#include "SimBoard.h"

#include "HttpFront.h"
#include "SimJson.h"
#include "SimState.h"

#include <QHttpServerRequest>
#include <QTimer>
#include <QUrlQuery>

#include <sodium.h>

namespace json = boost::json;

namespace lumivoke::sim {

namespace {

using Status = QHttpServerResponder::StatusCode;

const char kPreUpdatePage[] =
    "<!DOCTYPE html>\n"
    "<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\"><title>به‌روزرسانی برد</title></head>\n"
    "<body><h1>به‌روزرسانی میان‌افزار</h1>\n"
    "<p>برد منتظر دریافت فایل میان‌افزار است. فایل را انتخاب و ارسال کنید.</p></body></html>\n";

// Full decoding matters for passwords and network names: "a%25b" arrives as "a%b". A missing key
// gives an empty string.
QString queryValue(const QUrlQuery &query, const QString &key)
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

SimBoard::SimBoard(SimState &state, std::function<void(int)> pushList, QObject *parent)
    : QObject(parent), m_state(state), m_pushList(std::move(pushList))
{}

bool SimBoard::takeToken(const QString &token)
{
    QByteArray &stored = m_state.port.tokenDigest;
    if (token.isEmpty() || stored.isEmpty())
        return false;
    // Only digests are compared. sodium_memcmp reads the same number of bytes from both, so the
    // sizes are tested first. A mismatch leaves the stored digest in place, and the right token
    // still works afterwards.
    const QByteArray presented = m_state.secrets.tokenDigest(token);
    if (presented.size() != stored.size()
        || sodium_memcmp(presented.constData(), stored.constData(), size_t(stored.size())) != 0)
        return false;
    stored.clear(); // one command per login
    return true;
}

void SimBoard::restart(qint64 boardId)
{
    int account = -1;
    Board *board = m_state.boardById(boardId, &account);
    // A board already offline is left alone, so a second restart during the downtime adds neither
    // a push nor a timer.
    if (!board || !board->online)
        return;
    board->online = false;
    m_pushList(account);
    // The timer keeps the id, not the pointer, because the board may be reset or change owner
    // during the downtime; both are looked up again. With this as context, the callback is dropped
    // if the SimBoard is destroyed first.
    QTimer::singleShot(m_downtime, this, [this, boardId] {
        int owner = -1;
        Board *back = m_state.boardById(boardId, &owner);
        if (!back || back->online || back->wifiName.isEmpty())
            return; // reset or unbound meanwhile, or no network to join
        back->online = true;
        m_pushList(owner);
    });
}

void SimBoard::handle(const QHttpServerRequest &request, HttpReply &reply)
{
    const QString path = request.url().path();
    const QUrlQuery query = request.query();
    const bool get = request.method() == QHttpServerRequest::Method::Get;

    // The query is never logged: it carries passwords and tokens.
    auto log = [&](Status status) { qCInfo(lcSim).noquote() << "device" << path << int(status); };
    auto answer = [&](const json::object &body) {
        const std::string text = json::serialize(body);
        reply.write(Status::Ok, QByteArrayLiteral("application/json"), QByteArray(text.data(), qsizetype(text.size())));
        log(Status::Ok);
    };
    auto success = [&](bool ok) { answer(json::object{{"success", ok}}); };

    // Test and demo control, never used by the app: which board's access point the computer has joined.
    if (get && path == QLatin1String("/sim/nearby")) {
        bool ok = false;
        const qint64 id = queryValue(query, QStringLiteral("board")).toLongLong(&ok);
        // nearbyBoard() works from the stored id, so the new id is put in place before asking and
        // the previous one restored when it is not a number or matches no board.
        const qint64 previous = m_state.port.nearbyId;
        m_state.port.nearbyId = id;
        if (!ok || !m_state.nearbyBoard()) {
            m_state.port.nearbyId = previous;
            return success(false);
        }
        // A login made on the previously joined board must not authorise commands on this one.
        m_state.port.tokenDigest.clear();
        return success(true);
    }

    int account = -1;
    Board *board = m_state.nearbyBoard(&account);
    if (!board) {
        reply.write(Status::NotFound, QByteArrayLiteral("text/plain"), QByteArray());
        return log(Status::NotFound);
    }

    if (get && path == QLatin1String("/login")) {
        const QString password = queryValue(query, QStringLiteral("password"));
        const bool verified = queryValue(query, QStringLiteral("username")) == QLatin1String("admin")
                                  ? SimSecrets::verifyPassword(m_state.port.adminPasswordHash, password)
                                  : SimSecrets::verifyAgainstDummy(password);
        if (!verified)
            return success(false);
        const QString token = SimSecrets::newToken();
        // Replaces any earlier digest, so only the token of the latest login is accepted. The
        // token itself goes out in the answer and is not stored here.
        m_state.port.tokenDigest = m_state.secrets.tokenDigest(token);
        return answer(json::object{
            {"success", true}, {"token", toJson(token)}, {"ma", toJson(board->mac)}, {"ch", toJson(board->chip)}});
    }
    if (get && path == QLatin1String("/changewifi")) {
        if (!takeToken(queryValue(query, QStringLiteral("token"))))
            return success(false);
        // Read after the token is spent: an empty network name is refused and still costs the
        // login.
        const QString network = queryValue(query, QStringLiteral("username"));
        if (network.isEmpty())
            return success(false);
        board->wifiName = network;
        success(true);
        if (account >= 0)
            m_pushList(account);
        return;
    }
    if (get && path == QLatin1String("/restart")) {
        if (!takeToken(queryValue(query, QStringLiteral("token"))))
            return success(false);
        success(true);
        return restart(board->id);
    }
    if (get && path == QLatin1String("/restfactory")) {
        if (!takeToken(queryValue(query, QStringLiteral("token"))))
            return success(false);
        success(true);
        // The account was looked up before unbinding, so the push still reaches the former owner.
        // A board without an owner is reset directly, with nobody to notify.
        if (account >= 0) {
            m_state.unbindBoard(board->id, true);
            m_pushList(account);
        } else {
            resetToFactory(*board);
        }
        return;
    }
    if (get && path == QLatin1String("/preupdate") && queryValue(query, QStringLiteral("status")) == QLatin1String("1")) {
        reply.write(Status::Ok, QByteArrayLiteral("text/html; charset=utf-8"), QByteArray(kPreUpdatePage));
        return log(Status::Ok);
    }
    // Requests other than GET end here as well, as does /preupdate without status=1.
    reply.write(Status::NotFound, QByteArrayLiteral("text/plain"), QByteArray());
    log(Status::NotFound);
}

} // namespace lumivoke::sim
