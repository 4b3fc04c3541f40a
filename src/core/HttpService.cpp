#include "core/HttpService.h"

#include "core/LoadingOverlay.h"
#include "core/TlsTrust.h"

#include <array>
#include <boost/json/serialize.hpp>
#include <charconv>
#include <cstring>
#include <QCoroNetworkReply>
#include <QIODevice>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <string>
#include <string_view>

Q_LOGGING_CATEGORY(lcHttp, "lumivoke.http")

namespace {

// Bytes that stay as they are in a query key or value; everything else is percent-encoded.
bool isPlainQueryByte(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')':
        return true;
    default:
        return false;
    }
}

void appendQueryEncoded(std::string &out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isPlainQueryByte(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

// The text of one query value: strings as they are, numbers in their shortest exact form.
std::string queryValueText(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::string:
        return std::string(value.get_string());
    case boost::json::kind::int64:
        return std::to_string(value.get_int64());
    case boost::json::kind::uint64:
        return std::to_string(value.get_uint64());
    case boost::json::kind::double_: {
        std::array<char, 64> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.get_double());
        return std::string(buffer.data(), result.ptr);
    }
    case boost::json::kind::bool_:
        return value.get_bool() ? "true" : "false";
    case boost::json::kind::null:
        return "null";
    case boost::json::kind::object:
    case boost::json::kind::array:
        return boost::json::serialize(value);
    }
    return {};
}

void appendQueryPair(std::string &out, std::string_view key, const boost::json::value &value)
{
    if (!out.empty())
        out += '&';
    appendQueryEncoded(out, key);
    out += '=';
    appendQueryEncoded(out, queryValueText(value));
}

// The path of a request as the log shows it: never the query, which may carry a token or a password.
QString pathForLog(const QUrl &url, const QString &path)
{
    if (url.isValid())
        return url.path(QUrl::FullyEncoded);
    return path.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
}

// Qt's error texts may quote the whole URL; keep its query out of anything handed back.
QString withoutQuery(QString text, const QUrl &url)
{
    if (!url.hasQuery() && !url.hasFragment())
        return text;
    const QUrl bare = url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    text.replace(url.toString(QUrl::FullyEncoded), bare.toString(QUrl::FullyEncoded));
    text.replace(url.toString(), bare.toString());
    text.replace(url.toDisplayString(), bare.toDisplayString());
    return text;
}

