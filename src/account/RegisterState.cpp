#include "account/RegisterState.h"

#include "app/MyHomePageState.h"
#include "core/AppContext.h"
#include "core/HttpService.h"
#include "core/Json.h"
#include "link/Channel.h"

#include <QPointer>

RegisterState::RegisterState(AppContext &context, Channel &channel, MyHomePageState &page)
    : AccountScreen(context, channel, page)
{
    connect(this, &RegisterState::registerEmailChanged, this,
            [this] { clearErrorWhenFilled("registerEmail", registerEmail()); });
    connect(this, &RegisterState::registerPasswordChanged, this,
            [this] { clearErrorWhenFilled("registerPassword", registerPassword()); });
}

void RegisterState::ViewRegister()
{
    QVariantMap viewState = m_page.viewState();
    viewState.insert(QStringLiteral("BackView"), QStringLiteral("Login"));
    m_page.setViewState(viewState);
    m_page.addAppBarAction(QStringLiteral("back"));
}

QCoro::Task<> RegisterState::_doRegister()
{
    // The e-mail and the password are required; the phone and the confirmation may be empty (the cloud
    // judges the confirmation).
    if (!checkRequired({{"registerEmail", registerEmail(), "emailEmpty"},
                        {"registerPassword", registerPassword(), "passwordEmpty"}})) {
        setRegisterMessage(lookup(QStringLiteral("invalidCredentials")));
        m_page.rebuild();
        co_return;
    }

    const QString email = registerEmail();
    const QStringList secrets{registerPassword(), registerConfirmPassword()};
    boost::json::object body;
    body["Username"] = email.toStdString();
    body["Password"] = registerPassword().toStdString();
    body["ConfirmPassword"] = registerConfirmPassword().toStdString();
    body["Email"] = email.toStdString();
    body["Mobile"] = registerMobile().toStdString();
    QPointer<RegisterState> self(this);
    const AccountReply reply = co_await post(QStringLiteral("register"), std::move(body));
    if (!self)
        co_return;

    switch (reply.outcome) {
    case AccountReply::Outcome::Failed:
    case AccountReply::Outcome::BadStatus:
    case AccountReply::Outcome::NotJson:
    case AccountReply::Outcome::Undecided:
        co_return; // the screen stays as it was
    case AccountReply::Outcome::Refused:
        if (reply.message) {
            setRegisterMessage(withoutSecrets(*reply.message, secrets));
            m_page.rebuild();
        }
        co_return;
    case AccountReply::Outcome::Succeeded:
        break;
    }

    // The whole answer is checked before anything is wiped: an answer without a token would leave the
    // user signed out of everything with nothing in its place.
    const std::optional<QString> token = reply.text("Token");
    if (!token) {
        setRegisterMessage(lookup(QStringLiteral("connectionNotOk")));
        m_page.rebuild();
        co_return;
    }
    const auto *isAdminValue = reply.body.if_contains("IsAdmin");
    const QString isAdmin = isAdminValue ? jsonText(*isAdminValue) : QStringLiteral("null");

    // Whoever used the client before is gone: screens, device list, channel and every preference.
    MyHomePageState &page = m_page;
    AppContext &ctx = m_ctx;
    Channel &channel = m_channel;
    bool stored = co_await page.resetFields();

    // The new account is known by the e-mail address it was registered with; the Login screen starts
    // with it.
    Session &session = ctx.session;
    session.appUsername = email;
    session.appToken = *token;
    page.login()->setLoginUsername(email);
    stored = co_await ctx.prefSet(QStringLiteral("IsloggedIn"), QStringLiteral("1")) && stored;
    stored = co_await ctx.prefSet(QStringLiteral("IsAdmin"), isAdmin) && stored;
    stored = co_await ctx.prefSet(QStringLiteral("AppUsername"), session.appUsername) && stored;
    stored = co_await ctx.prefSet(QStringLiteral("AppToken"), session.appToken) && stored;

    page.login()->setLoginMessage({});
    page.setIsLoggedIn(true);
    page.setCurrentView(QStringLiteral("Devices"));
    page.rebuild();
    if (!stored)
        ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("preferencesNotSaved"));
    co_await channel.reconnectWithNewToken();
}
