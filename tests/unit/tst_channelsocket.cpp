// The channel's WebSocket against a peer that writes raw frames over TLS, byte for byte as the test says,
// in separate writes: what the owner takes from the inbox, how the socket ends, and every frame the client
// sent back (answers to pings, close frames, masked texts).
#include "core/TlsTrust.h"
#include "link/ChannelSocket.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtEndian>
#include <QTest>
#include <QThread>

namespace {

constexpr int kWaitMs = 10000;
// The client's maxMessageSize in bytes. The rows build their sizes from it: kLimit + 1 is the
// first size refused, and 980 + 21 are two fragments that pass it only together.
constexpr quint64 kLimit = 1000;

// A frame as a server writes it (unmasked). `head` is the first byte: FIN and the frame type.
QByteArray frame(quint8 head, const QByteArray &payload)
{
    // FIN is the high bit and the type the low four: 0x01 starts a text, 0x00 continues it, 0x80
    // continues and ends it, 0x81 is a whole text, 0x82 a binary, 0x88 a close and 0x89 a ping.
    QByteArray out(1, char(head));
    if (payload.size() < 126) {
        out += char(payload.size());
    } else {
        // 126 says that the length follows in two big-endian bytes: 1001 is written as 0x7E 0x03
        // 0xE9. The 64-bit form is not written, so a payload has to stay below 65536 bytes.
        out += char(126);
        char length[2];
        qToBigEndian<quint16>(quint16(payload.size()), length);
        out.append(length, 2);
    }
    return out + payload;
}

QByteArray closePayload(quint16 code, const QByteArray &reason = {})
{
    char bytes[2];
    qToBigEndian<quint16>(code, bytes);
    return QByteArray(bytes, 2) + reason;
}

// A TLS peer that answers the upgrade as told, then writes what the test gives it and reads the client's
// frames back ("text:<payload>", "ping:…", "pong:…", "close:<code>"; "UNMASKED" for a frame that was not).
class RawPeer : public QObject
{
public:
    RawPeer()
    {
        const QString base = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/server");
        QFile cert(base + QStringLiteral(".pem")), key(base + QStringLiteral(".key"));
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return;
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificateChain(QSslCertificate::fromData(cert.readAll(), QSsl::Pem));
        ssl.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(ssl);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            link = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
            connect(link, &QSslSocket::readyRead, this, &RawPeer::onReadyRead);
            connect(link, &QSslSocket::disconnected, this, [this] { ended = true; });
            // A write that meets the client's end of the connection reports it as this error; under Wine the
            // socket then stays connected as far as its state goes.
            connect(link, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::RemoteHostClosedError)
                    ended = true;
            });
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const
    {
        return QUrl(QStringLiteral("wss://localhost:%1/ws?device=0&token=t%2B1").arg(m_server.serverPort()));
    }

    // Writes each part on its own, each once the one before has gone out and the client has had time to
    // read it.
    void write(const QList<QByteArray> &parts)
    {
        // link is null until a client has connected, so the tests call this only after their
        // client has opened. The wait also runs the event loop, in which the client's answers are
        // read into `received`.
        for (const QByteArray &part : parts) {
            link->write(part);
            link->flush();
            QTest::qWait(20);
        }
    }

