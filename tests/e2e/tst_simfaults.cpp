// lumivoke-sim's fault switches seen from the wire: a refused port, HTTP replies cut or trickled, garbage
// and oversize texts on the channel, a flood of lists, and a restart. Every test runs against a fresh
// in-process SimServer.
#include "support/SimClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <boost/json.hpp>

#include <memory>

namespace json = boost::json;
using lumivoke::sim::Flood;
using lumivoke::sim::FloodReport;
using lumivoke::sim::ReplyFault;
using lumivoke::sim::SimServer;

namespace {

// Bounds each wait made with it. The waits end as soon as their condition holds, so a passing test
// spends only a fraction of it.
constexpr int kWaitMs = 10000;
const QString kCertDir = QStringLiteral(LUMIVOKE_TEST_CERT_DIR);
const QByteArray kLoginBody = R"({"Username":"demo","Password":"demo-test-pw"})";

// Works on a copy of the default configuration, so the process-wide default stays untouched. The
// CA list is replaced, not extended: a connection made with this accepts certificates that chain
// to the test CA.
QSslConfiguration trustTestCa()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(kCertDir + QStringLiteral("/ca.pem")));
    return config;
}

// Gives nothing for malformed text and for valid JSON that is not an object, such as an array or a
// number. The tests use that empty result as proof that a text was cut or is garbage.
std::optional<json::object> parseObject(const QByteArray &text)
{
    // Passing an error code selects the parse overload that reports bad syntax here instead of
    // throwing, which would end the test on the garbage it expects.
    json::error_code ec;
    json::value v = json::parse(json::string_view(text.constData(), size_t(text.size())), ec);
    if (ec || !v.is_object())
        return std::nullopt;
    return std::move(v.get_object());
}

// What a raw TLS client got for one request: every byte until the sim closed, and in how many reads.
struct RawReply
{
    QByteArray bytes;
    int reads = 0;
    bool closedByPeer = false;

    // Needs the blank line after the headers to have arrived: without it indexOf gives -1 and the
    // slice would start at byte 3. That is why complete() looks for the blank line first.
    QByteArray body() const { return bytes.mid(bytes.indexOf("\r\n\r\n") + 4); }
    // A reply without a Content-Length counts as complete once its headers end, because
    // contentLength() is then -1 and even an empty body is longer than that.
    bool complete() const { return bytes.contains("\r\n\r\n") && body().size() >= contentLength(); }
    qsizetype contentLength() const
    {
        // Header names are case-insensitive, hence the lower-casing. Splitting at the line feed
        // leaves a carriage return on each line, which trimmed() removes: "Content-Length: 120\r"
        // loses its 15-character name and colon and becomes 120.
        for (const QByteArray &line : bytes.left(bytes.indexOf("\r\n\r\n")).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                return line.mid(15).trimmed().toLongLong();
        return -1;
    }
};

// One client end of the channel that keeps every text it is sent.
struct ChannelClient
{
    // The message limit and the text handler are in place before open(), so they already apply to
    // the first text. A maxMessage of 0 leaves Qt's own limit.
    explicit ChannelClient(const QUrl &url, qint64 maxMessage = 0)
    {
        socket.setSslConfiguration(trustTestCa());
        if (maxMessage > 0)
            socket.setMaxAllowedIncomingMessageSize(quint64(maxMessage));
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &t) { texts << t; });
        socket.open(url);
    }
    // A disconnect ends the wait early instead of using up the whole timeout; the state is then
    // read once more, since the wait also succeeds for a channel that has closed.
    bool waitOpen()
    {
        return QTest::qWaitFor(
                   [this] { return socket.state() == QAbstractSocket::ConnectedState || closed.count(); },
                   kWaitMs) &&
               socket.state() == QAbstractSocket::ConnectedState;
    }
    bool waitClosed()
    {
        return QTest::qWaitFor([this] { return closed.count() > 0; }, kWaitMs);
    }
    // Takes the oldest unread text, waiting for one if there is none. Texts received before a
    // close can still be taken; an empty string means that the time ran out or the channel closed
    // with nothing left to read.
    QString next()
    {
        (void)QTest::qWaitFor([this] { return !texts.isEmpty() || closed.count(); }, kWaitMs);
        return texts.isEmpty() ? QString() : texts.takeFirst();
    }

    QWebSocket socket;
    // Declared after the socket it watches, because members are built in declaration order. It is
    // therefore listening before the constructor body calls open().
    QSignalSpy closed{&socket, &QWebSocket::disconnected};
    QStringList texts;
};

