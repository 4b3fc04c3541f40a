/*
 * Drives a SimServer over real HTTPS, HTTP and WebSocket connections and turns its answers into
 * values a test can compare. SimWireTest owns the sim and the network manager; startSim() must
 * succeed before its request helpers are used. HTTP requests pass through finish(), which waits
 * for the reply, while openChannel() logs in and puts the token into the URL of a new Channel.
 * Waiting is done by waitFor(), which keeps the event loop running, so the in-process sim can
 * answer meanwhile. The JSON helpers return empty or marker values for unexpected input instead of
 * throwing.
 */
#pragma once
// lumivoke-sim seen from the wire, for the tests of the sim itself: a fresh in-process SimServer seeded
// from tests/data/sim-seed.json, an HTTPS client of its cloud, WebSocket channels, and an HTTP client of
// its board.
#include "SimClient.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <boost/json.hpp>

#include <memory>
#include <optional>

namespace simwire {

namespace json = boost::json;
using lumivoke::sim::SimOptions;
using lumivoke::sim::SimServer;

// Upper limit in milliseconds for a single waitFor() call; a helper that waits several times can
// take longer in total.
constexpr int kWaitMs = 10000;
const QString kCertDir = QStringLiteral(LUMIVOKE_TEST_CERT_DIR);
const QString kWrongLogin = QStringLiteral("نام کاربری یا رمز عبور اشتباه است.");

// The fixture's secrets and boards (tests/data/sim-seed.json).
const QString kDemoPassword = QStringLiteral("demo-test-pw");
const QString kSaraPassword = QStringLiteral("sara-test-pw");
const QString kAdminPassword = QStringLiteral("admin-test-pw");
const QString kLocalChip = QStringLiteral("3100031");
const QString kLocalMac = QStringLiteral("AA:00:00:00:00:31");
// relayValues() returns its values in this order.
const QList<qint64> kAllRelays = {111, 112, 113, 121, 122, 123, 211, 212, 213};

// Runs the event loop until pred() holds, looking again at each emission of the signal; false when it
// still does not hold after kWaitMs.
template <typename Sender, typename Signal, typename Pred>
bool waitFor(Sender *sender, Signal signal, Pred pred)
{
    QSignalSpy spy(sender, signal);
    QDeadlineTimer deadline(kWaitMs);
    while (!pred()) {
        // Each wait gets only what is left of the deadline: after 4000 ms of emissions that did
        // not satisfy pred(), 6000 ms remain. The minimum of 1 covers a deadline that runs out
        // between the check and the call. The condition is tested one last time before giving up.
        if (deadline.hasExpired() || !spy.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return pred();
    }
    return true;
}

// The test CA replaces the default CA list, so a server with a certificate from a public CA would
// be refused too.
QSslConfiguration trustTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(kCertDir + QStringLiteral("/ca.pem")));
    return config;
}

// The error_code overload reports malformed text without throwing. Malformed text, an empty body
// and valid JSON of another type, such as [1], all give an empty object, which a caller cannot
// tell from a real {}.
json::object parseObject(const QByteArray &text)
{
    json::error_code ec;
    json::value v = json::parse(json::string_view(text.constData(), size_t(text.size())), ec);
    if (ec || !v.is_object())
        return {};
    return std::move(v.get_object());
}

// A string member as UTF-8 text; a missing member and one of another type both give a null
// QString. Keys are case-sensitive.
QString text(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    return v && v->is_string() ? QString::fromUtf8(v->get_string().data(), qsizetype(v->get_string().size()))
                               : QString();
}

// A member that is a whole number; -1 when missing or of another type.
qint64 number(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    // Boost.JSON stores 1.0 as a double and integers above the int64 range as uint64, so both give
    // -1 here.
    return v && v->is_int64() ? v->get_int64() : -1;
}

// A member that is true or false; nothing when missing or of another type.
std::optional<bool> flag(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    return v && v->is_bool() ? std::optional<bool>(v->get_bool()) : std::nullopt;
}

// What finish() got from a reply. An HTTP error such as 404 is a normal result with its status and
// body.
struct HttpResult
{
    int status = 0; // 0: no answer
    QByteArray contentType;
    QByteArray body;
    json::object json() const { return parseObject(body); }
};

// One client end of the channel, collecting every text it is sent.
class Channel
{
public:
    explicit Channel(const QUrl &url)
    {
        m_socket.setSslConfiguration(trustTestCa());
        // Connected before open(), so that no text can arrive unrecorded.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &t) { texts << t; });
        m_socket.open(url);
    }

    // Texts received but not yet consumed, oldest first; next() and fence() remove what they
    // return.
    QStringList texts;

