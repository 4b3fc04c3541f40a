// Parse + group of an "ongetswitches" message against the raw parse of the same text with the same JSON
// library, for 30, 300 and 3,000 boards of three relays with Persian names.
#include "devices/DeviceSummary.h"
#include "link/DeviceListMessage.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

namespace {

std::string makeMessage(int boards)
{
    boost::json::array data;
    int relayId = 1;
    for (int b = 1; b <= boards; ++b) {
        for (int r = 1; r <= 3; ++r) {
            boost::json::object e;
            e["Id"] = relayId++;
            e["Key"] = "relay-key-" + std::to_string(b) + "-" + std::to_string(r);
            e["Name"] = "Relay" + std::to_string(r);
            e["Description"] = "کلید شماره " + std::to_string(r) + " اتاق خواب";
            e["Value"] = (b + r) % 2 ? "1" : "0";
            e["DeviceId"] = b;
            e["Device.Id"] = b;
            e["Device.Key"] = "device-key-" + std::to_string(b);
            e["Device.Name"] = "چراغ پذیرایی " + std::to_string(b);
            e["Device.Description"] = "برد رله‌ی طبقه‌ی دوم";
            e["Device.Connected"] = b % 3 ? 1 : 0;
            e["Device.Chip"] = "chip" + std::to_string(b);
            e["Device.Mac"] = "AA:BB:CC:00:00:" + std::to_string(b % 100);
            e["Device.DisconnectionTimeOut"] = 0;
            e["Device.TimeZone"] = 12600;
            e["Device.WifiUsername"] = "خانه";
            data.push_back(std::move(e));
        }
    }
    boost::json::object msg;
    msg["command"] = "ongetswitches";
    msg["data"] = std::move(data);
    return boost::json::serialize(msg);
}

void BM_RawParse(benchmark::State &state)
{
    const std::string text = makeMessage(int(state.range(0)));
    for (auto _ : state) {
        boost::system::error_code ec;
        boost::json::value v = boost::json::parse(text, ec);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ParseAndGroup(benchmark::State &state)
{
    const std::string text = makeMessage(int(state.range(0)));
    for (auto _ : state) {
        auto parsed = parseChannelMessage(text);
        auto summaries = summarizeDevices(parsed.list);
        benchmark::DoNotOptimize(summaries);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

} // namespace

BENCHMARK(BM_RawParse)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndGroup)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
