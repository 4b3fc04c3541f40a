#pragma once

#include "account/AccountScreen.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

// The Registration screen: the new account's fields and the message line under its button. A successful
// registration wipes the page and the preferences of whoever used the client before and signs the new
// account in.
class RegistrationState : public AccountScreen
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")

    LV_INPUT(QString, registerPassword, RegisterPassword)
    LV_INPUT(QString, registerConfirmPassword, RegisterConfirmPassword)
    LV_INPUT(QString, registerEmail, RegisterEmail)
    LV_INPUT(QString, registerMobile, RegisterMobile)
    LV_FIELD(QString, registerMessage, RegisterMessage)

public:
    RegistrationState(AppContext &context, Navigation &page, QObject *parent);

    // Creates the account from the typed fields and signs it in; registerFinished() when it has ended.
    Q_INVOKABLE void doRegister();

Q_SIGNALS:
    // A press of the register button has ended, with an account or not.
    void registerFinished();

private:
    QCoro::Task<> registerAccount();
};
