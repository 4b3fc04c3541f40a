// The page state: start-up restore, the screen table, the drawer, the back logic and the exit dialog.
// Screens and their actions live in their own subsystems.
#include "app/PageRouter.h"

#ifdef LUMIVOKE_DBUS
#include "app/NotificationMarkup.h"
#endif

#include "core/AppContext.h"
#include "core/AppDictionary.h"
#include "core/Preferences.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <QCoroTimer>
#include <QPointer>

namespace {
PageRouter *s_qmlInstance = nullptr;
} // namespace

PageRouter::PageRouter(AppContext &context, Channel &channel, DeviceListStore &store, QObject *parent)
    : QObject(parent), m_ctx(context), m_channel(channel), m_store(store), m_login(context, *this, this),
      m_registration(context, *this, this), m_profile(context, *this, this),
      m_changePassword(context, *this, this), m_deviceList(channel, store, *this, this),
      m_exchange(context, *this, this), m_schedule(context, *this, this),
      m_tray(context, channel, m_deviceList, store, this), m_scenes(context, channel, store, *this, this),
      // clang-format off
      m_routes{{
          // screen                 QML file                                        signed in  back             action       build step
          {Screen::None,           "",                                             false,     Screen::None,    nullptr,     nullptr},
          {Screen::Login,          "qrc:/Lumivoke/Account/LoginPage.qml",          false,     Screen::None,    nullptr,     &m_login},
          {Screen::Registration,       "qrc:/Lumivoke/Account/RegistrationPage.qml",       false,     Screen::Login,   "back",      nullptr},
          {Screen::Recovery,       "qrc:/Lumivoke/Account/RecoveryPage.qml", false,     Screen::Login,   "back",      nullptr},
          {Screen::DeviceList,        "qrc:/Lumivoke/Devices/DeviceListPage.qml",        true,      Screen::None,    "addDevice", &m_deviceList},
          {Screen::DeviceDetail,   "qrc:/Lumivoke/Devices/DeviceDetailPage.qml",   true,      Screen::DeviceList, "back",      nullptr},
          {Screen::NewDevice,      "qrc:/Lumivoke/Devices/NewDevicePage.qml",      true,      Screen::DeviceList, "back",      nullptr},
          {Screen::Profile,        "qrc:/Lumivoke/Account/ProfilePage.qml",        true,      Screen::DeviceList, "back",      nullptr},
          {Screen::ChangePassword, "qrc:/Lumivoke/Account/ChangePasswordPage.qml", true,      Screen::DeviceList, "back",      nullptr},
          {Screen::Scenes,         "qrc:/Lumivoke/Devices/ScenesPage.qml",         true,      Screen::DeviceList, "back",      &m_scenes},
      }}
