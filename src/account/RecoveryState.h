#pragma once

#include "core/StateFields.h"

#include <QtQml/qqmlregistration.h>

// The password recovery screen: its three steps (e-mail, code, new password) and their message lines.
class RecoveryState : public ScreenState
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
    using ScreenState::ScreenState;
};
