// Find as you type on the device list screen, as the user sees it: the field, the rows it keeps, the line
// that counts them, Ctrl+F and Escape, and a new list arriving while a search is typed. Pictures go under
// the build folder's artifacts.
#include "support/QuickFrame.h"

#include <boost/json.hpp>
#include <QPointer>

namespace {

// Board `board` with one relay.
boost::json::object entry(qint64 board, const std::string &name, const char *description, const char *relay)
{
    boost::json::object e;
    e["Id"] = board * 10;
    e["Key"] = "k" + std::to_string(board);
    e["Name"] = relay;
    e["DeviceId"] = board;
    e["Device.Id"] = board;
    e["Device.Key"] = "dk" + std::to_string(board);
    e["Device.Name"] = name;
    e["Device.Description"] = description;
    e["Device.Connected"] = 1;
    e["Device.Chip"] = "chip";
    e["Device.Mac"] = "AA:BB:CC:00:00:01";
    return e;
}

// Four boards, written with Arabic and Persian forms of the letters.
boost::json::array fourBoards()
{
    boost::json::array a;
    a.push_back(entry(1, "چراغ پذیرایی", "طبقه اول", "Lamp"));
    a.push_back(entry(2, "پمپ آب", "حیاط", "موتور"));
    a.push_back(entry(3, "چراغ آشپزخانه", "", "Light 2"));
    a.push_back(entry(4, "كولر گازي", "اتاق خواب", "Cooler"));
    return a;
}

QStringList shownBoards(AppFrame &f)
{
    (void)f.window->grabWindow(); // lays the list out
    QStringList ids;
    for (QQuickItem *row : f.visibleItems(QStringLiteral("deviceRow_")))
        ids << row->objectName().mid(10);
    return ids;
}

} // namespace

class SearchScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpQuickControls(); }
    void typing_data();
    void typing();
    void shortcutAndEscape();
    void newListWhileSearching();
};

void SearchScreenTest::typing_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boards");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("picture");

    QTest::newRow("persian") << false << u"چراغ"_qs << QStringList{"1", "3"} << u"2 از 4 دستگاه"_qs
                             << u"search.png"_qs;
    // Persian letters typed find the Arabic forms of the name; a relay name is found in any case.
    QTest::newRow("arabic forms") << false << u"کولر گازی"_qs << QStringList{"4"} << u"1 از 4 دستگاه"_qs
                                  << QString();
    QTest::newRow("relay") << false << u"LIGHT"_qs << QStringList{"3"} << u"1 از 4 دستگاه"_qs << QString();
    QTest::newRow("none") << false << u"kitchen"_qs << QStringList{} << u"هیچ دستگاهی پیدا نشد"_qs
                          << u"search-none.png"_qs;
    QTest::newRow("english") << true << u"lamp"_qs << QStringList{"1"} << u"1 of 4 devices"_qs
                             << u"search-en.png"_qs;
    QTest::newRow("english, none") << true << u"zz"_qs << QStringList{} << u"No device matches the search"_qs
                                   << u"search-none-en.png"_qs;
}

void SearchScreenTest::typing()
{
    QFETCH(bool, english);
    QFETCH(QString, typed);
    QFETCH(QStringList, boards);
    QFETCH(QString, line);
    QFETCH(QString, picture);
    AppFrame f;
    QVERIFY(f.window);
    f.app.setList(fourBoards());
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::DeviceList);
    if (english) {
        f.state().switchLanguage();
        f.settle();
    }
    QCOMPARE(shownBoards(f), (QStringList{"1", "2", "3", "4"}));
    QVERIFY(!f.shown(QStringLiteral("searchLine")));

    // The field's visible label is its accessible name; it is reached with Tab.
    QQuickItem *field = f.item(QStringLiteral("searchField"));
    QVERIFY(field);
    QCOMPARE(accessibleName(field), f.text(QStringLiteral("searchLabel")));
    QCOMPARE(f.text(QStringLiteral("searchLabel")), english ? u"Search devices"_qs : u"جستجوی دستگاه"_qs);
    for (int i = 0; i < 8 && !field->hasActiveFocus(); ++i)
        QTest::keyClick(f.window, Qt::Key_Tab);
    QVERIFY(field->hasActiveFocus());

    typeText(f.window, typed);
    QCOMPARE(field->property("text").toString(), typed);
    QCOMPARE(shownBoards(f), boards);
    QVERIFY(f.shown(QStringLiteral("searchLine")));
    QCOMPARE(f.text(QStringLiteral("searchLine")), line);
    if (!picture.isEmpty())
        f.save(picture);
}

