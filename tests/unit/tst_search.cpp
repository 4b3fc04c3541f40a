// Find as you type on the device list: the folding of Persian, Arabic and Latin texts, which boards a
// search keeps (by name, description and relay name), and that the rows kept stay in place.
#include "core/BackgroundWork.h"
#include "devices/DeviceListModel.h"
#include "devices/DeviceSummary.h"
#include "devices/SearchKey.h"
#include "link/DeviceList.h"

#include <boost/json.hpp>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

// Relay `relay` of board `board`.
boost::json::object entry(int relay, int board, const char *boardName, const char *description,
                          const char *relayName)
{
    boost::json::object e;
    e["Id"] = relay;
    e["Name"] = relayName;
    e["Device.Id"] = board;
    e["Device.Key"] = "dev" + std::to_string(board);
    e["Device.Chip"] = "chip";
    e["Device.Mac"] = "mac";
    e["Device.Name"] = boardName;
    e["Device.Description"] = description;
    return e;
}

// Three boards of two relays; the names as a Persian keyboard types them, the relays of board 3 in
// Arabic forms.
DeviceList threeBoards()
{
    boost::json::array list;
    list.push_back(entry(1, 1, "چراغ پذیرایی", "طبقه‌ی دوم", "Lamp"));
    list.push_back(entry(2, 2, "Garage Door", "کنار حیاط", "موتور ۱"));
    list.push_back(entry(3, 1, "", "", "کولر"));
    list.push_back(entry(4, 3, "آبگرمکن", "Boiler 12", "مكيف"));
    list.push_back(entry(5, 2, "", "", "Light"));
    list.push_back(entry(6, 3, "", "", "سيم"));
    return DeviceList::fromJson(list);
}

// `boards` boards of two relays each, one after the other; the second relay of each board in
// `cooled` is "کولر".
DeviceList manyBoards(int boards, const QList<int> &cooled)
{
    boost::json::array list;
    for (int b = 1; b <= boards; ++b) {
        const std::string name = "Board " + std::to_string(b);
        list.push_back(entry(2 * b, b, name.c_str(), "", "Lamp"));
        list.push_back(entry(2 * b + 1, b, name.c_str(), "", cooled.contains(b) ? "کولر" : "Fan"));
    }
    return DeviceList::fromJson(list);
}

// The boards of `list` as the device list state hands them to the model: without search keys.
void show(DeviceListModel &model, DeviceList list)
{
    auto source = std::make_shared<const DeviceList>(std::move(list));
    model.setSummaries(summarizeDevices(*source), source);
}

QList<qint64> shownIds(const DeviceListModel &model)
{
    QList<qint64> ids;
    for (int r = 0; r < model.rowCount(); ++r)
        ids.append(model.data(model.index(r), DeviceListModel::IdRole).toLongLong());
    return ids;
}

} // namespace

class SearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data();
    void matching();
    void boardsFound_data();
    void boardsFound();
    void rowsStayInPlace();
    void newListWhileSearching();
    void largeListSearch();
};

