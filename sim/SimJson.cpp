/*
 * Converts between Qt strings and Boost.JSON values through UTF-8, with explicit lengths, and
 * reads members leniently, so that a wrong type yields an empty result instead of an exception.
 */
#include "SimJson.h"

#include <limits>

Q_LOGGING_CATEGORY(lcSim, "lumivoke.sim")

namespace json = boost::json;

namespace lumivoke::sim {

json::string toJson(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return json::string(json::string_view(utf8.constData(), size_t(utf8.size())));
}

QString fromJson(const json::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString textMember(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    return v && v->is_string() ? fromJson(v->get_string()) : QString();
}

std::optional<qint64> wholeNumber(const json::value *v)
{
    if (!v)
        return std::nullopt;
    // Type decides, not value: 5.0 is a double and gives nothing. Unsigned values above the qint64
    // maximum are refused rather than wrapped.
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64() && v->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(v->get_uint64());
    return std::nullopt;
}

} // namespace lumivoke::sim
