// The home page state: start-up restore, the screen table, the drawer, the back logic, the exit dialog
// and the message dialogs. Screens and actions of the other subsystems live in their own folders.
#include "app/MyHomePageState.h"

#include "app/AppDictionary.h"
#include "app/Globals.h"
#include "app/Ports.h"
#include "app/Preferences.h"
#include "link/Channel.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QQmlEngine>

Q_LOGGING_CATEGORY(lcApp, "lumivoke.app")

namespace {
const QString kLogin = QStringLiteral("Login");
const QString kDevices = QStringLiteral("Devices");
const QString kBackView = QStringLiteral("BackView");
} // namespace

MyHomePageState::MyHomePageState(QObject *parent)
    : QObject(parent), m_globals(&globals()), m_devices(new DeviceListModel(this))
{
    globals().homePageState = this;

    // The actions the view may start, by name. Each starts its work and returns at once.
    m_actions = {
        {QStringLiteral("_onItemTapped"), [this](const QVariant &a) { _onItemTapped(a.toString()); }},
        {QStringLiteral("onBackButtonPress"), [this](const QVariant &) { onBackButtonPress(); }},
        {QStringLiteral("backRequested"), [this](const QVariant &) { backRequested(); }},
        {QStringLiteral("_onBackPressed"), [this](const QVariant &) { _onBackPressed(); }},
        {QStringLiteral("_doLogin"), [this](const QVariant &) { _doLogin(); }},
        {QStringLiteral("openDownloadLink"), [this](const QVariant &a) { openDownloadLink(a.toString()); }},
        {QStringLiteral("showRegister"),
         [this](const QVariant &) {
             isLoggedIn = false;
             currentView = QStringLiteral("Register");
             rebuild();
         }},
        {QStringLiteral("showForgetPassword"),
         [this](const QVariant &) {
             isLoggedIn = false;
             currentView = QStringLiteral("ForgetPassword");
             rebuild();
         }},
        {QStringLiteral("onDeviceSelected"), [this](const QVariant &a) { onDeviceSelected(a.toInt()); }},
        {QStringLiteral("onAddevice"), [this](const QVariant &) { onAddevice(); }},
        {QStringLiteral("onSwitchChaged"),
         [this](const QVariant &a) {
             const QVariantMap m = a.toMap();
             onSwitchChaged(m.value(QStringLiteral("id")).toLongLong(), m.value(QStringLiteral("key")).toString(),
                            m.value(QStringLiteral("value")).toBool());
         }},
    };
}

MyHomePageState::~MyHomePageState()
{
    if (m_globals->homePageState == this)
        m_globals->homePageState = nullptr;
}

