/*
 * Runs an HTTP/1 server inside the test process, on a local port, that answers by path from a
 * script and keeps the requests it got. The Listener takes each connection in: it leaves it
 * unanswered, passes it on plain, or has QSslServer do the handshake. acceptConnections() gives
 * each pending socket a Connection for its buffer, and readFrom() cuts complete requests out of
 * that buffer. Each request is recorded, announced by requestReceived, then passed to answer(),
 * which asks the path's handler or the fallback for a Response and acts on its kind. The work is
 * driven by signals, so a test has to keep the event loop running while it waits.
 */
#include "support/ScriptedHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

namespace {

// Applies while the end of the head has not been found; 1 << 20 is 1048576 bytes. Bodies are not
// measured against it.
constexpr qsizetype maxHeaderBytes = 1 << 20;

// A file that cannot be opened gives a warning and empty bytes, which setUpTls() then notices as
// an empty chain or a null key.
QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("ScriptedHttpServer: cannot read %s", qPrintable(fileName));
        return {};
    }
    return file.readAll();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // A status without an entry still gets a well-formed status line, since the number carries the
    // meaning.
    default:
        return "Status";
    }
}

// Header names compare without regard to case, as HTTP has it: "content-length" matches
// "Content-Length".
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasHeader(const ScriptedHttpServer::Headers &headers, QByteArrayView name)
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return true;
    }
    return false;
}

// Status line and headers, each ended by CRLF, but without the empty line that closes the head:
// callers append "\r\n" themselves, followed by a body if there is one.
QByteArray head(int status, const ScriptedHttpServer::Headers &headers)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        out += name + ": " + value + "\r\n";
    return out;
}

} // namespace

// What the server keeps for one client connection; a child of its socket.
class ScriptedHttpServer::Connection : public QObject
{
public:
    using QObject::QObject;

    QByteArray buffer;   // received bytes not yet taken by a request
    bool parked = false; // trickling or silent: the connection takes no further request
    // A member, so it stops when the Connection goes, and that goes with its socket.
    QTimer trickleTimer{this};
};

// Accepts connections the way the script wants them: held without a word, plain, or over TLS.
class ScriptedHttpServer::Listener : public QSslServer
{
public:
    explicit Listener(ScriptedHttpServer &owner) : m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Counted before anything can fail or be held, so held connections are in the number too.
        ++m_owner.m_connectionCount;
        // A connection to be held skips this branch even with TLS on, so its client gets no
        // handshake either.
        if (m_owner.m_tls && m_owner.m_connectionsToHold == 0) {
            QSslServer::incomingConnection(descriptor);
            return;
        }
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Held sockets never become pending, so acceptConnections() does not see them: they stay
        // open and unread as children of this server until it goes. With m_connectionsToHold at 2,
        // the first two connections end here and the third is served.
        if (m_owner.m_connectionsToHold > 0) {
            --m_owner.m_connectionsToHold;
            return;
        }
        // Makes QTcpServer announce the socket through pendingConnectionAvailable, which leads to
        // acceptConnections().
        addPendingConnection(socket);
    }

private:
    ScriptedHttpServer &m_owner;
};

// The part handlers are looked up by. For "/a?b=1" the mark is at 2, so the path is "/a" and
// query() gives "b=1"; without a mark the whole target is the path.
QByteArray ScriptedHttpServer::Request::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

// Empty both for a target without '?' and for one that ends in it.
QByteArray ScriptedHttpServer::Request::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

bool ScriptedHttpServer::Request::hasHeader(QByteArrayView name) const
{
    // The leading :: reaches the file's own helper; the bare name would find this method again.
    return ::hasHeader(headers, name);
}

// The first match wins when a name is repeated. An absent header and an empty one both give empty
// bytes, and hasHeader() tells them apart.
QByteArray ScriptedHttpServer::Request::header(QByteArrayView name) const
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return header.second;
    }
    return {};
}

