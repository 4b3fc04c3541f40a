/*
 * Drives HttpService against scripted HTTPS servers and checks both sides of an exchange: what
 * reached the server, and the response, log lines and busy overlay the client produced. A typical
 * test sets up a server route, builds a service through the service() helper, hands the request
 * task to finish(), then compares the result. The overlay is shared fixture state, made anew for
 * each data row and passed to the service as a raw pointer. Outcome and Peers pair a way of ending
 * with the server that causes it, so two tests can run the same table of endings.
 */
#include "core/HttpService.h"
#include "core/LoadingOverlay.h"
#include "support/FinishRequest.h"
#include "support/ScriptedHttpServer.h"

#include <boost/json/parse.hpp>
#include <memory>
#include <optional>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The time limit of requests that are meant to run into it, and of those that are not: the latter is
// never waited for when the client works, it only keeps a busy machine from failing a good request.
constexpr auto shortLimit = 300ms;
constexpr auto roomyLimit = 3s;
// Far above every answer here.
constexpr qint64 bodyLimit = 1024 * 1024;

// The view carries an explicit length, so the text needs no terminator. Text whose root is not an
// object makes as_object() throw. Returning by value matters, because the parsed value is a
// temporary that dies with this statement.
boost::json::object jsonObject(const QByteArray &text)
{
    return boost::json::parse(std::string_view(text.constData(), size_t(text.size()))).as_object();
}

// Unlike jsonObject() this accepts any root, which the row that posts an array needs.
boost::json::value jsonValue(const QByteArray &text)
{
    return boost::json::parse(std::string_view(text.constData(), size_t(text.size())));
}

// Every line the client logs while it is alive, whatever its level.
class LogCapture
{
public:
    // A message handler is a plain function pointer without an object, hence the static list. Two
    // captures alive together would share it, and the second would wipe the lines of the first.
    LogCapture()
    {
        s_lines.clear();
        // Switches on debug output for the client's category, so its debug lines reach the handler
        // as well.
        QLoggingCategory::setFilterRules(QStringLiteral("lumivoke.http.debug=true"));
        m_previous = qInstallMessageHandler(&LogCapture::record);
    }
    // Puts the earlier handler back, so later messages go through QtTest again, where
    // ignoreMessage() can see them. The empty rule string drops the debug rule set by the
    // constructor.
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy of the static list, which outlives the capture and is emptied when the next
    // one is constructed.
    static QStringList lines() { return s_lines; }

private:
    // Puts the category in front of the message, so a test can pick out one category with a text
    // filter. A null category becomes an empty string. Messages are not passed on to the previous
    // handler, so they stay out of the test output during a capture.
    static void record(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        s_lines.append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') +
                       message);
    }

    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The ways a request can end, each against its own kind of peer.
enum class Outcome { Ok, ServerError, Timeout, Refused, UntrustedPeer, InvalidUrl };

// One peer for each kind of ending. The trusted server serves four outcomes: its routes give the
// 200, the 500 and the stall, while the invalid URL differs only in its path.
struct Peers
{
    ScriptedHttpServer trusted;
    ScriptedHttpServer untrusted{ScriptedHttpServer::Certificate::Untrusted};
    quint16 closed = ScriptedHttpServer::closedPort();

    Peers()
    {
        trusted.respond("/ok", 200, R"({"result":"done"})");
        trusted.respond("/fail", 500, R"({"error":"internal"})");
        trusted.stall("/slow");
        // The same good answer as on the trusted server, so the certificate is what sets the two
        // apart, not a route that has no answer.
        untrusted.respond("/ok", 200, "{}");
    }

    // Gives the base URL to build a service with. Ok, ServerError, Timeout and InvalidUrl share
    // the default branch, since the path of the request decides between them. A new Outcome that
    // needs its own peer has to get a case here, or it silently uses the trusted server.
    QString base(Outcome outcome) const
    {
        switch (outcome) {
        case Outcome::Refused:
            return QStringLiteral("https://localhost:%1/").arg(closed);
        case Outcome::UntrustedPeer:
            return untrusted.baseUrl();
        default:
            return trusted.baseUrl();
        }
    }
};

} // namespace