    // Status and headers without the blank line that ends them: onReadyRead() adds the
    // Sec-WebSocket-Accept line, for a 101, and then the blank line. A replacement has to end with
    // one "\r\n".
    QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    bool wrongAccept = false;
    QByteArray request;
    QStringList received;
    // True once the request's head has been read, whatever the answer was; from then on the
    // incoming bytes are taken as frames.
    bool upgraded = false;
    bool ended = false;
    QSslSocket *link = nullptr;

private:
    void onReadyRead()
    {
        // A read may end anywhere in the head or in a frame, so the bytes gather here and each
        // part is removed only when it is complete.
        m_buffer += link->readAll();
        if (!upgraded) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            request = m_buffer.left(end + 4);
            m_buffer.remove(0, end + 4);
            upgraded = true;
            QByteArray key;
            // Header names are matched without regard to case. "sec-websocket-key:" is 18
            // characters long, and trimmed() drops the space before the value and the "\r" that
            // splitting at "\n" leaves behind it.
            for (const QByteArray &line : request.split('\n'))
                if (line.toLower().startsWith("sec-websocket-key:"))
                    key = line.mid(18).trimmed();
            // One more character in the key changes the digest, so the header is well formed but
            // does not answer the client's key.
            if (wrongAccept)
                key += "x";
            // The WebSocket handshake's answer: the key as sent, still in base64, joined with the
            // protocol's fixed GUID, hashed with SHA-1 and written in base64.
            const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            link->write(answer +
                        (answer.contains(" 101 ") ? "Sec-WebSocket-Accept: " + accept + "\r\n" : "") +
                        "\r\n");
        }
        // The client's frames (small: a 7-bit length, or 16 bits).
        while (m_buffer.size() >= 2) {
            const auto *bytes = reinterpret_cast<const uchar *>(m_buffer.constData());
            // The second byte has the mask flag on top and seven bits of length. `at` is where the
            // mask key starts, or the payload if there is none.
            qsizetype length = bytes[1] & 0x7f, at = 2;
            if (length == 126) {
                if (m_buffer.size() < 4)
                    return;
                length = qFromBigEndian<quint16>(bytes + 2);
                at = 4;
            }
            const bool masked = bytes[1] & 0x80;
            // An incomplete frame stays in the buffer as a whole and is parsed from its first byte
            // again when more arrives. A masked "0" needs 2 + 4 + 1 = 7 bytes.
            if (m_buffer.size() < at + (masked ? 4 : 0) + length)
                return;
            QByteArray payload = m_buffer.mid(at + (masked ? 4 : 0), length);
            // Undoes the mask on a copy, since the key is read from m_buffer: byte i is XORed with
            // key byte i mod 4, so byte 5 uses key byte 1. An unmasked payload is left as it came.
            for (qsizetype i = 0; masked && i < length; ++i)
                payload[i] = char(payload[i] ^ m_buffer[at + (i & 3)]);
            // FIN is not looked at: a text sent in fragments would show as "text:" for its first
            // frame and "type 0" for the next, and so fail the comparison.
            const int type = bytes[0] & 0x0f;
            QString seen = type == 1    ? QStringLiteral("text:") + QString::fromUtf8(payload)
                           : type == 9  ? QStringLiteral("ping:") + QString::fromUtf8(payload)
                           : type == 10 ? QStringLiteral("pong:") + QString::fromUtf8(payload)
                           : type == 8
                               ? QStringLiteral("close:%1").arg(qFromBigEndian<quint16>(payload.constData()))
                               : QStringLiteral("type %1").arg(type);
            received << (masked ? seen : QStringLiteral("UNMASKED ") + seen);
            m_buffer.remove(0, at + (masked ? 4 : 0) + length);
        }
    }

    QSslServer m_server;
    QByteArray m_buffer;
};

// The client's socket on a network thread of its own, and what its owner saw.
struct Client
{
    Client()
    {
        thread.start();
        ChannelSocket::Options options;
        options.ssl = sslConfigurationTrusting(QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem"));
        options.maxMessageSize = kLimit;
        socket = std::make_unique<ChannelSocket>(&thread, options);
        // Drains the inbox until it gives an empty optional, so that a signal standing for several
        // waiting texts leaves none behind.
        QObject::connect(socket.get(), &ChannelSocket::textsWaiting, [this] {
            while (std::optional<QByteArray> text = socket->takeUtf8())
                texts << QString::fromUtf8(*text);
        });
        QObject::connect(socket.get(), &ChannelSocket::opened, [this] { opened = true; });
        QObject::connect(socket.get(), &ChannelSocket::closed,
                         [this](int code, const QString &) { end = QStringLiteral("closed %1").arg(code); });
        // Keeps the socket's own words, which tell a refusal from a plain close: "closed with
        // 1008" comes from here, "closed 1009" from the handler above.
        QObject::connect(socket.get(), &ChannelSocket::refused, [this](const QString &how) { end = how; });
        QObject::connect(
            socket.get(), &ChannelSocket::failed,
            [this](QAbstractSocket::SocketError, const QString &) { end = QStringLiteral("failed"); });
    }
    ~Client()
    {
        // The socket goes first, while the thread it was given still runs. wait() has to come
        // before the member is destroyed, as destroying a running QThread aborts the program.
        socket.reset();
        thread.quit();
        thread.wait();
    }

    QThread thread;
    std::unique_ptr<ChannelSocket> socket;
    QStringList texts;
    bool opened = false;
    QString end;
};

} // namespace

class TestChannelSocket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatThePeerWrites_data();
    void readsWhatThePeerWrites();
    void sendsMaskedTextsAndCloses();
    void upgradeIsChecked_data();
    void upgradeIsChecked();
};

