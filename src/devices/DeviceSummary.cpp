#include "devices/DeviceSummary.h"

#include <boost/json/serialize.hpp>
#include <unordered_set>

QString jsonText(const boost::json::value &v)
{
    if (const auto *s = v.if_string())
        return QString::fromUtf8(s->data(), qsizetype(s->size()));
    const std::string text = boost::json::serialize(v);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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
        for (const auto &kv : v.get_object())
            map.insert(QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size())), jsonToVariant(kv.value()));
        return map;
    }
    }
    return {};
}

QVariantMap DeviceSummary::toVariantMap() const
{
    return {
        {QStringLiteral("Id"), id},
        {QStringLiteral("Key"), jsonToVariant(key)},
        {QStringLiteral("Chip"), jsonToVariant(chip)},
        {QStringLiteral("Mac"), jsonToVariant(mac)},
        {QStringLiteral("Name"), name},
        {QStringLiteral("Device.DisconnectionTimeOut"), jsonToVariant(disconnectionTimeOut)},
        {QStringLiteral("Device.WifiUsername"), wifiUsername},
        {QStringLiteral("Description"), description},
        {QStringLiteral("Connected"), connected},
    };
}

static bool isOne(const boost::json::value *v)
{
    if (!v)
        return false;
    if (v->is_int64())
        return v->get_int64() == 1;
    if (v->is_uint64())
        return v->get_uint64() == 1;
    if (v->is_double())
        return v->get_double() == 1.0;
    return false;
}

std::vector<DeviceSummary> summarizeDevices(const boost::json::array &entries)
{
    std::vector<DeviceSummary> out;
    std::unordered_set<qint64> seen;
    seen.reserve(entries.size());
    for (const auto &e : entries) {
        const auto *entry = e.if_object();
        if (!entry)
            continue;
        const auto *id = entry->if_contains("Device.Id");
        if (!id || !id->is_int64())
            continue;
        if (!seen.insert(id->get_int64()).second)
            continue; // a device is described by its first entry alone
        const auto *key = entry->if_contains("Device.Key");
        const auto *chip = entry->if_contains("Device.Chip");
        const auto *mac = entry->if_contains("Device.Mac");
        if (!key || !chip || !mac)
            continue;
        DeviceSummary s;
        s.id = id->get_int64();
        s.key = *key;
        s.chip = *chip;
        s.mac = *mac;
        s.name = jsonStringOr(*entry, "Device.Name");
        const auto *timeout = entry->if_contains("Device.DisconnectionTimeOut");
        s.disconnectionTimeOut = (timeout && !timeout->is_null()) ? *timeout : boost::json::value(0);
        s.wifiUsername = jsonStringOr(*entry, "Device.WifiUsername");
        s.description = jsonStringOr(*entry, "Device.Description");
        s.connected = isOne(entry->if_contains("Device.Connected"));
        out.push_back(std::move(s));
    }
    return out;
}
