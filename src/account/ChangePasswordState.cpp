/*
 * Sends a password change for the signed-in user and shows how it went. changePassword() starts
 * the coroutine sendChange(), which checks the three fields, takes a run, posts the passwords with
 * the session token and then empties the form or shows the cloud's refusal. The constructor ties
 * each field's change signal to clearErrorWhenFilled(), so a message put there by checkRequired()
 * goes once the field holds text.
 */
#include "account/ChangePasswordState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"

#include <QPointer>

ChangePasswordState::ChangePasswordState(AppContext &context, Navigation &page, QObject *parent)
    : AccountScreen(context, page, parent)
{
    connect(this, &ChangePasswordState::changeCurrentPasswordChanged, this,
            [this] { clearErrorWhenFilled("changeCurrentPassword", changeCurrentPassword()); });
    connect(this, &ChangePasswordState::changeNewPasswordChanged, this,
            [this] { clearErrorWhenFilled("changeNewPassword", changeNewPassword()); });
    connect(this, &ChangePasswordState::changeConfirmPasswordChanged, this,
            [this] { clearErrorWhenFilled("changeConfirmPassword", changeConfirmPassword()); });
}

void ChangePasswordState::changePassword()
{
    startAction(this, sendChange(), &ChangePasswordState::changePasswordFinished);
}

QCoro::Task<> ChangePasswordState::sendChange()
{
    if (!checkRequired(
            {{"changeCurrentPassword", changeCurrentPassword(), QT_TRID_NOOP("currentPasswordEmpty")},
             {"changeNewPassword", changeNewPassword(), QT_TRID_NOOP("newPasswordEmpty")},
             {"changeConfirmPassword", changeConfirmPassword(), QT_TRID_NOOP("confirmNewPasswordEmpty")}})) {
        setChangePasswordMessage(qtTrId("passwordsCannotBeEmpty"));
        co_return;
    }
    // Taken after the field check, so a press with an empty field shows its messages without
    // needing a run.
    const auto run = startRun();
    if (!run)
        co_return;
    // Copied before the wait: the fields or the token may have changed by the time a refusal has
    // to be masked.
    const QStringList secrets{changeCurrentPassword(), changeNewPassword(), changeConfirmPassword(),
                              m_ctx.session.token()};
    boost::json::object body;
    body["CurrentPassword"] = changeCurrentPassword().toStdString();
    body["NewPassword"] = changeNewPassword().toStdString();
    body["ConfirmNewPassword"] = changeConfirmPassword().toStdString();
    body["Token"] = m_ctx.session.token().toStdString();
    QPointer<ChangePasswordState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const AccountReply reply = co_await post(QStringLiteral("changepassword"), std::move(body));
    // The object is tested first, since no member may be touched once it is gone. An answer that
    // outlives its session is dropped.
    if (!self || !session)
        co_return;
    if (reply.outcome == AccountReply::Outcome::Succeeded) {
        // This empties only the text holders; the three field values are cleared separately below.
        clearPasswordBoxes();
        setChangePasswordMessage(qtTrId("passwordChangedSuccessfully"));
        setChangeCurrentPassword({});
        setChangeNewPassword({});
        setChangeConfirmPassword({});
    } else if (reply.outcome == AccountReply::Outcome::Refused && reply.message) {
        setChangePasswordMessage(withoutSecrets(*reply.message, secrets));
    } else {
        co_return;
    }
}