// Lets Outcome be a column type in test data. The macro specializes a Qt template, so it has to
// stand outside the unnamed namespace and ahead of the first addColumn or QFETCH that uses the
// type.
Q_DECLARE_METATYPE(Outcome)

class TestHttpService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() and cleanup() around each data row, so no shown state leaks from one row
    // into the next. A test's service is a local and is gone before cleanup() deletes the overlay
    // it points to, even when a failed check returns early.
    void init() { m_overlay = std::make_unique<LoadingOverlay>(); }
    void cleanup() { m_overlay.reset(); }

    // QtTest finds the data slot by name, the test's name plus _data, so the two must be renamed
    // together.
    void joinsPathToBaseAsItIs_data();
    void joinsPathToBaseAsItIs();
    void postsCompactJsonInCallersOrder_data();
    void postsCompactJsonInCallersOrder();
    void sendsCallersHeadersUnchanged();
    void errorStatusIsAResponse_data();
    void errorStatusIsAResponse();
    void totalLimitCutsSlowAnswers_data();
    void totalLimitCutsSlowAnswers();
    void busyBarCoversEveryOutcome_data();
    void busyBarCoversEveryOutcome();
    void neverRevealsQueryOrHeaders_data();
    void neverRevealsQueryOrHeaders();
    void trustsEveryCertificateOfTheCaFile();
    void unreadableCaFileIsLoggedAndIgnored();
    void queryString_data();
    void queryString();
    void decodesBodyByCharset_data();
    void decodesBodyByCharset();

private:
    // The defaults suit a request that should succeed: the roomy limit and the CA file that makes
    // the scripted server's certificate acceptable. Tests override just the part they are about.
    std::unique_ptr<HttpService> service(const QString &base, std::chrono::milliseconds limit = roomyLimit,
                                         const QString &caFile = ScriptedHttpServer::caCertificatesFile())
    {
        return std::make_unique<HttpService>(base, limit, bodyLimit, m_overlay.get(), caFile);
    }

    std::unique_ptr<LoadingOverlay> m_overlay;
};

// Pairs a path as the caller writes it with the request target the server must see, byte for byte.
void TestHttpService::joinsPathToBaseAsItIs_data()
{
    QTest::addColumn<bool>("byAddress"); // base names the host by address, like a device does
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("cloud endpoint") << false << QStringLiteral("login") << QByteArray("/login");
    QTest::newRow("nested path") << false << QStringLiteral("api/v1/devices")
                                 << QByteArray("/api/v1/devices");

    // Values full of characters that a URL class might decode, encode twice or treat as
    // separators. The token, for example, is encoded as a%2Bb%2Fc%3Dd%25e and must arrive in just
    // that form.
    boost::json::object params;
    params["token"] = "a+b/c=d%e";
    params["ssid"] = "خانه من";
    params["pass"] = "p&q x!~*'()";
    const QString query = HttpService::jsonToQueryString(params);
    // Path and expected target hold the same query string, so this row tests the joining and not
    // the encoding, which queryString() pins down. The query is plain ASCII after encoding, so
    // toLatin1() loses nothing.
    QTest::newRow("device query") << true << QStringLiteral("restart?") + query
                                  << QByteArray("/restart?") + query.toLatin1();
    // The question mark has to survive even with nothing after it.
    QTest::newRow("empty query") << true << QStringLiteral("restart?") << QByteArray("/restart?");
}

