// The scenes screen as the user sees it: a scene made, saved and run with the keyboard alone, in Persian
// and in English; the editor saying what is missing; the relay picker filtered as the device list's search
// is; the relays' current states taken; a scene renamed and deleted; a damaged scenes file said on screen.
// Pictures go under the build folder's artifacts.
#include "core/DisplayText.h"
#include "devices/SceneStore.h"
#include "support/QuickFrame.h"

#include <boost/json.hpp>

namespace {

const QString kUser = QStringLiteral("demo");

// Board `board` with one relay `relay` (id board * 10 + n) in state `on`.
boost::json::object relayEntry(qint64 board, const char *boardName, int n, const char *relay, bool on,
                               bool online = true)
{
    boost::json::object e;
    e["Id"] = board * 10 + n;
    e["Key"] = "k" + std::to_string(board * 10 + n);
    e["Name"] = "r" + std::to_string(n);
    e["Description"] = relay;
    e["Value"] = on ? "1" : "0";
    e["DeviceId"] = board;
    e["Device.Id"] = board;
    e["Device.Key"] = "dk" + std::to_string(board);
    e["Device.Name"] = boardName;
    e["Device.Connected"] = online ? 1 : 0;
    e["Device.Chip"] = "chip";
    e["Device.Mac"] = "AA:BB:CC:00:00:01";
    return e;
}

// The hall (online: a lamp off, a fan on) and the yard (offline: the pump off).
boost::json::array hallAndYard()
{
    boost::json::array a;
    a.push_back(relayEntry(1, "هال", 1, "چراغ سقفی", false));
    a.push_back(relayEntry(1, "هال", 2, "پنكه", true));
    a.push_back(relayEntry(2, "حیاط & <b>باغ</b>", 1, "پمپ", false, false));
    return a;
}

// The scenes screen of a signed-in account with the hall and the yard, the channel shown as up.
class ScenesFrame : public AppFrame
{
public:
    explicit ScenesFrame(const std::function<void(TestApp &)> &prepare = {}) : AppFrame(prepare)
    {
        app.ctx.session.signIn(kUser, QStringLiteral("tok"));
        app.setList(hallAndYard());
        ChannelProbe::setConnected(app.channel, true);
        show(Screen::Scenes);
    }
    ScenesState &scenes() { return *state().scenes(); }
    // Presses Tab until the named item has the keyboard; false when it never gets it.
    bool tabTo(const QString &name, int steps = 30)
    {
        for (int i = 0; i < steps && focused() != name; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        return focused() == name;
    }
    // The item named `name` inside the picker's row of relay `relayId`.
    QQuickItem *inPickRow(qint64 relayId, const QString &name)
    {
        return inside(QStringLiteral("pickRow_%1").arg(relayId), name);
    }
    QQuickItem *inside(const QString &rowName, const QString &name)
    {
        // The views lay out their changes, and the rows they let go are gone.
        (void)window->grabWindow();
        settle();
        QQuickItem *row = item(rowName);
        const auto found = findAll(window, [&](QObject *o) {
            auto *i = qobject_cast<QQuickItem *>(o);
            return o->objectName() == name && i && row && row->isAncestorOf(i);
        });
        return found.isEmpty() ? nullptr : qobject_cast<QQuickItem *>(found.first());
    }
    QStringList pickRows()
    {
        (void)window->grabWindow();
        QStringList ids;
        for (QQuickItem *row : visibleItems(QStringLiteral("pickRow_")))
            ids << row->objectName().mid(8);
        return ids;
    }
    std::vector<Scene> saved() { return SceneStore(app.ctx.effectiveConfigDir(), kUser).load().scenes; }
};

} // namespace

class ScenesScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpQuickControls(); }
    void keyboardAlone_data();
    void keyboardAlone();
    void editorSaysWhatIsMissing_data();
    void editorSaysWhatIsMissing();
    void pickerFilterAndCurrentStates();
    void renameAndDelete();
    void damagedFileSaid();
    void followsARenamedAccount();
};

void ScenesScreenTest::keyboardAlone_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("runName"); // the run button's accessible name
    QTest::addColumn<QString>("chooseName");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("persian") << false << u"شب"_qs << u"اجرای شب"_qs << u"افزودن چراغ سقفی از هال"_qs
                             << QChar(0x200F) + u"0 از 1 رله به حالت سناریو درآمد؛ تغییر "_qs +
                                    isolated(u"چراغ سقفی"_qs) + u" از "_qs + isolated(u"هال"_qs) +
                                    u" به‌موقع تأیید نشد"_qs;
    QTest::newRow("english") << true << u"Night"_qs << u"Run Night"_qs << u"Include چراغ سقفی of هال"_qs
                             << QChar(0x200E) + u"0 of 1 switched; "_qs + isolated(u"چراغ سقفی"_qs) +
                                    u" of "_qs + isolated(u"هال"_qs) + u" was not confirmed in time"_qs;
}

