#pragma once

#include "account/ChangePasswordState.h"
#include "account/LoginState.h"
#include "account/ProfileState.h"
#include "account/RecoveryState.h"
#include "account/RegistrationState.h"
#include "core/LoadingOverlay.h"
#include "core/Navigation.h"
#include "core/StateFields.h"
#include "devices/DeviceDetailState.h"
#include "devices/DeviceExchange.h"
#include "devices/DeviceListState.h"
#include "devices/NewDeviceState.h"
#include "devices/ScenesState.h"
#include "devices/TrayMenuState.h"
#include "scheduler/ScheduleExchange.h"

#include <array>
#include <optional>
#include <QCoroTask>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

class AppContext;
class Channel;
class DeviceListStore;

// The client's one page: the router. It shows one screen at a time from the screen table (each screen's QML
// file, build step, back target and app-bar action), runs the shown screen's build step when it is shown
// and when the device list changes, and handles the drawer, the back logic and the exit dialog. Each
// screen's own state lives in its subsystem. Most are owned here for the page's whole life, so typed values
// survive screen changes; the recovery, device detail and new-device states are made for one visit of
// their screen, handed to it, and go when another screen is shown, so each visit starts afresh. The screens
// see the page only as its Navigation; what one screen tells another goes through the signals connected here.
class PageRouter : public QObject, public Navigation
{
    Q_OBJECT

    Q_PROPERTY(Screen currentView READ currentView NOTIFY currentViewChanged)
    // Whether the shown screen belongs to a signed-in account (the drawer's entries follow it).
    Q_PROPERTY(bool isLoggedIn READ isLoggedIn NOTIFY currentViewChanged)
    // The app bar's action buttons by name ("addDevice", "back").
    Q_PROPERTY(QStringList appBarActions READ appBarActions NOTIFY currentViewChanged)
    // Whether the selected board was online at the detail screen's last build.
    LV_FIELD(bool, deviceConnected, DeviceConnected, false)
    LV_FIELD(qint64, selectedDeviceId, SelectedDeviceId, 0)
    LV_FIELD(QString, language, Language, QStringLiteral("fa"))
    // Why the drawer's last language switch did not hold (the screens stayed in their language), shown
    // in the drawer; empty once a switch has been saved.
    LV_FIELD(QString, settingsError, SettingsError, QString())
    // The stored state has been read: until then the page shows no screen, so that the first screen is
    // the right one with its starting texts.
    LV_FIELD(bool, restored, Restored, false)

    // The screen to show: its QML file's name ("LoginPage", ...; "" for none) and the file in its screen
    // module's resources (qrc:/Lumivoke/Account/LoginPage.qml, ...), and a counter that changes whenever
    // the screen is created anew, which is when another screen is shown (so its fields take their starting
    // texts again).
    Q_PROPERTY(QString screen READ screen NOTIFY rebuilt)
    Q_PROPERTY(QUrl screenSource READ screenSource NOTIFY rebuilt)
    Q_PROPERTY(int screenGeneration READ screenGeneration NOTIFY rebuilt)
    Q_PROPERTY(QString title READ title NOTIFY languageChanged)
    Q_PROPERTY(bool socketConnected READ socketConnected NOTIFY socketConnectedChanged)
    Q_PROPERTY(LoadingOverlay *loadingOverlay READ loadingOverlay CONSTANT)
    // The QML dialog presenter when the real one is installed (null in tests).
    Q_PROPERTY(QObject *dialogs READ dialogsObject CONSTANT)

    Q_PROPERTY(QVariantList drawerEntries READ drawerEntries NOTIFY drawerChanged)

    Q_PROPERTY(LoginState *login READ login CONSTANT)
    Q_PROPERTY(RegistrationState *registration READ registration CONSTANT)
    // The state made for the shown screen's visit (null for a screen whose state lives here): the page
    // hands it to the screen. The recovery, detail and new-device states are the visit's when their screen
    // is shown, and null otherwise.
    Q_PROPERTY(ScreenState *visit READ visit NOTIFY visitChanged)
    Q_PROPERTY(RecoveryState *recovery READ recovery NOTIFY visitChanged)
    Q_PROPERTY(ProfileState *profile READ profile CONSTANT)
    Q_PROPERTY(ChangePasswordState *changePassword READ changePassword CONSTANT)
    Q_PROPERTY(DeviceListState *deviceList READ deviceList CONSTANT)
    Q_PROPERTY(DeviceDetailState *deviceDetail READ deviceDetail NOTIFY visitChanged)
    Q_PROPERTY(NewDeviceState *newDevice READ newDevice NOTIFY visitChanged)
    Q_PROPERTY(DeviceExchange *exchange READ exchange CONSTANT)
    Q_PROPERTY(ScheduleExchange *schedule READ schedule CONSTANT)
    Q_PROPERTY(TrayMenuState *tray READ tray CONSTANT)
    Q_PROPERTY(ScenesState *scenes READ scenes CONSTANT)

public:
    PageRouter(AppContext &context, Channel &channel, DeviceListStore &store, QObject *parent = nullptr);
    ~PageRouter() override;