void TestChannelSocket::readsWhatThePeerWrites_data()
{
    QTest::addColumn<QList<QByteArray>>("parts"); // written one after another
    QTest::addColumn<QStringList>("texts");       // what the owner takes
    QTest::addColumn<QString>("end");             // how the socket ended; empty: still open
    QTest::addColumn<QStringList>("sent");        // the frames the client sent back

    // Three letters of two bytes each, so left(3) cuts the second letter in half.
    const QByteArray persian = QStringLiteral("برد").toUtf8();
    const QByteArray big(kLimit - 20, 'x');
    QTest::newRow("one text in three fragments")
        << QList<QByteArray>{frame(0x01, "{\"a\":"), frame(0x00, "\"b"), frame(0x80, "\"}")}
        << QStringList{QStringLiteral("{\"a\":\"b\"}")} << QString() << QStringList{};
    QTest::newRow("a character split between fragments")
        << QList<QByteArray>{frame(0x01, persian.left(3)), frame(0x80, persian.mid(3))}
        << QStringList{QStringLiteral("برد")} << QString() << QStringList{};
    QTest::newRow("a ping between fragments, answered with its data")
        << QList<QByteArray>{frame(0x01, "first "), frame(0x89, "p-1"), frame(0x80, "half"),
                             frame(0x81, "next")}
        << QStringList{QStringLiteral("first half"), QStringLiteral("next")} << QString()
        << QStringList{QStringLiteral("pong:p-1")};
    // The frame is 4 + 980 bytes. The parts are 0x81 alone, then 126 with the length's high byte,
    // then its low byte with 499 bytes of payload, then the last 481.
    QTest::newRow("a frame split over reads, its header too")
        << QList<QByteArray>{frame(0x81, big).left(1), frame(0x81, big).mid(1, 2),
                             frame(0x81, big).mid(3, 500), frame(0x81, big).mid(503)}
        << QStringList{QString::fromLatin1(big)} << QString() << QStringList{};
    // The text behind it shows that the socket goes on: no close frame is sent for a binary
    // message.
    QTest::newRow("a binary message is dropped")
        << QList<QByteArray>{frame(0x82, "\x01\x02"), frame(0x81, "after")}
        << QStringList{QStringLiteral("after")} << QString() << QStringList{};
    QTest::newRow("a text over the limit")
        << QList<QByteArray>{frame(0x81, QByteArray(kLimit + 1, 'x')), frame(0x81, "after")} << QStringList{}
        << QStringLiteral("closed 1009") << QStringList{QStringLiteral("close:1009")};
    // 980 and 21 bytes are each allowed; their sum of 1001 is not, so the limit counts for the
    // message and not for the frame.
    QTest::newRow("fragments over the limit together")
        << QList<QByteArray>{frame(0x01, big), frame(0x80, QByteArray(21, 'x'))} << QStringList{}
        << QStringLiteral("closed 1009") << QStringList{QStringLiteral("close:1009")};
    // 0xC3 opens a two-byte character, but 0x28 is no continuation byte. The text taken before it
    // stays delivered.
    QTest::newRow("a text that is not UTF-8")
        << QList<QByteArray>{frame(0x81, "ok"), frame(0x81, "\xc3\x28"), frame(0x81, "after")}
        << QStringList{QStringLiteral("ok")} << QStringLiteral("closed 1007")
        << QStringList{QStringLiteral("close:1007")};
    QTest::newRow("a text cut inside a character")
        << QList<QByteArray>{frame(0x81, persian.left(3))} << QStringList{} << QStringLiteral("closed 1007")
        << QStringList{QStringLiteral("close:1007")};
    QTest::newRow("a continuation with no message")
        << QList<QByteArray>{frame(0x80, "x")} << QStringList{} << QStringLiteral("closed 1002")
        << QStringList{QStringLiteral("close:1002")};
    // The cut falls inside the code: the first part is the two header bytes and 0x03, the second
    // 0xF0 and "token".
    QTest::newRow("a close frame split over reads: 1008 refuses")
        << QList<QByteArray>{frame(0x88, closePayload(1008, "token")).left(3),
                             frame(0x88, closePayload(1008, "token")).mid(3)}
        << QStringList{} << QStringLiteral("closed with 1008") << QStringList{QStringLiteral("close:1008")};
    // Both frames go out in one write: the text has to reach the owner although the close comes
    // right behind it.
    QTest::newRow("a close frame with 1001 behind a text")
        << QList<QByteArray>{frame(0x81, "last") + frame(0x88, closePayload(1001))}
        << QStringList{QStringLiteral("last")} << QStringLiteral("closed 1001")
        << QStringList{QStringLiteral("close:1001")};
}

