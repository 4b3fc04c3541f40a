#include "account/RegistrationState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/HttpService.h"
#include "core/Json.h"

#include <QPointer>

RegistrationState::RegistrationState(AppContext &context, Navigation &page, QObject *parent)
    : AccountScreen(context, page, parent)
{
    connect(this, &RegistrationState::registerEmailChanged, this,
            [this] { clearErrorWhenFilled("registerEmail", registerEmail()); });
    connect(this, &RegistrationState::registerPasswordChanged, this,
            [this] { clearErrorWhenFilled("registerPassword", registerPassword()); });
}

void RegistrationState::doRegister()
{
    startAction(this, registerAccount(), &RegistrationState::registerFinished);
}

QCoro::Task<> RegistrationState::registerAccount()
{
    // The e-mail and the password are required; the phone and the confirmation may be empty (the cloud
    // judges the confirmation).
    if (!checkRequired({{"registerEmail", registerEmail(), QT_TRID_NOOP("emailEmpty")},
                        {"registerPassword", registerPassword(), QT_TRID_NOOP("passwordEmpty")}})) {
        setRegisterMessage(qtTrId("invalidCredentials"));
        co_return;
    }

    const auto run = startRun();
    if (!run)
        co_return;
    const QString email = registerEmail();
    const QString mobile = registerMobile();
    const QStringList secrets{registerPassword(), registerConfirmPassword()};
    boost::json::object body;
    body["Username"] = email.toStdString();
    body["Password"] = registerPassword().toStdString();
    body["ConfirmPassword"] = registerConfirmPassword().toStdString();
    body["Email"] = email.toStdString();
    body["Mobile"] = mobile.toStdString();
    QPointer<RegistrationState> self(this);
    Navigation &page = m_page;
    const Session::Guard session = m_ctx.session.guard();
    const int screen = page.screenGeneration();
    const AccountReply reply = co_await post(QStringLiteral("register"), std::move(body));
    // The user moved on (another screen, a sign-in or sign-out meanwhile; a language switch is none of them):
    // nobody waits for this answer.
    if (!self || !session || page.screenGeneration() != screen)
        co_return;

    switch (reply.outcome) {
    case AccountReply::Outcome::Failed:
    case AccountReply::Outcome::BadStatus:
    case AccountReply::Outcome::NotJson:
    case AccountReply::Outcome::Undecided:
        // Said plainly: a silent screen would leave the user guessing whether the account exists.
        setRegisterMessage(qtTrId("connectionNotOk"));
        co_return;
    case AccountReply::Outcome::Refused:
        setRegisterMessage(reply.message ? withoutSecrets(*reply.message, secrets)
                                         : qtTrId("connectionNotOk"));
        co_return;
    case AccountReply::Outcome::Succeeded:
        break;
    }

    // The whole answer is checked before anything is wiped: an answer without a token would leave the
    // user signed out of everything with nothing in its place.
    const std::optional<QString> token = reply.text("Token");
    if (!token) {
        setRegisterMessage(qtTrId("connectionNotOk"));
        co_return;
    }
    const auto *isAdminValue = reply.body.if_contains("IsAdmin");
    const QString isAdmin = isAdminValue ? jsonText(*isAdminValue) : QStringLiteral("null");

    // Whoever used the client before is gone: screens, device list, channel and every preference.
    // The new account is known by the e-mail address it was registered with; the Login screen starts
    // with it, and Profile with the address and phone it was registered with.
    co_await page.resetFields();
    if (!self)
        co_return;
    Q_EMIT usernameKnown(email);
    QList<QPair<QString, QString>> stored{{QStringLiteral("IsloggedIn"), QStringLiteral("1")},
                                           {QStringLiteral("IsAdmin"), isAdmin},
                                           {QStringLiteral("AppUsername"), email},
                                           {QStringLiteral("AppToken"), *token},
                                           {QStringLiteral("Email"), email},
                                           {QStringLiteral("Mobile"), mobile}};
    const auto started = co_await page.startSession(email, *token, std::move(stored));
    if (!self || !started)
        co_return;
    Q_EMIT accountOpened(email, mobile);
}