// clang-format on
{
    for (std::size_t i = 0; i < m_routes.size(); ++i)
        Q_ASSERT(m_routes[i].screen == Screen(i));

    s_qmlInstance = this;
    AppDictionary::use(m_ctx.settings.language);
    setLanguage(m_ctx.settings.language);
    connect(this, &PageRouter::currentViewChanged, this, &PageRouter::drawerChanged);
    connect(this, &PageRouter::languageChanged, this, &PageRouter::drawerChanged);

    // What one screen tells the others.
    connect(&m_login, &LoginState::accountOpened, &m_profile, &ProfileState::setAccount);
    connect(&m_registration, &AccountScreen::accountOpened, &m_profile, &ProfileState::setAccount);
    connect(&m_registration, &AccountScreen::usernameKnown, &m_login, &LoginState::setLoginUsername);
    connect(&m_profile, &AccountScreen::usernameKnown, &m_login, &LoginState::setLoginUsername);
    connect(&m_profile, &ProfileState::profileSaved, &m_changePassword,
            &ChangePasswordState::clearPasswordBoxes);

    // The one place where what the channel reports turns into rebuilds.
    connect(&m_channel, &Channel::deviceListArrived, this, &PageRouter::rebuild);
    connect(&m_channel, &Channel::refreshNeeded, this, &PageRouter::rebuild);
    connect(&m_channel, &Channel::socketConnectedChanged, this, &PageRouter::socketConnectedChanged);

    // The tray follows the channel's lists and state and the session.
    connect(&m_channel, &Channel::deviceListArrived, &m_tray, &TrayMenuState::listArrived);
    connect(&m_channel, &Channel::refreshNeeded, &m_tray, &TrayMenuState::refresh);
    connect(&m_channel, &Channel::socketConnectedChanged, &m_tray, &TrayMenuState::refresh);
    connect(&m_ctx.session, &Session::changed, &m_tray, &TrayMenuState::refresh);
    // The menu's texts are made in C++: made again in the new language.
    connect(this, &PageRouter::languageChanged, &m_tray, &TrayMenuState::refresh);
    // A scene run from the tray tells its outcome there; the outcomes' lines follow the language.
    connect(&m_scenes, &ScenesState::trayOutcome, &m_tray, &TrayMenuState::tellSceneOutcome);
    connect(this, &PageRouter::languageChanged, &m_scenes, &ScenesState::retranslate);
#ifdef LUMIVOKE_DBUS
    // Whether a notification's body is read as markup is the daemon's to say, once the icon is in a tray.
    connect(&m_tray, &TrayMenuState::availableChanged, this, [this] {
        if (m_tray.available())
            askNotificationMarkup(m_tray);
    });
#endif

    // The cloud no longer takes the session's token: the session ends, and the user is told.
    connect(&m_ctx.session, &Session::rejected, this, [this] { endSession(true); });

    // While the shown board is not known to be online, every pong asks for a fresh list.
    m_channel.setListRequestOnPong(!deviceConnected());
    connect(this, &PageRouter::deviceConnectedChanged, this,
            [this] { m_channel.setListRequestOnPong(!deviceConnected()); });
}

PageRouter::~PageRouter()
{
    delete m_visit.data(); // before the objects it was given
    m_channel.setListRequestOnPong(false);
    if (s_qmlInstance == this)
        s_qmlInstance = nullptr;
}

PageRouter *PageRouter::create(QQmlEngine *engine, QJSEngine *)
{
    QJSEngine::setObjectOwnership(s_qmlInstance, QJSEngine::CppOwnership);
    if (s_qmlInstance && engine)
        s_qmlInstance->m_engines << engine;
    return s_qmlInstance;
}

const PageRouter::Route &PageRouter::route(Screen screen) const
{
    return m_routes[std::size_t(screen)];
}

QString PageRouter::screen() const
{
    return screenSource().fileName().section(QLatin1Char('.'), 0, 0);
}

QUrl PageRouter::screenSource() const
{
    return QUrl(QString::fromLatin1(route(m_current).qml));
}

bool PageRouter::isLoggedIn() const
{
    return route(m_current).signedIn;
}

QStringList PageRouter::appBarActions() const
{
    const char *action = route(m_current).action;
    return action ? QStringList{QString::fromLatin1(action)} : QStringList{};
}

QString PageRouter::title() const
{
    return qtTrId("appTitle");
}

bool PageRouter::socketConnected() const
{
    return m_channel.socketConnected();
}

LoadingOverlay *PageRouter::loadingOverlay() const
{
    return &m_ctx.loadingOverlay();
}

QObject *PageRouter::dialogsObject() const
{
    return dynamic_cast<QObject *>(m_ctx.dialogs);
}

void PageRouter::switchLanguage()
{
    const QString other = language() == QLatin1String("en") ? QStringLiteral("fa") : QStringLiteral("en");
    QString why;
    if (!Settings::saveLanguage(m_ctx.configDir, other, &why)) {
        qCWarning(lcPrefs) << "the language could not be written to settings.ini:" << why;
        setSettingsError(qtTrId("settingNotSaved"));
        Q_EMIT settingNotSaved();
        return;
    }
    setSettingsError({});
    // In use before the page tells it, so that what follows the page's language reads the new texts.
    AppDictionary::use(other);
    setLanguage(other);
    for (const QPointer<QQmlEngine> &engine : std::as_const(m_engines))
        if (engine)
            engine->retranslate();
}