void SearchTest::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("matches");

    // Persian and Arabic forms of the same letter, either way round.
    QTest::newRow("arabic yeh finds persian yeh") << u"کولر آبی"_qs << u"ابي"_qs << true;
    QTest::newRow("persian yeh finds arabic yeh") << u"سيم"_qs << u"سیم"_qs << true;
    QTest::newRow("alef maksura") << u"موسى"_qs << u"موسی"_qs << true;
    QTest::newRow("arabic kaf") << u"مكيف"_qs << u"مکیف"_qs << true;
    QTest::newRow("teh marbuta") << u"غرفة"_qs << u"غرفه"_qs << true;
    QTest::newRow("alef madda") << u"آشپزخانه"_qs << u"اشپز"_qs << true;
    QTest::newRow("alef hamza above") << u"أتاق"_qs << u"اتاق"_qs << true;
    QTest::newRow("alef hamza below") << u"إضاءة"_qs << u"اضاءه"_qs << true;
    QTest::newRow("plain alef finds no other letter") << u"باغ"_qs << u"بوغ"_qs << false;
    // The zero-width non-joiner and the diacritics, in the text or in what is typed.
    QTest::newRow("zwnj in the text") << u"می\u200Cخواهم"_qs << u"میخواهم"_qs << true;
    QTest::newRow("zwnj typed") << u"طبقه دوم"_qs << u"طبقه\u200C"_qs << true;
    QTest::newRow("diacritics in the text") << u"مَدرِسه"_qs << u"مدرسه"_qs << true;
    QTest::newRow("superscript alef and tanwin") << u"رحمٰن"_qs << u"رحمن"_qs << true;
    QTest::newRow("diacritic typed") << u"درب"_qs << u"دَرب"_qs << true;
    QTest::newRow("tatweel") << u"چـراغ"_qs << u"چراغ"_qs << true;
    // Digits of three scripts are one.
    QTest::newRow("persian digits typed") << u"Relay 12"_qs << u"۱۲"_qs << true;
    QTest::newRow("arabic-indic digits typed") << u"Relay 12"_qs << u"١٢"_qs << true;
    QTest::newRow("latin digits find persian") << u"کلید ۳۴"_qs << u"34"_qs << true;
    QTest::newRow("other digits") << u"کلید ۳۴"_qs << u"35"_qs << false;
    // Latin letters in any case.
    QTest::newRow("upper typed") << u"garage door"_qs << u"GARAGE"_qs << true;
    QTest::newRow("lower typed") << u"Garage Door"_qs << u"door"_qs << true;
    // Words: each word typed, anywhere; spaces around or between do not count.
    QTest::newRow("words in another order") << u"چراغ پذیرایی"_qs << u"پذیرایی  چراغ"_qs << true;
    QTest::newRow("one word missing") << u"چراغ پذیرایی"_qs << u"چراغ خواب"_qs << false;
    QTest::newRow("spaces only") << u"هر چیزی"_qs << u"   "_qs << true;
    QTest::newRow("part of a word") << u"Bedroom"_qs << u"droo"_qs << true;
    QTest::newRow("not there") << u"Bedroom"_qs << u"kitchen"_qs << false;
}

void SearchTest::matching()
{
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, matches);
    QCOMPARE(matchesSearch(searchKey(text), searchKey(typed)), matches);
}

void SearchTest::boardsFound_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<qint64>>("boards");

    QTest::newRow("nothing typed") << QString() << QList<qint64>{1, 2, 3};
    QTest::newRow("board name") << u"پذیرایی"_qs << QList<qint64>{1};
    QTest::newRow("board name, other case") << u"garage"_qs << QList<qint64>{2};
    QTest::newRow("description") << u"حیاط"_qs << QList<qint64>{2};
    QTest::newRow("description, persian digits") << u"۱۲"_qs << QList<qint64>{3};
    QTest::newRow("first relay") << u"lamp"_qs << QList<qint64>{1};
    QTest::newRow("later relay") << u"کولر"_qs << QList<qint64>{1};
    QTest::newRow("relay in arabic forms") << u"مکیف"_qs << QList<qint64>{3};
    QTest::newRow("relay digit") << u"1"_qs << QList<qint64>{2, 3};
    QTest::newRow("in several boards") << u"l"_qs << QList<qint64>{1, 2, 3};
    // A word of the name and a word of a relay: one board holds both.
    QTest::newRow("name and relay") << u"garage light"_qs << QList<qint64>{2};
    QTest::newRow("none") << u"kitchen"_qs << QList<qint64>{};
    // The device key, chip and MAC are not searched.
    QTest::newRow("device key") << u"dev1"_qs << QList<qint64>{};
}

void SearchTest::boardsFound()
{
    QFETCH(QString, typed);
    QFETCH(QList<qint64>, boards);
    DeviceListModel model;
    show(model, threeBoards());
    model.search(typed);
    QCOMPARE(shownIds(model), boards);
    QCOMPARE(model.shownCount(), int(boards.size()));
    QCOMPARE(model.boardCount(), 3);
    QCOMPARE(model.searching(), !typed.trimmed().isEmpty());
    // The grouped boards for the other screens keep every board.
    QCOMPARE(model.summaries().size(), size_t(3));
}

