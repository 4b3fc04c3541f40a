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

// JSON may hold the number as signed, unsigned or floating point, so 1 and 1.0 both count, while
// true, "1" and null do not.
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

namespace {

// Walks the entries as summarizeDevices groups them: `first(id, entry)` for the first entry of each device
// that is shown, and `more(place, entry)` for each later entry of a shown device, `place` counting the
// shown devices in the order of their first entry.
template <typename First, typename More>
void forEachDeviceEntry(const DeviceList &entries, First first, More more)
{
    using F = ListField;
    constexpr size_t kLeftOut = std::numeric_limits<size_t>::max();
    std::unordered_map<qint64, size_t> at; // a device's place, or kLeftOut
    at.reserve(entries.size() / 2);
    size_t shown = 0;
    // A device's entries mostly come one after the other: the last one found is tried first.
    std::optional<int64_t> lastId;
    size_t lastPlace = kLeftOut;
    for (const ListEntryRef entry : entries) {
        const std::optional<int64_t> id = entry.int64(F::BoardId);
        if (!id)
            continue;
        if (id == lastId) {
            if (lastPlace != kLeftOut)
                more(lastPlace, entry);
            continue;
        }
        const auto [place, isFirst] = at.try_emplace(*id, kLeftOut);
        lastId = id;
        if (!isFirst) {
            // A device is described by its first entry alone.
            lastPlace = place->second;
            if (lastPlace != kLeftOut)
                more(lastPlace, entry);
            continue;
        }
        lastPlace = kLeftOut;
        if (!entry.has(F::BoardKey) || !entry.has(F::Chip) || !entry.has(F::Mac))
            continue;
        lastPlace = place->second = shown++;
        first(*id, entry);
    }
}

// A relay's name on a line of its own at the end of its device's search key.
void addRelayName(QString &key, const ListEntryRef &entry)
{
    const std::optional<std::string_view> name = entry.string(ListField::Name);
    if (!name || name->empty())
        return;
    key.append(u'\n');
    appendSearchKey(key, QString::fromUtf8(name->data(), qsizetype(name->size())));
}

} // namespace

std::vector<DeviceSummary> summarizeDevices(const DeviceList &entries)
{
    using F = ListField;
    std::vector<DeviceSummary> out;
    const auto first = [&out](int64_t id, const ListEntryRef &entry) {
        DeviceSummary &s = out.emplace_back();
        s.id = id;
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
    };
    forEachDeviceEntry(entries, first, [](size_t, const ListEntryRef &) {});
    return out;
}

std::vector<QString> deviceSearchKeys(const DeviceList &entries)
{
    using F = ListField;
    std::vector<QString> keys;
    const auto first = [&keys](int64_t, const ListEntryRef &entry) {
        QString &key = keys.emplace_back();
        appendSearchKey(key, entry.text(F::BoardName));
        key.append(u'\n');
        appendSearchKey(key, entry.text(F::BoardDescription));
        addRelayName(key, entry);
    };
    const auto more = [&keys](size_t place, const ListEntryRef &entry) { addRelayName(keys[place], entry); };
    forEachDeviceEntry(entries, first, more);
    return keys;
}
