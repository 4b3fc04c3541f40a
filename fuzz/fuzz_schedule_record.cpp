// The reading of a board's relay schedules ("Data" of "getscheduler"): any input that parses as JSON, and
// lists of schedule-like objects built from the input, whose values take every JSON kind. Whatever is read
// is three well-formed records, and what the client would save of them reads back as the same schedule.

#include "scheduler/RelayRecord.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

constexpr const char *kKeys[] = {
    "Id", "Name", "TimerEnabled", "DaysOfWeek", "StartTime", "EndTime", "OnDuration", "OffDuration",
};

// Texts near the ones the reader takes apart: times, day lists, relay names.
std::string nearText(FuzzedDataProvider &in)
{
    static const char *const pieces[] = {"Relay1", "Relay2", "Relay3", ":", ",", "0", "7", "23", "59", "60",
                                         "-", "+", " ", "00", "99999999999999999999", "\xd9\xa1", ""};
    std::string s;
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n)
        s += pieces[in.ConsumeIntegralInRange<size_t>(0, std::size(pieces) - 1)];
    return s;
}

boost::json::value makeValue(FuzzedDataProvider &in, int depth)
{
    switch (in.ConsumeIntegralInRange(0, depth > 0 ? 9 : 7)) {
    case 0:
        return nullptr;
    case 1:
        return in.ConsumeBool();
    case 2:
        return in.ConsumeIntegralInRange<int64_t>(-2, 3);
    case 3:
        return in.ConsumeIntegral<int64_t>();
    case 4:
        return in.ConsumeIntegral<uint64_t>();
    case 5:
        return in.ConsumeFloatingPoint<double>();
    case 6:
        return boost::json::string(nearText(in));
    case 7:
        return boost::json::string(in.ConsumeRandomLengthString(24));
    case 8: {
        boost::json::array list;
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            list.push_back(makeValue(in, depth - 1));
        return list;
    }
    default: {
        boost::json::object object;
        for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
            object[in.ConsumeRandomLengthString(12)] = makeValue(in, depth - 1);
        return object;
    }
    }
}

boost::json::value makeData(FuzzedDataProvider &in)
{
    if (in.ConsumeIntegralInRange(0, 31) == 0)
        return makeValue(in, 2); // not a list, mostly
    boost::json::array records;
    while (in.remaining_bytes() > 0 && records.size() < 8) {
        if (in.ConsumeIntegralInRange(0, 15) == 0) {
            records.push_back(makeValue(in, 1)); // not an object, mostly
            continue;
        }
        boost::json::object record;
        for (const char *key : kKeys) {
            if (in.ConsumeIntegralInRange(0, 5) != 0)
                record[key] = makeValue(in, 1);
        }
        if (in.ConsumeBool())
            record["Name"] = "Relay" + std::to_string(in.ConsumeIntegralInRange(1, 3));
        records.push_back(std::move(record));
    }
    return records;
}

void check(const RelayRecords &records)
{
    for (size_t i = 0; i < records.size(); ++i) {
        const RelayRecord &r = records[i];
        if (r.relayName != QStringLiteral("Relay%1").arg(i + 1) || r.selectedDays.size() != 7
            || !r.startTimeOfDay.isValid() || !r.endTimeOfDay.isValid())
            std::abort();
    }
    // Saved as the client saves them and read back: the same schedule, durations as written.
    boost::json::array saved;
    for (const RelayRecord &r : records)
        saved.push_back(relayRecordJson(r, 7));
    boost::system::error_code ec;
    const boost::json::value stored = boost::json::parse(boost::json::serialize(saved), ec);
    if (ec)
        std::abort();
    const auto back = readRelaySchedules(stored);
    if (!back)
        std::abort();
    for (size_t i = 0; i < records.size(); ++i) {
        RelayRecord expected = records[i];
        const auto durationText = [](const QString &text) {
            const boost::json::value v = durationJson(text);
            return v.is_null() ? QStringLiteral("0") : QString::number(v.as_int64());
        };
        expected.onDuration = durationText(expected.onDuration);
        expected.offDuration = durationText(expected.offDuration);
        if (!((*back)[i] == expected))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    boost::json::value input;
    if (data[0] & 1) {
        FuzzedDataProvider in(data + 1, size - 1);
        input = makeData(in);
    } else {
        boost::system::error_code ec;
        input = boost::json::parse(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1), ec);
        if (ec)
            return 0;
    }
    QString error;
    if (const auto records = readRelaySchedules(input, &error))
        check(*records);
    else if (error.isEmpty())
        std::abort(); // a refusal always says why

    // The two text readers on their own, on the raw bytes.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (const auto time = parseTimeOfDay(text); time && !time->isValid())
        std::abort();
    if (const auto days = parseDaysOfWeek(text); days && days->size() != 7)
        std::abort();
    return 0;
}
