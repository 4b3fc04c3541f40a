#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <chrono>
#include <functional>

class LoadingOverlay;
class QTimer;
class QUrl;

Q_DECLARE_LOGGING_CATEGORY(lcHttp)

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// What a request ended with: either a response (any status, 500 included) or a transport failure
// (time-out, connection or TLS failure, a URL that does not parse).
struct HttpResponse
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError; // set only for transport failures
    QString errorString;
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QString text; // body decoded with the charset of the content type, UTF-8 when it names none

    bool failed() const { return error != QNetworkReply::NoError; }
};

// The text of an answer body: decoded with the charset parameter of `contentType` when Qt knows it, as
// UTF-8 otherwise (no charset, or one Qt cannot decode). Defined in HttpBodyText.cpp.
QString decodeHttpBody(const QByteArray &body, const QByteArray &contentType);

// The HTTP client of the cloud and of a device. Joins the path to the base URL, shows the busy bar while a
// request runs, limits each request to a total time and its answer to a size, and hands the raw response
// back. Redirects are handed back too, never followed. Each request runs on connections of its own that
// go with it, so that a request that failed half-way leaves nothing behind for the next one; a request
// with a body goes out at most once.
class HttpService : public QObject
{
    Q_OBJECT
public:
    // `maxBodyBytes`: the largest answer body taken; a request whose answer declares or brings more fails.
    // `caCertificatesFile`: a PEM file (one or more certificates) trusted in addition to the system's
    // roots, for a private cloud; empty for none. A file that cannot be read is logged and ignored.
    HttpService(QString baseUrl, std::chrono::milliseconds timeout, qint64 maxBodyBytes,
                LoadingOverlay *overlay, const QString &caCertificatesFile = {}, QObject *parent = nullptr);

    const QString &baseUrl() const { return m_baseUrl; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    qint64 maxBodyBytes() const { return m_maxBodyBytes; }

    // POST of `body` as compact JSON, keys in the caller's order, non-ASCII written as itself.
    // `path` is appended to the base URL as it is, query included; `headers` are sent exactly as given.
    QCoro::Task<HttpResponse> post(QString path, boost::json::value body, HttpHeaders headers);
    QCoro::Task<HttpResponse> get(QString path, HttpHeaders headers);

    // The query string (without "?") of a map: lists give one pair per element, everything outside
    // A-Z a-z 0-9 - _ . ! ~ * ' ( ) is percent-encoded as UTF-8 with upper-case hex digits.
    static QString jsonToQueryString(const boost::json::object &params);

    // Called as each request starts; what it returns comes back with unauthorized() (the session that
    // sent the request).
    void setRequestStamp(std::function<quint64()> stamp) { m_stamp = std::move(stamp); }

Q_SIGNALS:
    // A request was answered 401: the credentials it carried are not, or no longer, accepted.
    void unauthorized(quint64 stamp);

private:
    QCoro::Task<HttpResponse> send(QByteArray verb, QString path, QByteArray body, HttpHeaders headers);
    QNetworkReply *start(QNetworkAccessManager &nam, const QByteArray &verb, const QUrl &url,
                         const QByteArray &body, const HttpHeaders &headers) const;
    void armDeadline(QTimer &deadline, QNetworkReply *reply) const;

    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    qint64 m_maxBodyBytes;
    LoadingOverlay *m_overlay;
    QSslConfiguration m_ssl;
    std::function<quint64()> m_stamp;
};