void SearchScreenTest::shortcutAndEscape()
{
    AppFrame f;
    QVERIFY(f.window);
    f.app.setList(fourBoards());
    f.show(Screen::DeviceList);
    QQuickItem *field = f.item(QStringLiteral("searchField"));
    QVERIFY(field);

    // Ctrl+F brings the focus to the field from a row.
    QQuickItem *row = f.item(QStringLiteral("deviceRow_2"));
    row->forceActiveFocus();
    QVERIFY(!field->hasActiveFocus());
    QTest::keyClick(f.window, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->hasActiveFocus());

    typeText(f.window, u"پمپ"_qs);
    QCOMPARE(shownBoards(f), QStringList{"2"});
    // Escape empties the field and shows every board again, on the same screen.
    QTest::keyClick(f.window, Qt::Key_Escape);
    QCOMPARE(field->property("text").toString(), QString());
    QCOMPARE(shownBoards(f), (QStringList{"1", "2", "3", "4"}));
    QVERIFY(!f.shown(QStringLiteral("searchLine")));
    QCOMPARE(f.state().currentView(), Screen::DeviceList);
    QVERIFY(field->hasActiveFocus());

    // A search left typed is gone at the next visit.
    typeText(f.window, u"پمپ"_qs);
    QCOMPARE(shownBoards(f), QStringList{"2"});
    f.show(Screen::NewDevice);
    f.show(Screen::DeviceList);
    QCOMPARE(f.text(QStringLiteral("searchField")), QString());
    QCOMPARE(shownBoards(f), (QStringList{"1", "2", "3", "4"}));
}

void SearchScreenTest::newListWhileSearching()
{
    // 300 boards; every third is a lamp.
    const auto boards = [](int renamed) {
        boost::json::array a;
        for (int b = 1; b <= 300; ++b) {
            const std::string n = std::to_string(b);
            a.push_back(
                entry(b, b % 3 ? "پمپ " + n : (b == renamed ? "چراغ تازه " : "چراغ ") + n, "", "relay"));
        }
        return a;
    };
    AppFrame f;
    QVERIFY(f.window);
    f.app.setList(boards(0));
    ChannelProbe::setConnected(f.app.channel, true);
    f.show(Screen::DeviceList);
    QQuickItem *field = f.item(QStringLiteral("searchField"));
    QVERIFY(field);
    field->forceActiveFocus();
    typeText(f.window, u"چراغ"_qs);
    QCOMPARE(f.text(QStringLiteral("searchLine")), u"100 از 300 دستگاه"_qs);

    // Scrolled down to the lamps around board 150, with the keyboard on board 150's row.
    QObject *list = f.object(QStringLiteral("deviceList"));
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 45), Q_ARG(int, 0)); // board 138
    f.settle();
    const QPointer<QQuickItem> row = f.item(QStringLiteral("deviceRow_150"));
    QVERIFY(row && row->isVisible());
    row->forceActiveFocus();
    const qreal contentY = list->property("contentY").toReal();
    QVERIFY(contentY > 0);
    const QStringList before = shownBoards(f);
    QCOMPARE(before.first(), u"138"_qs);

    // A new list: board 150 renamed, a new lamp at the end, board 3 gone.
    boost::json::array next = boards(150);
    next.erase(next.begin() + 2);
    next.push_back(entry(303, "چراغ 303", "", "relay"));
    f.app.setList(std::move(next));
    f.state().rebuild();
    f.settle();

    QCOMPARE(field->property("text").toString(), u"چراغ"_qs);
    QCOMPARE(f.text(QStringLiteral("searchLine")), u"100 از 300 دستگاه"_qs);
    QVERIFY(row); // the same row, with its focus
    QCOMPARE(f.item(QStringLiteral("deviceRow_150")), row.data());
    QVERIFY(row->hasActiveFocus());
    const auto names = findAll(f.window, [&](QObject *o) {
        auto *i = qobject_cast<QQuickItem *>(o);
        return o->objectName() == QLatin1String("deviceName") && i && row->isAncestorOf(i);
    });
    QCOMPARE(names.first()->property("text").toString(), u"چراغ تازه 150"_qs);
    // Board 3 went from above the view and board 303 came below it: the rows in sight stay.
    QCOMPARE(shownBoards(f), before);
    f.save(u"search-new-list.png"_qs);
}

QTEST_MAIN(SearchScreenTest)
#include "tst_search.moc"