void ScenesScreenTest::keyboardAlone()
{
    QFETCH(bool, english);
    QFETCH(QString, name);
    QFETCH(QString, runName);
    QFETCH(QString, chooseName);
    QFETCH(QString, outcome);
    ScenesFrame f;
    QVERIFY(f.window);
    if (english) {
        f.state().switchLanguage();
        f.settle();
    }
    QVERIFY(f.shown(QStringLiteral("noScenes")));
    const QString suffix = english ? u"-en.png"_qs : u".png"_qs;
    f.save(u"scenes-empty"_qs + suffix);

    // New scene: the editor opens with the keyboard in the name field.
    QVERIFY(f.tabTo(QStringLiteral("newSceneButton")));
    QTest::keyClick(f.window, Qt::Key_Return);
    QVERIFY(f.scenes().editing());
    QCOMPARE(f.focused(), u"sceneNameField"_qs);
    QCOMPARE(accessibleName(f.item(u"sceneNameField"_qs)), f.text(u"sceneNameLabel"_qs));
    typeText(f.window, name);

    // The picker: the hall's lamp taken in, switched on for the scene.
    QCOMPARE(f.pickRows(), (QStringList{"11", "12", "21"}));
    QQuickItem *choose = f.inPickRow(11, u"chooseRelay"_qs);
    QVERIFY(choose);
    QCOMPARE(accessibleName(choose), chooseName);
    QVERIFY(f.tabTo(QStringLiteral("chooseRelay")));
    QCOMPARE(f.window->activeFocusItem(), choose);
    QTest::keyClick(f.window, Qt::Key_Space);
    QCOMPARE(f.scenes().chosenCount(), 1);
    QVERIFY(choose->property("checked").toBool());
    QTest::keyClick(f.window, Qt::Key_Tab);
    QCOMPARE(f.window->activeFocusItem(), f.inPickRow(11, u"relayTargetOn"_qs));
    QCOMPARE(accessibleName(f.inPickRow(11, u"relayTargetOn"_qs)),
             english ? u"State of چراغ سقفی in the scene"_qs : u"حالت چراغ سقفی در سناریو"_qs);
    QTest::keyClick(f.window, Qt::Key_Space);
    QVERIFY(f.inPickRow(11, u"relayTargetOn"_qs)->property("checked").toBool());
    QTest::qWait(300); // the controls' animations, for the picture
    f.save(u"scenes-editor"_qs + suffix);

    QVERIFY(f.tabTo(QStringLiteral("saveScene")));
    QTest::keyClick(f.window, Qt::Key_Return);
    QVERIFY(!f.scenes().editing());
    const std::vector<Scene> saved = f.saved();
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].name, name);
    QCOMPARE(saved[0].targets, (std::vector<SceneTarget>{{1, 11, true, u"هال"_qs, u"چراغ سقفی"_qs}}));
    QCOMPARE(f.texts(f.visibleItems(u"sceneTitle"_qs)), QStringList{name});

    // Run: the relay is sent, no list confirms it here, and the row says so.
    QQuickItem *run = f.item(u"runScene"_qs);
    QCOMPARE(accessibleName(run), runName);
    QVERIFY(f.tabTo(QStringLiteral("runScene")));
    QSignalSpy finished(&f.scenes(), &ScenesState::runFinished);
    QTest::keyClick(f.window, Qt::Key_Return);
    QVERIFY(!run->isEnabled()); // running
    QVERIFY(waitFor(finished, 5000));
    f.settle();
    QVERIFY(run->isEnabled());
    QCOMPARE(f.text(u"sceneOutcome"_qs), outcome);
    f.save(u"scenes-list"_qs + suffix);
}

void ScenesScreenTest::editorSaysWhatIsMissing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("error");
    QTest::newRow("no name") << u"  "_qs << true << u"برای سناریو نامی بنویسید."_qs;
    // The name of the scene there already, written with the Arabic kaf and in another case.
    QTest::newRow("name taken") << u"كار WORK"_qs << true << u"سناریوی دیگری همین نام را دارد."_qs;
    QTest::newRow("no relay") << u"تازه"_qs << false
                              << u"دست‌کم یک رله انتخاب کنید."_qs;
}

