#include "account/RecoveryState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"

#include <QPointer>

namespace {

// The message line of a stage after an answer other than a success: the cloud's words when it gave any,
// and otherwise (no answer, a status other than 200, no JSON, no text "Message") that the connection
// failed, so that no press goes unanswered.
std::optional<QString> refusal(const AccountReply &reply)
{
    // An Undecided answer counts as well, so {"Message": "Try later"} without "Success" is shown
    // as it stands. A Refused answer without a text message gives nothing, and the caller falls
    // back to its own words.
    switch (reply.outcome) {
    case AccountReply::Outcome::Refused:
    case AccountReply::Outcome::Undecided:
        return reply.message;
    default:
        return std::nullopt;
    }
}

} // namespace

RecoveryState::RecoveryState(AppContext &context, Navigation &page, QObject *parent)
    : AccountScreen(context, page, parent)
{
    // A field's error goes as soon as it holds text, without waiting for the next press of the
    // button.
    connect(this, &RecoveryState::recoveryEmailChanged, this,
            [this] { clearErrorWhenFilled("recoveryEmail", recoveryEmail()); });
    connect(this, &RecoveryState::recoveryPinCodeChanged, this,
            [this] { clearErrorWhenFilled("recoveryPinCode", recoveryPinCode()); });
    connect(this, &RecoveryState::recoveryNewPasswordChanged, this,
            [this] { clearErrorWhenFilled("recoveryNewPassword", recoveryNewPassword()); });
    connect(this, &RecoveryState::recoveryConfirmPasswordChanged, this,
            [this] { clearErrorWhenFilled("recoveryConfirmPassword", recoveryConfirmPassword()); });
}

void RecoveryState::sendCode()
{
    startActionUnlessRunning(this, &RecoveryState::sendCodeTask, &RecoveryState::actionFinished);
}

void RecoveryState::verifyPin()
{
    startActionUnlessRunning(this, &RecoveryState::verifyPinTask, &RecoveryState::actionFinished);
}

void RecoveryState::setNewPassword()
{
    startActionUnlessRunning(this, &RecoveryState::setNewPasswordTask, &RecoveryState::actionFinished);
}

QCoro::Task<> RecoveryState::sendCodeTask()
{
    if (!checkRequired({{"recoveryEmail", recoveryEmail(), QT_TRID_NOOP("emailEmpty")}})) {
        setRecoveryEmailMessage(qtTrId("invalidCredentials"));
        co_return;
    }
    boost::json::object body;
    body["Email"] = recoveryEmail().toStdString();
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<RecoveryState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const AccountReply reply = co_await post(QStringLiteral("forgetpassword"), std::move(body));
    if (!self || !session)
        co_return;
    if (reply.outcome == AccountReply::Outcome::Succeeded) {
        setRecoveryEmailMessage(qtTrId("recoveryEmailSent"));
        setRecoveryCodeSent(true);
    } else {
        setRecoveryEmailMessage(refusal(reply).value_or(qtTrId("connectionNotOk")));
    }
}

QCoro::Task<> RecoveryState::verifyPinTask()
{
    if (!checkRequired({{"recoveryPinCode", recoveryPinCode(), QT_TRID_NOOP("pinCodeEmpty")}})) {
        setRecoveryPinMessage(qtTrId("pinCodeEmpty"));
        co_return;
    }
    const QString code = recoveryPinCode();
    boost::json::object body;
    body["Email"] = recoveryEmail().toStdString();
    body["PinCode"] = code.toStdString();
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<RecoveryState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const AccountReply reply = co_await post(QStringLiteral("verifypin"), std::move(body));
    if (!self || !session)
        co_return;
    if (reply.outcome == AccountReply::Outcome::Succeeded) {
        setRecoveryPinVerified(true);
        setRecoveryPinMessage(qtTrId("pinCodeVerified"));
    } else if (const auto message = refusal(reply)) {
        setRecoveryPinVerified(false);
        setRecoveryPinMessage(withoutSecrets(*message, {code}));
    } else {
        setRecoveryPinMessage(qtTrId("connectionNotOk"));
    }
}

QCoro::Task<> RecoveryState::setNewPasswordTask()
{
    if (!checkRequired({{"recoveryNewPassword", recoveryNewPassword(), QT_TRID_NOOP("newPasswordEmpty")},
                        {"recoveryConfirmPassword", recoveryConfirmPassword(),
                         QT_TRID_NOOP("confirmNewPasswordEmpty")}})) {
        setRecoveryPasswordMessage(qtTrId("passwordsCannotBeEmpty"));
        co_return;
    }
    const QStringList secrets{recoveryNewPassword(), recoveryConfirmPassword(), recoveryPinCode()};
    boost::json::object body;
    body["NewPassword"] = recoveryNewPassword().toStdString();
    body["ConfirmNewPassword"] = recoveryConfirmPassword().toStdString();
    body["Email"] = recoveryEmail().toStdString();
    body["PinCode"] = recoveryPinCode().toStdString();
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<RecoveryState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const AccountReply reply = co_await post(QStringLiteral("setnewpassword"), std::move(body));
    if (!self || !session)
        co_return;
    if (reply.outcome == AccountReply::Outcome::Succeeded) {
        setRecoveryPasswordMessage(qtTrId("passwordChangedSuccessfully"));
        setRecoveryNewPassword({});
        setRecoveryConfirmPassword({});
        setRecoveryEmail({});
        setRecoveryPinCode({});
    } else {
        setRecoveryPasswordMessage(refusal(reply) ? withoutSecrets(*refusal(reply), secrets)
                                                  : qtTrId("connectionNotOk"));
    }
}