ScreenState *PageRouter::makeVisit(Screen screen)
{
    switch (screen) {
    case Screen::Recovery:
        return new RecoveryState(m_ctx, *this, this);
    case Screen::DeviceDetail:
        return new DeviceDetailState(m_ctx, m_channel, m_store, m_deviceList, m_exchange, *this, this);
    case Screen::NewDevice:
        return new NewDeviceState(m_ctx, m_channel, m_exchange, *this, this);
    default:
        return nullptr;
    }
}

void PageRouter::rebuild()
{
    // The screen is created anew whenever another screen is shown; its fields then take their starting
    // texts again, and a screen with a state of its own for the visit gets a new one.
    QPointer<ScreenState> left;
    if (m_current != m_lastBuilt) {
        m_lastBuilt = m_current;
        ++m_screenGeneration;
        left = m_visit;
        m_visit = makeVisit(m_current);
        Q_EMIT visitChanged();
    }
    if (ScreenState *state = route(m_current).state ? route(m_current).state : m_visit.data())
        state->build();
    m_deviceList.setChannelUp(m_channel.socketConnected());
    Q_EMIT rebuilt();
    // The page has let the left screen go (it is deleted later); its state goes after it. What still runs
    // for it finds it gone and ends without a word.
    if (left)
        left->deleteLater();
}

void PageRouter::setCurrentView(Screen screen)
{
    if (m_current == screen)
        return;
    m_current = screen;
    Q_EMIT currentViewChanged();
}

void PageRouter::show(Screen screen)
{
    setCurrentView(screen);
    rebuild();
}

QCoro::Task<> PageRouter::initState()
{
    QPointer<PageRouter> self(this);
    auto store = co_await Preferences::load(m_ctx.effectiveConfigDir(), m_ctx.tokenProtector);
    if (!self)
        co_return;
    if (!store) {
        setRestored(true);
        show(Screen::Login);
        co_return;
    }
    m_ctx.setPrefs(std::move(store));
    co_await restore();
}

QCoro::Task<> PageRouter::restore()
{
    QPointer<PageRouter> self(this);
    setRestored(true);
    const auto stored = m_ctx.prefGet(QStringLiteral("IsloggedIn"));
    if (!stored) {
        show(Screen::Login); // the first screen, now with what the store holds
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
        show(Screen::Login);
        co_return;
    }
    m_ctx.session.signIn(username, token);
    const Session::Guard session = m_ctx.session.guard();
    m_profile.setAccount(m_ctx.prefGet(QStringLiteral("Email")).value_or(QString()),
                         m_ctx.prefGet(QStringLiteral("Mobile")).value_or(QString()));
    // The channel opens at once (on its own thread), while the boards of the last session are read to
    // be listed (offline) until the cloud sends a list; a list from the cloud that is first wins.
    m_channel.connectToServer();
    co_await m_channel.restoreOffline();
    if (!self || !session)
        co_return;
    show(Screen::DeviceList);
}

QCoro::Task<> PageRouter::afterFirstFrame()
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

QCoro::Task<bool> PageRouter::resetFields()
{
    // Every screen's fields as at creation; the text boxes stay the same objects (the password boxes keep
    // their text, the Profile's e-mail and phone boxes are emptied).
    for (ScreenState *screen :
         std::initializer_list<ScreenState *>{&m_login, &m_registration, &m_profile, &m_changePassword,
                                              &m_deviceList, &m_exchange, &m_schedule, &m_scenes})
        screen->resetFields();
    if (m_visit)
        m_visit->resetFields();
    m_profile.profileEmailController()->clear();
    m_profile.profilePhoneController()->clear();
    // The page's own fields; the back target and the shown board's online mark stay.
    setCurrentView(Screen::Login);
    setSelectedDeviceId(0);
    // The earlier session: its channel, token and device list.
    m_ctx.session.signOut();
    co_return co_await m_ctx.prefClear();
}