void ScenesScreenTest::editorSaysWhatIsMissing()
{
    QFETCH(QString, name);
    QFETCH(bool, choose);
    QFETCH(QString, error);
    ScenesFrame f([](TestApp &app) {
        QVERIFY(SceneStore(app.ctx.effectiveConfigDir(), kUser)
                    .save({Scene{u"کار work"_qs, {{1, 12, false, {}, {}}}}}));
    });
    QVERIFY(f.window);
    f.scenes().newScene();
    f.settle();
    f.item(u"sceneNameField"_qs)->forceActiveFocus();
    typeText(f.window, name);
    if (choose)
        QVERIFY(pressAccessibly(f.inPickRow(21, u"chooseRelay"_qs)));
    QCOMPARE(f.scenes().chosenCount(), choose ? 1 : 0);
    // The accessibility press action saves as a click does.
    QVERIFY(pressAccessibly(f.item(u"saveScene"_qs)));
    QVERIFY(f.scenes().editing());
    QCOMPARE(f.text(u"sceneNameError"_qs), error);
    QVERIFY(f.shown(u"sceneNameError"_qs));
    QCOMPARE(f.saved().size(), size_t(1));

    // Escape closes the editor, on the same screen, with the keyboard on "New scene".
    f.item(u"sceneNameField"_qs)->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_Escape);
    QVERIFY(!f.scenes().editing());
    QCOMPARE(f.state().currentView(), Screen::Scenes);
    QCOMPARE(f.focused(), u"newSceneButton"_qs);
    QCOMPARE(f.saved().size(), size_t(1));
}

void ScenesScreenTest::pickerFilterAndCurrentStates()
{
    ScenesFrame f;
    QVERIFY(f.window);
    // 2,000 boards beside the hall and the yard.
    boost::json::array list = hallAndYard();
    for (int b = 100; b < 2100; ++b)
        list.push_back(relayEntry(b, ("برد " + std::to_string(b)).c_str(), 1, "کولر", false));
    f.app.setList(list);
    f.state().rebuild();
    f.scenes().newScene();
    f.settle();
    QCOMPARE(f.scenes().relayCount(), 2003);

    // The fan (its label written with the Arabic kaf) taken in, and set off.
    QQuickItem *filter = f.item(u"sceneRelayFilterField"_qs);
    QVERIFY(filter);
    QCOMPARE(accessibleName(filter), u"جستجوی دستگاه یا رله"_qs);
    filter->forceActiveFocus();
    typeText(f.window, u"پنکه هال"_qs);
    QCOMPARE(f.pickRows(), QStringList{"12"});
    QCOMPARE(f.text(u"sceneChosenCount"_qs),
             u"0 رله انتخاب شده؛ 1 از 2003 رله نمایش داده می‌شود"_qs);
    QVERIFY(pressAccessibly(f.inPickRow(12, u"chooseRelay"_qs)));
    QVERIFY(f.inPickRow(12, u"relayTargetOn"_qs)->property("checked").toBool()); // the state it has now
    QVERIFY(pressAccessibly(f.inPickRow(12, u"relayTargetOn"_qs)));
    QVERIFY(!f.inPickRow(12, u"relayTargetOn"_qs)->property("checked").toBool());

    // Another filter, Persian digits for Latin ones: the fan stays chosen out of sight.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(f.window, Qt::Key_Backspace);
    typeText(f.window, u"برد ۲۰۹۹"_qs);
    QCOMPARE(f.pickRows(), QStringList{"20991"});
    QVERIFY(pressAccessibly(f.inPickRow(20991, u"chooseRelay"_qs)));
    QVERIFY(pressAccessibly(f.inPickRow(20991, u"relayTargetOn"_qs))); // on for the scene
    QCOMPARE(f.scenes().chosenCount(), 2);

    // "Take current states": each chosen relay as the list has it now.
    QVERIFY(pressAccessibly(f.item(u"takeCurrentStates"_qs)));
    QVERIFY(!f.inPickRow(20991, u"relayTargetOn"_qs)->property("checked").toBool());
    f.item(u"sceneNameField"_qs)->forceActiveFocus();
    typeText(f.window, u"همه"_qs);
    QVERIFY(pressAccessibly(f.item(u"saveScene"_qs)));
    QVERIFY(!f.scenes().editing());
    const std::vector<Scene> saved = f.saved();
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].targets, (std::vector<SceneTarget>{{1, 12, true, u"هال"_qs, u"پنكه"_qs},
                                                         {2099, 20991, false, u"برد 2099"_qs, u"کولر"_qs}}));
}

