#pragma once

#include "account/AccountScreen.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// The password recovery screen: its three stages (e-mail, code, new password), each shown once the cloud
// has accepted the one before, and their message lines. Made for each visit of the screen.
class RecoveryState : public AccountScreen
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the router for each visit of the screen")

    LV_INPUT(QString, recoveryEmail, RecoveryEmail)
    LV_FIELD(QString, recoveryEmailMessage, RecoveryEmailMessage)
    LV_INPUT(QString, recoveryPinCode, RecoveryPinCode)
    LV_FIELD(QString, recoveryPinMessage, RecoveryPinMessage)
    LV_INPUT(QString, recoveryNewPassword, RecoveryNewPassword)
    LV_INPUT(QString, recoveryConfirmPassword, RecoveryConfirmPassword)
    LV_FIELD(QString, recoveryPasswordMessage, RecoveryPasswordMessage)
    LV_FIELD(bool, recoveryCodeSent, RecoveryCodeSent, false)
    LV_FIELD(bool, recoveryPinVerified, RecoveryPinVerified, false)

public:
    RecoveryState(AppContext &context, Navigation &page, QObject *parent);

    // Each action runs until its outcome has been shown; `running` is true meanwhile, and actionFinished()
    // follows its end (also when a check ended it at once). A press while an action runs does nothing.

    // Asks the cloud to mail a code to the typed address ("forgetpassword").
    Q_INVOKABLE void sendCode();
    // Proves the typed code ("verifypin").
    Q_INVOKABLE void verifyPin();
    // Sets the typed new password with the code ("setnewpassword").
    Q_INVOKABLE void setNewPassword();

Q_SIGNALS:
    void actionFinished();

private:
    QCoro::Task<> sendCodeTask();
    QCoro::Task<> verifyPinTask();
    QCoro::Task<> setNewPasswordTask();
};
