#include "devices/DeviceSummary.h"

#include "core/Json.h"
#include "devices/SearchKey.h"

#include <limits>
#include <unordered_map>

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

static bool isOne(const boost::json::value &v)
{
    if (v.is_int64())
        return v.get_int64() == 1;
    if (v.is_uint64())
        return v.get_uint64() == 1;
    if (v.is_double())
        return v.get_double() == 1.0;
    return false;
}

// A relay's name on a line of its own at the end of its board's search key.
static void addRelayName(QString &searchText, const ListEntryRef &entry)
{
    const std::optional<std::string_view> name = entry.string(ListField::Name);
    if (!name || name->empty())
        return;
    searchText.append(u'\n');
    appendSearchKey(searchText, QString::fromUtf8(name->data(), qsizetype(name->size())));
}

std::vector<DeviceSummary> summarizeDevices(const DeviceList &entries)
{
    using F = ListField;
    std::vector<DeviceSummary> out;
    constexpr size_t kLeftOut = std::numeric_limits<size_t>::max();
    std::unordered_map<qint64, size_t> at; // a device's place in `out`, or kLeftOut
    at.reserve(entries.size());
    for (const ListEntryRef entry : entries) {
        const std::optional<int64_t> id = entry.int64(F::BoardId);
        if (!id)
            continue;
        const auto [place, first] = at.try_emplace(*id, kLeftOut);
        if (!first) {
            // A device is described by its first entry alone; its other entries bring their relay's name.
            if (place->second != kLeftOut)
                addRelayName(out[place->second].searchText, entry);
            continue;
        }
        if (!entry.has(F::BoardKey) || !entry.has(F::Chip) || !entry.has(F::Mac))
            continue;
        place->second = out.size();
        DeviceSummary s;
        s.id = *id;
        s.key = entry.value(F::BoardKey);
        s.chip = entry.value(F::Chip);
        s.mac = entry.value(F::Mac);
        s.name = entry.text(F::BoardName);
        s.disconnectionTimeOut = entry.value(F::DisconnectionTimeOut);
        if (s.disconnectionTimeOut.is_null())
            s.disconnectionTimeOut = 0;
        s.wifiUsername = entry.text(F::WifiUsername);
        s.description = entry.text(F::BoardDescription);
        s.connected = isOne(entry.value(F::Connected));
        appendSearchKey(s.searchText, s.name);
        s.searchText.append(u'\n');
        appendSearchKey(s.searchText, s.description);
        addRelayName(s.searchText, entry);
        out.push_back(std::move(s));
    }
    return out;
}
