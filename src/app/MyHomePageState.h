#pragma once

#include "app/LoadingOverlay.h"
#include "app/TextHolder.h"
#include "devices/DeviceListModel.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

struct Globals;


// Declares a field of the home page state: a public member under the field's own name and a read-only
// property of the same name for QML, re-read on every rebuild.
#define LV_FIELD(Type, name, ...)                                                                          \
    Q_PROPERTY(Type name READ name##Field NOTIFY rebuilt)                                                  \
public:                                                                                                    \
    Type name{__VA_ARGS__};                                                                                \
    Type name##Field() const { return name; }

// The state of the one page of the client. It owns the state of every screen; `currentView` and
// `isLoggedIn` choose the screen, and rebuild() runs the screen's build step and tells QML to re-read.
// The methods are defined in the subsystem that owns them (login in account/, the device list in
// devices/, ...).
class MyHomePageState : public QObject
{
    Q_OBJECT

    LV_FIELD(bool, isLoggedIn, false)
    LV_FIELD(bool, deviceConnected, false)
    LV_FIELD(QString, loginUsername)
    LV_FIELD(QString, loginUsernameInitial)
    LV_FIELD(QString, loginPassword)
    LV_FIELD(QString, loginMessage)
    LV_FIELD(QString, currentView)
    LV_FIELD(int, selectedDeviceId, 0)
    LV_FIELD(QVariantMap, viewState, {{QStringLiteral("BackView"), QString()}})
    LV_FIELD(QString, deviceMac)
    LV_FIELD(QString, deviceChip)
    LV_FIELD(QString, deviceToken)
    LV_FIELD(QString, newWifiUsername)
    LV_FIELD(QString, newWifiPassword)
    LV_FIELD(QString, newWifiMessage)
    LV_FIELD(QString, verifyMessage)
    LV_FIELD(QString, addDeviceMessage)
    LV_FIELD(bool, newWifiSent, false)
    LV_FIELD(QString, registerPassword)
    LV_FIELD(QString, registerConfirmPassword)
    LV_FIELD(QString, registerEmail)
    LV_FIELD(QString, registerMobile)
    LV_FIELD(QString, changeCurrentPassword)
    LV_FIELD(QString, changeNewPassword)
    LV_FIELD(QString, changeConfirmPassword)
    LV_FIELD(QString, changePasswordMessage)
    LV_FIELD(QString, recoveryEmailMessage)
    LV_FIELD(QString, recoveryEmail)
    LV_FIELD(QString, recoveryPinCode)
    LV_FIELD(QString, recoveryPinMessage)
    LV_FIELD(QString, recoveryPasswordMessage)
    LV_FIELD(bool, recoveryCodeSent, false)
    LV_FIELD(bool, recoveryPinVerified, false)
    LV_FIELD(QString, registerMessage)
    LV_FIELD(QString, detailWifiUsername)
    LV_FIELD(QString, detailWifiPassword)
    LV_FIELD(QString, descriptionInput)
    LV_FIELD(QString, selectedDeviceKey)
    LV_FIELD(QString, timeoutInput)
    LV_FIELD(QString, recoveryNewPassword)
    LV_FIELD(QString, recoveryConfirmPassword)
    LV_FIELD(QString, detailWifiMessage)
    LV_FIELD(QString, profileCurrentPassword)
    LV_FIELD(QString, profileEmail)
    LV_FIELD(QString, profilePhone)
    LV_FIELD(QString, profileVerifyCode)
    LV_FIELD(QStringList, profileVerifyBlock)
    // The app bar's action buttons by name ("addDevice", "back"); each build starts it empty.
    LV_FIELD(QStringList, appBarActions)
    LV_FIELD(TextHolder *, currentPasswordController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, newPasswordController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, confirmPasswordController, new TextHolder({}, this))
    LV_FIELD(QString, storedDescription)
    LV_FIELD(QString, storedWifiUsername)
    LV_FIELD(QString, storedTimeout)
    LV_FIELD(TextHolder *, profileEmailController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, profilePhoneController, new TextHolder({}, this))
    // The page item of the most recent build; the scheduler page opens over it.
    LV_FIELD(QObject *, buildContext, nullptr)
    LV_FIELD(QVariantList, relaySchedules)
    LV_FIELD(QVariantList, selectedDeviceSummary)
    LV_FIELD(QString, timeZoneInput)
    LV_FIELD(QString, storedTimeZone)
    LV_FIELD(QString, language, QStringLiteral("fa"))

    // Derived for the view: the screen file to show ("ViewLogin", ...; "" for none), and a counter that
    // changes whenever the screen is created anew (so its fields take their starting texts again).
    Q_PROPERTY(QString screen READ screen NOTIFY rebuilt)
    Q_PROPERTY(int screenGeneration READ screenGeneration NOTIFY rebuilt)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool socketConnected READ socketConnected NOTIFY rebuilt)
    Q_PROPERTY(DeviceListModel *devices READ devices CONSTANT)
    Q_PROPERTY(LoadingOverlay *loadingOverlay READ loadingOverlay CONSTANT)
    // The QML dialog presenter when the real one is installed (null in tests).
    Q_PROPERTY(QObject *dialogs READ dialogsObject CONSTANT)
    // Switch rows of the selected device: maps with "id", "key", "name", "description", "on".
    Q_PROPERTY(QVariantList selectedSwitches READ selectedSwitches NOTIFY rebuilt)

public:
    explicit MyHomePageState(QObject *parent = nullptr);
    ~MyHomePageState() override;

    // The C++-owned instance for QML (see MyHomePageStateSingleton).
    static MyHomePageState *create(QQmlEngine *, QJSEngine *);

    // The screen method for a login state and a view name; "" when the table has none.
    static QString screenFor(bool isLoggedIn, const QString &currentView);

    QString screen() const { return m_screen; }
    int screenGeneration() const { return m_screenGeneration; }
    QString title() const;
    bool socketConnected() const;
    DeviceListModel *devices() const { return m_devices; }
    LoadingOverlay *loadingOverlay() const;
    QObject *dialogsObject() const;
    QVariantList selectedSwitches() const { return m_selectedSwitches; }

    // Dictionary text in the state's language.
    Q_INVOKABLE QString tr(const QString &key) const;

    // Runs the current screen's build step, then tells the view to re-read.
    Q_INVOKABLE void rebuild();
    // Stores an edit of a text field in its state field and rebuilds.
    Q_INVOKABLE void edit(const QString &field, const QVariant &value);
    // Starts an action by name from the view (a button, a drawer entry, a back request). Actions that
    // take an argument read it from `arg`.
    Q_INVOKABLE void run(const QString &action, const QVariant &arg = {});

    // Start-up: loads the preferences and restores a stored login.
    QCoro::Task<> initState();
    // The step after the first frame has been drawn: the location permission.
    QCoro::Task<> afterFirstFrame();
    QCoro::Task<> restore();

    // Drawer, back logic and exit dialog.
    QCoro::Task<> _onItemTapped(QString item);
    void onBackButtonPress();
    // A back request from the window (Escape, Alt+Left, the mouse's back button) or closing the window.
    void backRequested();
    QCoro::Task<std::optional<bool>> _onBackPressed();

    // Message dialogs; title and message may be dictionary keys or finished texts.
    QCoro::Task<std::optional<QString>> ShowSimpleAlert(QString title, QString message);
    QCoro::Task<std::optional<QString>> ShowSimpleConfirm(QString title, QString message,
                                                          std::function<QCoro::Task<>()> onConfirm);

    // Screens' build steps.
    void ViewLogin();
    void ViewDevices();
    void ViewDeviceDetail();

    // Login.
    QCoro::Task<> _doLogin();
    void openDownloadLink(const QString &file);

    // Device list and switches.
    void onDeviceSelected(int id);
    void onAddevice();
    void onSwitchChaged(qint64 id, QString key, bool value);

Q_SIGNALS:
    void rebuilt();

private:
    // Drops the signed-in session on this client: the channel, the token, the user and the device list.
    void signOutLocally();
    void replaceHolder(TextHolder *&holder, const QString &text);
    // The summaries of the current device list, grouped again only when a new list has arrived.
    const std::vector<DeviceSummary> &deviceSummaries();

    Globals *m_globals; // the globals this page belongs to; they outlive it
    QString m_screen;
    int m_loginGeneration = -1;     // screen generation at which the Login fields were created
    quint64 m_summaryGeneration = ~0ull; // device list generation the list model shows
    QString m_lastBuiltView;
    int m_screenGeneration = 0;
    DeviceListModel *m_devices = nullptr;
    QVariantList m_selectedSwitches;
    QHash<QString, std::function<void(const QVariant &)>> m_actions;
};

// Makes the one C++-owned state the QML singleton `MyHomePageState` of the module. Registered through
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