// An empty contentType leaves the Content-Type header out altogether. Content-Length is not set
// here: writeComplete() adds it when sending.
ScriptedHttpServer::Response ScriptedHttpServer::Response::complete(int status, QByteArray body,
                                                                    QByteArray contentType)
{
    Response response;
    response.status = status;
    if (!contentType.isEmpty())
        response.headers.emplaceBack("Content-Type", contentType);
    response.body = std::move(body);
    return response;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::trickle(std::chrono::milliseconds interval,
                                                                   qsizetype bytes)
{
    Response response;
    response.kind = Kind::Trickle;
    response.headers.emplaceBack("Content-Type", "application/json");
    response.trickleInterval = interval;
    response.trickleBytes = bytes;
    return response;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::silent()
{
    Response response;
    response.kind = Kind::Silent;
    return response;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::cut()
{
    Response response;
    response.kind = Kind::Cut;
    return response;
}

ScriptedHttpServer::ScriptedHttpServer(Certificate certificate, QObject *parent)
    : QObject(parent), m_tls(certificate != Certificate::None), m_server(std::make_unique<Listener>(*this))
{
    // Unscripted paths get a 404 with an empty body until a test sets another fallback.
    setFallback(Response::complete(404, {}, {}));
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &ScriptedHttpServer::acceptConnections);
    // Without its certificate the server does not listen at all, so isListening() stays false
    // instead of the server falling back to plain HTTP.
    if (m_tls && !setUpTls(certificate))
        return;
    // Port 0 lets the system pick a free port; port() tells which one.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("ScriptedHttpServer: cannot listen: %s", qPrintable(m_server->errorString()));
}

bool ScriptedHttpServer::setUpTls(Certificate certificate)
{
    const QString dir = QStringLiteral(LUMIVOKE_TEST_CERT_DIR);
    const QString name =
        certificate == Certificate::Trusted ? QStringLiteral("server") : QStringLiteral("untrusted");
    const QList<QSslCertificate> chain =
        QSslCertificate::fromData(readFile(dir + '/' + name + ".pem"), QSsl::Pem);
    const QSslKey key(readFile(dir + '/' + name + ".key"), QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        qWarning("ScriptedHttpServer: the test certificate or key in %s is missing", qPrintable(dir));
        return false;
    }

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(ssl);
    return true;
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    m_server->close();
    // The sockets are the listening server's children; they go before the scripts they might call.
    const auto sockets = m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    // disconnect() comes before delete so that nothing a closing socket emits can call back into
    // this half-destroyed object.
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

bool ScriptedHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 ScriptedHttpServer::port() const
{
    return m_server->serverPort();
}

// Ends in a slash, so a path is appended without its leading one.
QString ScriptedHttpServer::baseUrl() const
{
    return (m_tls ? QStringLiteral("https://localhost:%1/") : QStringLiteral("http://localhost:%1/"))
        .arg(port());
}

QString ScriptedHttpServer::caCertificatesFile()
{
    return QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
}

// Binds a free port and releases it again, which yields a number where a connection attempt finds
// no listener. Returns 0 when no port could be bound.
quint16 ScriptedHttpServer::closedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void ScriptedHttpServer::respond(const QByteArray &path, int status, const QByteArray &body,
                                 const QByteArray &contentType)
{
    respond(path, Response::complete(status, body, contentType));
}

void ScriptedHttpServer::respond(const QByteArray &path, const Response &response)
{
    // The response is copied into the handler, so every request for the path gets the same one.
    handle(path, [response](const Request &) { return response; });
}

// The key is the path without its query, matched exactly. Scripting a path again makes the newer
// handler answer.
void ScriptedHttpServer::handle(const QByteArray &path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

void ScriptedHttpServer::trickle(const QByteArray &path, std::chrono::milliseconds interval)
{
    respond(path, Response::trickle(interval));
}

void ScriptedHttpServer::stall(const QByteArray &path)
{
    respond(path, Response::silent());
}

void ScriptedHttpServer::setFallback(const Response &response)
{
    m_fallback = [response](const Request &) { return response; };
}

// `count` is compared with all the requests in m_requests, not with those arriving after the call,
// so it returns at once when enough are already there.
bool ScriptedHttpServer::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, int(timeout.count()));
}

void ScriptedHttpServer::acceptConnections()
{
    while (m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        if (!socket)
            continue;
        // A child of the socket, so the pointer captured below stays valid as long as the socket
        // can emit readyRead.
        auto *connection = new Connection(socket);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket, connection] { readFrom(socket, connection); });
        // Bytes that came in before the connect above may have no further readyRead to announce
        // them, so they are read right away.
        if (socket->bytesAvailable() > 0)
            readFrom(socket, connection);
    }
}