// The serial a flood list spells in its relays' values, lowest bit on the first relay.
quint64 floodSerial(const json::array &entries)
{
    // Relay values 0, 1, 1, 0, 0, 0 give 2 + 4 = 6. The value must be the string "1"; a number
    // would not match. The loop stops at 64 entries because shifting a 64-bit number by 64 or more
    // is undefined.
    quint64 serial = 0;
    for (size_t i = 0; i < entries.size() && i < 64; ++i)
        if (entries[i].at("Value") == json::value("1"))
            serial |= quint64(1) << i;
    return serial;
}

} // namespace

class TestSimFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimServer> m_sim;

    // Logs in over HTTPS and returns the token, or an empty string when the connection fails, the
    // reply is not a JSON object or it holds no string "Token". The tests use the empty result to
    // show that the cloud port refuses.
    QString login()
    {
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(QStringLiteral("https://localhost:%1/login").arg(m_sim->cloudPort())));
        request.setSslConfiguration(trustTestCa());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = nam.post(request, kLoginBody);
        (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, kWaitMs);
        const std::optional<json::object> o = parseObject(reply->readAll());
        // The parsed object owns its data, so the token can still be read after the reply is gone.
        // The reply is deleted here while its manager is alive.
        delete reply;
        const json::value *token = o ? o->if_contains("Token") : nullptr;
        return token && token->is_string() ? QString::fromUtf8(token->get_string().c_str()) : QString();
    }

    QUrl channelUrl(const QString &token) const
    {
        QUrl url(QStringLiteral("wss://localhost:%1/ws").arg(m_sim->cloudPort()));
        url.setQuery(QStringLiteral("device=0&token=") + token);
        return url;
    }

    // Sends the login request over a bare TLS connection and keeps every byte until the sim closes.
    RawReply rawLogin()
    {
        // Declared before the socket, so it outlives it: the handlers below write into this object
        // through references.
        RawReply out;
        QSslSocket socket;
        socket.setSslConfiguration(trustTestCa());
        QObject::connect(&socket, &QSslSocket::readyRead, [&] {
            out.bytes += socket.readAll();
            ++out.reads;
        });
        QObject::connect(&socket, &QSslSocket::disconnected, [&] { out.closedByPeer = true; });
        socket.connectToHostEncrypted(QStringLiteral("localhost"), m_sim->cloudPort());
        // The sim runs on this thread: wait in the event loop, never in a blocking call.
        if (!QTest::qWaitFor([&] { return socket.isEncrypted(); }, kWaitMs))
            return out;
        socket.write(
            "POST /login HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: " +
            QByteArray::number(kLoginBody.size()) + "\r\n\r\n" + kLoginBody);
        // A whole reply may leave the connection open; a faulty one ends with the sim closing it.
        (void)QTest::qWaitFor([&] { return out.closedByPeer || out.complete(); }, kWaitMs);
        return out;
    }

    // Tries a plain TCP connection, which is enough for the TLS port too, as a refusal comes
    // before any handshake. The wait ends when the attempt has either connected or failed.
    bool connectionRefused(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        (void)QTest::qWaitFor(
            [&] {
                return socket.state() == QAbstractSocket::UnconnectedState ||
                       socket.state() == QAbstractSocket::ConnectedState;
            },
            kWaitMs);
        // A successful connection, a timeout or another kind of error gives false, so a true
        // result means precisely that nothing was listening on the port.
        return socket.error() == QAbstractSocket::ConnectionRefusedError;
    }