void TestHttpService::joinsPathToBaseAsItIs()
{
    QFETCH(bool, byAddress);
    QFETCH(QString, path);
    QFETCH(QByteArray, target);

    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    // Answers whatever path arrives, so a wrongly joined one shows up as a difference in the
    // target below and not as a missing route.
    server.setFallback(ScriptedHttpServer::Response::complete(200, "{}"));
    const QString base =
        byAddress ? QStringLiteral("https://127.0.0.1:%1/").arg(server.port()) : server.baseUrl();
    const auto http = service(base);

    const auto response = finish(http->get(path, {}));
    // The result is dereferenced from here on. QVERIFY leaves the function on failure, so this
    // check has to stay first.
    QVERIFY(response);
    QVERIFY2(!response->failed(), qPrintable(response->errorString));
    QCOMPARE(response->status, 200);
    // Guards the at(0) calls below, which need at least one request, and also catches a request
    // sent twice.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArray("GET"));
    QCOMPARE(server.requests().at(0).target, target);
}

void TestHttpService::postsCompactJsonInCallersOrder_data()
{
    QTest::addColumn<QByteArray>("json"); // what the caller builds, written loosely
    QTest::addColumn<QByteArray>("sent"); // the exact bytes on the wire

    QTest::newRow("keys out of alphabetical order")
        << QByteArray(R"({ "username" : "ali", "password" : "x", "b" : 2, "a" : true })")
        << QByteArray(R"({"username":"ali","password":"x","b":2,"a":true})");
    QTest::newRow("persian written as itself")
        << QByteArray(
               R"({"name": "\u0686\u0631\u0627\u063a \u0622\u0634\u067e\u0632\u062e\u0627\u0646\u0647"})")
        << QByteArray(R"({"name":"چراغ آشپزخانه"})");
    QTest::newRow("nested object and list") << QByteArray(R"({"z": {"y": [1, 2], "x": null}, "a": "b"})")
                                            << QByteArray(R"({"z":{"y":[1,2],"x":null},"a":"b"})");
    QTest::newRow("array body") << QByteArray(R"([ {"id": 2, "name": "کلید"}, {"id": 1} ])")
                                << QByteArray(R"([{"id":2,"name":"کلید"},{"id":1}])");
}

// The loose text is parsed into a JSON value and serialized again by the client, so spaces vanish
// while key order stays. Comparing bytes instead of parsed JSON is what makes order and escaping
// count.
void TestHttpService::postsCompactJsonInCallersOrder()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, sent);

    ScriptedHttpServer server;
    server.respond("/save", 200, "{}");
    const auto http = service(server.baseUrl());

    HttpHeaders headers;
    headers.emplaceBack("Content-Type", "application/json; charset=UTF-8");
    const auto response = finish(http->post(QStringLiteral("save"), jsonValue(json), headers));
    QVERIFY(response);
    QCOMPARE(response->status, 200);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArray("POST"));
    QCOMPARE(server.requests().at(0).body, sent);
}

// Sends a POST and then a GET through one service, with different headers, to show that nothing of
// the first request carries over into the second.
void TestHttpService::sendsCallersHeadersUnchanged()
{
    ScriptedHttpServer server;
    server.respond("/login", 200, "{}");
    server.respond("/devices", 200, "[]");
    const auto http = service(server.baseUrl());

    HttpHeaders postHeaders;
    postHeaders.emplaceBack("Content-Type", "application/json; charset=UTF-8");
    postHeaders.emplaceBack("Token", "tok-123");
    // Finishing the login before the next request starts fixes the order in which the server
    // records them, which at(0) and at(1) rely on.
    QVERIFY(finish(http->post(QStringLiteral("login"), jsonValue("{}"), postHeaders)));

    HttpHeaders getHeaders;
    getHeaders.emplaceBack("Token", "tok-456");
    QVERIFY(finish(http->get(QStringLiteral("devices"), getHeaders)));

    QCOMPARE(server.requests().size(), 2);
    const auto &post = server.requests().at(0);
    QCOMPARE(post.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    QCOMPARE(post.header("Token"), QByteArray("tok-123"));
    // The token travels under the caller's own header name and is not turned into standard
    // credentials as well.
    QVERIFY(!post.hasHeader("Authorization"));

    const auto &get = server.requests().at(1);
    QCOMPARE(get.method, QByteArray("GET"));
    QCOMPARE(get.header("Token"), QByteArray("tok-456"));
    QVERIFY(!get.hasHeader("Content-Type"));
    QVERIFY(get.body.isEmpty());
}

void TestHttpService::errorStatusIsAResponse_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("challenge"); // the answer asks for credentials

    QTest::newRow("500") << 500 << QByteArray(R"({"error":"internal"})") << false;
    QTest::newRow("401") << 401 << QByteArray(R"({"message":"invalid token"})") << false;
    // Qt's network access manager treats a challenge specially and looks for credentials. The
    // caller must still get the status and body as with the plain 401.
    QTest::newRow("401 with a challenge") << 401 << QByteArray(R"({"message":"sign in"})") << true;
    QTest::newRow("404") << 404 << QByteArray(R"({"message":"no such device"})") << false;
}

