#include "app/WlanProfile.h"

#include <QByteArray>
#include <QStringList>
#include <QXmlStreamReader>

#include <cctype>
#include <optional>

namespace {

// The bytes of a <hex> element, or nothing when it is not hexadecimal.
std::optional<QByteArray> hexBytes(const QString &text)
{
    const QByteArray digits = text.trimmed().toLatin1();
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::nullopt;
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    return QByteArray::fromHex(digits);
}

} // namespace

QString wlanProfileSsid(const QString &xml)
{
    // WLANProfile / SSIDConfig / SSID, whose <hex> holds the network's bytes and <name> the same as text
    // (with the XML's entities and character references, which the reader resolves).
    static const QStringList ssidPath{QStringLiteral("WLANProfile"), QStringLiteral("SSIDConfig"),
                                      QStringLiteral("SSID")};
    QXmlStreamReader reader(xml);
    QStringList path;
    QString hex, name;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            path << reader.name().toString();
            break;
        case QXmlStreamReader::EndElement:
            if (path == ssidPath) {
                if (const auto bytes = hexBytes(hex))
                    return QString::fromUtf8(*bytes);
                return name;
            }
            path.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (path.size() == ssidPath.size() + 1 && path.sliced(0, ssidPath.size()) == ssidPath) {
                if (path.constLast() == QLatin1String("hex"))
                    hex += reader.text();
                else if (path.constLast() == QLatin1String("name"))
                    name += reader.text();
            }
            break;
        default:
            break;
        }
    }
    return {}; // no SSID, or the XML breaks off before its end
}