    QWebSocket &socket() { return m_socket; }
    // Also stops waiting when the connection has failed or closed, instead of using up kWaitMs.
    // The condition then holds without a connection, so the result is read from the socket state
    // and not from waitFor().
    bool waitOpen()
    {
        waitFor(&m_socket, &QWebSocket::stateChanged, [this] {
            return m_socket.state() == QAbstractSocket::ConnectedState || m_closed.count() > 0;
        });
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    bool waitClosed()
    {
        // m_closed counts from construction on, so a close that happened before this call is seen
        // at once.
        return waitFor(&m_socket, &QWebSocket::disconnected, [this] { return m_closed.count() > 0; });
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Waits for the next text; empty when none came.
    QString next()
    {
        // A text already in the queue is returned without waiting.
        waitFor(&m_socket, &QWebSocket::textMessageReceived, [this] { return !texts.isEmpty(); });
        return texts.isEmpty() ? QString() : texts.takeFirst();
    }
    // Sends "0" and returns what arrived before its "1": the channel answers in order, so this is
    // everything the sim sent here before it read the "0". Fails (nullopt) without the "1".
    std::optional<QStringList> fence()
    {
        m_socket.sendTextMessage(QStringLiteral("0"));
        if (!waitFor(&m_socket, &QWebSocket::textMessageReceived, [this] { return texts.contains(QStringLiteral("1")); }))
            return std::nullopt;
        // With texts a, b, 1, c this returns a, b and leaves c; the "1" itself is dropped. On
        // failure the queue is left untouched.
        const qsizetype at = texts.indexOf(QStringLiteral("1"));
        QStringList before = texts.mid(0, at);
        texts.remove(0, at + 1);
        return before;
    }
    // Takes the next text in the queue as the answer, so texts that arrived earlier must be
    // consumed first, for example with fence(); otherwise one of them is parsed instead.
    json::object request(const char *command)
    {
        m_socket.sendTextMessage(QString::fromUtf8(
            json::serialize(json::object{{"command", command}, {"data", ""}}).c_str()));
        return parseObject(next().toUtf8());
    }

private:
    QWebSocket m_socket;
    // Must stay declared after m_socket, which it observes, and it exists before the constructor
    // body opens the connection.
    QSignalSpy m_closed{&m_socket, &QWebSocket::disconnected};
};

// The relay ids of a list message, in order, with the value it shows for each.
QList<std::pair<qint64, QString>> relaysOf(const json::object &list)
{
    QList<std::pair<qint64, QString>> out;
    const json::value *data = list.if_contains("data");
    if (!data || !data->is_array())
        return out;
    for (const json::value &e : data->get_array()) {
        if (!e.is_object()) {
            // An entry that is not an object keeps its place as -1 with a null value, so the
            // result is as long as the data array and a comparison shows the bad entry.
            out.append({-1, QString()});
            continue;
        }
        const json::value *id = e.get_object().if_contains("Id");
        out.append({id && id->is_int64() ? id->get_int64() : -1, text(e.get_object(), "Value")});
    }
    return out;
}

// The first entry with this Id, or null. The pointer refers into `list`, so the list must outlive
// it: keep the message in a variable and do not pass a temporary.
const json::object *entryFor(const json::object &list, qint64 relayId)
{
    const json::value *data = list.if_contains("data");
    if (!data || !data->is_array())
        return nullptr;
    for (const json::value &e : data->get_array())
        if (e.is_object() && e.get_object().if_contains("Id") && e.get_object().at("Id") == relayId)
            return &e.get_object();
    return nullptr;
}

// The text of an updatevalue command. For id 111, key "K" and true it is
// {"command":"updatevalue","data":{"Id":111,"Key":"K","Value":true}}.
QString updateValue(qint64 id, const char *key, bool value)
{
    const json::object data{{"Id", id}, {"Key", key}, {"Value", value}};
    return QString::fromUtf8(json::serialize(json::object{{"command", "updatevalue"}, {"data", data}}).c_str());
}

// Where captureLog() appends; null turns capturing off. The list belongs to the test, which must
// reset this pointer before the list goes out of scope.
inline QStringList *g_log = nullptr;
// Has the signature qInstallMessageHandler() expects. While installed it swallows messages of
// other categories, as it does not pass them on to the previous handler.
inline void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (g_log && context.category && qstrcmp(context.category, "lumivoke.sim") == 0)
        g_log->append(message);
}



// Base of the sim's test classes: init() starts a fresh sim, cleanup() stops it.
class SimWireTest : public QObject
{
protected:
    // Both are null until startSim(). The manager is declared after the sim, so it is destroyed
    // first.
    std::unique_ptr<SimServer> m_sim;
    std::unique_ptr<QNetworkAccessManager> m_nam;

