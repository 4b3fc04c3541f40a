/*
 * Reduces the flat device list, where a board may have several entries, to one summary per board,
 * and turns a summary into a map. A set of the ids met so far decides which entry describes a
 * board, so the result keeps the list's order without sorting.
 */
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

std::vector<DeviceSummary> summarizeDevices(const DeviceList &entries)
{
    using F = ListField;
    std::vector<DeviceSummary> out;
    std::unordered_set<qint64> seen;
    seen.reserve(entries.size());
    for (const ListEntryRef entry : entries) {
        const std::optional<int64_t> id = entry.int64(F::BoardId);
        if (!id)
            continue;
        // The id is claimed before the other fields are checked: if the first entry of board 7 has
        // no MAC, a complete second one does not bring the board back.
        if (!seen.insert(*id).second)
            continue; // a device is described by its first entry alone
        if (!entry.has(F::BoardKey) || !entry.has(F::Chip) || !entry.has(F::Mac))
            continue;
        DeviceSummary s;
        s.id = *id;
        s.key = entry.value(F::BoardKey);
        s.chip = entry.value(F::Chip);
        s.mac = entry.value(F::Mac);
        s.name = entry.text(F::BoardName);
        s.disconnectionTimeOut = entry.value(F::DisconnectionTimeOut);
        // Stored as the number 0, so that toVariantMap() and the comparison of rows see one form
        // for "not set".
        if (s.disconnectionTimeOut.is_null())
            s.disconnectionTimeOut = 0;
        s.wifiUsername = entry.text(F::WifiUsername);
        s.description = entry.text(F::BoardDescription);
        s.connected = isOne(entry.value(F::Connected));
        out.push_back(std::move(s));
    }
    return out;
}
