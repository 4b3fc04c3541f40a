#include "devices/DeviceSummary.h"

#include "core/Json.h"

#include <unordered_set>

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