void SearchTest::rowsStayInPlace()
{
    DeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    show(model, threeBoards());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy counts(&model, &DeviceListModel::countsChanged);
    QSignalSpy searching(&model, &DeviceListModel::searchingChanged);

    model.search(u"l"_qs); // every board
    QCOMPARE(removed.size() + inserted.size() + counts.size(), 0);
    QCOMPARE(searching.size(), 1);
    model.search(u"la"_qs); // board 1 alone: 2 and 3 go
    QCOMPARE(shownIds(model), QList<qint64>{1});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 2);
    model.search(u"kitchen"_qs); // none
    QCOMPARE(shownIds(model), QList<qint64>{});
    model.search(u"l"_qs); // all come back
    QCOMPARE(shownIds(model), (QList<qint64>{1, 2, 3}));
    model.search(u"   "_qs);
    QCOMPARE(searching.size(), 2);
    QCOMPARE(model.searching(), false);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(counts.size(), 3);
}

void SearchTest::newListWhileSearching()
{
    DeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    show(model, threeBoards());
    model.search(u"1"_qs);
    QCOMPARE(shownIds(model), (QList<qint64>{2, 3}));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &DeviceListModel::countsChanged);

    // Board 2 renamed and a new board 4 that matches: the search stays, board 3's row is untouched.
    boost::json::array list;
    list.push_back(entry(1, 1, "چراغ پذیرایی", "", "Lamp"));
    list.push_back(entry(2, 2, "Gate 1", "", "Motor"));
    list.push_back(entry(4, 3, "آبگرمکن", "Boiler 12", "مكيف"));
    list.push_back(entry(6, 3, "", "", "سيم"));
    list.push_back(entry(7, 4, "Fan 10", "", ""));
    show(model, DeviceList::fromJson(list));
    QCOMPARE(shownIds(model), (QList<qint64>{2, 3, 4}));
    QCOMPARE(model.data(model.index(0), DeviceListModel::NameRole).toString(), u"Gate 1"_qs);
    QCOMPARE(model.data(model.index(1), DeviceListModel::NameRole).toString(), u"آبگرمکن"_qs);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 0);
    QCOMPARE(model.boardCount(), 4);
    QCOMPARE(counts.size(), 1);

    // A list in which nothing matches any more empties the rows; one that matches again fills them.
    boost::json::array none;
    none.push_back(entry(1, 1, "Lamp", "", ""));
    show(model, DeviceList::fromJson(none));
    QCOMPARE(shownIds(model), QList<qint64>{});
    QCOMPARE(model.boardCount(), 1);
    show(model, DeviceList::fromJson(list));
    QCOMPARE(shownIds(model), (QList<qint64>{2, 3, 4}));
    QCOMPARE(resets.size(), 0);
}

// A search that starts on a large list: its keys are made on a worker thread and the rows follow once
// they are made; keys made for a list that has been replaced meanwhile are not used for the new one.
void SearchTest::largeListSearch()
{
    constexpr int kBoards = 3000;
    DeviceListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy made(&model, &DeviceListModel::searchKeysMade);
    show(model, manyBoards(kBoards, {7, 1500}));

    model.search(u"كولر"_qs);
    QVERIFY(made.wait(10000));
    QCOMPARE(shownIds(model), (QList<qint64>{7, 1500}));
    QCOMPARE(model.boardCount(), kBoards);
    // The keys stay with the list: the next words need none made.
    model.search(u"Board 2999"_qs);
    QCOMPARE(shownIds(model), QList<qint64>{2999});
    model.search(QString());
    QCOMPARE(model.shownCount(), kBoards);

    // A list of the same boards with others cooled, before the keys of the first are made: the rows are
    // those of the new list.
    show(model, manyBoards(kBoards, {3, 2999}));
    model.search(u"کولر"_qs);
    show(model, manyBoards(kBoards, {42}));
    QCOMPARE(shownIds(model), QList<qint64>{42});
    // The keys of the list before are made and handed over by now.
    backgroundPool()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(shownIds(model), QList<qint64>{42});
    QVERIFY(!model.makingSearchKeys());
}

QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
