// Boards' and relays' names in the tray as the desktop shows them: the menu read over com.canonical.dbusmenu
// as a panel draws it, and the notifications as a daemon that reads body markup (as real ones do) gets
// them; names are shown as they are, and a sentence that mixes Persian and Latin reads in its language's
// direction. The desktop (session bus, X server, tray, notification daemon) is the test's own.
#include "support/PrivateDesktop.h"
#include "support/TrayFrame.h"
#include "support/SimClient.h"

#include "SimState.h"

#include <QPainter>
#include <QTextLayout>

using lumivoke::sim::SimServer;

namespace {

const QString kMarkupName = QStringLiteral("<b>x</b> <a href=\"http://127.0.0.1/\">y</a> &amp; z");

bool s_desktop = false;

// As xfce4-notifyd, GNOME's and KDE's daemons announce: the body is read as markup.
const QString kMarkupDaemon = QStringLiteral("body body-markup body-hyperlinks actions");

// Where the middle of `part` lies when `text` is laid out as a desktop lays out a line of its own (the
// paragraph's direction from the text itself).
qreal middleOf(const QString &text, const QString &part)
{
    const qsizetype at = text.indexOf(part);
    if (at < 0)
        return -1;
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    return line.cursorToX(int(at + part.size() / 2));
}

// Whether `name` is read before `word` in `text` as laid out: to its right in a right-to-left sentence,
// to its left in a left-to-right one; both must be there.
bool nameReadFirst(const QString &text, const QString &name, const QString &word, bool rightToLeft)
{
    const qreal nameAt = middleOf(text, name), wordAt = middleOf(text, word);
    return nameAt >= 0 && wordAt >= 0 && (rightToLeft ? nameAt > wordAt : nameAt < wordAt);
}

// Where the name and the word were laid out, for a failure's message.
QString placesOf(const QString &text, const QString &name, const QString &word)
{
    return QStringLiteral("%1: the name at %2, \"%3\" at %4")
        .arg(text)
        .arg(middleOf(text, name))
        .arg(word)
        .arg(middleOf(text, word));
}

// The lines drawn one under the other, each laid out as `middleOf` lays it out.
QImage drawLines(const QStringList &lines)
{
    QImage picture(760, 40 * int(lines.size()) + 16, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    QFont font;
    font.setPixelSize(18);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QTextLayout layout(lines.at(i), font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(picture.width() - 32);
        layout.endLayout();
        // A line that reads right to left ends at the right edge.
        const qreal x = lines.at(i).isRightToLeft() ? picture.width() - 16 - line.naturalTextWidth() : 16;
        layout.draw(&painter, QPointF(x, 8 + 40 * i));
    }
    return picture;
}

} // namespace

class TrayTextTest : public QObject
{
    Q_OBJECT

public:
    static void initMain() { s_desktop = startPrivateDesktop(); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void namesShownAsTheyAre_data();
    void namesShownAsTheyAre();
    void sentencesReadInTheirLanguage_data();
    void sentencesReadInTheirLanguage();
    void bodyAsTextWithoutMarkup();

private:
    // A notification daemon of these capabilities in place of the one before.
    bool startNotifications(const QString &capabilities);

    std::unique_ptr<SimServer> m_sim;
    BusMock m_watcher;
    std::unique_ptr<BusMock> m_notifications;
};

void TrayTextTest::initTestCase()
{
    QVERIFY2(s_desktop, "dbus-daemon and Xvfb must start");
    QVERIFY(m_watcher.start(QStringLiteral(LUMIVOKE_SOURCE_DIR "/tests/support/status_notifier_watcher.py"),
                            QStringLiteral("org.kde.StatusNotifierWatcher")));
    QVERIFY(startNotifications(kMarkupDaemon));
    setUpQuickControls();
}

bool TrayTextTest::startNotifications(const QString &capabilities)
{
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    m_notifications.reset();
    if (!QTest::qWaitFor(
            [&] { return !QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); }))
        return false;
    m_notifications = std::make_unique<BusMock>();
    return m_notifications->start(QStringLiteral("notification_daemon"), name,
                                  QStringLiteral(R"({"capabilities": "%1"})").arg(capabilities));
}

void TrayTextTest::init()
{
    QString error;
    m_sim = startSeededSim(&error);
    QVERIFY2(m_sim, qPrintable(error));
    clearNotifications();
}

void TrayTextTest::cleanup()
{
    m_sim.reset();
}

void TrayTextTest::namesShownAsTheyAre_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("offline");
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("picture");
    QTest::newRow("markup, Persian") << kMarkupName << "fa" << QStringLiteral("{name} (آفلاین)")
                                     << QStringLiteral("{name} دوباره آنلاین شد") << "tray-markup-fa.png";
    QTest::newRow("markup, English") << kMarkupName << "en" << QStringLiteral("{name} (offline)")
                                     << QStringLiteral("{name} is back online") << "tray-markup-en.png";
    QTest::newRow("ampersands and underscores")
        << QStringLiteral("x &amp; z & lumivoke_b1 __") << "fa" << QStringLiteral("{name} (آفلاین)")
        << QStringLiteral("{name} دوباره آنلاین شد") << "";
}

