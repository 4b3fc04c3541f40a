#pragma once

// A fresh client for one test case: its own globals with short timings, a scratch configuration folder,
// scripted platform ports and the home page state.

#include "FakePorts.h"
#include "app/Globals.h"
#include "app/MyHomePageState.h"
#include "app/Preferences.h"
#include "app/TokenProtector.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

inline Timing shortTiming()
{
    Timing t;
    t.tick = std::chrono::milliseconds(60);
    t.reconnectThrottle = std::chrono::milliseconds(400);
    t.reconnectDelay = std::chrono::milliseconds(20);
    t.permissionWait = std::chrono::milliseconds(20);
    t.addDeviceDelay = std::chrono::milliseconds(30);
    t.httpTimeout = std::chrono::milliseconds(3000);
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

class TestApp
{
public:
    explicit TestApp(Settings settings = {}, Timing timing = shortTiming(), QString configDir = {})
        : previous(currentGlobals()), g(settings, timing)
    {
        setGlobals(&g);
        g.configDir = configDir.isEmpty() ? dir.path() : configDir;
        protector = TokenProtector::createForKeyFile(g.configDir);
        g.tokenProtector = protector.get();
        g.dialogs = &dialogs;
        g.urlLauncher = &urls;
        g.appExit = &appExit;
        g.locationPermission = &permission;
        state = std::make_unique<MyHomePageState>();
    }
    ~TestApp()
    {
        state.reset();
        setGlobals(previous);
    }

    // Loads the preferences and runs the restore, as the page does at start.
    bool start()
    {
        auto task = state->initState();
        return waitFor(task) && g.prefs;
    }

    // Writes preferences into the scratch folder before the client starts, through a separate store.
    void seedPreferences(const QList<QPair<QString, QString>> &values)
    {
        std::unique_ptr<Preferences> store = QCoro::waitFor(Preferences::load(g.configDir, protector.get()));
        QVERIFY(store);
        for (const auto &[k, v] : values)
            QCoro::waitFor(store->setString(k, v));
    }

    Globals *previous; // a client made inside another's test case gives the globals back when it ends
    QTemporaryDir dir;
    Globals g;
    std::unique_ptr<TokenProtector> protector;
    ScriptedDialogPresenter dialogs;
    FakeUrlLauncher urls;
    FakeAppExit appExit;
    FakeLocationPermission permission;
    std::unique_ptr<MyHomePageState> state;
};
