/*
 * Signs the user in and prepares the login form. build() fills in the user name once per screen
 * generation, and doLogin() starts the coroutine signIn(), which posts the name and password, has
 * readLoginReply() check the answer and passes the result to Navigation::startSession().
 * accountOpened() follows only when the session has started. The coroutine waits twice, and after
 * each wait it checks that this object still exists before using it.
 */
#include "account/LoginState.h"

#include "account/ProfileState.h"
#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/HttpService.h"
#include "core/Json.h"

#include <boost/json/object.hpp>
#include <QPointer>

namespace {

// The parts of a successful login reply that are kept; all checked before anything is stored.
struct LoginReply
{
    QString token, isAdmin, email, mobile;
};

enum class ReplyCheck { Ok, NotSuccess, Malformed };

// Fills `out` only when it returns Ok. "Success" is judged before the other members, so a refusal
// without a token is NotSuccess, not Malformed.
ReplyCheck readLoginReply(const QString &text, LoginReply &out)
{
    const auto v = parseJson(text);
    const auto *obj = v ? v->if_object() : nullptr;
    if (!obj)
        return ReplyCheck::Malformed;
    const auto *success = obj->if_contains("Success");
    // A missing or non-boolean "Success" counts as a refusal here, whereas AccountReply::read()
    // calls it Undecided.
    if (!success || !success->is_bool() || !success->get_bool())
        return ReplyCheck::NotSuccess;
    const auto *token = obj->if_contains("Token");
    const auto *email = obj->if_contains("Email");
    const auto *mobile = obj->if_contains("Mobile");
    if (!token || !token->is_string() || !email || !email->is_string() || !mobile || !mobile->is_string())
        return ReplyCheck::Malformed;
    // "IsAdmin" is optional: without it the login still succeeds and the text "null" is kept.
    const auto *isAdmin = obj->if_contains("IsAdmin");
    out.token = jsonText(*token);
    out.email = jsonText(*email);
    out.mobile = jsonText(*mobile);
    out.isAdmin = isAdmin ? jsonText(*isAdmin) : QStringLiteral("null");
    return ReplyCheck::Ok;
}

} // namespace

LoginState::LoginState(AppContext &context, Navigation &page, QObject *parent)
    : ScreenState(parent), m_ctx(context), m_page(page)
{
}

void LoginState::build()
{
    // The user-name field takes its starting text once, when the screen is created: the stored user
    // name when nothing has been typed yet. Afterwards the field's own text is what is sent.
    if (m_builtGeneration == m_page.screenGeneration())
        return;
    // Noted before the setters run, so a build() call reached through their change signals would
    // return at once.
    m_builtGeneration = m_page.screenGeneration();
    if (loginUsername().isEmpty())
        setLoginUsername(m_ctx.prefGet(QStringLiteral("AppUsername")).value_or(QString()));
    setLoginUsernameInitial(loginUsername());
}

void LoginState::openDownloadLink(const QString &file)
{
    // The slash is added here, so `file` comes without a leading one. Without a launcher the call
    // does nothing.
    if (m_ctx.urlLauncher)
        m_ctx.urlLauncher->openUrl(QUrl(m_ctx.serverUrl + QLatin1Char('/') + file));
}

void LoginState::showRegister()
{
    m_page.show(Screen::Registration);
}

void LoginState::showForgetPassword()
{
    m_page.show(Screen::Recovery);
}

// Leaves m_builtGeneration alone, so build() fills the name in again only after the screen
// generation has changed.
void LoginState::reset()
{
    setLoginUsername({});
    setLoginUsernameInitial({});
    setLoginPassword({});
    setLoginMessage({});
}

void LoginState::doLogin()
{
    startAction(this, signIn(), &LoginState::loginFinished);
}

QCoro::Task<> LoginState::signIn()
{
    if (loginUsername().isEmpty() || loginPassword().isEmpty()) {
        setLoginMessage(qtTrId("usernameOrPasswordEmpty"));
        co_return;
    }
    // One sign-in at a time: a second press while the first runs sends nothing.
    const auto run = startRun();
    if (!run)
        co_return;

    QPointer<LoginState> self(this);
    AppContext &ctx = m_ctx;
    Navigation &page = m_page;
    const Session::Guard session = ctx.session.guard();
    const int screen = page.screenGeneration();
    // Copied before the wait, so the name stored and given to the session is the one that was
    // sent, even if the field is edited meanwhile.
    const QString username = loginUsername();
    boost::json::object body;
    body["Username"] = username.toStdString();
    body["Password"] = loginPassword().toStdString();
    HttpHeaders headers{{"Content-Type", "application/json; charset=UTF-8"}};
    const HttpResponse response =
        co_await ctx.httpService().post(QStringLiteral("login"), std::move(body), std::move(headers));
    // The user moved on (another screen, another sign-in, a sign-out; a language switch is none of them):
    // this answer is for nobody.
    if (!self || !session || page.screenGeneration() != screen)
        co_return;
    LoginReply reply;
    // Holds the id of the message to show; null means the login succeeded. For example, status 500
    // gives "loginFailed", status 200 with "Success" false gives "usernameOrPasswordWrong", and
    // status 200 with a body that is not JSON gives "connectionNotOk", the same as no answer.
    const char *failure = nullptr;
    if (response.failed())
        failure = QT_TRID_NOOP("connectionNotOk");
    else if (response.status != 200)
        failure = QT_TRID_NOOP("loginFailed");
    else {
        switch (readLoginReply(response.text, reply)) {
        case ReplyCheck::Ok:
            break;
        case ReplyCheck::NotSuccess:
            failure = QT_TRID_NOOP("usernameOrPasswordWrong");
            break;
        case ReplyCheck::Malformed:
            failure = QT_TRID_NOOP("connectionNotOk");
            break;
        }
    }
    // The typed password stays in its field after a failure, because it is cleared only further
    // down.
    if (failure) {
        setLoginMessage(qtTrId(failure));
        co_return;
    }

    setLoginPassword({});
    setLoginMessage({});
    // "AppUsername" is the key build() reads to offer the name on a later login screen.
    QList<QPair<QString, QString>> stored{{QStringLiteral("IsloggedIn"), QStringLiteral("1")},
                                           {QStringLiteral("IsAdmin"), reply.isAdmin},
                                           {QStringLiteral("AppUsername"), username},
                                           {QStringLiteral("AppToken"), reply.token},
                                           {QStringLiteral("Email"), reply.email},
                                           {QStringLiteral("Mobile"), reply.mobile}};
    const auto started = co_await page.startSession(username, reply.token, std::move(stored));
    // Starting the session is a second wait, during which this object may have gone, so it is
    // tested again before the signal is emitted.
    if (!self || !started)
        co_return;
    Q_EMIT accountOpened(reply.email, reply.mobile);
}
