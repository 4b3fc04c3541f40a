// Device lists on the realtime channel: stored and shown in arrival order, lists behind a newer one left
// unread, and a repeated list neither written again nor touching a row.
#include "support/ChannelClient.h"

#include "core/BackgroundWork.h"
#include "devices/DeviceListModel.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

// Which file a path names, so that a file written anew (a new file put in the old one's place) is told from
// the same file left alone: its inode, or on Windows its file id (stat() gives no inode there). On Windows
// the id is read from its folder's listing: a handle open on the file itself would make the program's
// replacing of it fail. -1 while there is no file.
qint64 fileIdentity(const QString &path)
{
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    const HANDLE dir =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(info.absolutePath()).utf16()),
                    FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir == INVALID_HANDLE_VALUE)
        return -1;
    qint64 id = -1;
    alignas(8) char listing[16 * 1024];
    auto part = FileIdBothDirectoryRestartInfo;
    while (id == -1 && GetFileInformationByHandleEx(dir, part, listing, sizeof listing)) {
        part = FileIdBothDirectoryInfo;
        for (auto *entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(listing);;) {
            const QString name =
                QString::fromWCharArray(entry->FileName, int(entry->FileNameLength / sizeof(WCHAR)));
            if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
                id = entry->FileId.QuadPart;
                break;
            }
            if (entry->NextEntryOffset == 0)
                break;
            entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO *>(reinterpret_cast<const char *>(entry) +
                                                                    entry->NextEntryOffset);
        }
    }
    CloseHandle(dir);
    return id;
#else
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
#endif
}

} // namespace

using namespace channeltest;

class TestChannelLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deviceListIsStoredAndShown_data();
    void deviceListIsStoredAndShown();
    void deviceListsKeepArrivalOrder();
    void listsBehindANewerOneAreNotRead();
    void repeatedListIsNotWrittenAgain();
    void listThatCouldNotBeStoredIsStoredWhenItComesAgain();
    void repeatedListTouchesNoRow_data();
    void repeatedListTouchesNoRow();
};

void TestChannelLists::deviceListIsStoredAndShown_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("compact") << QStringLiteral(
        R"({"command":"ongetswitches","data":[{"Id":1,"Key":"k1","Value":1},{"Id":2,"Key":"k2","Value":0}]})");
    QTest::newRow("spaced, other key order, extra keys, Persian")
        << QStringLiteral("{ \"data\" : [ {\"Id\": 3, \"Name\": \"لامپ حیاط\", \"Value\": 1.0, \"v\": 2} ],\n "
                          "\"command\":\"ongetswitches\", \"x\":null }");
    QTest::newRow("empty list") << QStringLiteral(R"({"command":"ongetswitches","data":[]})");
}

void TestChannelLists::deviceListIsStoredAndShown()
{
    QFETCH(QString, text);
    Client c({{QStringLiteral("devices"), kStoredList}});
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    c.app.setList(listOf(kStoredList));
    const quint64 generation = c.app.store.generation();
    c.listsAtRebuild.clear();

    QVERIFY(c.server.sendText(text));
    QVERIFY(QTest::qWaitFor([&] { return !c.listsAtRebuild.isEmpty(); }, kWaitMs));
    QVERIFY(c.settle());
    const QString expected = dump(listOf(text));
    QCOMPARE(dump(c.app.store.list()), expected);
    QVERIFY(c.app.store.generation() > generation);
    QCOMPARE(c.listsAtRebuild.first(), expected);
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(text)); // exactly as received
    QVERIFY(c.app.channel.socketConnected());
    QVERIFY(c.server.isOpen(0));
}

