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
    : QObject(parent), m_ctx(context), m_channel(channel), m_login(context, *this, this),
      m_register(context, *this, this), m_recovery(context, *this, this), m_profile(context, *this, this),
      m_changePassword(context, *this, this),
      m_deviceList(channel, store, *this, this),
      m_deviceDetail(context, channel, store, m_deviceList, m_exchange, *this, this),
      m_newDevice(context, channel, m_exchange, *this, this), m_exchange(context, *this, this),
      m_schedule(context, *this, this)
{
    s_qmlInstance = this;

    // What one screen tells the others.
    connect(&m_login, &LoginState::accountOpened, &m_profile, &ProfileState::setAccount);
    connect(&m_register, &AccountScreen::accountOpened, &m_profile, &ProfileState::setAccount);
    connect(&m_register, &AccountScreen::usernameKnown, &m_login, &LoginState::setLoginUsername);
    connect(&m_profile, &AccountScreen::usernameKnown, &m_login, &LoginState::setLoginUsername);
    connect(&m_profile, &ProfileState::profileSaved, &m_changePassword, &ChangePasswordState::clearPasswordBoxes);
    connect(&m_deviceList, &DeviceListState::aboutToOpenDevice, &m_deviceDetail, &DeviceDetailState::clearInputs);
    connect(&m_deviceList, &DeviceListState::aboutToAddDevice, &m_newDevice, &NewDeviceState::startOver);

    // The one place where what the channel and the screens report turns into rebuilds.
    connect(&m_channel, &Channel::deviceListArrived, this, &MyHomePageState::rebuild);
    connect(&m_channel, &Channel::refreshNeeded, this, &MyHomePageState::rebuild);
    connect(&m_channel, &Channel::socketConnectedChanged, this, &MyHomePageState::socketConnectedChanged);
    for (ScreenState *screen : std::initializer_list<ScreenState *>{
             &m_login, &m_register, &m_recovery, &m_profile, &m_changePassword, &m_deviceList, &m_deviceDetail,
             &m_newDevice, &m_exchange, &m_schedule})
        connect(screen, &ScreenState::edited, this, &MyHomePageState::rebuild);

    // The cloud no longer takes the session's token: the session ends, and the user is told.
    connect(&m_ctx.session, &Session::rejected, this, [this] { endSession(true); });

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
    QPointer<MyHomePageState> self(this);
    setRestored(true);
    const auto stored = m_ctx.prefGet(QStringLiteral("IsloggedIn"));
    if (!stored) {
        show(false, {}); // the first screen, now with what the store holds
        co_return;
    }
    const QString username = m_ctx.prefGet(QStringLiteral("AppUsername")).value_or(QString());
    const QString token = m_ctx.prefGet(QStringLiteral("AppToken")).value_or(QString());
    // A stored login whose token is missing or cannot be opened, or that says signed out, is no login:
    // the Login screen, with the stored user name and nothing else of that account.
    if (*stored != QLatin1String("1") || token.isEmpty()) {
        bool wiped = co_await m_ctx.prefClear();
        if (!username.isEmpty())
            wiped = co_await m_ctx.prefSet(QStringLiteral("AppUsername"), username) && wiped;
        if (!self)
            co_return;
        if (!wiped)
            qCWarning(lcPrefs) << "the earlier account's stored data could not be removed";
        show(false, kLogin);
        co_return;
    }
    m_ctx.session.signIn(username, token);
    const Session::Guard session = m_ctx.session.guard();
    m_profile.setAccount(m_ctx.prefGet(QStringLiteral("Email")).value_or(QString()),
                         m_ctx.prefGet(QStringLiteral("Mobile")).value_or(QString()));
    // The boards of the last session are listed (offline) until the cloud sends a list.
    co_await m_channel.RestoreOffline();
    if (!self || !session)
        co_return;
    show(true, {});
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
    setLanguage(QStringLiteral("fa"));
    // The earlier session: its channel, token and device list.
    m_ctx.session.signOut();
    co_return co_await m_ctx.prefClear();
}

QCoro::Task<std::optional<bool>> MyHomePageState::startSession(QString username, QString token,
                                                               QList<QPair<QString, QString>> stored)
{
    QPointer<MyHomePageState> self(this);
    AppContext &ctx = m_ctx;
    ctx.session.signIn(username, token);
    const Session::Guard session = ctx.session.guard();
    // Nothing of an earlier account stays on disk: its list, its e-mail and phone.
    bool written = co_await ctx.prefClear();
    for (const auto &[key, value] : std::as_const(stored)) {
        if (!session)
            break;
        written = co_await ctx.prefSet(key, value) && written;
    }
    if (!self || !session)
        co_return std::nullopt;
    show(true, kDevices);
    // Signed in for this session; the user learns that the next start will not remember it.
    if (!written)
        ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("preferencesNotSaved"));
    m_channel.ConnectToServer();
    co_return written;
}

QCoro::Task<> MyHomePageState::endSession(bool rejected)
{
    QPointer<MyHomePageState> self(this);
    AppContext &ctx = m_ctx;
    const QString username = ctx.session.username();
    // The session ends here, before the store is cleared, so that no device list of the old account can
    // arrive and be written back while the store is being emptied.
    ctx.session.signOut();
    const Session::Guard signedOut = ctx.session.guard();
    bool saved = co_await ctx.prefClear();
    if (rejected && !username.isEmpty())
        saved = co_await ctx.prefSet(QStringLiteral("AppUsername"), username) && saved;
    if (!self || !signedOut)
        co_return; // a new session has begun meanwhile: it decides what is shown
    setCurrentView(kLogin);
    if (!rejected)
        saved = co_await ctx.prefRemove(QStringLiteral("IsloggedIn")) && saved;
    if (!self || !signedOut)
        co_return;
    show(false, kLogin);
    if (rejected)
        co_await ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("sessionEnded"));
    if (!saved)
        ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("logoutNotSaved"));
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
        co_await endSession(false);
    } else if (item == QLatin1String("Login")) {
        m_ctx.session.signOut(); // whatever sign-in was under way is dropped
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
