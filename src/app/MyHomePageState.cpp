// The page state: start-up restore, the screen table, the drawer, the back logic and the exit dialog.
// Screens and their actions live in their own subsystems.
#include "app/MyHomePageState.h"

#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/Preferences.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QCoroQml>
#include <QCoroTimer>
#include <QPointer>

namespace {
const QString kLogin = QStringLiteral("Login");
const QString kDevices = QStringLiteral("Devices");
const QString kBackView = QStringLiteral("BackView");

MyHomePageState *s_qmlInstance = nullptr;
} // namespace

MyHomePageState::MyHomePageState(AppContext &context, Channel &channel, DeviceListStore &store, QObject *parent)
    : QObject(parent), m_ctx(context), m_channel(channel), m_store(store), m_login(context, channel, *this),
      m_register(context, channel, *this), m_recovery(context, channel, *this),
      m_profile(context, channel, *this), m_changePassword(context, channel, *this),
      m_deviceList(channel, store, *this), m_deviceDetail(context, channel, store, m_deviceList, *this),
      m_newDevice(context, channel, m_exchange, *this), m_exchange(context, *this), m_schedule(context, *this)
{
    s_qmlInstance = this;

    // The one place where what the channel and the screens report turns into rebuilds.
    connect(&m_channel, &Channel::deviceListArrived, this, &MyHomePageState::rebuild);
    connect(&m_channel, &Channel::refreshNeeded, this, &MyHomePageState::rebuild);
    connect(&m_channel, &Channel::socketConnectedChanged, this, &MyHomePageState::socketConnectedChanged);
    for (ScreenState *screen : std::initializer_list<ScreenState *>{
             &m_login, &m_register, &m_recovery, &m_profile, &m_changePassword, &m_deviceList, &m_deviceDetail,
             &m_newDevice, &m_exchange, &m_schedule})
        connect(screen, &ScreenState::edited, this, &MyHomePageState::rebuild);

    // While the shown board is not known to be online, every pong asks for a fresh list.
    m_channel.setListRequestOnPong(!deviceConnected());
    connect(this, &MyHomePageState::deviceConnectedChanged, this,
            [this] { m_channel.setListRequestOnPong(!deviceConnected()); });
}

MyHomePageState::~MyHomePageState()
{
    m_channel.setListRequestOnPong(false);
    if (s_qmlInstance == this)
        s_qmlInstance = nullptr;
}

MyHomePageState *MyHomePageState::create(QQmlEngine *, QJSEngine *)
{
    static const bool registered = [] {
        QCoro::Qml::registerTypes(); // the typed asynchronous calls hand QML a QmlTask
        return true;
    }();
    Q_UNUSED(registered);
    QJSEngine::setObjectOwnership(s_qmlInstance, QJSEngine::CppOwnership);
    return s_qmlInstance;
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
    return AppDictionary::get(QStringLiteral("appTitle"), language());
}

bool MyHomePageState::socketConnected() const
{
    return m_channel.socketConnected();
}

LoadingOverlay *MyHomePageState::loadingOverlay() const
{
    return &m_ctx.loadingOverlay();
}

QObject *MyHomePageState::dialogsObject() const
{
    return dynamic_cast<QObject *>(m_ctx.dialogs);
}

QString MyHomePageState::tr(const QString &key) const
{
    return AppDictionary::get(key, language());
}

void MyHomePageState::rebuild()
{
    m_pendingActions.clear();
    m_screen = screenFor(isLoggedIn(), currentView());
    // The screen is created anew whenever the shown view changes; its fields then take their
    // starting texts again.
    const QString viewKey =
        QString::number(restored()) + QString::number(isLoggedIn()) + QLatin1Char('/') + currentView();
    if (viewKey != m_lastBuiltView) {
        m_lastBuiltView = viewKey;
        ++m_screenGeneration;
    }
    if (m_screen == QLatin1String("ViewLogin"))
        m_login.ViewLogin();
    else if (m_screen == QLatin1String("ViewDevices"))
        m_deviceList.ViewDevices();
    else if (m_screen == QLatin1String("ViewDeviceDetail"))
        m_deviceDetail.ViewDeviceDetail();
    else if (m_screen == QLatin1String("ViewNewDevice"))
        m_newDevice.ViewNewDevice();
    else if (m_screen == QLatin1String("ViewRegister"))
        m_register.ViewRegister();
    else if (m_screen == QLatin1String("ViewForgetPassword"))
        m_recovery.ViewForgetPassword();
    else if (m_screen == QLatin1String("ViewProfile"))
        m_profile.ViewProfile();
    else if (m_screen == QLatin1String("ViewChangePassword"))
        m_changePassword.ViewChangePassword();
    setAppBarActions(m_pendingActions);
    m_deviceList.setChannelUp(m_channel.socketConnected());
    Q_EMIT rebuilt();
}

void MyHomePageState::show(bool loggedIn, const QString &view)
{
    setIsLoggedIn(loggedIn);
    setCurrentView(view);
    rebuild();
}

QCoro::Task<> MyHomePageState::initState()
{
    QPointer<MyHomePageState> self(this);
    auto store = co_await Preferences::load(m_ctx.effectiveConfigDir(), m_ctx.tokenProtector);
    if (!self)
        co_return;
    if (!store) {
        setRestored(true);
        rebuild();
        co_return;
    }
    m_ctx.setPrefs(std::move(store));
    co_await restore();
}

