// Parse + group of an "ongetswitches" message against the raw parse of the same text with the same JSON
// library, for 30, 300 and 3,000 boards of three relays with Persian names; and the whole list path (the
// text as the WebSocket hands it, to the rows of the list model) against the one a Qt developer would
// write first: QJsonDocument::fromJson, the entries grouped into a QVariantList of maps, a model reset.
// Beside the time, each path reports what it keeps allocated once the list is shown (the list for the
// detail screen and the model's rows), from the allocator's own count. And find as you type at 30,000
// boards: a keystroke in the search until the list view shows the rows it keeps.
#include "core/MemoryTuning.h"
#include "devices/DeviceListModel.h"
#include "devices/DeviceSummary.h"
#include "link/DeviceListMessage.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <type_traits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Bytes the allocator has handed out and not been given back.
double heapInUse()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#else
    return 0;
#endif
}

// The first model a Qt developer would write: the grouped boards as maps, replaced by a reset.
class PeerListModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int) const override { return m_rows.value(index.row()); }
    void setRows(QVariantList rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }

private:
    QVariantList m_rows;
};

// The list kept for the detail screen and the model's rows, the first way.
struct PeerList
{
    QJsonArray list;
    PeerListModel model;
};

void peerShow(const QString &text, PeerList &out)
{
    const QJsonArray list = QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("data")).toArray();
    QVariantList rows;
    QHash<qint64, int> rowOf;
    for (const QJsonValue &v : list) {
        const QJsonObject e = v.toObject();
        const qint64 id = e.value(QLatin1String("Device.Id")).toInteger();
        auto it = rowOf.constFind(id);
        if (it == rowOf.constEnd()) {
            rowOf.insert(id, int(rows.size()));
            rows.append(QVariantMap{{QStringLiteral("Id"), id},
                                    {QStringLiteral("Name"), e.value(QLatin1String("Device.Name")).toString()},
                                    {QStringLiteral("Description"), e.value(QLatin1String("Device.Description")).toString()},
                                    {QStringLiteral("Connected"), e.value(QLatin1String("Device.Connected")).toInt() != 0},
                                    {QStringLiteral("Switches"), 1}});
        } else {
            QVariantMap row = rows[*it].toMap();
            row[QStringLiteral("Switches")] = row.value(QStringLiteral("Switches")).toInt() + 1;
            rows[*it] = row;
        }
    }
    out.list = list;
    out.model.setRows(std::move(rows));
}

// Ours: the text as the channel's socket hands it over (its UTF-8, never converted) parsed once, the
// summaries made beside the parse, the rows updated.
struct OurList
{
    std::shared_ptr<const DeviceList> list;
    DeviceListModel model;
};

struct Summaries : ListDigest
{
    std::vector<DeviceSummary> rows;
};

void ourShow(const QByteArray &text, OurList &out)
{
    static const ListDigester digester = [](const DeviceList &list) {
        auto digest = std::make_shared<Summaries>();
        digest->rows = summarizeDevices(list);
        return std::shared_ptr<ListDigest>(digest);
    };
    ReadText read = readChannelText(text, {}, false, digester);
    out.list = std::make_shared<const DeviceList>(std::move(read.message.list));
    out.model.setSummaries(std::move(static_cast<Summaries &>(*read.digest).rows), out.list);
}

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

// One list path, shown over and over into the same kept state, as lists arrive on the channel; the
// counter `kept_bytes` is what stays allocated once the list is shown.
// Each side starts from what its socket hands over: ours the text's UTF-8, the first way (Qt's WebSocket)
// a QString.
template<typename Kept, typename Text, void (*show)(const Text &, Kept &)>
void listPath(benchmark::State &state)
{
    const std::string message = makeMessage(int(state.range(0)));
    const Text text = [&message] {
        if constexpr (std::is_same_v<Text, QByteArray>)
            return QByteArray::fromStdString(message);
        else
            return QString::fromStdString(message);
    }();
    const double before = heapInUse();
    double kept = 0;
    {
        Kept shown;
        show(text, shown);
        kept = heapInUse() - before;
        for (auto _ : state) {
            show(text, shown);
            benchmark::ClobberMemory();
        }
    }
    state.counters["kept_bytes"] = kept;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(message.size()));
}

void BM_OurListPath(benchmark::State &state)
{
    listPath<OurList, QByteArray, ourShow>(state);
}

void BM_PeerListPath(benchmark::State &state)
{
    listPath<PeerList, QString, peerShow>(state);
}

// Typing a search and taking it back, one keystroke per iteration, on a list view of the model in a
// window: each search is followed by a frame of the window (polish, sync and a software render), the
// work that stands between a key and what the user sees. The boards are those of makeMessage: all are
// "چراغ پذیرایی N" with relays Relay1 to Relay3, so the digits typed keep thousands of rows scattered
// over the list, then dozens, then one.
void BM_SearchKeystroke(benchmark::State &state)
{
    OurList shown;
    ourShow(QByteArray::fromStdString(makeMessage(int(state.range(0)))), shown);

    QQuickWindow window;
    window.resize(420, 760);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
        ListView {
            anchors.fill: parent
            delegate: Text { required property string name; width: 420; height: 56; text: name }
        })",
                      QUrl());
    std::unique_ptr<QObject> view(component.create());
    auto *list = qobject_cast<QQuickItem *>(view.get());
    if (!list) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    list->setParentItem(window.contentItem());
    list->setProperty("model", QVariant::fromValue(&shown.model));
    window.show();
    (void)window.grabWindow();

    // "پذیرایی ۴۸۷" typed in Persian digits, then erased.
    const QString typed = QStringLiteral("پذیرایی ۴۸۷");
    QStringList steps;
    for (qsizetype n = 1; n <= typed.size(); ++n)
        steps << typed.left(n);
    for (qsizetype n = typed.size() - 1; n >= 0; --n)
        steps << typed.left(n);
    qsizetype step = 0;
    qint64 slowest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        shown.model.search(steps.at(step));
        step = (step + 1) % steps.size();
        // The first keystroke of a search on a list makes its search keys on a worker thread.
        while (shown.model.makingSearchKeys())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        (void)window.grabWindow();
        slowest = std::max(slowest, timer.nsecsElapsed());
    }
    // The slowest keystroke of the run, beside the mean of all.
    state.counters["slowest_ms"] = double(slowest) / 1e6;
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OurListPath)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeerListPath)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawParse)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndGroup)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);
// `--allocator=default` leaves the C library's allocator as it comes, `--allocator=heap-blocks` and
// `--allocator=keep-top` apply one of the app's two settings alone; otherwise it is set up as the app
// sets it up at start.
int main(int argc, char **argv)
{
    int settings = AllAllocatorSettings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (!arg.starts_with("--allocator="))
            continue;
        const std::string_view which = arg.substr(std::string_view("--allocator=").size());
        settings = which == "default" ? 0 : which == "heap-blocks" ? LargeBlocksFromHeap
                : which == "keep-top" ? KeepFreedTop : AllAllocatorSettings;
        std::copy(argv + i + 1, argv + argc, argv + i);
        --argc;
        break;
    }
    tuneAllocatorForLargeTexts(settings);
    // The search's list view needs a window; none is shown on a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