// QNetworkReply reports statuses such as 404 or 500 as errors of its own. HttpService must not
// pass that on: error stays NoError, failed() is false, and the caller reads the status and body.
void TestHttpService::errorStatusIsAResponse()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, challenge);

    ScriptedHttpServer server;
    auto answer = ScriptedHttpServer::Response::complete(status, body);
    if (challenge)
        answer.headers.emplaceBack("WWW-Authenticate", "Basic realm=\"cloud\"");
    server.respond("/profile", answer);
    const auto http = service(server.baseUrl());

    const auto response = finish(http->get(QStringLiteral("profile"), {}));
    QVERIFY(response);
    QVERIFY2(!response->failed(), qPrintable(response->errorString));
    QCOMPARE(response->error, QNetworkReply::NoError);
    QCOMPARE(response->status, status);
    QCOMPARE(response->body, body);
    QCOMPARE(response->text, QString::fromUtf8(body));
}

// The trickling row tells a total limit from an inactivity limit. With a byte every 10 ms, a 300
// ms timer restarted by each byte would not run out, while a total limit ends the request after
// roughly thirty bytes.
void TestHttpService::totalLimitCutsSlowAnswers_data()
{
    QTest::addColumn<bool>("trickles"); // answers a byte every few ms instead of staying silent

    QTest::newRow("body that trickles forever") << true;
    QTest::newRow("no answer at all") << false;
}

void TestHttpService::totalLimitCutsSlowAnswers()
{
    QFETCH(bool, trickles);

    ScriptedHttpServer server;
    if (trickles)
        server.trickle("/devices", 10ms);
    else
        server.stall("/devices");
    const auto http = service(server.baseUrl(), shortLimit);

    QElapsedTimer clock;
    // Started before the request, so the measured time cannot come out shorter than the request's
    // own.
    clock.start();
    // The task is kept instead of being handed straight to finish(), so the overlay can be checked
    // while the request is known to be with the server and still unanswered.
    auto task = http->get(QStringLiteral("devices"), {});
    QVERIFY(server.waitForRequests(1));
    QVERIFY(m_overlay->isShown());

    const auto response = finish(std::move(task));
    QVERIFY2(response, "the request did not end at its time limit");
    QVERIFY(response->failed());
    QCOMPARE(response->error, QNetworkReply::TimeoutError);
    // Zero in the trickling row too: an answer that was cut off must not pass for a response.
    QCOMPARE(response->status, 0);
    // Just the lower bound is checked, so a busy machine that ends the request late does not fail
    // the test.
    QVERIFY(clock.elapsed() >= shortLimit.count());
    QVERIFY(!m_overlay->isShown());
}

