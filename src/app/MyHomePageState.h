#pragma once

#include "account/ChangePasswordState.h"
#include "account/LoginState.h"
#include "account/ProfileState.h"
#include "account/RecoveryState.h"
#include "account/RegisterState.h"
#include "core/LoadingOverlay.h"
#include "core/Navigation.h"
#include "core/StateFields.h"
#include "devices/DeviceDetailState.h"
#include "devices/DeviceExchange.h"
#include "devices/DeviceListState.h"
#include "devices/NewDeviceState.h"
#include "scheduler/ScheduleState.h"

#include <optional>
#include <QCoroQmlTask>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

class AppContext;
class Channel;
class DeviceListStore;

// The state of the client's one page: the router. It holds the fields that several screens share,
// chooses the screen from `isLoggedIn` and `currentView`, runs the shown screen's build step on every
// rebuild, and handles the drawer, the back logic and the exit dialog. Each screen's own state lives in
// its subsystem and is owned here for the page's whole life, so typed values survive screen changes. The
// screens see the page only as its Navigation; what one screen tells another goes through the signals
// connected here.
class MyHomePageState : public QObject, public Navigation
{
    Q_OBJECT

    LV_FIELD(bool, isLoggedIn, IsLoggedIn, false)
    // Whether the selected board was online at the detail screen's last build.
    LV_FIELD(bool, deviceConnected, DeviceConnected, false)
    LV_FIELD(QString, currentView, CurrentView)
    LV_FIELD(qint64, selectedDeviceId, SelectedDeviceId, 0)
    LV_FIELD(QVariantMap, viewState, ViewState, {{QStringLiteral("BackView"), QString()}})
    // The app bar's action buttons by name ("addDevice", "back"); each build starts it empty.
    LV_FIELD(QStringList, appBarActions, AppBarActions)
    LV_FIELD(QString, language, Language, QStringLiteral("fa"))
    // The stored state has been read: until then the page shows no screen, so that the first screen is
    // the right one with its starting texts.
    LV_FIELD(bool, restored, Restored, false)

    // The screen file to show ("ViewLogin", ...; "" for none), and a counter that changes whenever the
    // screen is created anew (so its fields take their starting texts again).
    Q_PROPERTY(QString screen READ screen NOTIFY rebuilt)
    Q_PROPERTY(int screenGeneration READ screenGeneration NOTIFY rebuilt)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool socketConnected READ socketConnected NOTIFY socketConnectedChanged)
    Q_PROPERTY(LoadingOverlay *loadingOverlay READ loadingOverlay CONSTANT)
    // The QML dialog presenter when the real one is installed (null in tests).
    Q_PROPERTY(QObject *dialogs READ dialogsObject CONSTANT)

    Q_PROPERTY(QVariantList drawerEntries READ drawerEntries NOTIFY isLoggedInChanged)

    Q_PROPERTY(LoginState *login READ login CONSTANT)
    Q_PROPERTY(RegisterState *registration READ registration CONSTANT)
    Q_PROPERTY(RecoveryState *recovery READ recovery CONSTANT)
    Q_PROPERTY(ProfileState *profile READ profile CONSTANT)
    Q_PROPERTY(ChangePasswordState *changePassword READ changePassword CONSTANT)
    Q_PROPERTY(DeviceListState *deviceList READ deviceList CONSTANT)
    Q_PROPERTY(DeviceDetailState *deviceDetail READ deviceDetail CONSTANT)
    Q_PROPERTY(NewDeviceState *newDevice READ newDevice CONSTANT)
    Q_PROPERTY(DeviceExchange *exchange READ exchange CONSTANT)
    Q_PROPERTY(ScheduleState *schedule READ schedule CONSTANT)