    // Takes over the reply, which must not be used afterwards. On a time-out the result keeps
    // status 0; a failed connection also gives 0, because the reply then has no status attribute.
    HttpResult finish(QNetworkReply *reply)
    {
        HttpResult result;
        if (waitFor(reply, &QNetworkReply::finished, [reply] { return reply->isFinished(); })) {
            result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            result.body = reply->readAll();
        }
        reply->deleteLater();
        return result;
    }

    // `path` starts with a slash and may carry a query. The host is localhost because the test
    // certificate is issued for that name.
    QUrl cloudUrl(const QString &path) const
    {
        return QUrl(QStringLiteral("https://localhost:%1%2").arg(m_sim->cloudPort()).arg(path));
    }

    // Sends the bytes as they are, so a test can also post a body that is not valid JSON.
    HttpResult cloudPost(const QString &path, const QByteArray &body)
    {
        QNetworkRequest request(cloudUrl(path));
        request.setSslConfiguration(trustTestCa());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
        return finish(m_nam->post(request, body));
    }

    HttpResult cloudPost(const QString &path, const json::object &body)
    {
        return cloudPost(path, QByteArray::fromStdString(json::serialize(body)));
    }

    HttpResult cloudGet(const QString &path)
    {
        QNetworkRequest request(cloudUrl(path));
        request.setSslConfiguration(trustTestCa());
        return finish(m_nam->get(request));
    }

    HttpResult deviceGet(const QString &path, const QList<std::pair<QString, QString>> &items = {})
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(m_sim->devicePort()).arg(path));
        QUrlQuery query;
        // QUrlQuery would leave a plus sign in a value as it is, and a server may read that as a
        // space. Encoding first sends a+b as a%2Bb. Keys are not encoded, so they must be plain.
        for (const auto &[k, v] : items)
            query.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
        if (!items.isEmpty())
            url.setQuery(query);
        return finish(m_nam->get(QNetworkRequest(url)));
    }

    // The session token, or an empty string when the answer has none, as after a refused login.
    QString cloudLogin(const QString &user, const QString &password)
    {
        const json::object reply =
            cloudPost(QStringLiteral("/login"),
                      json::object{{"Username", user.toStdString()}, {"Password", password.toStdString()}})
                .json();
        return text(reply, "Token");
    }

    // The board's answer spells its member "token", the cloud's "Token", and the lookup is
    // case-sensitive.
    QString deviceLogin()
    {
        return text(deviceGet(QStringLiteral("/login"), {{QStringLiteral("username"), QStringLiteral("admin")},
                                                         {QStringLiteral("password"), kAdminPassword}})
                        .json(),
                    "token");
    }

    // {"success": ...} of a device command; nullopt when the answer is not exactly that.
    std::optional<bool> deviceCommand(const QString &path, const QList<std::pair<QString, QString>> &items)
    {
        const HttpResult r = deviceGet(path, items);
        const json::object o = r.json();
        if (r.status != 200 || o.size() != 1 || !o.contains("success") || !o.at("success").is_bool())
            return std::nullopt;
        return o.at("success").get_bool();
    }

    QUrl channelUrl(const QString &token, const QString &path = QStringLiteral("/ws")) const
    {
        QUrl url(QStringLiteral("wss://localhost:%1%2").arg(m_sim->cloudPort()).arg(path));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("device"), QStringLiteral("0"));
        // A null token leaves the parameter out, while an empty but non-null one is sent as
        // "token=", so both cases can be tested.
        if (!token.isNull())
            query.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
        url.setQuery(query);
        return url;
    }

    // Null when the login gives no token or the channel does not open; callers must check before
    // using it.
    std::unique_ptr<Channel> openChannel(const QString &user, const QString &password)
    {
        const QString token = cloudLogin(user, password);
        if (token.isEmpty())
            return nullptr;
        auto channel = std::make_unique<Channel>(channelUrl(token));
        return channel->waitOpen() ? std::move(channel) : nullptr;
    }

    QList<std::optional<int>> relayValues() const
    {
        QList<std::optional<int>> values;
        for (qint64 id : kAllRelays)
            values << m_sim->relayValue(id);
        return values;
    }


    void startSim(const SimOptions &base = {})
    {
        QString error;
        m_sim = startSeededSim(&error, base);
        // A failing QVERIFY returns from this function only, not from the caller, and m_nam is
        // then not yet renewed. A caller that goes on must check for the failure first.
        QVERIFY2(m_sim, qPrintable(error));
        QVERIFY(m_sim->cloudPort() != 0);
        QVERIFY(m_sim->devicePort() != 0);
        m_nam = std::make_unique<QNetworkAccessManager>();
    }

    // The client side goes first, so no request is left running against a sim being destroyed.
    // Calling it twice, or without a started sim, does nothing.
    void stopSim()
    {
        m_nam.reset();
        m_sim.reset();
    }
};

} // namespace simwire