// Also feeds neverRevealsQueryOrHeaders(), which is why the paths carry a SECRET marker that this
// test has no use for. A row added here runs in both tests.
void TestHttpService::busyBarCoversEveryOutcome_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<int>("status");

    QTest::newRow("200") << Outcome::Ok << QStringLiteral("ok?token=SECRET-TOKEN") << QNetworkReply::NoError
                         << 200;
    QTest::newRow("500") << Outcome::ServerError << QStringLiteral("fail?token=SECRET-TOKEN")
                         << QNetworkReply::NoError << 500;
    QTest::newRow("time-out") << Outcome::Timeout << QStringLiteral("slow?token=SECRET-TOKEN")
                              << QNetworkReply::TimeoutError << 0;
    QTest::newRow("connection refused") << Outcome::Refused << QStringLiteral("ok?token=SECRET-TOKEN")
                                        << QNetworkReply::ConnectionRefusedError << 0;
    QTest::newRow("untrusted certificate")
        << Outcome::UntrustedPeer << QStringLiteral("ok?token=SECRET-TOKEN")
        << QNetworkReply::SslHandshakeFailedError << 0;
    // The space in the path spoils the URL, although the base belongs to a working server.
    QTest::newRow("invalid URL") << Outcome::InvalidUrl << QStringLiteral("bad path?token=SECRET-TOKEN")
                                 << QNetworkReply::ProtocolInvalidOperationError << 0;
}

void TestHttpService::busyBarCoversEveryOutcome()
{
    QFETCH(Outcome, outcome);
    QFETCH(QString, path);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, status);

    Peers peers;
    const auto http = service(peers.base(outcome), outcome == Outcome::Timeout ? shortLimit : roomyLimit);

    // Connected before the request is made, so the first change of the overlay cannot be missed.
    QList<bool> shownStates;
    connect(m_overlay.get(), &LoadingOverlay::shownChanged, this,
            [&] { shownStates.append(m_overlay->isShown()); });
    // Records the overlay's state at the moment the server gets a request, which the finished
    // response could not tell.
    QList<bool> shownWhenServed;
    connect(&peers.trusted, &ScriptedHttpServer::requestReceived, this,
            [&] { shownWhenServed.append(m_overlay->isShown()); });

    const auto response = finish(http->get(path, {}));
    QVERIFY(response);
    QCOMPARE(response->error, error);
    // A 500 counts as not failed here, since its row expects NoError together with status 500.
    QCOMPARE(response->failed(), error != QNetworkReply::NoError);
    QCOMPARE(response->status, status);
    if (response->failed())
        QVERIFY(!response->errorString.isEmpty());

    // Exactly one change to shown and one back. A bar that flickers, giving true, false, true,
    // false, fails here although it ends up hidden.
    QCOMPARE(shownStates, QList<bool>() << true << false);
    QVERIFY(!m_overlay->isShown());
    // The list stays empty when no request gets as far as the trusted server, as with a refused
    // connection, and the loop then checks nothing.
    for (bool shown : std::as_const(shownWhenServed))
        QVERIFY(shown);
}

void TestHttpService::neverRevealsQueryOrHeaders_data()
{
    busyBarCoversEveryOutcome_data();
}

// Plants a marker in the query, in a header and in the body. They share the prefix SECRET, so one
// search covers the three, and it is run on both the error text and the client's log.
void TestHttpService::neverRevealsQueryOrHeaders()
{
    QFETCH(Outcome, outcome);
    QFETCH(QString, path);

    Peers peers;
    const auto http = service(peers.base(outcome), outcome == Outcome::Timeout ? shortLimit : roomyLimit);
    HttpHeaders headers;
    headers.emplaceBack("Token", "SECRET-HEADER");
    headers.emplaceBack("Content-Type", "application/json");

    // Starts after the servers and the service are built, so the lines come from the request and
    // not from the setup.
    LogCapture log;
    const auto response = finish(http->post(path, jsonValue(R"({"password":"SECRET-PASSWORD"})"), headers));
    const QStringList lines = LogCapture::lines();

    QVERIFY(response);
    QVERIFY2(!response->errorString.contains(QLatin1String("SECRET")), qPrintable(response->errorString));
    // Keeps the client's own category, so lines logged by Qt or the test server do not count. This
    // works because record() puts the category into each line.
    const QString clientLog = lines.filter(QStringLiteral("lumivoke.http")).join(QLatin1Char('\n'));
    // Without this, a client that logs nothing would pass the search for secrets below.
    QVERIFY2(!clientLog.isEmpty(), "the request was not logged");
    QVERIFY2(!clientLog.contains(QLatin1String("SECRET")), qPrintable(clientLog));
    QVERIFY(clientLog.contains(QLatin1String("POST")));
}

