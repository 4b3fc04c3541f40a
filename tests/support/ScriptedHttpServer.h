#pragma once

#include <chrono>
#include <functional>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>

class QSslSocket;

// A local HTTPS peer for tests. It listens on 127.0.0.1 with the test certificate, records every request
// exactly as it arrived (method, raw request target, headers in order, body bytes) and answers as the
// test scripted it: a whole response, a body that trickles forever, or no answer at all.
//
//     ScriptedHttpServer server;
//     server.respond("/login", 200, R"({"token":"t"})");
//     HttpService http(server.baseUrl(), 300ms, &overlay, ScriptedHttpServer::caCertificatesFile());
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
            Trickle,  // status line and headers, then one body byte every trickleInterval, never ending
            Silent,   // nothing at all; the connection stays open
        };

        Kind kind = Kind::Complete;
        int status = 200;
        Headers headers; // sent in this order; Content-Length is added when missing
        QByteArray body;
        std::chrono::milliseconds trickleInterval{10};

        static Response complete(int status, QByteArray body, QByteArray contentType = "application/json");
        static Response trickle(std::chrono::milliseconds interval);
        static Response silent();
    };

    using Handler = std::function<Response(const Request &)>;

    enum class Certificate {
        Trusted,   // server.pem, signed by the test CA (caCertificatesFile())
        Untrusted, // untrusted.pem, signed by a CA nobody trusts: the client must refuse it
    };

    // Starts listening at once on 127.0.0.1 and a free port; isListening() tells whether it could.
    explicit ScriptedHttpServer(Certificate certificate = Certificate::Trusted, QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString baseUrl() const; // "https://localhost:<port>/"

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
    void setFallback(const Response &response);

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until at least `count` requests arrived; false on time-out.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(5));

Q_SIGNALS:
    // Emitted when a whole request has arrived, before it is answered.
    void requestReceived(const ScriptedHttpServer::Request &request);

private:
    class Connection;

    void acceptConnections();
    void readFrom(QSslSocket *socket, Connection *connection);
    void answer(QSslSocket *socket, Connection *connection, const Request &request);

    QHash<QByteArray, Handler> m_handlers;
    Handler m_fallback;
    QList<Request> m_requests;
    QSslServer m_server; // last, so that its connections go before the scripts they use
};
