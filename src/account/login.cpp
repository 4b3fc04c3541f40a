// The Login screen and signing in.
#include "account/HttpService.h"
#include "app/AppDictionary.h"
#include "app/Globals.h"
#include "app/MyHomePageState.h"
#include "app/Ports.h"
#include "app/Preferences.h"
#include "devices/DeviceSummary.h"
#include "link/Channel.h"

#include <boost/json.hpp>

namespace {

boost::json::object loginBody(const QString &username, const QString &password)
{
    boost::json::object body;
    body["Username"] = username.toStdString();
    body["Password"] = password.toStdString();
    return body;
}

HttpHeaders jsonHeaders()
{
    return {{"Content-Type", "application/json; charset=UTF-8"}};
}

// The parts of a successful login reply that are kept; all checked before anything is stored.
struct LoginReply
{
    QString token, isAdmin, email, mobile;
};

// NotSuccess is a readable JSON object whose Success isn't true; Malformed is a body that is no
// JSON object, or a successful one that lacks a needed text. _doLogin shows a different message
// for each.
enum class ReplyCheck { Ok, NotSuccess, Malformed };

// Checks in order: JSON object, then Success, then the three texts. `out` is filled only once all
// have passed, so it is untouched unless the result is Ok. A Success of "true" in quotes is not a
// bool and gives NotSuccess; a true Success without Mobile gives Malformed.
ReplyCheck readLoginReply(const QString &text, LoginReply &out)
{
    boost::system::error_code ec;
    // Kept in a named variable because the string_view below only borrows these bytes while
    // parsing.
    const QByteArray utf8 = text.toUtf8();
    // With `ec` passed, bad JSON is reported through it instead of being thrown.
    const boost::json::value v = boost::json::parse(std::string_view(utf8.constData(), size_t(utf8.size())), ec);
    const auto *obj = ec ? nullptr : v.if_object();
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
    // Optional, unlike the three above: a reply without it still signs in, and the text "null" is
    // kept.
    const auto *isAdmin = obj->if_contains("IsAdmin");
    out.token = jsonText(*token);
    out.email = jsonText(*email);
    out.mobile = jsonText(*mobile);
    out.isAdmin = isAdmin ? jsonText(*isAdmin) : QStringLiteral("null");
    return ReplyCheck::Ok;
}

} // namespace

void MyHomePageState::ViewLogin()
{
    // The user-name field takes its starting text once, when the screen is created: the stored user
    // name when nothing has been typed yet. Afterwards the field's own text is what is sent.
    if (m_loginGeneration == m_screenGeneration)
        return;
    // Marked before the field is filled, so further calls for the same screen generation return
    // above and leave the typed name alone.
    m_loginGeneration = m_screenGeneration;
    if (loginUsername.isEmpty()) {
        loginUsername = prefGet(QStringLiteral("AppUsername")).value_or(QString());
        loginUsernameInitial = loginUsername;
    } else {
        loginUsernameInitial = loginUsername;
    }
}

// `file` is relative to the server and needs no leading slash, as one is added here. Without an
// installed launcher the call does nothing.
void MyHomePageState::openDownloadLink(const QString &file)
{
    Globals &g = globals();
    if (g.urlLauncher)
        g.urlLauncher->openUrl(QUrl(g.serverUrl + QLatin1Char('/') + file));
}

// Runs in three steps: check the fields, ask the cloud, then store and show the result. Nothing is
// stored until the reply has passed every check.
QCoro::Task<> MyHomePageState::_doLogin()
{
    Globals &g = globals();
    if (loginUsername.isEmpty() || loginPassword.isEmpty()) {
        isLoggedIn = false;
        loginMessage = tr(QString::fromLatin1("usernameOrPasswordEmpty"));
        rebuild();
        co_return;
    }

    const HttpResponse response =
        co_await g.httpService().post(QString::fromLatin1("login"), loginBody(loginUsername, loginPassword), jsonHeaders());
    LoginReply reply;
    // The dictionary key of the message to show; still null after the checks means the login
    // succeeded.
    const char *failure = nullptr;
    // From the outside in: the request itself, then the status, then the body. A 500 ends as
    // "loginFailed" with its body unread, while a 200 whose Success is false ends as
    // "usernameOrPasswordWrong".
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
    // One exit for all failures: the typed name and password stay in their fields for another try.
    if (failure) {
        isLoggedIn = false;
        loginMessage = tr(QString::fromLatin1(failure));
        rebuild();
        co_return;
    }

    g.appUsername = loginUsername;
    g.appToken = reply.token;
    co_await prefSet(QString::fromLatin1("IsloggedIn"), QString::fromLatin1("1"));
    co_await prefSet(QString::fromLatin1("IsAdmin"), reply.isAdmin);
    co_await prefSet(QString::fromLatin1("AppUsername"), g.appUsername);
    co_await prefSet(QString::fromLatin1("AppToken"), g.appToken);
    co_await prefSet(QString::fromLatin1("Email"), reply.email);
    co_await prefSet(QString::fromLatin1("Mobile"), reply.mobile);

    profileEmail = reply.email;
    profilePhone = reply.mobile;
    replaceHolder(profileEmailController, profileEmail);
    replaceHolder(profilePhoneController, profilePhone);

    // The password is dropped from the field once it has been accepted; the user name stays.
    loginPassword.clear();
    loginMessage.clear();
    isLoggedIn = true;
    // Set together with isLoggedIn before the single rebuild, since the screen is chosen from
    // both.
    currentView = QString::fromLatin1("Devices");
    rebuild();
    co_await ConnectToServer();
}