QCoro::Task<> MyHomePageState::restore()
{
    Session &session = m_ctx.session;
    setRestored(true);
    if (const auto user = m_ctx.prefGet(QStringLiteral("AppUsername")))
        session.appUsername = *user;

    const auto stored = m_ctx.prefGet(QStringLiteral("IsloggedIn"));
    if (!stored) {
        setIsLoggedIn(false);
        session.appUsername.clear();
        session.appToken.clear();
        setCurrentView({});
        rebuild(); // the first screen, now with what the store holds
        co_return;
    }
    session.appUsername = m_ctx.prefGet(QStringLiteral("AppUsername")).value_or(QString());
    session.appToken = m_ctx.prefGet(QStringLiteral("AppToken")).value_or(QString());
    // A stored login whose token is missing or cannot be opened is no login: the Login screen, with the
    // stored user name, instead of a signed-in screen that can never connect.
    const bool loggedIn = *stored == QLatin1String("1") && !session.appToken.isEmpty();
    m_profile.setAccount(m_ctx.prefGet(QStringLiteral("Email")).value_or(QString()),
                         m_ctx.prefGet(QStringLiteral("Mobile")).value_or(QString()));
    // The boards of the last session are listed (offline) until the cloud sends a list.
    if (loggedIn) {
        QPointer<MyHomePageState> self(this);
        co_await m_channel.RestoreOffline();
        if (!self)
            co_return;
    }
    show(loggedIn, loggedIn ? QString() : kLogin);
    m_channel.ConnectToServer();
}

QCoro::Task<> MyHomePageState::afterFirstFrame()
{
    LocationPermission *permission = m_ctx.locationPermission;
    if (!permission)
        co_return;
    const auto granted = co_await permission->isGranted();
    if (!granted || *granted)
        co_return; // a failed question ends the step; a held permission needs nothing
    const auto answer = co_await permission->request();
    if (!answer)
        co_return;
    co_await QCoro::sleepFor(m_ctx.timing.permissionWait);
}

void MyHomePageState::signOutLocally()
{
    m_channel.CloseChannel();
    m_ctx.session = {};
    m_store.replace({});
}

QCoro::Task<bool> MyHomePageState::resetFields()
{
    // Every screen's fields as at creation; the text boxes stay the same objects (the password boxes keep
    // their text, the Profile's e-mail and phone boxes are emptied).
    for (ScreenState *screen : std::initializer_list<ScreenState *>{
             &m_login, &m_register, &m_recovery, &m_profile, &m_changePassword, &m_deviceList, &m_deviceDetail,
             &m_newDevice, &m_exchange, &m_schedule})
        screen->resetFields();
    m_profile.profileEmailController()->clear();
    m_profile.profilePhoneController()->clear();
    // The page's own fields; the back target and the shown board's online mark stay.
    setIsLoggedIn(false);
    setCurrentView({});
    setSelectedDeviceId(0);
    setAppBarActions({});
    setBuildContext(nullptr);
    setLanguage(QStringLiteral("fa"));
    // The earlier session: its channel, token and device list.
    signOutLocally();
    co_return co_await m_ctx.prefClear();
}

QVariantList MyHomePageState::drawerEntries() const
{
    const auto entry = [](const char *key, const char *item) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("item"), QString::fromLatin1(item)}};
    };
    if (isLoggedIn())
        return {entry("devices", "Devices"), entry("changePassword", "ChangePassword"),
                entry("profile", "Profile"), entry("logout", "Logout")};
    return {entry("login", "Login")};
}

QCoro::Task<> MyHomePageState::_onItemTapped(QString item)
{
    if (item == QLatin1String("Logout")) {
        // The session ends here, before the store is cleared, so that no device list of the old
        // account can arrive and be written back while the store is being emptied.
        signOutLocally();
        const bool cleared = co_await m_ctx.prefClear();
        setCurrentView(kLogin);
        const bool removed = co_await m_ctx.prefRemove(QStringLiteral("IsloggedIn"));
        setIsLoggedIn(false);
        rebuild();
        if (!cleared || !removed)
            m_ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("logoutNotSaved"));
    } else if (item == QLatin1String("Login")) {
        signOutLocally();
        const bool cleared = co_await m_ctx.prefClear();
        show(false, kLogin);
        if (!cleared)
            m_ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("logoutNotSaved"));
    } else if (item == kDevices) {
        setCurrentView(kDevices);
        rebuild();
    } else if (item == QLatin1String("ChangePassword") || item == QLatin1String("Profile")) {
        m_changePassword.clearPasswordBoxes();
        setCurrentView(item);
        rebuild();
    }
}

void MyHomePageState::onBackButtonPress()
{
    const QString back = viewState().value(kBackView).toString();
    if (back == kDevices) {
        setCurrentView(kDevices);
        setSelectedDeviceId(0);
        rebuild();
        m_channel.GetSwitches();
    } else if (back == kLogin) {
        setCurrentView(kLogin);
        rebuild();
    }
}

void MyHomePageState::backRequested()
{
    const QString view = currentView();
    if (view == kDevices || view.isEmpty() || view == kLogin)
        _onBackPressed();
    else
        onBackButtonPress();
}

QCoro::Task<std::optional<bool>> MyHomePageState::_onBackPressed()
{
    if (!m_ctx.dialogs)
        co_return std::nullopt;
    const auto result = co_await m_ctx.dialogs->exitDialog(tr(QStringLiteral("pleaseConfirm")),
                                                           tr(QStringLiteral("exitAppConfirmation")),
                                                           tr(QStringLiteral("no")), tr(QStringLiteral("yes")));
    if (result && *result && m_ctx.appExit)
        m_ctx.appExit->exitApp();
    co_return result;
}