void TestChannelSocket::readsWhatThePeerWrites()
{
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QStringList, texts);
    QFETCH(QString, end);
    QFETCH(QStringList, sent);
    RawPeer peer;
    Client client;
    client.socket->open(peer.url());
    QVERIFY(QTest::qWaitFor([&] { return client.opened; }, kWaitMs));

    peer.write(parts);
    if (end.isEmpty()) {
        // At least as many, not exactly as many: a surplus text or frame ends the wait and then
        // shows in the comparisons below.
        QVERIFY(QTest::qWaitFor(
            [&] { return client.texts.size() >= texts.size() && peer.received.size() >= sent.size(); },
            kWaitMs));
        QTest::qWait(50);
        QVERIFY(client.end.isEmpty());
        QVERIFY(client.socket->isOpen());
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !client.end.isEmpty() && peer.ended; }, kWaitMs));
        QCOMPARE(client.end, end);
    }
    QCOMPARE(client.texts, texts);
    QCOMPARE(peer.received, sent);
}

// A text goes out as one masked frame; closing sends a close frame with the code, and the socket ends once
// the peer has answered it. The upgrade asks for the address given, with the Host and a key.
void TestChannelSocket::sendsMaskedTextsAndCloses()
{
    RawPeer peer;
    Client client;
    // Before open() a text is refused, and it is not kept for later either: the peer's list below
    // starts with "text:0".
    QVERIFY(!client.socket->send(QStringLiteral("early")));
    client.socket->open(peer.url());
    QVERIFY(QTest::qWaitFor([&] { return client.opened; }, kWaitMs));
    QVERIFY(peer.request.startsWith("GET /ws?device=0&token=t%2B1 HTTP/1.1\r\n"));
    QVERIFY(peer.request.contains("\r\nHost: localhost:" + QByteArray::number(peer.url().port()) + "\r\n"));
    QVERIFY(peer.request.contains("\r\nSec-WebSocket-Version: 13\r\n"));

    const QString long_ = QString(300, QChar(0x0628));
    QVERIFY(client.socket->send(QStringLiteral("0")));
    QVERIFY(client.socket->send(long_));
    client.socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported);
    QVERIFY(QTest::qWaitFor([&] { return peer.received.size() == 3; }, kWaitMs));
    QCOMPARE(peer.received, (QStringList{QStringLiteral("text:0"), QStringLiteral("text:") + long_,
                                         QStringLiteral("close:1003")}));
    QVERIFY(client.end.isEmpty()); // not before the peer's answer
    peer.write({frame(0x88, closePayload(1003))});
    QVERIFY(QTest::qWaitFor([&] { return !client.end.isEmpty(); }, kWaitMs));
    QCOMPARE(client.end, QStringLiteral("closed 1003"));
}

// An upgrade answered with another status, or with a key that is not the answer to the client's, does not
// open the socket.
void TestChannelSocket::upgradeIsChecked_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("wrongAccept");
    QTest::addColumn<QString>("end");
    const QByteArray upgrade =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
    // The two statuses have to be told apart: a 401 comes through refused() with the socket's own
    // words, a 503 through failed().
    QTest::newRow("401") << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n") << false
                         << QStringLiteral("upgrade answered 401");
    QTest::newRow("503") << QByteArray("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n") << false
                         << QStringLiteral("failed");
    QTest::newRow("101 with a wrong key") << upgrade << true << QStringLiteral("failed");
    // The accept line is right here, as wrongAccept is false; only the missing Upgrade header
    // makes this fail.
    QTest::newRow("101 without the upgrade header")
        << QByteArray("HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n") << false
        << QStringLiteral("failed");
}

void TestChannelSocket::upgradeIsChecked()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, wrongAccept);
    QFETCH(QString, end);
    RawPeer peer;
    peer.answer = answer;
    peer.wrongAccept = wrongAccept;
    Client client;
    client.socket->open(peer.url());
    QVERIFY(QTest::qWaitFor([&] { return !client.end.isEmpty(); }, kWaitMs));
    QCOMPARE(client.end, end);
    QVERIFY(!client.opened);
    QVERIFY(!client.socket->isOpen());
}

QTEST_GUILESS_MAIN(TestChannelSocket)
#include "tst_channelsocket.moc"