// Errors that QNetworkReply reports for an answer with a 4xx or 5xx status: the answer itself is whole.
bool isStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// The body of a request, to be read once from its start. Qt sends a request again by itself when the
// connection drops before the answer's head is in, after rewinding the body; refusing the rewind once any
// of the body has been taken makes such a request fail instead. A login or a change on the device must
// not reach the server twice.
class SendOnceBody : public QIODevice
{
public:
    SendOnceBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    qint64 size() const override { return m_data.size(); }
    bool reset() override { return pos() == 0 && QIODevice::reset(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_data.size() - pos());
        if (count <= 0)
            return count < 0 ? -1 : 0;
        std::memcpy(data, m_data.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

// Stops a reply as soon as its answer declares or brings a body larger than the limit, so that a broken
// or hostile peer cannot fill the memory. The abort is queued, like the deadline's; should the answer end
// before it runs, exceeded() still tells.
class BodyLimit : public QObject
{
public:
    BodyLimit(QNetworkReply *reply, qint64 limit) : m_reply(reply), m_limit(limit)
    {
        connect(reply, &QNetworkReply::metaDataChanged, this,
                [this] { check(m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) { check(qMax(received, total)); });
    }

    qint64 limit() const { return m_limit; }
    bool exceeded() const { return m_exceeded; }

private:
    void check(qint64 bytes)
    {
        if (m_exceeded || bytes <= m_limit)
            return;
        m_exceeded = true;
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply *m_reply;
    qint64 m_limit;
    bool m_exceeded = false;
};

HttpResponse failure(QNetworkReply::NetworkError error, const QString &errorString)
{
    HttpResponse response;
    response.error = error;
    response.errorString = errorString;
    return response;
}

bool isSupportedUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && !url.host().isEmpty();
}

// What a request ends with when its URL cannot be sent. The text names no part of the URL: Qt's own
// parse error quotes it whole, query included.
HttpResponse rejectUrl(const QByteArray &verb, const QUrl &url, const QString &path)
{
    if (!url.isValid()) {
        qCWarning(lcHttp).noquote() << verb << pathForLog(url, path) << "not sent: invalid URL";
        return failure(QNetworkReply::ProtocolInvalidOperationError,
                       QStringLiteral("The request URL is not valid"));
    }
    qCWarning(lcHttp).noquote() << verb << pathForLog(url, path) << "not sent: unsupported URL scheme";
    return failure(QNetworkReply::ProtocolUnknownError,
                   QStringLiteral("The request URL is not an http or https address"));
}

HttpResponse collect(const QByteArray &verb, const QUrl &url, QNetworkReply *reply, bool deadlinePassed,
                     std::chrono::milliseconds timeout, const BodyLimit &bodyLimit)
{
    const QNetworkReply::NetworkError error = reply->error();
    const QString path = pathForLog(url, {});
    if (bodyLimit.exceeded()) {
        qCWarning(lcHttp).noquote() << verb << path << "failed: answer larger than" << bodyLimit.limit()
                                    << "bytes";
        return failure(QNetworkReply::ProtocolFailure,
                       QStringLiteral("The answer is larger than %1 bytes").arg(bodyLimit.limit()));
    }
    if (deadlinePassed && error == QNetworkReply::OperationCanceledError) {
        qCWarning(lcHttp).noquote() << verb << path << "failed:" << QNetworkReply::TimeoutError;
        return failure(QNetworkReply::TimeoutError,
                       QStringLiteral("No complete answer within %1 ms").arg(timeout.count()));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The body refuses to be sent again (SendOnceBody). Qt rewinds it for a 307 or 308 whatever the
    // redirect policy: with a status the answer is whole; without one the connection dropped before the
    // answer's head was in.
    const bool resendRefused = error == QNetworkReply::ContentReSendError;
    if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error) || resendRefused)) {
        HttpResponse response;
        response.status = status.toInt();
        response.headers = reply->rawHeaderPairs();
        response.body = reply->readAll();
        response.text = decodeHttpBody(response.body, reply->rawHeader("Content-Type"));
        qCInfo(lcHttp).noquote() << verb << path << response.status;
        return response;
    }
    if (resendRefused) {
        qCWarning(lcHttp).noquote() << verb << path << "failed:" << QNetworkReply::RemoteHostClosedError
                                    << "(not sent again)";
        return failure(QNetworkReply::RemoteHostClosedError,
                       QStringLiteral("The connection closed before the answer came; the request was not "
                                      "sent again"));
    }
    const QNetworkReply::NetworkError reported =
        error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error;
    qCWarning(lcHttp).noquote() << verb << path << "failed:" << reported;
    return failure(reported, withoutQuery(reply->errorString(), url));
}

} // namespace

HttpService::HttpService(QString baseUrl, std::chrono::milliseconds timeout, qint64 maxBodyBytes,
                         LoadingOverlay *overlay, const QString &caCertificatesFile, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_maxBodyBytes(maxBodyBytes),
      m_overlay(overlay), m_ssl(sslConfigurationTrusting(caCertificatesFile))
{}

QCoro::Task<HttpResponse> HttpService::post(QString path, boost::json::value body, HttpHeaders headers)
{
    const std::string json = boost::json::serialize(body);
    return send(QByteArray("POST"), std::move(path), QByteArray(json.data(), qsizetype(json.size())),
                std::move(headers));
}

QCoro::Task<HttpResponse> HttpService::get(QString path, HttpHeaders headers)
{
    return send(QByteArray("GET"), std::move(path), QByteArray(), std::move(headers));
}

QString HttpService::jsonToQueryString(const boost::json::object &params)
{
    std::string out;
    for (const auto &entry : params) {
        if (entry.value().is_array()) {
            for (const boost::json::value &element : entry.value().get_array())
                appendQueryPair(out, entry.key(), element);
        } else {
            appendQueryPair(out, entry.key(), entry.value());
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QCoro::Task<HttpResponse> HttpService::send(QByteArray verb, QString path, QByteArray body,
                                            HttpHeaders headers)
{
    // The bar shows until this request has ended, whichever way it ends.
    LoadingOverlay::Busy busy(m_overlay);
    const quint64 stamp = m_stamp ? m_stamp() : 0;

    // Strict parsing keeps the caller's percent escapes as they are and refuses what would need fixing up.
    const QUrl url(m_baseUrl + path, QUrl::StrictMode);
    HttpResponse response;
    if (!url.isValid() || !isSupportedUrl(url)) {
        response = rejectUrl(verb, url, path);
    } else {
        // A manager of its own: its connections, and whatever state a failed request left in them, go
        // with it. Its reply goes with it too.
        auto *nam = new QNetworkAccessManager(this);
        QNetworkReply *reply = start(*nam, verb, url, body, headers);
        QTimer deadline;
        armDeadline(deadline, reply);
        const BodyLimit bodyLimit(reply, m_maxBodyBytes);
        co_await reply;
        response = collect(verb, url, reply, !deadline.isActive(), m_timeout, bodyLimit);
        deadline.stop();
        nam->deleteLater();
    }

    busy.release();
    if (response.status == 401)
        Q_EMIT unauthorized(stamp);
    co_return response;
}

QNetworkReply *HttpService::start(QNetworkAccessManager &nam, const QByteArray &verb, const QUrl &url,
                                  const QByteArray &body, const HttpHeaders &headers) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    // A redirect would carry the request, password included, to wherever the answer points.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (verb == "GET")
        return nam.get(request);
    // The body is owned by the manager, which outlives the reply that reads it.
    auto *once = new SendOnceBody(body, &nam);
    if (verb == "POST")
        return nam.post(request, once);
    return nam.sendCustomRequest(request, verb, once);
}

// The whole request, answer included, must end within the time limit: at the deadline the reply is
// aborted, however steadily bytes may still be arriving. The abort is queued: ending the request
// destroys the timer, which must not happen inside the timer's own signal.
void HttpService::armDeadline(QTimer &deadline, QNetworkReply *reply) const
{
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort, Qt::QueuedConnection);
    deadline.start(m_timeout);
}
