#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>

class QTcpSocket;

// A local HTTPS peer for tests (or a plain HTTP one, like a device). It listens on 127.0.0.1 with the test
// certificate, records every request exactly as it arrived (method, raw request target, headers in order,
// body bytes) and answers as the test scripted it: a whole response, a body that trickles forever, no
// answer at all, or a head cut off by closing the connection.
//
//     ScriptedHttpServer server;
//     server.respond("/login", 200, R"({"token":"t"})");
//     HttpService http(server.baseUrl(), 300ms, 1 << 20, &overlay, ScriptedHttpServer::caCertificatesFile());
//     ... server.requests().at(0).target == "/login"
//
// Requests are matched on their path (the target up to '?'), exactly. A path with no script gets the
// fallback answer, 404 with an empty body unless setFallback() says otherwise. HTTP/1.1 with
// Content-Length bodies and keep-alive; a request with a chunked body is answered 501 and closed.
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query exactly as sent, e.g. "/restart?token=a%2Bb"
        Headers headers;   // names and values as sent, in order
        QByteArray body;

        QByteArray path() const;                      // the target up to '?'
        QByteArray query() const;                     // the target after '?', empty when it has none
        bool hasHeader(QByteArrayView name) const;    // name compared case-insensitively
        QByteArray header(QByteArrayView name) const; // first value of that name, empty when missing
    };

    struct Response
    {
        enum class Kind {
            Complete, // status line, headers and the whole body at once
            Trickle,  // status line and headers, then trickleBytes every trickleInterval, never ending
            Silent,   // nothing at all; the connection stays open
            Cut,      // the status line and part of the headers, then the connection closes
            Held,     // nothing until releaseHeld()
        };

        Kind kind = Kind::Complete;
        int status = 200;
        Headers headers; // sent in this order; Content-Length is added when missing
        QByteArray body;
        std::chrono::milliseconds trickleInterval{10};
        qsizetype trickleBytes = 1;

        static Response complete(int status, QByteArray body, QByteArray contentType = "application/json");
        static Response trickle(std::chrono::milliseconds interval, qsizetype bytes = 1);
        static Response silent();
        static Response cut();
    };

    using Handler = std::function<Response(const Request &)>;

    enum class Certificate {
        Trusted,   // server.pem, signed by the test CA (caCertificatesFile())
        Untrusted, // untrusted.pem, signed by a CA nobody trusts: the client must refuse it
        None,      // no TLS at all: plain HTTP, as a device serves it
    };

    // Starts listening at once on 127.0.0.1 and a free port; isListening() tells whether it could.
    explicit ScriptedHttpServer(Certificate certificate = Certificate::Trusted, QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString baseUrl() const; // "https://localhost:<port>/", "http://..." without a certificate

    // The test CA, to pass as an HttpService's caCertificatesFile.
    static QString caCertificatesFile();
    // A local port that nothing listens on: connecting to it is refused.
    static quint16 closedPort();

    // Scripts for a path ("/login"); a later script for the same path replaces the earlier one.
    void respond(const QByteArray &path, int status, const QByteArray &body,
                 const QByteArray &contentType = "application/json");
    void respond(const QByteArray &path, const Response &response);
    void handle(const QByteArray &path, Handler handler); // computes the answer from the request
    void trickle(const QByteArray &path, std::chrono::milliseconds interval);
    void stall(const QByteArray &path); // never answers
    // Keeps each request to `path` waiting until releaseHeld() answers it: a slow network on the test's cue.
    void hold(const QByteArray &path);
    // Answers the oldest held request with a whole response; false when none is waiting.
    bool releaseHeld(int status, const QByteArray &body, const QByteArray &contentType = "application/json");
    int heldCount() const { return int(m_held.size()); }
    void setFallback(const Response &response);
    // The next `count` connections are accepted and then left alone: no TLS handshake, nothing read, no
    // answer, until the server goes.
    void holdNextConnections(int count) { m_connectionsToHold = count; }
    int connectionCount() const { return m_connectionCount; } // accepted so far, held ones included

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until at least `count` requests arrived; false on time-out.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

Q_SIGNALS:
    // Emitted when a whole request has arrived, before it is answered.
    void requestReceived(const ScriptedHttpServer::Request &request);

private:
    class Connection;
    class Listener;

    bool setUpTls(Certificate certificate);
    void acceptConnections();
    void readFrom(QTcpSocket *socket, Connection *connection);
    void answer(QTcpSocket *socket, Connection *connection, const Request &request);
    static void writeComplete(QTcpSocket *socket, const Response &response);

    QList<QPointer<QTcpSocket>> m_held;
    QHash<QByteArray, Handler> m_handlers;
    Handler m_fallback;
    QList<Request> m_requests;
    int m_connectionsToHold = 0;
    int m_connectionCount = 0;
    bool m_tls = true;
    // Last, so that its connections go before the scripts they use.
    std::unique_ptr<Listener> m_server;
};
