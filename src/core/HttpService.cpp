#include "core/HttpService.h"


#include "core/LoadingOverlay.h"
#include "core/TlsTrust.h"

#include <array>
#include <boost/json/serialize.hpp>
#include <charconv>
#include <QCoroNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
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

// The charset parameter of a Content-Type value, empty when it names none.
QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(body);
}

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
                     std::chrono::milliseconds timeout)
{
    const QNetworkReply::NetworkError error = reply->error();
    const QString path = pathForLog(url, {});
    if (deadlinePassed && error == QNetworkReply::OperationCanceledError) {
        qCWarning(lcHttp).noquote() << verb << path << "failed:" << QNetworkReply::TimeoutError;
        return failure(QNetworkReply::TimeoutError,
                       QStringLiteral("No complete answer within %1 ms").arg(timeout.count()));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
        HttpResponse response;
        response.status = status.toInt();
        response.headers = reply->rawHeaderPairs();
        response.body = reply->readAll();
        response.text = decodeBody(response.body, reply->rawHeader("Content-Type"));
        qCInfo(lcHttp).noquote() << verb << path << response.status;
        return response;
    }
    const QNetworkReply::NetworkError reported =
        error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error;
    qCWarning(lcHttp).noquote() << verb << path << "failed:" << reported;
    return failure(reported, withoutQuery(reply->errorString(), url));
}

} // namespace

HttpService::HttpService(QString baseUrl, std::chrono::milliseconds timeout, LoadingOverlay *overlay,
                         const QString &caCertificatesFile, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_timeout(timeout), m_overlay(overlay),
      m_ssl(sslConfigurationTrusting(caCertificatesFile))
{
}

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
    if (m_overlay)
        m_overlay->show();

    // Strict parsing keeps the caller's percent escapes as they are and refuses what would need fixing up.
    const QUrl url(m_baseUrl + path, QUrl::StrictMode);
    HttpResponse response;
    if (!url.isValid() || !isSupportedUrl(url)) {
        response = rejectUrl(verb, url, path);
    } else {
        QNetworkReply *reply = start(verb, url, body, headers);
        QTimer deadline;
        armDeadline(deadline, reply);
        co_await reply;
        response = collect(verb, url, reply, !deadline.isActive(), m_timeout);
        deadline.stop();
        reply->deleteLater();
    }

    if (m_overlay)
        m_overlay->hide();
    co_return response;
}

QNetworkReply *HttpService::start(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                                  const HttpHeaders &headers)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_ssl);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (verb == "POST")
        return m_nam.post(request, body);
    if (verb == "GET")
        return m_nam.get(request);
    return m_nam.sendCustomRequest(request, verb, body);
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
