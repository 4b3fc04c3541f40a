// Windows: the network watch tells of a wake once per resume, from the power messages every top-level
// window gets, and leaves the messages to Qt.
#include "app/NetworkWatch.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>

#include <windows.h>

class NetworkWatchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wakesOncePerResume_data();
    void wakesOncePerResume();
};

namespace {

// Hands a window message to the program's native event filters, as Qt's Windows platform does for every
// message a window receives; true when one of them took it.
bool deliver(UINT message, WPARAM wParam)
{
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    qintptr result = -1;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &result);
}

} // namespace

void NetworkWatchTest::wakesOncePerResume_data()
{
    QTest::addColumn<QList<qulonglong>>("events"); // WM_POWERBROADCAST's wParam, in order
    QTest::addColumn<int>("wakes");
    QTest::newRow("woken by the system") << QList<qulonglong>{PBT_APMRESUMEAUTOMATIC} << 1;
    QTest::newRow("woken by the user: both messages of one resume")
        << QList<qulonglong>{PBT_APMRESUMEAUTOMATIC, PBT_APMRESUMESUSPEND} << 1;
    QTest::newRow("the user's message alone") << QList<qulonglong>{PBT_APMRESUMESUSPEND} << 1;
    QTest::newRow("going to sleep") << QList<qulonglong>{PBT_APMSUSPEND} << 0;
    QTest::newRow("on battery") << QList<qulonglong>{PBT_APMPOWERSTATUSCHANGE} << 0;
}

void NetworkWatchTest::wakesOncePerResume()
{
    QFETCH(QList<qulonglong>, events);
    QFETCH(int, wakes);
    const std::unique_ptr<NetworkWatch> watch = createNetworkWatch();
    QSignalSpy woke(watch.get(), &NetworkWatch::woke);
    for (qulonglong event : events)
        QVERIFY(!deliver(WM_POWERBROADCAST, WPARAM(event)));
    QCOMPARE(woke.size(), wakes);
    // Another window message is no wake either.
    QVERIFY(!deliver(WM_ENDSESSION, TRUE));
    QCOMPARE(woke.size(), wakes);
}

QTEST_GUILESS_MAIN(NetworkWatchTest)
#include "tst_networkwatch.moc"
