// Windows: the end of the session (log off, shut down) ends the program at once, without the exit dialog;
// a session end that was called off, or the question before it, leaves the program running.
#include "app/SessionEnd.h"
#include "support/FakePorts.h"

#include <QAbstractEventDispatcher>
#include <QTest>

#include <windows.h>

class SessionEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void endsOnlyWhenTheSessionEnds_data();
    void endsOnlyWhenTheSessionEnds();
    void endsOnceAndNotAfterItsWatcherIsGone();
};

namespace {

// Hands a window message to the program's native event filters, as Qt's Windows platform does for every
// message a window receives; true when one of them took it.
bool deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    qintptr result = -1;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &result);
}

} // namespace

void SessionEndTest::endsOnlyWhenTheSessionEnds_data()
{
    QTest::addColumn<uint>("message");
    QTest::addColumn<qulonglong>("wParam");
    QTest::addColumn<qlonglong>("lParam");
    QTest::addColumn<int>("exits");
    QTest::newRow("shut down") << uint(WM_ENDSESSION) << qulonglong(TRUE) << qlonglong(0) << 1;
    QTest::newRow("log off") << uint(WM_ENDSESSION) << qulonglong(TRUE) << qlonglong(ENDSESSION_LOGOFF) << 1;
    QTest::newRow("session end called off") << uint(WM_ENDSESSION) << qulonglong(FALSE) << qlonglong(0) << 0;
    QTest::newRow("asked whether it may end")
        << uint(WM_QUERYENDSESSION) << qulonglong(0) << qlonglong(0) << 0;
    QTest::newRow("window closed") << uint(WM_CLOSE) << qulonglong(0) << qlonglong(0) << 0;
}

void SessionEndTest::endsOnlyWhenTheSessionEnds()
{
    QFETCH(uint, message);
    QFETCH(qulonglong, wParam);
    QFETCH(qlonglong, lParam);
    QFETCH(int, exits);
    FakeAppExit appExit;
    SessionEndWatcher watcher(appExit);
    const bool taken = deliver(message, WPARAM(wParam), LPARAM(lParam));
    QCOMPARE(appExit.exits, exits);
    // Only the end itself is kept from Qt, which would close the window and so ask the exit dialog.
    QCOMPARE(taken, exits > 0);
}

void SessionEndTest::endsOnceAndNotAfterItsWatcherIsGone()
{
    FakeAppExit appExit;
    {
        SessionEndWatcher watcher(appExit);
        // Every top-level window is told; the program ends once.
        QVERIFY(deliver(WM_ENDSESSION, TRUE, 0));
        QVERIFY(deliver(WM_ENDSESSION, TRUE, 0));
        QCOMPARE(appExit.exits, 1);
    }
    QVERIFY(!deliver(WM_ENDSESSION, TRUE, 0));
    QCOMPARE(appExit.exits, 1);
}

QTEST_GUILESS_MAIN(SessionEndTest)
#include "tst_sessionend.moc"