// A client that loads just the first certificate of the file would trust the unrelated CA alone
// and fail the handshake.
void TestHttpService::trustsEveryCertificateOfTheCaFile()
{
    ScriptedHttpServer server;
    server.respond("/ok", 200, "{}");

    // The test CA second in a file that starts with an unrelated one.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile other(QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/other-ca.pem"));
    QFile ours(ScriptedHttpServer::caCertificatesFile());
    QVERIFY(other.open(QIODevice::ReadOnly) && ours.open(QIODevice::ReadOnly));
    QFile bundle(dir.filePath(QStringLiteral("bundle.pem")));
    QVERIFY(bundle.open(QIODevice::WriteOnly));
    // Joined as they are, so the first file has to end with a line break for the second
    // certificate's header to start on a line of its own.
    bundle.write(other.readAll() + ours.readAll());
    // Writes out what is still buffered; the service opens the file by name and would otherwise
    // find it empty or cut short.
    bundle.close();

    const auto http = service(server.baseUrl(), roomyLimit, bundle.fileName());
    const auto response = finish(http->get(QStringLiteral("ok"), {}));
    QVERIFY(response);
    QVERIFY2(!response->failed(), qPrintable(response->errorString));
    QCOMPARE(response->status, 200);
}

void TestHttpService::unreadableCaFileIsLoggedAndIgnored()
{
    ScriptedHttpServer server;
    server.respond("/ok", 200, "{}");

    // Has to be registered before the message is logged. It also makes the test fail if the
    // warning does not appear, so it checks the logging and does not just silence it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("CA certificates file.*missing\\.pem")));
    const auto http = service(server.baseUrl(), roomyLimit, QStringLiteral("/nonexistent/missing.pem"));

    // Only the system's roots are trusted then, and the test CA is not one of them.
    const auto response = finish(http->get(QStringLiteral("ok"), {}));
    QVERIFY(response);
    QCOMPARE(response->error, QNetworkReply::SslHandshakeFailedError);
    // The handshake fails before any HTTP is sent, so the server has no request to record.
    QVERIFY(server.requests().isEmpty());
}

