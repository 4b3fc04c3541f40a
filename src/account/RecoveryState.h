#pragma once

#include "account/AccountScreen.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// The password recovery screen: its three stages (e-mail, code, new password), each shown once the cloud
// has accepted the one before, and their message lines.
class RecoveryState : public AccountScreen
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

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

    // Asks the cloud to mail a code to the typed address ("forgetpassword").
    QCoro::Task<> _sendCode();
    Q_INVOKABLE QCoro::QmlTask sendCode() { return _sendCode(); }
    // Proves the typed code ("verifypin").
    QCoro::Task<> _verifyPin();
    Q_INVOKABLE QCoro::QmlTask verifyPin() { return _verifyPin(); }
    // Sets the typed new password with the code ("setnewpassword").
    QCoro::Task<> _setNewPassword();
    Q_INVOKABLE QCoro::QmlTask setNewPassword() { return _setNewPassword(); }
};
