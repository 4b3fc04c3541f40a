// The grouping of a device list: any input that parses as a JSON array, and arrays of device-like entries
// built from the input, whose values take every JSON kind.

#include "devices/DeviceSummary.h"

#include <boost/json/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <unordered_set>

namespace {

// check() compares Key, Chip and Mac with the source entry and finds that entry by Id; it does not
// compare the other names.
constexpr const char *kKeys[] = {
    "Device.Id",           "Device.Key",         "Device.Chip",
    "Device.Mac",          "Device.Name",        "Device.DisconnectionTimeOut",
    "Device.WifiUsername", "Device.Description", "Device.Connected",
};

// Recursion ends because depth 0 limits the draw to cases 0 to 6, which are all scalars. Called
// with depth 2, a value nests at most two containers deep. Once the input is used up the draw
// gives 0, so the value is null.
boost::json::value makeValue(FuzzedDataProvider &in, int depth)
{
    switch (in.ConsumeIntegralInRange(0, depth > 0 ? 8 : 6)) {
    case 0:
        return nullptr;
    case 1:
        return in.ConsumeBool();
    case 2:
        // Few distinct ids, so that entries share them.
        return in.ConsumeIntegralInRange<int64_t>(-2, 5);
    case 3:
        return in.ConsumeIntegral<int64_t>();
    case 4:
        return in.ConsumeIntegral<uint64_t>();
    case 5:
        return in.ConsumeFloatingPoint<double>();
    case 6:
        return boost::json::string(in.ConsumeRandomLengthString(40));
    case 7: {
        boost::json::array list;
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            list.push_back(makeValue(in, depth - 1));
        return list;
    }
    default: {
        boost::json::object object;
        // A repeated key overwrites the earlier value, so the object may hold fewer than n
        // members.
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            object[in.ConsumeRandomLengthString(12)] = makeValue(in, depth - 1);
        return object;
    }
    }
}

// Stops at 64 entries or when the input runs out. If it runs out inside an entry, the later draws
// give 0: the remaining keys are left out and the extra member below is added.
boost::json::array makeEntries(FuzzedDataProvider &in)
{
    boost::json::array entries;
    while (in.remaining_bytes() > 0 && entries.size() < 64) {
        if (in.ConsumeIntegralInRange(0, 15) == 0) {
            entries.push_back(makeValue(in, 2)); // not an object
            continue;
        }
        boost::json::object entry;
        for (const char *key : kKeys) {
            if (in.ConsumeIntegralInRange(0, 7) != 0)
                entry[key] = makeValue(in, 2);
        }
        // The random name may match one of kKeys, and then replaces that value.
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            entry[in.ConsumeRandomLengthString(16)] = makeValue(in, 2);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Only an id of kind int64 matches, so an entry whose id is a uint64 5 or a double 5.0 is passed
// over. The result points into `entries`, which must outlive it.
const boost::json::object *firstEntryOf(const boost::json::array &entries, int64_t id)
{
    for (const auto &e : entries) {
        const auto *entry = e.if_object();
        const auto *entryId = entry ? entry->if_contains("Device.Id") : nullptr;
        if (entryId && entryId->is_int64() && entryId->get_int64() == id)
            return entry;
    }
    return nullptr;
}

// Each device once, taken from its first entry, in the order of the first entries.
void check(const boost::json::array &entries, const std::vector<DeviceSummary> &devices)
{
    std::unordered_set<int64_t> ids;
    size_t lastPosition = 0;
    for (const DeviceSummary &device : devices) {
        if (!ids.insert(device.id).second)
            std::abort();
        const boost::json::object *first = firstEntryOf(entries, device.id);
        if (!first)
            std::abort();
        const auto *key = first->if_contains("Device.Key");
        const auto *chip = first->if_contains("Device.Chip");
        const auto *mac = first->if_contains("Device.Mac");
        // A first entry lacking one of the three must yield no device, even if a later entry with
        // the same id is complete.
        if (!key || !chip || !mac || device.key != *key || device.chip != *chip || device.mac != *mac)
            std::abort();
        size_t position = 0;
        // Compares addresses, so it ends only because `first` points into this same array.
        while (entries[position].if_object() != first)
            ++position;
        // Positions 0, 2, 1 abort at the third device, since 1 < 2.
        if (position < lastPosition)
            std::abort();
        lastPosition = position;
        (void)device.toVariantMap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    boost::json::array entries;
    // The lowest bit of the first byte picks the mode: odd builds entries, even parses the rest as
    // JSON text.
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        entries = makeEntries(in);
    } else {
        boost::system::error_code ec;
        boost::json::value v =
            boost::json::parse(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1), ec);
        if (ec || !v.is_array())
            return 0;
        entries = std::move(v.get_array());
    }
    // The entries are read again by check(), so they must not be moved into the list.
    check(entries, summarizeDevices(DeviceList::fromJson(entries)));
    return 0;
}
