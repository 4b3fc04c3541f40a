// The HTTP client against peers that misbehave: redirects elsewhere, answers without end, connections
// that never get going and connections that drop in the middle of the answer.

#include "core/HttpService.h"
#include "core/LoadingOverlay.h"
#include "support/FinishRequest.h"
#include "support/ScriptedHttpServer.h"

#include <boost/json/parse.hpp>
#include <memory>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The time limit of requests that are meant to run into it, and of those that are not (see
// tst_httpservice.cpp).
constexpr auto shortLimit = 300ms;
constexpr auto roomyLimit = 3s;

// The size is passed explicitly, so the text needs no terminating zero. Malformed JSON makes
// parse() throw, which suits fixed test literals.
boost::json::value jsonValue(const QByteArray &text)
{
    return boost::json::parse(std::string_view(text.constData(), size_t(text.size())));
}

// Sent with the POST requests; the GET requests pass an empty header list instead.
const HttpHeaders jsonHeaders{{"Content-Type", "application/json; charset=UTF-8"}};

} // namespace

// The meta-type system carries these nested types from the addColumn() tables to QFETCH.
Q_DECLARE_METATYPE(ScriptedHttpServer::Certificate)
Q_DECLARE_METATYPE(ScriptedHttpServer::Response)

class TestHttpServiceFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row, so an overlay left showing by one row cannot affect the isShown()
    // checks of the next.
    void init() { m_overlay = std::make_unique<LoadingOverlay>(); }
    void cleanup() { m_overlay.reset(); }

    void redirectIsHandedBackNotFollowed_data();
    void redirectIsHandedBackNotFollowed();
    void oversizedAnswerFails_data();
    void oversizedAnswerFails();
    void stuckHandshakeLeavesNothingBehind();
    void droppedAnswerIsNotSentAgain_data();
    void droppedAnswerIsNotSentAgain();

private:
    // The service receives a plain pointer to the overlay, so it must be gone before cleanup()
    // resets m_overlay. Holding it in a local of the test function ensures that, also when a
    // failed check returns early.
    std::unique_ptr<HttpService> service(const QString &base, std::chrono::milliseconds limit = roomyLimit,
                                         qint64 maxBodyBytes = 1024 * 1024)
    {
        return std::make_unique<HttpService>(base, limit, maxBodyBytes, m_overlay.get(),
                                             ScriptedHttpServer::caCertificatesFile());
    }

    std::unique_ptr<LoadingOverlay> m_overlay;
};

// The POST rows use 307 and 308, the codes that ask a client to repeat the same method and body at
// the new address: following one would hand the password to another server. The GET rows cover 301
// and 302.
void TestHttpServiceFaults::redirectIsHandedBackNotFollowed_data()
{
    QTest::addColumn<ScriptedHttpServer::Certificate>("certificate");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("status");

    const auto cloud = ScriptedHttpServer::Certificate::Trusted;
    const auto board = ScriptedHttpServer::Certificate::None;
    QTest::newRow("cloud login, 307") << cloud << true << 307;
    QTest::newRow("cloud login, 308") << cloud << true << 308;
    QTest::newRow("cloud list, 302") << cloud << false << 302;
    QTest::newRow("board setup, 307") << board << true << 307;
    QTest::newRow("board status, 301") << board << false << 301;
}

// Two servers with the same certificate kind run side by side: one answers with the redirect, the
// other is its target and must not notice anything.
void TestHttpServiceFaults::redirectIsHandedBackNotFollowed()
{
    QFETCH(ScriptedHttpServer::Certificate, certificate);
    QFETCH(bool, post);
    QFETCH(int, status);

    ScriptedHttpServer elsewhere(certificate);
    // If the redirect were followed, the caller would see status 200 and this body instead of,
    // say, 307 and the "moved" body.
    elsewhere.setFallback(ScriptedHttpServer::Response::complete(200, R"({"token":"stolen"})"));
    ScriptedHttpServer server(certificate);
    auto moved = ScriptedHttpServer::Response::complete(status, R"({"moved":true})");
    // "login" is appended without a separator, so baseUrl() has to end in a slash for this to be a
    // usable address.
    moved.headers.emplaceBack("Location", elsewhere.baseUrl().toLatin1() + "login");
    server.respond("/login", moved);
    const auto http = service(server.baseUrl());

    const auto response =
        finish(post ? http->post(QStringLiteral("login"), jsonValue(R"({"password":"secret"})"), jsonHeaders)
                    : http->get(QStringLiteral("login"), {}));
    QVERIFY(response);
    // A redirect counts as a completed answer, not as a failure: status and body reach the caller
    // as the first server sent them.
    QVERIFY2(!response->failed(), qPrintable(response->errorString));
    QCOMPARE(response->status, status);
    QCOMPARE(response->body, QByteArray(R"({"moved":true})"));
    QCOMPARE(server.requests().size(), 1);
    // Counting connections is stricter than counting requests: it also catches a client that
    // connects to the target but sends nothing.
    QCOMPARE(elsewhere.connectionCount(), 0);
    QVERIFY(elsewhere.requests().isEmpty());
    QVERIFY(!m_overlay->isShown());
}