// Called for each arrival of bytes, which may hold part of a request or several. The loop takes
// complete requests until the rest is incomplete or the connection is parked; an incomplete one
// stays in the buffer and is parsed again from its start next time.
void ScriptedHttpServer::readFrom(QTcpSocket *socket, Connection *connection)
{
    connection->buffer += socket->readAll();

    while (!connection->parked) {
        QByteArray &buffer = connection->buffer;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > maxHeaderBytes)
                socket->abort();
            return;
        }

        QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        for (QByteArray &line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
        const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
        Request request;
        qint64 contentLength = 0;
        bool chunked = false;
        bool malformed = requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.");
        if (!malformed) {
            request.method = requestLine.at(0);
            request.target = requestLine.at(1);
        }
        for (const QByteArray &line : std::as_const(lines)) {
            const qsizetype colon = line.indexOf(':');
            // Rejects a line without a colon and one with an empty name.
            if (colon <= 0) {
                malformed = true;
                break;
            }
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.emplaceBack(name, value);
            if (sameName(name, "Content-Length")) {
                bool ok = false;
                contentLength = value.toLongLong(&ok);
                malformed = malformed || !ok || contentLength < 0;
            } else if (sameName(name, "Transfer-Encoding")) {
                // Any Transfer-Encoding counts, since bodies are delimited by Content-Length
                // alone; the request is refused with 501 below.
                chunked = true;
            }
        }
        if (malformed || chunked) {
            socket->write(head(malformed ? 400 : 501, {{"Content-Length", "0"}, {"Connection", "close"}}) +
                          "\r\n");
            // Closes once the reply has been written out. Parking then keeps the rest of the
            // buffer from being parsed as another request.
            socket->disconnectFromHost();
            connection->parked = true;
            return;
        }

        const qsizetype bodyStart = headEnd + 4;
        // For "POST /a HTTP/1.1", "Content-Length: 5" and the body "hello", headEnd is 35 and
        // bodyStart 39. With 42 bytes received, 3 < 5 and it waits; with 44 the body is complete.
        if (buffer.size() - bodyStart < contentLength)
            return;
        request.body = buffer.mid(bodyStart, qsizetype(contentLength));
        // Taken out before the signal and the handler run, so a nested read cannot meet the same
        // request twice.
        buffer.remove(0, bodyStart + qsizetype(contentLength));

        m_requests.append(request);
        // Emitted before the handler is looked up, so a directly connected slot can still script
        // the answer to this very request.
        Q_EMIT requestReceived(request);
        answer(socket, connection, request);
    }
}

// A Content-Length set by the script is kept as it is, even if it differs from the body's size;
// otherwise the size is filled in.
void ScriptedHttpServer::writeComplete(QTcpSocket *socket, const Response &response)
{
    Headers headers = response.headers;
    if (!::hasHeader(headers, "Content-Length"))
        headers.emplaceBack("Content-Length", QByteArray::number(response.body.size()));
    socket->write(head(response.status, headers) + "\r\n" + response.body);
}

void ScriptedHttpServer::hold(const QByteArray &path)
{
    handle(path, [](const Request &) {
        Response response;
        response.kind = Response::Kind::Held;
        return response;
    });
}

// Answers the request held longest, skipping entries whose socket is gone. False means that no
// held request was left to answer.
bool ScriptedHttpServer::releaseHeld(int status, const QByteArray &body, const QByteArray &contentType)
{
    while (!m_held.isEmpty()) {
        QPointer<QTcpSocket> socket = m_held.takeFirst();
        if (!socket)
            continue;
        writeComplete(socket, Response::complete(status, body, contentType));
        return true;
    }
    return false;
}

void ScriptedHttpServer::answer(QTcpSocket *socket, Connection *connection, const Request &request)
{
    // A copy, so a handler may script its own path anew while it runs.
    const Handler handler = m_handlers.value(request.path(), m_fallback);
    const Response response = handler(request);

    switch (response.kind) {
    case Response::Kind::Complete:
        writeComplete(socket, response);
        break;
    case Response::Kind::Held:
        // Parked so that a later request on the same connection cannot be answered ahead of the
        // held one.
        connection->parked = true;
        m_held.append(socket);
        break;
    case Response::Kind::Trickle: {
        // A chunked body of trickleBytes per chunk that never reaches its last chunk.
        Headers headers = response.headers;
        headers.emplaceBack("Transfer-Encoding", "chunked");
        socket->write(head(response.status, headers) + "\r\n");
        connection->parked = true;
        connection->trickleTimer.setInterval(response.trickleInterval);
        // The chunk size is written in hexadecimal: 26 bytes give "1a", CRLF, 26 spaces, CRLF. The
        // first chunk goes out after one interval, not together with the head.
        const QByteArray chunk = QByteArray::number(response.trickleBytes, 16) + "\r\n" +
                                 QByteArray(response.trickleBytes, ' ') + "\r\n";
        connect(&connection->trickleTimer, &QTimer::timeout, socket,
                [socket, chunk] { socket->write(chunk); });
        connection->trickleTimer.start();
        break;
    }
    case Response::Kind::Silent:
        connection->parked = true;
        break;
    case Response::Kind::Cut:
        // Stops in the middle of a header line; disconnectFromHost() still sends these bytes
        // before it closes, so the client sees a reply begin and break off.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: appl");
        connection->parked = true;
        socket->disconnectFromHost();
        break;
    }
}
