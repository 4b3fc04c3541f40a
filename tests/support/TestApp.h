#pragma once

// A fresh client for one test case: its own context with short timings, a scratch configuration folder,
// scripted platform ports, the device list store, the channel and the router.

#include "FakePorts.h"
#include "app/PageRouter.h"
#include "core/AppContext.h"
#include "core/AppQuit.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <QCoroTask>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

inline Timing shortTiming()
{
    Timing t;
    t.tick = std::chrono::milliseconds(60);
    t.reconnectThrottle = std::chrono::milliseconds(400);
    t.reconnectDelay = std::chrono::milliseconds(20);
    t.wakeProbe = std::chrono::milliseconds(300);
    t.permissionWait = std::chrono::milliseconds(20);
    t.addDeviceDelay = std::chrono::milliseconds(30);
    t.httpTimeout = std::chrono::milliseconds(3000);
    t.switchPending = std::chrono::milliseconds(300);
    t.quitRestore = std::chrono::milliseconds(3000);
    return t;
}

// Runs the event loop until the task has finished (or the limit passes). Argument-dependent lookup also
// finds QCoro::waitFor(Task<T> &) for an unqualified call; the (trivial) constraint makes these overloads
// the more specialised ones, so `waitFor(task)` picks them instead of being ambiguous.
template<typename T>
    requires true
inline bool waitFor(QCoro::Task<T> &task, int ms)
{
    return QTest::qWaitFor([&] { return task.isReady(); }, ms);
}

template<typename T>
    requires true
inline bool waitFor(QCoro::Task<T> &task)
{
    return waitFor(task, 10000);
}

// Runs the event loop until the spied signal has come (or the limit passes); true at once when it has come
// already. An action started through its Q_INVOKABLE method has ended when its outcome signal has come.
inline bool waitFor(const QSignalSpy &finished, int ms = 10000)
{
    return QTest::qWaitFor([&] { return !finished.isEmpty(); }, ms);
}

// Starts one of a screen's actions and runs the event loop until the screen says it has ended (its
// outcome shown); false when there is no such screen or it has not ended within `ms`.
template <typename State> inline bool finishes(State *state, void (State::*action)(), int ms = 10000)
{
    if (!state)
        return false;
    QSignalSpy ended(state, &State::actionFinished);
    (state->*action)();
    return !ended.isEmpty() || ended.wait(ms);
}

// One run of a screen's action, started when it is made; ended() runs the event loop until the screen
// says the action has ended, false when it has not within `ms`.
class ActionRun
{
public:
    template <typename State>
    ActionRun(State *state, void (State::*action)()) : m_ended(state, &State::actionFinished)
    {
        (state->*action)();
    }
    bool ended(int ms = 10000) { return hasEnded() || m_ended.wait(ms); }
    bool hasEnded() const { return !m_ended.isEmpty(); }

private:
    QSignalSpy m_ended;
};

// Reads and sets what the channel keeps to itself, for tests that start from a given channel state.
struct ChannelProbe
{
    static bool serviceTimerActive(const Channel &c) { return c.m_serviceTimer.isActive(); }
    // Shows the channel as up or down without a peer (screens that only display the state); an up
    // channel has delivered its first list unless the test says otherwise.
    static void setConnected(Channel &c, bool up, bool freshList) { c.setSocketConnected(up), c.setHasFreshList(freshList); }
    static void setConnected(Channel &c, bool up) { setConnected(c, up, up); }
};

// A screen's name as the tests' tables write it ("DeviceList", "DeviceDetail", ...).
inline QString screenName(Screen screen)
{
    return QString::fromLatin1(QMetaEnum::fromType<Screen>().valueToKey(int(screen)));
}

class TestApp
{
public:
    explicit TestApp(Settings settings = {}, Timing timing = shortTiming(), QString configDir = {})
        : ctx(settings, timing), channel(withNetworkWatch(ctx, network), store)
    {
        ctx.configDir = configDir.isEmpty() ? dir.path() : configDir;
        protector = TokenProtector::createForKeyFile(ctx.configDir);
        ctx.tokenProtector = protector.get();
        ctx.dialogs = &dialogs;
        ctx.urlLauncher = &urls;
        ctx.appExit = &quit;
        ctx.locationPermission = &permission;
        state = std::make_unique<PageRouter>(ctx, channel, store);
    }
    ~TestApp() { state.reset(); }

    static AppContext &withNetworkWatch(AppContext &context, NetworkWatch &watch)
    {
        context.networkWatch = &watch;
        return context;
    }

    // Loads the preferences and runs the restore, as the page does at start.
    bool start()
    {
        auto task = state->initState();
        return waitFor(task) && ctx.prefs();
    }

    // Writes preferences into the scratch folder before the client starts, through a separate store.
    void seedPreferences(const QList<QPair<QString, QString>> &values)
    {
        std::unique_ptr<Preferences> store = QCoro::waitFor(Preferences::load(ctx.configDir, protector.get()));
        QVERIFY(store);
        for (const auto &[k, v] : values)
            QCoro::waitFor(store->setString(k, v));
    }

    // Replaces the device list as a list from the channel would (without a channel).
    void setList(const boost::json::array &list) { store.replace(DeviceList::fromJson(list)); }
    void setList(DeviceList list) { store.replace(std::move(list)); }

    QTemporaryDir dir;
    ScriptedNetworkWatch network; // the channel follows it from its start
    AppContext ctx;
    DeviceListStore store;
    Channel channel;
    std::unique_ptr<TokenProtector> protector;
    ScriptedDialogPresenter dialogs;
    FakeUrlLauncher urls;
    FakeAppExit appExit; // the end itself, once the quit has gone back to the earlier network
    AppQuit quit{ctx, appExit};
    FakeLocationPermission permission;
    std::unique_ptr<PageRouter> state;
};

// Board 7 with its three relays, online.
inline boost::json::array boardSeven()
{
    boost::json::array list;
    for (int i = 1; i <= 3; ++i) {
        boost::json::object e;
        e["Id"] = 70 + i;
        e["Key"] = "k" + std::to_string(70 + i);
        e["Name"] = "Relay" + std::to_string(i);
        e["Description"] = "چراغ " + std::to_string(i);
        e["Value"] = "0";
        e["DeviceId"] = 7;
        e["Device.Id"] = 7;
        e["Device.Key"] = "dk7";
        e["Device.Name"] = "اتاق نشیمن";
        e["Device.Description"] = "";
        e["Device.Connected"] = 1;
        e["Device.Chip"] = "chip7";
        e["Device.Mac"] = "AA:BB:CC:00:00:07";
        list.push_back(std::move(e));
    }
    return list;
}
