/*
 * Carries JSON between Boost.JSON values and Qt's types. Text comes in through one UTF-8 parser,
 * which the QString overload feeds, and goes out through jsonText, which jsonStringOr and
 * jsonToVariant share for strings. No state is kept between calls.
 */
#include "core/Json.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

std::optional<boost::json::value> parseJson(std::string_view utf8)
{
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(utf8, ec);
    // Also set when more text follows a complete value, so "1 2" gives nothing.
    if (ec)
        return std::nullopt;
    return v;
}

std::optional<boost::json::value> parseJson(const QString &text)
{
    // Held in a local because the view below only points into it.
    const QByteArray utf8 = text.toUtf8();
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString jsonSerialize(const boost::json::value &v)
{
    const std::string text = boost::json::serialize(v);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString jsonText(const boost::json::value &v)
{
    // Serializing a string would add quotes and escapes.
    if (const auto *s = v.if_string())
        return QString::fromUtf8(s->data(), qsizetype(s->size()));
    return jsonSerialize(v);
}

QString jsonStringOr(const boost::json::object &o, std::string_view key, const QString &fallback)
{
    const auto *v = o.if_contains(key);
    if (!v || v->is_null())
        return fallback;
    return jsonText(*v);
}

QVariant jsonToVariant(const boost::json::value &v)
{
    switch (v.kind()) {
    case boost::json::kind::null:
        return {};
    case boost::json::kind::bool_:
        return v.get_bool();
    case boost::json::kind::int64:
        return qint64(v.get_int64());
    // The parser picks this kind only for integers above the qint64 range; 5 arrives as int64.
    case boost::json::kind::uint64:
        return quint64(v.get_uint64());
    case boost::json::kind::double_:
        return v.get_double();
    case boost::json::kind::string:
        return jsonText(v);
    case boost::json::kind::array: {
        QVariantList list;
        for (const auto &e : v.get_array())
            list.append(jsonToVariant(e));
        return list;
    }
    case boost::json::kind::object: {
        QVariantMap map;
        // QVariantMap sorts by key, so the object's own order ends here.
        for (const auto &kv : v.get_object())
            map.insert(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())), jsonToVariant(kv.value()));
        return map;
    }
    }
    return {};
}