public:
    MyHomePageState(AppContext &context, Channel &channel, DeviceListStore &store, QObject *parent = nullptr);
    ~MyHomePageState() override;

    // The instance QML sees as the singleton `MyHomePageState` (the one made last).
    static MyHomePageState *create(QQmlEngine *, QJSEngine *);

    // The screen method for a login state and a view name; "" when the table has none.
    static QString screenFor(bool isLoggedIn, const QString &currentView);

    QString screen() const { return m_screen; }
    int screenGeneration() const override { return m_screenGeneration; }
    QString title() const;
    bool socketConnected() const;
    LoadingOverlay *loadingOverlay() const;
    QObject *dialogsObject() const;

    LoginState *login() { return &m_login; }
    RegisterState *registration() { return &m_register; }
    RecoveryState *recovery() { return &m_recovery; }
    ProfileState *profile() { return &m_profile; }
    ChangePasswordState *changePassword() { return &m_changePassword; }
    DeviceListState *deviceList() { return &m_deviceList; }
    DeviceDetailState *deviceDetail() { return &m_deviceDetail; }
    NewDeviceState *newDevice() { return &m_newDevice; }
    DeviceExchange *exchange() { return &m_exchange; }
    ScheduleState *schedule() { return &m_schedule; }

    // Dictionary text in the page's language.
    Q_INVOKABLE QString tr(const QString &key) const override;

    // Runs the current screen's build step, then tells the view that the page was rebuilt.
    Q_INVOKABLE void rebuild() override;
    // Shows another screen: the login set and the view name, then a rebuild.
    void show(bool loggedIn, const QString &view) override;
    // Screens add their app bar buttons during their build step.
    void addAppBarAction(const QString &action) override { m_pendingActions << action; }

    // Start-up: loads the preferences and restores a stored login.
    QCoro::Task<> initState();
    // The step after the first frame has been drawn: the location permission.
    QCoro::Task<> afterFirstFrame();
    QCoro::Task<> restore();

    // The wipe before a new account is signed in: every field of the page and its screens back to its
    // value at creation, the channel closed, the session and the device list emptied, the preferences
    // store cleared. No rebuild. False when the store could not be cleared.
    QCoro::Task<bool> resetFields() override;

    // Signs a new account in after the cloud accepted it: the session, a preferences store that starts
    // empty and then holds `stored` (in order), the device list screen, and a channel of its own. Nothing
    // when the user signed out or another sign-in began meanwhile; otherwise whether the store took it
    // all (the user has been told when not).
    QCoro::Task<std::optional<bool>> startSession(QString username, QString token,
                                                  QList<QPair<QString, QString>> stored) override;
    // Ends the session on this client: the channel, the token and the device list at once, then the
    // preferences store. A session the cloud rejected keeps its user name for the Login screen and the
    // user is told that it has ended.
    QCoro::Task<> endSession(bool rejected);

    // Drawer entries: "Devices", "ChangePassword", "Profile", "Logout", "Login".
    QCoro::Task<> _onItemTapped(QString item);
    Q_INVOKABLE QCoro::QmlTask onItemTapped(const QString &item) { return _onItemTapped(item); }
    // The drawer's entries for the login state: maps with the dictionary "key" and the "item".
    QVariantList drawerEntries() const;
    // The back buttons of the screens.
    Q_INVOKABLE void onBackButtonPress();
    // A back request from the window (Escape, Alt+Left, the mouse's back button).
    Q_INVOKABLE void backRequested();
    // The exit dialog: false for "no", nothing when dismissed; "yes" ends the program.
    QCoro::Task<std::optional<bool>> _onBackPressed();
    Q_INVOKABLE QCoro::QmlTask onBackPressed() { return _onBackPressed(); }

Q_SIGNALS:
    void rebuilt();
    void socketConnectedChanged();

private:

    AppContext &m_ctx;
    Channel &m_channel;

    LoginState m_login;
    RegisterState m_register;
    RecoveryState m_recovery;
    ProfileState m_profile;
    ChangePasswordState m_changePassword;
    DeviceListState m_deviceList;
    DeviceDetailState m_deviceDetail;
    NewDeviceState m_newDevice;
    DeviceExchange m_exchange;
    ScheduleState m_schedule;

    QString m_screen;
    QString m_lastBuiltView;
    int m_screenGeneration = 0;
    QStringList m_pendingActions; // app bar buttons of the build in progress
};

// Makes the C++-owned page state the QML singleton `MyHomePageState` of the module. Registered through
// this wrapper because Qt 6.4 constructs a default-constructible singleton class itself instead of
// calling its create().
struct MyHomePageStateSingleton
{
    Q_GADGET
    QML_FOREIGN(MyHomePageState)
    QML_NAMED_ELEMENT(MyHomePageState)
    QML_SINGLETON
public:
    static MyHomePageState *create(QQmlEngine *engine, QJSEngine *js) { return MyHomePageState::create(engine, js); }
};
