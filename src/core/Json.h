#pragma once

// JSON helpers every subsystem uses: reading a text into a value with error codes (never exceptions), and
// the text forms the screens show.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <QString>
#include <QVariant>
#include <string_view>

// Parses UTF-8 JSON; nothing when the text is not JSON.
std::optional<boost::json::value> parseJson(std::string_view utf8);
std::optional<boost::json::value> parseJson(const QString &text);
// Compact JSON text of a value, keys in their order, non-ASCII as itself.
QString jsonSerialize(const boost::json::value &v);
// A JSON string as it is; any other value as its compact JSON text (true, 1, null, ...).
QString jsonText(const boost::json::value &v);
// The text form of o[key]; `fallback` when the key is absent or null.
QString jsonStringOr(const boost::json::object &o, std::string_view key, const QString &fallback = {});
QVariant jsonToVariant(const boost::json::value &v);