void TestHttpService::queryString_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QString>("query");

    QTest::newRow("empty map") << QByteArray("{}") << QString();
    QTest::newRow("reserved characters") << QByteArray(R"({"n":"a+b=c"})") << QStringLiteral("n=a%2Bb%3Dc");
    QTest::newRow("list gives one pair each")
        << QByteArray(R"({"k":["x","y"]})") << QStringLiteral("k=x&k=y");
    QTest::newRow("empty list gives nothing") << QByteArray(R"({"k":[]})") << QString();
    // The empty list must not leave a stray separator behind, as in a=1&&b=2.
    QTest::newRow("empty list between others")
        << QByteArray(R"({"a":"1","k":[],"b":"2"})") << QStringLiteral("a=1&b=2");
    QTest::newRow("space and ampersand")
        << QByteArray(R"({"a":"x y","b":"p&q"})") << QStringLiteral("a=x%20y&b=p%26q");
    QTest::newRow("utf-8 bytes, upper-case hex") << QByteArray(R"({"e":"é"})") << QStringLiteral("e=%C3%A9");
    QTest::newRow("persian") << QByteArray(R"({"name":"علی"})") << QStringLiteral("name=%D8%B9%D9%84%DB%8C");
    // The value contains a closing parenthesis followed by a quote, which would end a plain raw
    // string, hence the j delimiter.
    QTest::newRow("left as they are")
        << QByteArray(R"j({"s":"AZaz09-_.!~*'()"})j") << QStringLiteral("s=AZaz09-_.!~*'()");
    QTest::newRow("other ascii encoded") << QByteArray(R"({"r":"/?#[]@$,;:%\"<>"})")
                                         << QStringLiteral("r=%2F%3F%23%5B%5D%40%24%2C%3B%3A%25%22%3C%3E");
    QTest::newRow("keys encoded too") << QByteArray(R"({"a b":"c"})") << QStringLiteral("a%20b=c");
    QTest::newRow("insertion order") << QByteArray(R"({"z":"1","a":"2","m":"3"})")
                                     << QStringLiteral("z=1&a=2&m=3");
    // The last number is the largest unsigned 64-bit value. It does not fit a signed integer, and
    // going through a double would change its digits.
    QTest::newRow("integers") << QByteArray(R"({"i":42,"neg":-7,"big":18446744073709551615})")
                              << QStringLiteral("i=42&neg=-7&big=18446744073709551615");
    // A whole double loses its fraction, so 2.0 gives 2. 1e21 is first written as 1e+21, and its
    // plus sign is then encoded like any other, giving %2B.
    QTest::newRow("doubles, shortest exact form")
        << QByteArray(R"({"d":1.5,"t":0.1,"w":2.0,"e":1e21})") << QStringLiteral("d=1.5&t=0.1&w=2&e=1e%2B21");
    QTest::newRow("booleans and null")
        << QByteArray(R"({"t":true,"f":false,"z":null})") << QStringLiteral("t=true&f=false&z=null");
    QTest::newRow("mixed list") << QByteArray(R"({"k":[1,"a b",true,null]})")
                                << QStringLiteral("k=1&k=a%20b&k=true&k=null");
}

// The order of the pairs can be compared because a Boost.JSON object keeps its keys in insertion
// order.
void TestHttpService::queryString()
{
    QFETCH(QByteArray, params);
    QFETCH(QString, query);

    QCOMPARE(HttpService::jsonToQueryString(jsonObject(params)), query);
}

void TestHttpService::decodesBodyByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    const QByteArray persian = R"({"name":"کلید اصلی"})";
    const QString persianText = QString::fromUtf8(persian);
    QTest::newRow("json, no charset") << QByteArray("application/json") << persian << persianText;
    QTest::newRow("charset=utf-8") << QByteArray("application/json; charset=utf-8") << persian << persianText;
    QTest::newRow("quoted charset") << QByteArray("application/json;charset=\"UTF-8\"") << persian
                                    << persianText;
    // E9 and E8 are single Latin-1 bytes here and not valid UTF-8, so a client that ignores the
    // charset would produce replacement characters instead of the accented letters.
    QTest::newRow("charset=iso-8859-1") << QByteArray("text/plain; charset=iso-8859-1")
                                        << QByteArray("caf\xE9 cr\xE8me") << QStringLiteral(u"café crème");
    // A charset the client cannot resolve falls back to UTF-8 and does not fail the request.
    QTest::newRow("unknown charset") << QByteArray("application/json; charset=x-no-such-charset") << persian
                                     << persianText;
    QTest::newRow("no content type") << QByteArray() << persian << persianText;
}

void TestHttpService::decodesBodyByCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    ScriptedHttpServer server;
    server.respond("/name", 200, body, contentType);
    const auto http = service(server.baseUrl());

    const auto response = finish(http->get(QStringLiteral("name"), {}));
    QVERIFY(response);
    QVERIFY2(!response->failed(), qPrintable(response->errorString));
    // The raw bytes stay as sent, whatever the charset; decoding affects the text alone.
    QCOMPARE(response->body, body);
    QCOMPARE(response->text, text);
    // The row without a content type has no header to look for. Otherwise the name is matched
    // without regard to case, as HTTP header names are, while the value must match exactly.
    if (!contentType.isEmpty()) {
        bool found = false;
        for (const auto &[name, value] : std::as_const(response->headers))
            found = found || (name.compare("Content-Type", Qt::CaseInsensitive) == 0 && value == contentType);
        QVERIFY(found);
    }
}

// Runs the tests on a QCoreApplication, so no display is needed, and the overlay has to work
// without a GUI application too.
QTEST_GUILESS_MAIN(TestHttpService)
#include "tst_httpservice.moc"
