#pragma once

#include "account/AccountScreen.h"
#include "core/TextHolder.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// The password change screen: the three password fields, their text boxes and the message line. The
// current-password box is also the Profile screen's.
class ChangePasswordState : public AccountScreen
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")

    LV_INPUT(QString, changeCurrentPassword, ChangeCurrentPassword)
    LV_INPUT(QString, changeNewPassword, ChangeNewPassword)
    LV_INPUT(QString, changeConfirmPassword, ChangeConfirmPassword)
    LV_FIELD(QString, changePasswordMessage, ChangePasswordMessage)
    // The text boxes of the three password fields; the drawer empties them.
    LV_FIELD(TextHolder *, currentPasswordController, CurrentPasswordController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, newPasswordController, NewPasswordController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, confirmPasswordController, ConfirmPasswordController, new TextHolder({}, this))

public:
    ChangePasswordState(AppContext &context, Navigation &page, QObject *parent);

    void clearPasswordBoxes()
    {
        currentPasswordController()->clear();
        newPasswordController()->clear();
        confirmPasswordController()->clear();
    }

    // Changes the password ("changepassword"); the user stays signed in with the same token.
    // changePasswordFinished() when it has ended.
    Q_INVOKABLE void changePassword();

Q_SIGNALS:
    // A press of the change button has ended, changed or not.
    void changePasswordFinished();

private:
    QCoro::Task<> sendChange();
};