void ScenesScreenTest::renameAndDelete()
{
    ScenesFrame f([](TestApp &app) {
        // The yard's pump and a relay the account no longer has.
        QVERIFY(SceneStore(app.ctx.effectiveConfigDir(), kUser)
                    .save({Scene{u"باغ"_qs, {{2, 21, true, {}, {}}, {9, 99, false, u"انبار"_qs, u"لامپ"_qs}}},
                           Scene{u"صبح"_qs, {{1, 11, true, {}, {}}}}}));
    });
    QVERIFY(f.window);
    QCOMPARE(f.texts(f.visibleItems(u"sceneTitle"_qs)), (QStringList{u"باغ"_qs, u"صبح"_qs}));
    QVERIFY(pressAccessibly(f.inside(u"sceneRow_0"_qs, u"editScene"_qs)));
    f.settle();
    QCOMPARE(f.text(u"sceneNameField"_qs), u"باغ"_qs);
    // The relay gone from the account is still in the scene, said as gone.
    QCOMPARE(f.pickRows(), (QStringList{"11", "12", "21", "99"}));
    QVERIFY(f.inPickRow(99, u"chooseRelay"_qs)->property("checked").toBool());
    QCOMPARE(f.inPickRow(99, u"pickBoard"_qs)->property("text").toString(),
             isolated(u"انبار"_qs) + u": دیگر در حساب نیست"_qs);
    f.item(u"sceneNameField"_qs)->forceActiveFocus();
    QTest::keyClick(f.window, Qt::Key_End);
    typeText(f.window, u" و حیاط"_qs);
    QVERIFY(pressAccessibly(f.item(u"saveScene"_qs)));
    std::vector<Scene> saved = f.saved();
    QCOMPARE(saved.size(), size_t(2));
    QCOMPARE(saved[0].name, u"باغ و حیاط"_qs);
    QCOMPARE(saved[0].targets.size(), size_t(2));

    QQuickItem *remove = f.inside(u"sceneRow_0"_qs, u"deleteScene"_qs);
    QVERIFY(remove);
    QCOMPARE(accessibleName(remove), u"حذف باغ و حیاط"_qs);
    QVERIFY(pressAccessibly(remove));
    (void)f.window->grabWindow();
    f.settle();
    QCOMPARE(f.texts(f.visibleItems(u"sceneTitle"_qs)), QStringList{u"صبح"_qs});
    saved = f.saved();
    QCOMPARE(saved.size(), size_t(1));
    QCOMPARE(saved[0].name, u"صبح"_qs);
}

void ScenesScreenTest::damagedFileSaid()
{
    QString keptAs;
    ScenesFrame f([](TestApp &app) {
        const QString path = SceneStore(app.ctx.effectiveConfigDir(), kUser).filePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"format\":1,\"scenes\":[{\"na");
    });
    QVERIFY(f.window);
    QVERIFY(f.shown(u"sceneStoreMessage"_qs));
    const QString message = f.text(u"sceneStoreMessage"_qs);
    QVERIFY2(
        message.startsWith(
            u"سناریوهای ذخیره‌شده خوانده نشدند؛ فایل خراب با نام "_qs),
        qPrintable(message));
    const QDir scenes(QFileInfo(SceneStore(f.app.ctx.effectiveConfigDir(), kUser).filePath()).path());
    const QStringList aside = scenes.entryList({u"*.damaged-*"_qs}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY(message.contains(scenes.filePath(aside.first())));
    f.save(u"scenes-damaged.png"_qs);
}

void ScenesScreenTest::followsARenamedAccount()
{
    ScenesFrame f([](TestApp &app) {
        QVERIFY(SceneStore(app.ctx.effectiveConfigDir(), kUser)
                    .save({Scene{u"صبح"_qs, {{1, 11, true, {}, {}}}}}));
    });
    QVERIFY(f.window);
    // A verified profile change: the same session under a new user name keeps its scenes.
    f.app.ctx.session.renew(u"demo-renamed"_qs, u"tok2"_qs);
    QCOMPARE(f.texts(f.visibleItems(u"sceneTitle"_qs)), QStringList{u"صبح"_qs});
    f.scenes().deleteScene(0);
    QVERIFY(f.scenes().storeMessage().isEmpty());
    QVERIFY(SceneStore(f.app.ctx.effectiveConfigDir(), u"demo-renamed"_qs).load().scenes.empty());
    QVERIFY(f.saved().empty());
    QCOMPARE(QDir(QFileInfo(SceneStore(f.app.ctx.effectiveConfigDir(), kUser).filePath()).path())
                 .entryList(QDir::Files),
             QStringList{SceneStore::fileNameFor(u"demo-renamed"_qs)});
}

QTEST_MAIN(ScenesScreenTest)
#include "tst_scenes.moc"