void TestChannelLists::deviceListsKeepArrivalOrder()
{
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    QStringList lists;
    for (int i = 1; i <= 5; ++i)
        lists << QStringLiteral(R"({"command":"ongetswitches","data":[{"Id":%1}]})").arg(i);
    // Sent back to back: they arrive while the first one's write may still be running.
    for (const QString &l : std::as_const(lists)) {
        QVERIFY(c.server.sendText(l));
        QVERIFY(c.server.sendText(QStringLiteral("1")));
    }
    QVERIFY(QTest::qWaitFor([&] { return c.listsAtRebuild.contains(dump(listOf(lists.last()))); }, kWaitMs));
    QVERIFY(c.settle());
    QCOMPARE(dump(c.app.store.list()), dump(listOf(lists.last())));
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(lists.last()));
    // The rebuilds saw the lists in the order they came (a list that a newer one overtook while it waited
    // may be skipped), never an older one after a newer one.
    QStringList seen = c.listsAtRebuild;
    seen.removeDuplicates();
    seen.removeAll(QStringLiteral("[]"));
    QStringList sent;
    for (const QString &l : std::as_const(lists))
        sent << dump(listOf(l));
    qsizetype at = -1;
    for (const QString &list : std::as_const(seen)) {
        const qsizetype index = sent.indexOf(list);
        QVERIFY2(index > at, qPrintable(QStringLiteral("out of order: ") + seen.join(QLatin1Char(' '))));
        at = index;
    }
    QCOMPARE(seen.last(), sent.last());
}

namespace {

// A list message of `boards` boards with three relays each, about 500 bytes a board. ASCII only: the
// scripted peer splits a long text into frames anywhere, and Qt 6.4 refuses a character split in two.
QString bigList(int boards, int tag)
{
    json::array data;
    for (int b = 0; b < boards; ++b) {
        for (int r = 0; r < 3; ++r) {
            json::object e;
            e["Id"] = b * 10 + r;
            e["Key"] = "relay-key-" + std::to_string(b) + "-" + std::to_string(r);
            e["Name"] = "Relay" + std::to_string(r + 1);
            e["Description"] = "relay " + std::to_string(r + 1) + " of board " + std::to_string(b);
            e["Value"] = std::to_string(tag % 2);
            e["DeviceId"] = b;
            e["Device.Id"] = b;
            e["Device.Key"] = "board-" + std::to_string(b);
            e["Device.Name"] = "board " + std::to_string(b);
            data.push_back(std::move(e));
        }
    }
    json::object message;
    message["command"] = "ongetswitches";
    message["data"] = std::move(data);
    return QString::fromStdString(json::serialize(message));
}

} // namespace

void TestChannelLists::listsBehindANewerOneAreNotRead()
{
    // A list replaces the whole previous one: lists that arrive while a large one is being read are not
    // all read and applied in turn; only the newest of them is.
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    QStringList applied;
    QObject::connect(&c.app.channel, &Channel::deviceListArrived, &c.app.channel,
                     [&] { applied << dump(c.app.store.list()); });
    const QString large = bigList(6000, 0); // read on the background pool
    QStringList small;
    for (int i = 1; i <= 3; ++i)
        small << QStringLiteral(R"({"command":"ongetswitches","data":[{"Device.Id":%1}]})").arg(i);
    // The pool is held busy until the small lists have arrived, so that they all come while the large
    // one is still being read, however fast the reading.
    QSemaphore release;
    const int threads = backgroundPool()->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        (void)QtConcurrent::run(backgroundPool(), [&release] { release.acquire(); });
    QVERIFY(c.server.sendText(large));
    for (const QString &l : std::as_const(small))
        QVERIFY(c.server.sendText(l));
    QTest::qWait(kQuietMs);
    release.release(threads);

    QVERIFY(QTest::qWaitFor([&] { return dump(c.app.store.list()) == dump(listOf(small.last())); },
                            kWaitMs));
    QVERIFY(c.settle());
    // At most the large list (unless the newest overtook it while it waited), then the newest small one.
    QCOMPARE(applied.last(), dump(listOf(small.last())));
    QVERIFY(applied.size() <= 2);
    QVERIFY(!applied.contains(dump(listOf(small[0]))));
    QVERIFY(!applied.contains(dump(listOf(small[1]))));
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(small.last()));
}

void TestChannelLists::repeatedListIsNotWrittenAgain()
{
    // The service sends the same list over and over: it is stored once, not rewritten each time.
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    const QString list = bigList(3, 1);
    const QString stored = QDir(c.app.ctx.configDir).filePath(QStringLiteral("preferences.d/devices.txt"));
    const auto inode = [&] { return fileIdentity(stored); };
    QSignalSpy arrived(&c.app.channel, &Channel::deviceListArrived);
    QVERIFY(c.server.sendText(list));
    QVERIFY(QTest::qWaitFor([&] { return inode() != -1; }, kWaitMs));
    const qint64 first = inode();
    for (int i = 0; i < 5; ++i)
        QVERIFY(c.server.sendText(list));
    QVERIFY(c.settle());
    QTest::qWait(kQuietMs);
    QCOMPARE(inode(), first);
    QCOMPARE(arrived.count(), 1);

    // A different list is written.
    const QString other = bigList(3, 2);
    QVERIFY(c.server.sendText(other));
    QVERIFY(QTest::qWaitFor([&] { return inode() != first; }, kWaitMs));
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(other));
}

