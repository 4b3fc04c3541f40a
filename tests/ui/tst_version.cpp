// The version the user can read: under the drawer's entries, whether signed in or not, and from
// `lumivoke --version` (a CTest test of its own, app.version).
#include "support/QuickFrame.h"

// Opens the drawer from the menu button, on the login screen and on the device list, and reads the
// version label in it. Each row sets its own application version before the frame is built, then
// checks the label's text, accessible name, place and size.
class VersionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drawer_data();
    void drawer();
};

void VersionTest::initTestCase()
{
    setUpQuickControls();
}

void VersionTest::drawer_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("version");
    QTest::newRow("signed out") << false << QStringLiteral("2.7.13");
    QTest::newRow("signed in") << true << QStringLiteral("0.1.0");
}

void VersionTest::drawer()
{
    QFETCH(bool, loggedIn);
    QFETCH(QString, version);
    // The rows carry different versions, so a label with a number of its own would fail at least
    // one of them.
    QCoreApplication::setApplicationVersion(version);
    AppFrame f;
    QVERIFY(f.window);
    f.show(loggedIn ? Screen::DeviceList : Screen::Login);
    f.click(f.item(QStringLiteral("menuButton")));
    QTRY_VERIFY(f.object(QStringLiteral("drawer"))->property("opened").toBool());

    QQuickItem *label = f.item(QStringLiteral("drawerVersion"));
    QVERIFY(label && label->isVisible());
    const QString text = label->property("text").toString();
    QCOMPARE(text, QStringLiteral("خانه هوشمند لومیوک ") + version);
    QCOMPARE(accessibleName(label), text);
    // Small, under the last entry.
    const auto entries = f.visibleItems(QStringLiteral("drawerEntry_"));
    QVERIFY(!entries.isEmpty());
    const QQuickItem *last = entries.last();
    // Scene coordinates make the two comparable whatever their parents: the label's top may touch
    // the last entry's bottom edge but not lie above it.
    QVERIFY(label->mapToScene(QPointF(0, 0)).y() >= last->mapToScene(QPointF(0, last->height())).y());
    QVERIFY(label->height() > 0 && label->height() < last->height());
    if (!loggedIn)
        f.save(QStringLiteral("drawer-version.png"));
}

QTEST_MAIN(VersionTest)
#include "tst_version.moc"
