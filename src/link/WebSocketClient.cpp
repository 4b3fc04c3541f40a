#include "link/WebSocketClient.h"

#include <algorithm>
#include <cstring>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QtEndian>

namespace {

constexpr qsizetype kMaxUpgradeAnswer = 16 * 1024;
constexpr quint64 kMaxControlPayload = 125;
constexpr qint64 kReadBufferSize = 1024 * 1024;
constexpr QByteArrayView kAcceptSuffix("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");

// Frame types.
constexpr quint8 kContinuation = 0x0, kText = 0x1, kBinary = 0x2, kClose = 0x8, kPing = 0x9, kPong = 0xa;

bool isControl(quint8 opCode)
{
    return opCode & 0x8;
}

// A close code a peer may send (RFC 6455, 7.4).
bool isValidCloseCode(quint16 code)
{
    if (code >= 3000 && code <= 4999)
        return true;
    return code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006;
}

// The value of `name` in the header lines of an HTTP answer (the status line excluded); empty when absent.
QByteArray headerValue(const QList<QByteArray> &lines, QByteArrayView name)
{
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && QByteArrayView(line).first(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

WebSocketClient::WebSocketClient(const QSslConfiguration &ssl, quint64 maxMessageSize, QObject *parent)
    : QObject(parent), m_maxMessageSize(maxMessageSize), m_socket(new QSslSocket(this))
{
    m_socket->setSslConfiguration(ssl);
    // What the TLS socket holds decrypted and not yet read comes from this thread's heap, which keeps its
    // high-water mark: the socket reads on from the network only as the frames are taken out.
    m_socket->setReadBufferSize(kReadBufferSize);
    connect(m_socket, &QSslSocket::connected, this, [this] {
        // A command is a small frame: sent at once, not held until the peer acknowledges the last one.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_url.scheme() != QLatin1String("wss"))
            onEncrypted();
    });
    connect(m_socket, &QSslSocket::encrypted, this, &WebSocketClient::onEncrypted);
    connect(m_socket, &QSslSocket::readyRead, this, &WebSocketClient::onReadyRead);
    connect(m_socket, &QSslSocket::errorOccurred, this, &WebSocketClient::onSocketError);
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        if (m_stage == Stage::Done)
            return;
        onReadyRead(); // what came with the end of the connection
        m_stage = Stage::Done;
        Q_EMIT disconnected();
    });
}

WebSocketClient::~WebSocketClient()
{
    if (m_stage == Stage::Open) {
        sendClose(QWebSocketProtocol::CloseCodeGoingAway, QString());
        m_socket->flush();
    }
}

void WebSocketClient::open(const QUrl &url)
{
    m_url = url;
    m_stage = Stage::Upgrading;
    const bool secure = url.scheme() == QLatin1String("wss");
    const quint16 port = quint16(url.port(secure ? 443 : 80));
    if (secure)
        m_socket->connectToHostEncrypted(url.host(), port);
    else
        m_socket->connectToHost(url.host(), port);
}

QAbstractSocket::SocketState WebSocketClient::state() const
{
    switch (m_stage) {
    case Stage::Idle:
    case Stage::Done:
        return QAbstractSocket::UnconnectedState;
    case Stage::Upgrading:
        return QAbstractSocket::ConnectingState;
    case Stage::Open:
        return QAbstractSocket::ConnectedState;
    case Stage::Closing:
        return QAbstractSocket::ClosingState;
    }
    return QAbstractSocket::UnconnectedState;
}

// The TLS handshake is done (or the plain connection is up): asks for the upgrade.
void WebSocketClient::onEncrypted()
{
    quint32 nonce[4];
    QRandomGenerator::global()->fillRange(nonce);
    m_key = QByteArray(reinterpret_cast<const char *>(nonce), sizeof nonce).toBase64();
    QByteArray target = m_url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toUtf8();
    if (m_url.port() != -1)
        host += ':' + QByteArray::number(m_url.port());
    const QByteArray request =
        "GET " + target + " HTTP/1.1\r\nHost: " + host +
        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + m_key +
        "\r\nSec-WebSocket-Version: 13\r\n\r\n";
    m_socket->write(request);
}

void WebSocketClient::onReadyRead()
{
    if (m_stage == Stage::Upgrading && !readUpgrade())
        return;
    if (m_failed || m_closeReceived) {
        m_socket->skip(m_socket->bytesAvailable()); // nothing more is read once the end has begun
        return;
    }
    if (m_stage == Stage::Open || m_stage == Stage::Closing)
        readFrames();
}

// Reads the answer to the upgrade up to its blank line, leaving what follows it (frames) in the socket.
bool WebSocketClient::readUpgrade()
{
    while (!m_upgradeAnswer.endsWith("\r\n\r\n")) {
        if (!m_socket->canReadLine()) {
            if (m_upgradeAnswer.size() + m_socket->bytesAvailable() > kMaxUpgradeAnswer)
                fail(QAbstractSocket::UnknownSocketError, QStringLiteral("the upgrade's answer is too long"));
            return false;
        }
        m_upgradeAnswer += m_socket->readLine(kMaxUpgradeAnswer);
        if (m_upgradeAnswer.size() > kMaxUpgradeAnswer) {
            fail(QAbstractSocket::UnknownSocketError, QStringLiteral("the upgrade's answer is too long"));
            return false;
        }
    }
    QList<QByteArray> lines = m_upgradeAnswer.split('\n');
    for (QByteArray &line : lines)
        line = line.trimmed();
    const QList<QByteArray> status = lines.value(0).split(' ');
    bool ok = false;
    const int code = status.value(1).toInt(&ok);
    if (!status.value(0).startsWith("HTTP/1.") || !ok) {
        fail(QAbstractSocket::UnknownSocketError, QStringLiteral("the upgrade's answer is not HTTP"));
        return false;
    }
    if (code != 101) {
        m_upgradeStatus = code;
        fail(QAbstractSocket::ConnectionRefusedError,
             QStringLiteral("the upgrade was answered with HTTP status code: ") + QString::number(code));
        return false;
    }
    const QByteArray accept =
        QCryptographicHash::hash(m_key + kAcceptSuffix.toByteArray(), QCryptographicHash::Sha1).toBase64();
    if (headerValue(lines, "Upgrade").compare("websocket", Qt::CaseInsensitive) != 0 ||
        !headerValue(lines, "Connection").toLower().contains("upgrade") ||
        headerValue(lines, "Sec-WebSocket-Accept") != accept) {
        fail(QAbstractSocket::UnknownSocketError,
             QStringLiteral("the upgrade's answer is not a WebSocket's"));
        return false;
    }
    m_upgradeAnswer.clear();
    m_stage = Stage::Open;
    Q_EMIT connected();
    return m_stage == Stage::Open;
}

bool WebSocketClient::readFrames()
{
    while ((m_stage == Stage::Open || m_stage == Stage::Closing) && !m_failed && !m_closeReceived) {
        if (!m_inPayload) {
            if (!readHeader())
                return m_stage != Stage::Done;
        }
        if (m_inPayload && !readPayload())
            return m_stage != Stage::Done;
    }
    return false;
}

// Reads as much of the frame's header as has come; true once it is whole and checked.
bool WebSocketClient::readHeader()
{
    auto need = [this](int bytes) {
        if (m_headerRead >= bytes)
            return true;
        const qint64 got =
            m_socket->read(reinterpret_cast<char *>(m_header) + m_headerRead, bytes - m_headerRead);
        if (got > 0)
            m_headerRead += int(got);
        return m_headerRead >= bytes;
    };
    if (!need(2))
        return false;
    const quint8 length7 = m_header[1] & 0x7f;
    const int lengthBytes = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
    if (!need(2 + lengthBytes))
        return false;
    if (m_header[1] & 0x80)
        return !failWith(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("a masked frame"));
    if (m_header[0] & 0x70)
        return !failWith(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("reserved bits set"));
    m_opCode = m_header[0] & 0x0f;
    m_final = m_header[0] & 0x80;
    quint64 length = length7;
    if (lengthBytes == 2)
        length = qFromBigEndian<quint16>(m_header + 2);
    else if (lengthBytes == 8)
        length = qFromBigEndian<quint64>(m_header + 2);
    m_headerRead = 0;
    if (length >> 63)
        return !failWith(QWebSocketProtocol::CloseCodeProtocolError,
                         QStringLiteral("a frame's length is wrong"));

    const bool known = m_opCode <= kBinary || (m_opCode >= kClose && m_opCode <= kPong);
    if (!known)
        return !failWith(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("an unknown frame type"));
    if (isControl(m_opCode)) {
        if (!m_final || length > kMaxControlPayload)
            return !failWith(QWebSocketProtocol::CloseCodeProtocolError,
                             QStringLiteral("a wrong control frame"));
        m_control.clear();
    } else {
        if (m_opCode == kContinuation && !m_messageOpCode)
            return !failWith(QWebSocketProtocol::CloseCodeProtocolError,
                             QStringLiteral("a continuation alone"));
        if (m_opCode != kContinuation && m_messageOpCode)
            return !failWith(QWebSocketProtocol::CloseCodeProtocolError,
                             QStringLiteral("a message within one"));
        if (m_opCode != kContinuation) {
            m_messageOpCode = m_opCode;
            m_message.clear();
        }
        const quint64 total = quint64(m_message.size()) + length;
        if (m_maxMessageSize && (length > m_maxMessageSize || total > m_maxMessageSize))
            return !failWith(QWebSocketProtocol::CloseCodeTooMuchData,
                             QStringLiteral("the message is too large"));
        if (total > quint64(m_message.capacity())) {
            // Room for the whole frame at once; fragments grow the buffer by halves at least.
            quint64 room = std::max(total, quint64(m_message.capacity()) * 3 / 2);
            if (m_maxMessageSize)
                room = std::min(room, m_maxMessageSize);
            m_message.reserve(qsizetype(room));
        }
    }
    m_payloadLeft = length;
    m_inPayload = true;
    return true;
}

// Reads as much of the frame's payload as has come, straight into its buffer; true once the frame is whole
// and handled.
bool WebSocketClient::readPayload()
{
    QByteArray &into = isControl(m_opCode) ? m_control : m_message;
    while (m_payloadLeft > 0) {
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            return false;
        const qint64 chunk = qint64(std::min<quint64>(m_payloadLeft, quint64(available)));
        const qsizetype at = into.size();
        into.resize(at + chunk);
        const qint64 got = m_socket->read(into.data() + at, chunk);
        into.resize(at + std::max<qint64>(got, 0));
        if (got <= 0)
            return false;
        m_payloadLeft -= quint64(got);
    }
    m_inPayload = false;
    return finishFrame();
}

bool WebSocketClient::finishFrame()
{
    if (isControl(m_opCode))
        return handleControl();
    if (!m_final)
        return true;
    const quint8 opCode = *m_messageOpCode;
    m_messageOpCode.reset();
    QByteArray message = std::move(m_message);
    m_message = QByteArray();
    if (opCode != kText || m_stage != Stage::Open)
        return true; // binary messages are not read; nor is what comes after our close frame
    if (!QByteArrayView(message).isValidUtf8())
        return !failWith(QWebSocketProtocol::CloseCodeWrongDatatype,
                         QStringLiteral("a text that is not UTF-8"));
    Q_EMIT textReceived(message);
    return m_stage == Stage::Open || m_stage == Stage::Closing;
}

bool WebSocketClient::handleControl()
{
    switch (m_opCode) {
    case kPing:
        if (m_stage == Stage::Open)
            writeFrame(kPong, m_control.constData(), m_control.size());
        return true;
    case kPong:
        return true;
    default:
        break;
    }
    // A close frame: its code (two bytes, when there is one) and its reason.
    if (m_control.size() == 1)
        return !failWith(QWebSocketProtocol::CloseCodeProtocolError,
                         QStringLiteral("a close frame's code is cut"));
    quint16 code = QWebSocketProtocol::CloseCodeNormal;
    QByteArrayView reason;
    if (m_control.size() >= 2) {
        code = qFromBigEndian<quint16>(m_control.constData());
        reason = QByteArrayView(m_control).sliced(2);
        if (!isValidCloseCode(code))
            return !failWith(QWebSocketProtocol::CloseCodeProtocolError,
                             QStringLiteral("a wrong close code"));
        if (!reason.isValidUtf8())
            return !failWith(QWebSocketProtocol::CloseCodeWrongDatatype,
                             QStringLiteral("a close reason not UTF-8"));
    }
    m_closeReceived = true;
    if (!m_closeSent) {
        m_closeCode = QWebSocketProtocol::CloseCode(code);
        m_closeReason = QString::fromUtf8(reason);
        sendClose(m_closeCode, QString());
    }
    // Both close frames have gone: the connection ends (a server would end it first; not all do).
    m_stage = Stage::Closing;
    endConnection();
    return false;
}

bool WebSocketClient::failWith(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (!m_closeSent) {
        m_closeCode = code;
        m_closeReason = reason;
        sendClose(code, reason);
    }
    m_failed = true;
    m_stage = Stage::Closing;
    m_inPayload = false;
    m_messageOpCode.reset();
    m_message = QByteArray();
    endConnection();
    return true;
}

void WebSocketClient::fail(QAbstractSocket::SocketError error, const QString &text)
{
    m_errorString = text;
    Q_EMIT errorOccurred(error);
    abort();
}

void WebSocketClient::onSocketError(QAbstractSocket::SocketError error)
{
    onReadyRead(); // a close frame that came with the error is read first
    // The peer ending the connection after the closing handshake is the handshake's end, not an error.
    if (error == QAbstractSocket::RemoteHostClosedError && m_closeReceived)
        return;
    if (m_errorString.isEmpty())
        m_errorString = m_socket->errorString();
    Q_EMIT errorOccurred(error);
}

void WebSocketClient::sendText(const QString &text)
{
    if (m_stage != Stage::Open)
        return;
    const QByteArray utf8 = text.toUtf8();
    writeFrame(kText, utf8.constData(), utf8.size());
}

void WebSocketClient::close(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (m_stage != Stage::Open) {
        if (m_stage == Stage::Upgrading || m_stage == Stage::Idle)
            abort();
        return;
    }
    m_closeCode = code;
    m_closeReason = reason;
    sendClose(code, reason);
    m_stage = Stage::Closing;
    m_socket->flush();
}

// Ends the TLS connection once what is written has gone, and hands what is left (our close frame, the TLS
// close) to the system at once. Left to the socket's write notification, it could wait for good: on
// Windows, a peer that has ended the connection already may never make the socket writable again.
void WebSocketClient::endConnection()
{
    m_socket->disconnectFromHost();
    m_socket->flush();
}

void WebSocketClient::abort()
{
    const bool wasDone = m_stage == Stage::Done;
    m_stage = Stage::Done;
    m_socket->abort();
    if (!wasDone)
        Q_EMIT disconnected();
}

void WebSocketClient::sendClose(QWebSocketProtocol::CloseCode code, const QString &reason)
{
    if (m_closeSent)
        return;
    m_closeSent = true;
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian<quint16>(quint16(code), payload.data());
    payload += reason.toUtf8().left(kMaxControlPayload - 2);
    writeFrame(kClose, payload.constData(), payload.size());
}

// One final frame, masked as a client's must be.
void WebSocketClient::writeFrame(quint8 opCode, const char *data, qsizetype size)
{
    QByteArray frame;
    frame.reserve(size + 14);
    frame += char(0x80 | opCode);
    if (size < 126) {
        frame += char(0x80 | size);
    } else if (size <= 0xffff) {
        frame += char(0x80 | 126);
        char length[2];
        qToBigEndian<quint16>(quint16(size), length);
        frame.append(length, 2);
    } else {
        frame += char(0x80 | 127);
        char length[8];
        qToBigEndian<quint64>(quint64(size), length);
        frame.append(length, 8);
    }
    const quint32 maskValue = QRandomGenerator::global()->generate();
    char mask[4];
    std::memcpy(mask, &maskValue, 4);
    frame.append(mask, 4);
    const qsizetype at = frame.size();
    frame.append(data, size);
    char *payload = frame.data() + at;
    for (qsizetype i = 0; i < size; ++i)
        payload[i] ^= mask[i & 3];
    m_socket->write(frame);
}