void TestChannelLists::listThatCouldNotBeStoredIsStoredWhenItComesAgain()
{
    Client c;
    QVERIFY(c.ok);
    QVERIFY(c.bringUp());
    const QString list = bigList(3, 1);
    const QString stored = QDir(c.app.ctx.configDir).filePath(QStringLiteral("preferences.d/devices.txt"));
    // A folder where the list's file goes: the write fails (even for root).
    QVERIFY(QDir().mkpath(stored + QStringLiteral("/in-the-way")));
    QVERIFY(c.server.sendText(list));
    QVERIFY(c.settle());
    QTest::qWait(kQuietMs);
    QVERIFY(!QFileInfo(stored).isFile());

    // The way is clear again; the same list comes again and is written this time.
    QVERIFY(QDir(stored).removeRecursively());
    QVERIFY(c.server.sendText(list));
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(stored).isFile(); }, kWaitMs));
    QCOMPARE(c.app.ctx.prefGet(QStringLiteral("devices")), std::optional<QString>(list));
}

// A list of boards that can be summarised (with chip and MAC), `boards` of them, relay values from `tag`.
QString boardList(int boards, int tag)
{
    json::array data;
    for (int b = 1; b <= boards; ++b) {
        for (int r = 1; r <= 3; ++r) {
            json::object e;
            e["Id"] = b * 10 + r;
            e["Key"] = "relay-key-" + std::to_string(b * 10 + r);
            e["Name"] = "Relay" + std::to_string(r);
            e["Description"] = "relay " + std::to_string(r) + " of board " + std::to_string(b);
            e["Value"] = std::to_string(tag % 2);
            e["DeviceId"] = b;
            e["Device.Id"] = b;
            e["Device.Key"] = "board-" + std::to_string(b);
            e["Device.Chip"] = std::to_string(1000 + b);
            e["Device.Mac"] = "AA:00:00:00:00:" + std::to_string(b % 100);
            e["Device.Name"] = "board " + std::to_string(b);
            e["Device.Connected"] = 1;
            data.push_back(std::move(e));
        }
    }
    return QString::fromStdString(json::serialize(json::object{{"command", "ongetswitches"}, {"data", data}}));
}

void TestChannelLists::repeatedListTouchesNoRow_data()
{
    QTest::addColumn<int>("boards");
    QTest::newRow("small list, read on the UI thread") << 3;
    QTest::newRow("large list, read on a worker") << 400;
}

void TestChannelLists::repeatedListTouchesNoRow()
{
    // The same list again: the store keeps its list, the rows are neither reset nor rebuilt nor changed,
    // and the boards are not grouped again; the page is only refreshed.
    QFETCH(int, boards);
    Client c;
    QVERIFY(c.ok);
    c.app.state->show(Screen::DeviceList);
    QVERIFY(c.bringUp());
    const QString list = boardList(boards, 1);
    QVERIFY(c.server.sendText(list));
    DeviceListModel *rows = c.app.state->deviceList()->devices();
    QVERIFY(QTest::qWaitFor([&] { return rows->rowCount() == boards; }, kWaitMs));
    const quint64 generation = c.app.store.generation();

    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy arrived(&c.app.channel, &Channel::deviceListArrived);
    const int rebuildsBefore = int(c.listsAtRebuild.size());
    for (int i = 0; i < 3; ++i)
        QVERIFY(c.server.sendText(list));
    QVERIFY(c.settle());
    // The page was refreshed; how often depends on timing: a repeat that waits behind another one is
    // not even read.
    QVERIFY(c.listsAtRebuild.size() > rebuildsBefore);
    QCOMPARE(c.app.store.generation(), generation);
    QCOMPARE(arrived.count(), 0);
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(changed.count(), 0);

    // A list that differs in one relay changes no board row either (the boards are the same), but it
    // is a new list.
    QVERIFY(c.server.sendText(boardList(boards, 2)));
    QVERIFY(QTest::qWaitFor([&] { return c.app.store.generation() != generation; }, kWaitMs));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TestChannelLists)
#include "tst_channellists.moc"