    // The instance QML sees as the singleton `Router` (the one made last).
    static PageRouter *create(QQmlEngine *, QJSEngine *);

    Screen currentView() const { return m_current; }
    bool isLoggedIn() const;
    QStringList appBarActions() const;
    QString screen() const;
    QUrl screenSource() const;
    int screenGeneration() const override { return m_screenGeneration; }
    QString title() const;
    bool socketConnected() const;
    LoadingOverlay *loadingOverlay() const;
    QObject *dialogsObject() const;

    LoginState *login() { return &m_login; }
    RegistrationState *registration() { return &m_registration; }
    ScreenState *visit() const { return m_visit; }
    RecoveryState *recovery() const { return qobject_cast<RecoveryState *>(m_visit); }
    ProfileState *profile() { return &m_profile; }
    ChangePasswordState *changePassword() { return &m_changePassword; }
    DeviceListState *deviceList() { return &m_deviceList; }
    DeviceDetailState *deviceDetail() const { return qobject_cast<DeviceDetailState *>(m_visit); }
    NewDeviceState *newDevice() const { return qobject_cast<NewDeviceState *>(m_visit); }
    DeviceExchange *exchange() { return &m_exchange; }
    ScheduleExchange *schedule() { return &m_schedule; }
    TrayMenuState *tray() { return &m_tray; }
    ScenesState *scenes() { return &m_scenes; }

    // The drawer's language entry: the screens in the other language ("fa" right to left, "en" left to
    // right), remembered in settings.ini. The language's translations are put in use and every QML engine
    // that shows the router translates its texts again; the shown screen stays, with what was typed. When
    // settings.ini cannot be written the language stays, settingsError says why and settingNotSaved() opens
    // the drawer again.
    Q_INVOKABLE void switchLanguage();

    // Runs the current screen's build step, then tells the view that the page was rebuilt.
    Q_INVOKABLE void rebuild() override;
    void show(Screen screen) override;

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

    // Drawer entries: "Devices", "Scenes", "ChangePassword", "Profile", "Logout", "Login", "Language";
    // drawerItemOpened() when the entry has done its work (Logout: the session has ended).
    Q_INVOKABLE void openDrawerItem(const QString &item);
    // The drawer's entries for the login state: maps with the dictionary "key" and the "item"; the
    // language switch (item "Language") comes last.
    QVariantList drawerEntries() const;
    // The app bar's back button: the shown screen's back target.
    Q_INVOKABLE void goBack();
    // A back request from the window (Escape, Alt+Left, the mouse's back button): the back target, or
    // the exit dialog on a screen that has none.
    Q_INVOKABLE void backRequested();
    // The exit dialog: "yes" ends the program; "no" or dismissing it changes nothing.
    void confirmExit();
    // The window is being closed: true when it only hides and the program stays in the tray (closing to
    // the tray is on and there is a tray); else the exit dialog asks.
    Q_INVOKABLE bool closeRequested();

Q_SIGNALS:
    void rebuilt();
    void currentViewChanged();
    void visitChanged();
    void drawerChanged();
    void socketConnectedChanged();
    void settingNotSaved();
    void drawerItemOpened(const QString &item);

private:
    QCoro::Task<> openDrawerEntry(QString item);
    QCoro::Task<> askToExit();
    // One row of the screen table.
    struct Route
    {
        Screen screen;
        const char *qml;    // the QML file in its module's resources; "" for none
        bool signedIn;      // shown to a signed-in account
        Screen back;        // where the back button goes; None: no back button (Back asks to exit)
        const char *action; // the app bar's action, or nullptr
        ScreenState *state; // whose build step runs; nullptr: none, or the visit's state
    };
    const Route &route(Screen screen) const;
    void setCurrentView(Screen screen);
    // A new visit of the shown screen: the state made for it, when its screen has one.
    ScreenState *makeVisit(Screen screen);

    AppContext &m_ctx;
    Channel &m_channel;
    const DeviceListStore &m_store;

    LoginState m_login;
    RegistrationState m_registration;
    ProfileState m_profile;
    ChangePasswordState m_changePassword;
    DeviceListState m_deviceList;
    DeviceExchange m_exchange;     // the board exchange, shared by the detail and new-device visits
    QPointer<ScreenState> m_visit; // the shown screen's own state for this visit, or null
    ScheduleExchange m_schedule;
    TrayMenuState m_tray;
    ScenesState m_scenes; // also the tray's, whatever screen is shown

    const std::array<Route, 10> m_routes;
    Screen m_current = Screen::None;
    Screen m_lastBuilt = Screen::None;
    int m_screenGeneration = 0;
    // The engines that asked for the singleton: they translate their texts again on a language switch.
    QList<QPointer<QQmlEngine>> m_engines;
};

// Makes the C++-owned router the QML singleton `Router` of the module. Registered through
// this wrapper because Qt 6.4 constructs a default-constructible singleton class itself instead of
// calling its create().
struct PageRouterSingleton
{
    Q_GADGET
    QML_FOREIGN(PageRouter)
    QML_NAMED_ELEMENT(Router)
    QML_SINGLETON
public:
    static PageRouter *create(QQmlEngine *engine, QJSEngine *js) { return PageRouter::create(engine, js); }
};