// Board 11 (online), its first relay and board 12 (offline) all bear the name: the menu draws it as it is,
// and the notification of board 12 coming back holds it as text.
void TrayTextTest::namesShownAsTheyAre()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, offline);
    QFETCH(QString, online);
    QFETCH(QString, picture);
    m_sim->state().boardById(11)->name = name;
    m_sim->state().boardById(12)->name = name;
    m_sim->state().relayById(111)->description = name;
    TrayFrame f(settingsFor(*m_sim));
    QVERIFY(f.registered);
    if (f.state().language() != language)
        f.state().switchLanguage();
    QVERIFY(f.signIn());

    const QList<MenuNode> boards = f.boardsWhen(2);
    QCOMPARE(boards.size(), 2);
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QTRY_COMPARE(notificationBodies().size(), 1);

    const QString body = notificationBodies().constFirst();
    // The two submenus, the first relay and the notification as the desktop draws them, for a look.
    if (!picture.isEmpty())
        drawLines({boards.at(0).drawnLabel(), boards.at(0).shown().at(0).drawnLabel(),
                   boards.at(1).drawnLabel(), drawnBody(body)})
            .save(artifactPath(picture));
    QVERIFY2(!body.contains(u'<'), qPrintable(body));
    QCOMPARE(withoutMarks(drawnBody(body)), QString(online).replace(QLatin1String("{name}"), name));
    QCOMPARE(boards.at(0).text(), name);
    QCOMPARE(boards.at(0).shown().at(0).text(), name);
    QCOMPARE(boards.at(1).text(), QString(offline).replace(QLatin1String("{name}"), name));
}

void TrayTextTest::sentencesReadInTheirLanguage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("offlineWord");
    QTest::addColumn<QString>("onlineWord");
    QTest::newRow("a Latin name in Persian")
        << QStringLiteral("Garden") << "fa" << QStringLiteral("آفلاین") << QStringLiteral("آنلاین");
    QTest::newRow("a Persian name in English")
        << QStringLiteral("باغچه") << "en" << QStringLiteral("offline") << QStringLiteral("online");
}

// "{name} (آفلاین)" in the menu and "{name} دوباره آنلاین شد" in the notification start at the right with
// the name; in English the name is at the left whatever its script.
void TrayTextTest::sentencesReadInTheirLanguage()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, offlineWord);
    QFETCH(QString, onlineWord);
    m_sim->state().boardById(12)->name = name;
    TrayFrame f(settingsFor(*m_sim));
    QVERIFY(f.registered);
    if (f.state().language() != language)
        f.state().switchLanguage();
    QVERIFY(f.signIn());
    const bool rightToLeft = language != QLatin1String("en");

    const QList<MenuNode> boards = f.boardsWhen(2);
    QCOMPARE(boards.size(), 2);
    const QString label = boards.at(1).drawnLabel();
    QVERIFY(m_sim->setDeviceOnline(12, true));
    QTRY_COMPARE(notificationBodies().size(), 1);
    const QString body = drawnBody(notificationBodies().constFirst());
    // The menu's entry and the body as a desktop draws them, for a look.
    drawLines({label, body}).save(artifactPath(QStringLiteral("tray-text-%1.png").arg(language)));

    QVERIFY2(nameReadFirst(body, name, onlineWord, rightToLeft), qPrintable(placesOf(body, name, onlineWord)));
    QVERIFY2(nameReadFirst(label, name, offlineWord, rightToLeft), qPrintable(placesOf(label, name, offlineWord)));
}

// A daemon that does not announce body markup shows the body as it comes: it gets the name as it is.
void TrayTextTest::bodyAsTextWithoutMarkup()
{
    QVERIFY(startNotifications(QStringLiteral("body actions")));
    const QString name = QStringLiteral("x &amp; <b>z</b>");
    m_sim->state().boardById(12)->name = name;
    {
        TrayFrame f(settingsFor(*m_sim));
        QVERIFY(f.registered);
        QVERIFY(f.signIn());
        QCOMPARE(f.boardsWhen(2).size(), 2);
        QVERIFY(m_sim->setDeviceOnline(12, true));
        QTRY_COMPARE(notificationBodies().size(), 1);
        QCOMPARE(withoutMarks(notificationBodies().constFirst()), name + QStringLiteral(" دوباره آنلاین شد"));
    }
    QVERIFY(startNotifications(kMarkupDaemon));
}

QTEST_MAIN(TrayTextTest)
#include "tst_traytext.moc"
