#pragma once

#include "core/StateFields.h"

#include <QtQml/qqmlregistration.h>

// The Registration screen: the new account's fields and the message line under its button.
class RegisterState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

    LV_INPUT(QString, registerPassword, RegisterPassword)
    LV_INPUT(QString, registerConfirmPassword, RegisterConfirmPassword)
    LV_INPUT(QString, registerEmail, RegisterEmail)
    LV_INPUT(QString, registerMobile, RegisterMobile)
    LV_FIELD(QString, registerMessage, RegisterMessage)

public:
    using ScreenState::ScreenState;
};