MyHomePageState *MyHomePageState::create(QQmlEngine *, QJSEngine *)
{
    MyHomePageState *state = globals().homePageState;
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

QString MyHomePageState::screenFor(bool isLoggedIn, const QString &currentView)
{
    if (isLoggedIn) {
        if (currentView == kDevices || currentView.isEmpty())
            return QStringLiteral("ViewDevices");
        if (currentView == QLatin1String("DeviceDetail"))
            return QStringLiteral("ViewDeviceDetail");
        if (currentView == QLatin1String("NewDevice"))
            return QStringLiteral("ViewNewDevice");
        if (currentView == QLatin1String("ChangePassword"))
            return QStringLiteral("ViewChangePassword");
        if (currentView == QLatin1String("Profile"))
            return QStringLiteral("ViewProfile");
        return {};
    }
    if (currentView == kLogin || currentView.isEmpty())
        return QStringLiteral("ViewLogin");
    if (currentView == QLatin1String("Register"))
        return QStringLiteral("ViewRegister");
    if (currentView == QLatin1String("ForgetPassword"))
        return QStringLiteral("ViewForgetPassword");
    return {};
}

QString MyHomePageState::title() const
{
    return AppDictionary::get(QStringLiteral("appTitle"), language);
}

bool MyHomePageState::socketConnected() const
{
    return globals().socketConnected;
}

LoadingOverlay *MyHomePageState::loadingOverlay() const
{
    return &globals().loadingOverlay();
}

QObject *MyHomePageState::dialogsObject() const
{
    return dynamic_cast<QObject *>(globals().dialogs);
}

QString MyHomePageState::tr(const QString &key) const
{
    return AppDictionary::get(key, language);
}

void MyHomePageState::rebuild()
{
    appBarActions.clear();
    m_screen = screenFor(isLoggedIn, currentView);
    // The screen is created anew whenever the shown view changes; its fields then take their
    // starting texts again.
    const QString viewKey = QString::number(isLoggedIn) + QLatin1Char('/') + currentView;
    if (viewKey != m_lastBuiltView) {
        m_lastBuiltView = viewKey;
        ++m_screenGeneration;
    }
    if (m_screen == QLatin1String("ViewLogin"))
        ViewLogin();
    else if (m_screen == QLatin1String("ViewDevices"))
        ViewDevices();
    else if (m_screen == QLatin1String("ViewDeviceDetail"))
        ViewDeviceDetail();
    m_devices->setChannelUp(globals().socketConnected);
    Q_EMIT rebuilt();
}

void MyHomePageState::edit(const QString &field, const QVariant &value)
{
    // The fields are plain members behind read-only properties; the edited ones are all texts.
    static const QHash<QString, QString MyHomePageState::*> textFields = {
        {QStringLiteral("loginUsername"), &MyHomePageState::loginUsername},
        {QStringLiteral("loginPassword"), &MyHomePageState::loginPassword},
        {QStringLiteral("newWifiUsername"), &MyHomePageState::newWifiUsername},
        {QStringLiteral("newWifiPassword"), &MyHomePageState::newWifiPassword},
        {QStringLiteral("registerPassword"), &MyHomePageState::registerPassword},
        {QStringLiteral("registerConfirmPassword"), &MyHomePageState::registerConfirmPassword},
        {QStringLiteral("registerEmail"), &MyHomePageState::registerEmail},
        {QStringLiteral("registerMobile"), &MyHomePageState::registerMobile},
        {QStringLiteral("changeCurrentPassword"), &MyHomePageState::changeCurrentPassword},
        {QStringLiteral("changeNewPassword"), &MyHomePageState::changeNewPassword},
        {QStringLiteral("changeConfirmPassword"), &MyHomePageState::changeConfirmPassword},
        {QStringLiteral("recoveryEmail"), &MyHomePageState::recoveryEmail},
        {QStringLiteral("recoveryPinCode"), &MyHomePageState::recoveryPinCode},
        {QStringLiteral("recoveryNewPassword"), &MyHomePageState::recoveryNewPassword},
        {QStringLiteral("recoveryConfirmPassword"), &MyHomePageState::recoveryConfirmPassword},
        {QStringLiteral("detailWifiUsername"), &MyHomePageState::detailWifiUsername},
        {QStringLiteral("detailWifiPassword"), &MyHomePageState::detailWifiPassword},
        {QStringLiteral("descriptionInput"), &MyHomePageState::descriptionInput},
        {QStringLiteral("timeoutInput"), &MyHomePageState::timeoutInput},
        {QStringLiteral("timeZoneInput"), &MyHomePageState::timeZoneInput},
        {QStringLiteral("profileCurrentPassword"), &MyHomePageState::profileCurrentPassword},
        {QStringLiteral("profileEmail"), &MyHomePageState::profileEmail},
        {QStringLiteral("profilePhone"), &MyHomePageState::profilePhone},
        {QStringLiteral("profileVerifyCode"), &MyHomePageState::profileVerifyCode},
    };
    const auto it = textFields.constFind(field);
    if (it == textFields.constEnd()) {
        qCWarning(lcApp) << "field" << field << "is not editable";
        return;
    }
    this->*(it.value()) = value.toString();
    rebuild();
}

void MyHomePageState::run(const QString &action, const QVariant &arg)
{
    const auto it = m_actions.constFind(action);
    if (it == m_actions.constEnd()) {
        qCWarning(lcApp) << "no action" << action;
        return;
    }
    it.value()(arg);
}

QCoro::Task<> MyHomePageState::initState()
{
    Globals &g = globals();
    const QString dir = g.configDir.isEmpty() ? Settings::configDir() : g.configDir;
    auto store = co_await Preferences::load(dir, g.tokenProtector);
    if (!store)
        co_return;
    g.prefsStore = std::move(store);
    g.prefs = g.prefsStore.get();
    co_await restore();
}

QCoro::Task<> MyHomePageState::restore()
{
    Globals &g = globals();
    if (const auto user = prefGet(QString::fromLatin1("AppUsername")))
        g.appUsername = *user;

    const auto stored = prefGet(QString::fromLatin1("IsloggedIn"));
    if (!stored) {
        isLoggedIn = false;
        g.appUsername.clear();
        g.appToken.clear();
        currentView.clear();
        co_return;
    }
    isLoggedIn = *stored == QLatin1String("1");
    g.appUsername = prefGet(QString::fromLatin1("AppUsername")).value_or(QString());
    g.appToken = prefGet(QString::fromLatin1("AppToken")).value_or(QString());
    currentView = isLoggedIn ? QString() : kLogin;
    profileEmail = prefGet(QString::fromLatin1("Email")).value_or(QString());
    profilePhone = prefGet(QString::fromLatin1("Mobile")).value_or(QString());
    replaceHolder(profileEmailController, profileEmail);
    replaceHolder(profilePhoneController, profilePhone);
    rebuild();
    ConnectToServer();
}

void MyHomePageState::replaceHolder(TextHolder *&holder, const QString &text)
{
    TextHolder *old = holder;
    holder = new TextHolder(text, this);
    if (old)
        old->deleteLater();
}

QCoro::Task<> MyHomePageState::afterFirstFrame()
{
    LocationPermission *permission = globals().locationPermission;
    if (!permission)
        co_return;
    const auto granted = co_await permission->isGranted();
    if (!granted || *granted)
        co_return; // a failed question ends the step; a held permission needs nothing
    const auto answer = co_await permission->request();
    if (!answer)
        co_return;
    co_await QCoro::sleepFor(globals().timing.permissionWait);
}

void MyHomePageState::signOutLocally()
{
    Globals &g = globals();
    CloseChannel();
    g.appToken.clear();
    g.appUsername.clear();
    g.listSwitches = {};
    ++g.listSwitchesGeneration;
}

QCoro::Task<> MyHomePageState::_onItemTapped(QString item)
{
    if (item == QLatin1String("Logout")) {
        // The session ends here, before the store is cleared, so that no device list of the old
        // account can arrive and be written back while the store is being emptied.
        signOutLocally();
        co_await prefClear();
        currentView = kLogin;
        co_await prefRemove(QString::fromLatin1("IsloggedIn"));
        isLoggedIn = false;
        rebuild();
    } else if (item == QLatin1String("Login")) {
        signOutLocally();
        co_await prefClear();
        isLoggedIn = false;
        currentView = kLogin;
        rebuild();
    } else if (item == QLatin1String("Devices")) {
        currentView = kDevices;
        rebuild();
    } else if (item == QLatin1String("ChangePassword") || item == QLatin1String("Profile")) {
        currentPasswordController->clear();
        newPasswordController->clear();
        confirmPasswordController->clear();
        currentView = item;
        rebuild();
    }
}

void MyHomePageState::onBackButtonPress()
{
    const QString back = viewState.value(kBackView).toString();
    if (back == kDevices) {
        currentView = kDevices;
        selectedDeviceId = 0;
        rebuild();
        GetSwitches();
    } else if (back == kLogin) {
        currentView = kLogin;
        rebuild();
    }
}

void MyHomePageState::backRequested()
{
    if (currentView == kDevices || currentView.isEmpty() || currentView == kLogin)
        _onBackPressed();
    else
        onBackButtonPress();
}

QCoro::Task<std::optional<bool>> MyHomePageState::_onBackPressed()
{
    Globals &g = globals();
    if (!g.dialogs)
        co_return std::nullopt;
    const auto result = co_await g.dialogs->exitDialog(tr(QString::fromLatin1("pleaseConfirm")),
                                                       tr(QString::fromLatin1("exitAppConfirmation")),
                                                       tr(QString::fromLatin1("no")), tr(QString::fromLatin1("yes")));
    if (result && *result) {
        if (g.appExit)
            g.appExit->exitApp();
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> MyHomePageState::ShowSimpleAlert(QString title, QString message)
{
    Globals &g = globals();
    g.loadingOverlay().hide();
    if (!g.dialogs)
        co_return std::nullopt;
    const QString fa = QString::fromLatin1("fa");
    co_return co_await g.dialogs->alert(AppDictionary::get(title, fa), AppDictionary::get(message, fa),
                                        AppDictionary::get(QString::fromLatin1("ok"), fa));
}

QCoro::Task<std::optional<QString>> MyHomePageState::ShowSimpleConfirm(QString title, QString message,
                                                                     std::function<QCoro::Task<>()> onConfirm)
{
    Globals &g = globals();
    g.loadingOverlay().hide();
    if (!g.dialogs)
        co_return std::nullopt;
    const QString fa = QString::fromLatin1("fa");
    const auto result = co_await g.dialogs->confirm(AppDictionary::get(title, fa), AppDictionary::get(message, fa),
                                                    AppDictionary::get(QString::fromLatin1("cancel"), fa),
                                                    AppDictionary::get(QString::fromLatin1("ok"), fa));
    if (result && *result == QLatin1String("OK") && onConfirm)
        onConfirm(); // runs after the dialog has closed; not waited for
    co_return result;
}