private slots:
    // Qt Test calls this before each test function and again for each data row, so a fault
    // switched on in one row cannot leak into the next.
    void init()
    {
        QString error;
        m_sim = startSeededSim(&error);
        QVERIFY2(m_sim, qPrintable(error));
    }

    void cleanup() { m_sim.reset(); }

    // New connections are refused while open channels and the board's port carry on; lifting the switch
    // opens the same port again.
    void refusingClosesThePortUntilLifted()
    {
        const QString token = login();
        QVERIFY(!token.isEmpty());
        ChannelClient channel(channelUrl(token));
        QVERIFY(channel.waitOpen());

        QVERIFY(m_sim->setRefusing(true));
        QVERIFY(m_sim->refusing());
        QVERIFY(connectionRefused(m_sim->cloudPort()));
        // The control for the check above: the board's port still accepts, so the refusal belongs
        // to the cloud port and not to the whole sim.
        QVERIFY(!connectionRefused(m_sim->devicePort()));
        QVERIFY(login().isEmpty());
        // The channel was opened before the switch, and the "1" that answers this "0" shows that
        // it is still served.
        channel.socket.sendTextMessage(QStringLiteral("0"));
        QCOMPARE(channel.next(), QStringLiteral("1"));

        QVERIFY(m_sim->setRefusing(false));
        QVERIFY(!login().isEmpty());
    }

    // The mode travels as an int, which Qt Test can store without the enum being registered as a
    // meta type; the test casts it back.
    void replyFaults_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("trickleBytes");
        QTest::addColumn<bool>("whole"); // the reply arrives complete
        QTest::newRow("cut") << int(ReplyFault::Mode::Cut) << 0 << false;
        QTest::newRow("trickle") << int(ReplyFault::Mode::Trickle) << 16 << true;
        QTest::newRow("whole") << int(ReplyFault::Mode::Whole) << 0 << true;
    }

    void replyFaults()
    {
        QFETCH(int, mode);
        QFETCH(int, trickleBytes);
        QFETCH(bool, whole);
        ReplyFault fault;
        fault.mode = ReplyFault::Mode(mode);
        fault.trickleBytes = trickleBytes;
        fault.trickleInterval = std::chrono::milliseconds(5);
        m_sim->setReplyFault(fault);

        const RawReply reply = rawLogin();
        QVERIFY2(reply.bytes.startsWith("HTTP/1.1 200 "), reply.bytes.left(40).constData());
        // Taken from the headers, so even a cut reply tells how long its body should have been. A
        // missing header gives -1 and fails the next check.
        const qsizetype length = reply.contentLength();
        QVERIFY(length > 0);
        // With a promised length of 120, a cut body must have between 1 and 119 bytes: the break
        // falls inside the body, after the headers, and what came must not parse as an object.
        if (!whole) {
            QVERIFY(reply.closedByPeer);
            QVERIFY(reply.body().size() > 0);
            QVERIFY(reply.body().size() < length);
            QVERIFY(!parseObject(reply.body()));
        } else {
            // Checks for exact equality because complete() also accepts a body that is longer than
            // announced.
            QCOMPARE(reply.body().size(), length);
            const std::optional<json::object> o = parseObject(reply.body());
            QVERIFY(o && o->contains("Token"));
        }
        // Neighbouring pieces may be merged into one read, so the test asks for a minimum number
        // of reads, not an exact one.
        if (fault.mode == ReplyFault::Mode::Trickle) {
            QVERIFY2(reply.reads > 3, qPrintable(QString::number(reply.reads)));
        }

        // Switched off, replies come whole again.
        m_sim->setReplyFault({});
        QVERIFY(!login().isEmpty());
    }

    void garbageOnEveryChannel()
    {
        const QString token = login();
        ChannelClient first(channelUrl(token));
        ChannelClient second(channelUrl(login()));
        QVERIFY(first.waitOpen() && second.waitOpen());
        // The result counts the channels reached, here both open ones.
        QCOMPARE(m_sim->sendGarbage(), 2);
        for (ChannelClient *c : {&first, &second}) {
            const QString text = c->next();
            QVERIFY(!text.isEmpty());
            QVERIFY(!parseObject(text.toUtf8()));
            // The sim itself carries on: the channel still answers.
            c->socket.sendTextMessage(QStringLiteral("0"));
            QCOMPARE(c->next(), QStringLiteral("1"));
        }
    }

    void oversizeText_data()
    {
        QTest::addColumn<qint64>("limit"); // the receiver's limit of one message; 0: Qt's default
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("within the limit") << qint64(0) << qint64(300000);
        // One byte over the limit, so the test pins the exact boundary.
        QTest::newRow("past the limit") << qint64(100000) << qint64(100001);
    }

    void oversizeText()
    {
        QFETCH(qint64, limit);
        QFETCH(qint64, bytes);
        ChannelClient channel(channelUrl(login()), limit);
        QVERIFY(channel.waitOpen());
        QCOMPARE(m_sim->sendOversize(bytes), 1);
        // The receiver's own socket enforces the limit: it closes the channel with the "too much
        // data" code and hands over no part of the text.
        if (limit > 0 && bytes > limit) {
            QVERIFY(channel.waitClosed());
            QCOMPARE(channel.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
            QVERIFY(channel.texts.isEmpty());
            return;
        }
        // The size is compared in UTF-8 bytes, as sendOversize() counts it; the QString's own
        // length would count UTF-16 units, which differ for non-ASCII names.
        const QByteArray text = channel.next().toUtf8();
        QCOMPARE(text.size(), bytes);
        const std::optional<json::object> o = parseObject(text);
        QVERIFY(o);
        QCOMPARE(o->at("command"), json::value("ongetswitches"));
        // The list has one entry per relay. Padding it to the wanted size must leave the seeded
        // account's six entries in place.
        QCOMPARE(o->at("data").as_array().size(), size_t(6));
    }

    void floodOnEveryChannel_data()
    {
        QTest::addColumn<bool>("same");
        QTest::addColumn<qint64>("huge"); // bytes of the first board's description; 0: as it is
        QTest::newRow("different lists") << false << qint64(0);
        QTest::newRow("the same list") << true << qint64(0);
        // Lists of about 150 KB: the whole flood stays under the backlog at which a channel is skipped.
        QTest::newRow("huge description") << false << qint64(50000);
    }

    // Every channel gets every list the report counts; each list is whole, and differs from the one
    // before unless the same list was asked for. The account is left as the last list says.
    void floodOnEveryChannel()
    {
        QFETCH(bool, same);
        QFETCH(qint64, huge);
        ChannelClient first(channelUrl(login()));
        ChannelClient second(channelUrl(login()));
        QVERIFY(first.waitOpen() && second.waitOpen());
        first.socket.sendTextMessage(QStringLiteral(R"({"command":"getswitches","data":""})"));
        const QString before = first.next();
        QVERIFY(parseObject(before.toUtf8()));

        QList<FloodReport> reports;
        connect(m_sim.get(), &SimServer::floodEnded, this, [&](const FloodReport &r) { reports << r; });
        Flood flood;
        flood.rate = 200;
        flood.duration = std::chrono::milliseconds(150);
        flood.same = same;
        flood.hugeDescription = huge;
        m_sim->startFlood(flood);
        QVERIFY(m_sim->flooding());
        QVERIFY(QTest::qWaitFor([&] { return !reports.isEmpty(); }, kWaitMs));
        QVERIFY(!m_sim->flooding());
        const FloodReport report = reports.first();
        QVERIFY(report.made > 0);
        QVERIFY(report.made <= report.planned);
        QCOMPARE(report.skipped, 0);
        QVERIFY(QTest::qWaitFor([&] { return first.texts.size() + second.texts.size() >= report.sent; },
                                kWaitMs));
        QCOMPARE(first.texts.size() + second.texts.size(), report.sent);

        for (ChannelClient *c : {&first, &second}) {
            QVERIFY(!c->texts.isEmpty());
            QString previous = before;
            for (const QString &text : std::as_const(c->texts)) {
                const std::optional<json::object> list = parseObject(text.toUtf8());
                QVERIFY(list);
                QCOMPARE(list->at("command"), json::value("ongetswitches"));
                const json::array &entries = list->at("data").as_array();
                QCOMPARE(entries.size(), size_t(6));
                for (const json::value &entry : entries) {
                    const size_t description = entry.at("Device.Description").as_string().size();
                    const bool firstBoard = entry.at("Device.Id") == entries.front().at("Device.Id");
                    if (huge > 0)
                        QCOMPARE(description == size_t(huge), firstBoard);
                }
                if (same && previous != before)
                    QCOMPARE(text, previous);
                else
                    QVERIFY(text != previous);
                previous = text;
            }
            const std::optional<json::object> last = parseObject(previous.toUtf8());
            QCOMPARE(floodSerial(last->at("data").as_array()), report.lastSerial % 64);
        }

        const QString lastSent = first.texts.last();
        first.texts.clear();
        first.socket.sendTextMessage(QStringLiteral(R"({"command":"getswitches","data":""})"));
        const QString asked = first.next();
        QCOMPARE(asked, lastSent);
        const std::optional<json::object> list = parseObject(asked.toUtf8());
        QVERIFY(list);
        QCOMPARE(floodSerial(list->at("data").as_array()), report.lastSerial % 64);
    }

    // A channel whose client stops reading is skipped while more than the backlog waits to be sent, however
    // the sending is split between the WebSocket and TLS: the sim does not pile up lists it cannot send.
    void floodSkipsAChannelThatIsBackedUp()
    {
        QSslSocket stalled;
        stalled.setSslConfiguration(trustTestCa());
        QByteArray upgrade;
        QObject::connect(&stalled, &QSslSocket::readyRead, [&] {
            if (!upgrade.contains("\r\n\r\n"))
                upgrade += stalled.read(4096);
        });
        stalled.connectToHostEncrypted(QStringLiteral("localhost"), m_sim->cloudPort());
        QVERIFY(QTest::qWaitFor([&] { return stalled.isEncrypted(); }, kWaitMs));
        const QUrl url = channelUrl(login());
        stalled.write("GET /ws?" + url.query(QUrl::FullyEncoded).toUtf8() +
                      " HTTP/1.1\r\nHost: localhost:" + QByteArray::number(url.port()) +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QVERIFY(QTest::qWaitFor([&] { return upgrade.contains("\r\n\r\n"); }, kWaitMs));
        QVERIFY(upgrade.startsWith("HTTP/1.1 101"));
        QVERIFY(QTest::qWaitFor([&] { return m_sim->channelCount() == 1; }, kWaitMs));
        stalled.setReadBufferSize(1); // from here on the client reads nothing more

        QList<FloodReport> reports;
        connect(m_sim.get(), &SimServer::floodEnded, this, [&](const FloodReport &r) { reports << r; });
        Flood flood;
        flood.rate = 20; // one list every 50 ms, each sent before the next is due
        flood.duration = std::chrono::milliseconds(1500);
        flood.hugeDescription = 3'000'000;
        m_sim->startFlood(flood);
        QVERIFY(QTest::qWaitFor([&] { return !reports.isEmpty(); }, kWaitMs));
        const FloodReport report = reports.first();
        // Lists of about 9 MB: what the system's buffers take and a backlog's worth are sent (two here), the
        // rest of the 30 are skipped (or late, on a slow machine), never queued in the sim.
        QVERIFY2(report.made <= 3 && report.skipped > 0,
                 qPrintable(QStringLiteral("made %1, skipped %2").arg(report.made).arg(report.skipped)));
        QCOMPARE(report.made + report.skipped + report.late, report.planned);
    }

    void restartDropsEveryChannelAndComesBack_data()
    {
        QTest::addColumn<int>("downMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("down for a while") << 300;
    }

    void restartDropsEveryChannelAndComesBack()
    {
        QFETCH(int, downMs);
        const QString token = login();
        ChannelClient first(channelUrl(token));
        ChannelClient second(channelUrl(token));
        QVERIFY(first.waitOpen() && second.waitOpen());
        QCOMPARE(m_sim->channelCount(), 2);
        // Created before the restart, because with no downtime the signal may come while the test
        // is still waiting for the channels to close.
        QSignalSpy back(m_sim.get(), &SimServer::cloudBack);

        m_sim->restartCloud(std::chrono::milliseconds(downMs));
        QVERIFY(first.waitClosed());
        QVERIFY(second.waitClosed());
        QCOMPARE(m_sim->channelCount(), 0);
        // The refusing phase can be observed just when there is a downtime. With 0 ms the port may
        // already be open again, so that row goes straight to the signal count.
        if (downMs > 0) {
            QVERIFY(m_sim->refusing());
            QVERIFY(connectionRefused(m_sim->cloudPort()));
            QVERIFY(back.wait(kWaitMs));
        }
        QCOMPARE(back.count(), 1);
        QVERIFY(!m_sim->refusing());

        // The token from before the restart still opens a channel, and the list is served.
        ChannelClient again(channelUrl(token));
        QVERIFY(again.waitOpen());
        again.socket.sendTextMessage(QStringLiteral(R"({"command":"getswitches","data":""})"));
        const std::optional<json::object> list = parseObject(again.next().toUtf8());
        QVERIFY(list);
        QCOMPARE(list->at("data").as_array().size(), size_t(6));
    }
};

// Runs the tests with a QCoreApplication: the sockets need an event loop but no display.
QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_simfaults.moc"
