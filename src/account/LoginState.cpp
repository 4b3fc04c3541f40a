#include "account/LoginState.h"

#include "account/ProfileState.h"
#include "app/MyHomePageState.h"
#include "core/AppContext.h"
#include "core/HttpService.h"
#include "core/Json.h"
#include "link/Channel.h"

#include <boost/json/object.hpp>

namespace {

// The parts of a successful login reply that are kept; all checked before anything is stored.
struct LoginReply
{
    QString token, isAdmin, email, mobile;
};

enum class ReplyCheck { Ok, NotSuccess, Malformed };

ReplyCheck readLoginReply(const QString &text, LoginReply &out)
{
    const auto v = parseJson(text);
    const auto *obj = v ? v->if_object() : nullptr;
    if (!obj)
        return ReplyCheck::Malformed;
    const auto *success = obj->if_contains("Success");
    if (!success || !success->is_bool() || !success->get_bool())
        return ReplyCheck::NotSuccess;
    const auto *token = obj->if_contains("Token");
    const auto *email = obj->if_contains("Email");
    const auto *mobile = obj->if_contains("Mobile");
    if (!token || !token->is_string() || !email || !email->is_string() || !mobile || !mobile->is_string())
        return ReplyCheck::Malformed;
    const auto *isAdmin = obj->if_contains("IsAdmin");
    out.token = jsonText(*token);
    out.email = jsonText(*email);
    out.mobile = jsonText(*mobile);
    out.isAdmin = isAdmin ? jsonText(*isAdmin) : QStringLiteral("null");
    return ReplyCheck::Ok;
}

} // namespace

LoginState::LoginState(AppContext &context, Channel &channel, MyHomePageState &page)
    : ScreenState(&page), m_ctx(context), m_channel(channel), m_page(page)
{
}

void LoginState::ViewLogin()
{
    // The user-name field takes its starting text once, when the screen is created: the stored user
    // name when nothing has been typed yet. Afterwards the field's own text is what is sent.
    if (m_builtGeneration == m_page.screenGeneration())
        return;
    m_builtGeneration = m_page.screenGeneration();
    if (loginUsername().isEmpty())
        setLoginUsername(m_ctx.prefGet(QStringLiteral("AppUsername")).value_or(QString()));
    setLoginUsernameInitial(loginUsername());
}

void LoginState::openDownloadLink(const QString &file)
{
    if (m_ctx.urlLauncher)
        m_ctx.urlLauncher->openUrl(QUrl(m_ctx.serverUrl + QLatin1Char('/') + file));
}

void LoginState::showRegister()
{
    m_page.show(false, QStringLiteral("Register"));
}

void LoginState::showForgetPassword()
{
    m_page.show(false, QStringLiteral("ForgetPassword"));
}

void LoginState::reset()
{
    setLoginUsername({});
    setLoginUsernameInitial({});
    setLoginPassword({});
    setLoginMessage({});
}

QCoro::Task<> LoginState::_doLogin()
{
    if (loginUsername().isEmpty() || loginPassword().isEmpty()) {
        m_page.setIsLoggedIn(false);
        setLoginMessage(m_page.tr(QStringLiteral("usernameOrPasswordEmpty")));
        m_page.rebuild();
        co_return;
    }

    boost::json::object body;
    body["Username"] = loginUsername().toStdString();
    body["Password"] = loginPassword().toStdString();
    HttpHeaders headers{{"Content-Type", "application/json; charset=UTF-8"}};
    const HttpResponse response =
        co_await m_ctx.httpService().post(QStringLiteral("login"), std::move(body), std::move(headers));
    LoginReply reply;
    const char *failure = nullptr;
    if (response.failed())
        failure = "connectionNotOk";
    else if (response.status != 200)
        failure = "loginFailed";
    else {
        switch (readLoginReply(response.text, reply)) {
        case ReplyCheck::Ok:
            break;
        case ReplyCheck::NotSuccess:
            failure = "usernameOrPasswordWrong";
            break;
        case ReplyCheck::Malformed:
            failure = "connectionNotOk";
            break;
        }
    }
    if (failure) {
        m_page.setIsLoggedIn(false);
        setLoginMessage(m_page.tr(QString::fromLatin1(failure)));
        m_page.rebuild();
        co_return;
    }

    Session &session = m_ctx.session;
    session.appUsername = loginUsername();
    session.appToken = reply.token;
    bool stored = co_await m_ctx.prefSet(QStringLiteral("IsloggedIn"), QStringLiteral("1"));
    stored = co_await m_ctx.prefSet(QStringLiteral("IsAdmin"), reply.isAdmin) && stored;
    stored = co_await m_ctx.prefSet(QStringLiteral("AppUsername"), session.appUsername) && stored;
    stored = co_await m_ctx.prefSet(QStringLiteral("AppToken"), session.appToken) && stored;
    stored = co_await m_ctx.prefSet(QStringLiteral("Email"), reply.email) && stored;
    stored = co_await m_ctx.prefSet(QStringLiteral("Mobile"), reply.mobile) && stored;

    m_page.profile()->setAccount(reply.email, reply.mobile);

    setLoginPassword({});
    setLoginMessage({});
    m_page.setIsLoggedIn(true);
    m_page.setCurrentView(QStringLiteral("Devices"));
    m_page.rebuild();
    // Signed in for this session; the user learns that the next start will not remember it.
    if (!stored)
        m_ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("preferencesNotSaved"));
    co_await m_channel.ConnectToServer();
}