void TestHttpServiceFaults::oversizedAnswerFails_data()
{
    QTest::addColumn<ScriptedHttpServer::Response>("answer");
    QTest::addColumn<bool>("fails");

    // Must equal the body limit that oversizedAnswerFails() gives its service, or the two boundary
    // rows no longer sit on the boundary.
    constexpr qsizetype limit = 64 * 1024;
    // The body of 1024 bytes is far below the limit of 65536; it is the announced length of
    // 104857600 that exceeds it. The refusal therefore has to come from the header, without
    // waiting for the rest.
    auto declared = ScriptedHttpServer::Response::complete(200, QByteArray(1024, 'x'));
    declared.headers.emplaceBack("Content-Length", QByteArray::number(100 * 1024 * 1024));

    QTest::newRow("declares more than the limit, still coming") << declared << true;
    QTest::newRow("one byte over the limit, whole")
        << ScriptedHttpServer::Response::complete(200, QByteArray(limit + 1, 'x')) << true;
    // This answer has no end to wait for, so the size must be checked while data arrives;
    // otherwise the request would end as a timeout.
    QTest::newRow("chunks without end") << ScriptedHttpServer::Response::trickle(1ms, 16 * 1024) << true;
    // The limit is inclusive: 65536 bytes pass, while the 65537 of the row above fail.
    QTest::newRow("exactly the limit")
        << ScriptedHttpServer::Response::complete(200, QByteArray(limit, 'x')) << false;
}

void TestHttpServiceFaults::oversizedAnswerFails()
{
    QFETCH(ScriptedHttpServer::Response, answer);
    QFETCH(bool, fails);

    ScriptedHttpServer server;
    server.respond("/devices", answer);
    // The roomy limit: the answer must be refused for its size, not cut by the clock.
    const auto http = service(server.baseUrl(), roomyLimit, 64 * 1024);

    const auto response = finish(http->get(QStringLiteral("devices"), {}));
    QVERIFY(response);
    QVERIFY(!m_overlay->isShown());
    // The accepted answer must arrive whole; the checks after this block describe a refusal.
    if (!fails) {
        QVERIFY2(!response->failed(), qPrintable(response->errorString));
        QCOMPARE(response->status, 200);
        QCOMPARE(response->body.size(), 64 * 1024);
        return;
    }
    // ProtocolFailure tells a refusal for size from TimeoutError, which the clock would give.
    QCOMPARE(response->error, QNetworkReply::ProtocolFailure);
    // Although the server answered 200, a refused answer reports status 0 and no partial body, so
    // a caller cannot mistake it for a short but good one.
    QCOMPARE(response->status, 0);
    QVERIFY(response->body.isEmpty());
    QVERIFY(!response->errorString.isEmpty());
}

// A server that takes the connection but never starts TLS makes the first login time out; the next one,
// to the same server now behaving, must not inherit anything from it.
void TestHttpServiceFaults::stuckHandshakeLeavesNothingBehind()
{
    ScriptedHttpServer server;
    server.respond("/login", 200, R"({"token":"t"})");
    // Covers a single connection: the first login gets stuck, the second is served normally.
    server.holdNextConnections(1);
    // Short enough to wait out once, long enough for a good local request on a busy machine.
    const auto http = service(server.baseUrl(), 1s);

    const auto stuck = finish(http->post(QStringLiteral("login"), jsonValue("{}"), jsonHeaders));
    QVERIFY(stuck);
    QCOMPARE(stuck->error, QNetworkReply::TimeoutError);
    // Nothing got as far as an HTTP request, so the count of 1 further down belongs to the second
    // login alone.
    QVERIFY(server.requests().isEmpty());

    // Uses the same service object on purpose, as a new one could not show leftovers of the first
    // attempt.
    const auto next = finish(http->post(QStringLiteral("login"), jsonValue("{}"), jsonHeaders));
    QVERIFY(next);
    QVERIFY2(!next->failed(), qPrintable(next->errorString));
    QCOMPARE(next->status, 200);
    QCOMPARE(server.requests().size(), 1);
    QVERIFY(!m_overlay->isShown());
}

void TestHttpServiceFaults::droppedAnswerIsNotSentAgain_data()
{
    QTest::addColumn<ScriptedHttpServer::Certificate>("certificate");

    QTest::newRow("cloud") << ScriptedHttpServer::Certificate::Trusted;
    QTest::newRow("board") << ScriptedHttpServer::Certificate::None;
}

// A login is a POST, which may have taken effect before the connection broke, so the client must
// report the loss and leave a second try to the caller.
void TestHttpServiceFaults::droppedAnswerIsNotSentAgain()
{
    QFETCH(ScriptedHttpServer::Certificate, certificate);

    ScriptedHttpServer server(certificate);
    server.respond("/login", ScriptedHttpServer::Response::cut());
    const auto http = service(server.baseUrl());

    const auto response =
        finish(http->post(QStringLiteral("login"), jsonValue(R"({"password":"secret"})"), jsonHeaders));
    QVERIFY(response);
    QCOMPARE(response->error, QNetworkReply::RemoteHostClosedError);
    QCOMPARE(response->status, 0);
    QVERIFY(!response->errorString.isEmpty());
    // A silent retry would make this 2. The body check shows that the server had the complete
    // request before the connection dropped.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().at(0).body, QByteArray(R"({"password":"secret"})"));
    QVERIFY(!m_overlay->isShown());
}

QTEST_GUILESS_MAIN(TestHttpServiceFaults)
#include "tst_httpservice_faults.moc"