QCoro::Task<std::optional<bool>> PageRouter::startSession(QString username, QString token,
                                                          QList<QPair<QString, QString>> stored)
{
    QPointer<PageRouter> self(this);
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
    show(Screen::DeviceList);
    // Signed in for this session; the user learns that the next start will not remember it.
    if (!written)
        ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("preferencesNotSaved"));
    m_channel.connectToServer();
    co_return written;
}

QCoro::Task<> PageRouter::endSession(bool rejected)
{
    QPointer<PageRouter> self(this);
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
    setCurrentView(Screen::Login);
    if (!rejected)
        saved = co_await ctx.prefRemove(QStringLiteral("IsloggedIn")) && saved;
    if (!self || !signedOut)
        co_return;
    show(Screen::Login);
    if (rejected)
        co_await ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("sessionEnded"));
    if (!saved)
        ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("logoutNotSaved"));
}

QVariantList PageRouter::drawerEntries() const
{
    const auto entry = [](const char *key, const char *item) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("item"), QString::fromLatin1(item)}};
    };
    if (isLoggedIn())
        return {entry(QT_TRID_NOOP("devices"), "Devices"),
                entry(QT_TRID_NOOP("scenes"), "Scenes"),
                entry(QT_TRID_NOOP("changePassword"), "ChangePassword"),
                entry(QT_TRID_NOOP("profile"), "Profile"),
                entry(QT_TRID_NOOP("logout"), "Logout"),
                entry(QT_TRID_NOOP("otherLanguage"), "Language")};
    return {entry(QT_TRID_NOOP("login"), "Login"), entry(QT_TRID_NOOP("otherLanguage"), "Language")};
}

void PageRouter::openDrawerItem(const QString &item)
{
    openDrawerEntry(item);
}

QCoro::Task<> PageRouter::openDrawerEntry(QString item)
{
    QPointer<PageRouter> self(this);
    if (item == QLatin1String("Logout")) {
        co_await endSession(false);
    } else if (item == QLatin1String("Login")) {
        m_ctx.session.signOut(); // whatever sign-in was under way is dropped
        const bool cleared = co_await m_ctx.prefClear();
        if (!self)
            co_return;
        show(Screen::Login);
        if (!cleared)
            m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("logoutNotSaved"));
    } else if (item == QLatin1String("Language")) {
        switchLanguage();
    } else if (item == QLatin1String("Devices")) {
        show(Screen::DeviceList);
    } else if (item == QLatin1String("Scenes")) {
        show(Screen::Scenes);
    } else if (item == QLatin1String("ChangePassword")) {
        m_changePassword.clearPasswordBoxes();
        show(Screen::ChangePassword);
    } else if (item == QLatin1String("Profile")) {
        m_changePassword.clearPasswordBoxes();
        show(Screen::Profile);
    }
    if (self)
        Q_EMIT drawerItemOpened(item);
}

void PageRouter::goBack()
{
    const Screen back = route(m_current).back;
    if (back == Screen::None)
        return;
    if (back == Screen::DeviceList)
        setSelectedDeviceId(0);
    show(back);
    if (back == Screen::DeviceList)
        m_channel.getSwitches();
}

void PageRouter::backRequested()
{
    if (route(m_current).back == Screen::None)
        confirmExit();
    else
        goBack();
}

bool PageRouter::closeRequested()
{
    if (m_tray.keepsRunningOnClose())
        return true;
    confirmExit();
    return false;
}

void PageRouter::confirmExit()
{
    askToExit();
}

QCoro::Task<> PageRouter::askToExit()
{
    if (!m_ctx.dialogs)
        co_return;
    AppContext &ctx = m_ctx; // the dialog may outlive the page
    const auto result = co_await ctx.dialogs->exitDialog(
        qtTrId("pleaseConfirm"), qtTrId("exitAppConfirmation"), qtTrId("no"), qtTrId("yes"));
    if (result && *result && ctx.appExit)
        ctx.appExit->exitApp();
}
