#pragma once

#include "core/StateFields.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Navigation;

// The Login screen: the typed user name and password, the message line under the button, signing in and
// the links that lead away from it.
class LoginState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")

    LV_INPUT(QString, loginUsername, LoginUsername)
    LV_FIELD(QString, loginUsernameInitial, LoginUsernameInitial) // the field's text when it is created
    LV_INPUT(QString, loginPassword, LoginPassword)
    LV_FIELD(QString, loginMessage, LoginMessage)

public:
    LoginState(AppContext &context, Navigation &page, QObject *parent);

    // The screen's build step.
    void build() override;
    // Signs in with the typed user name and password; loginFinished() when it has ended.
    Q_INVOKABLE void doLogin();
    // Opens a download under the cloud's address in the system browser ("windowsapp.zip", ...).
    Q_INVOKABLE void openDownloadLink(const QString &file);
    Q_INVOKABLE void showRegister();
    Q_INVOKABLE void showForgetPassword();
    // Empties every field (registration's reset).
    void reset();

Q_SIGNALS:
    // Signed in with this e-mail address and phone, for the Profile screen.
    void accountOpened(const QString &email, const QString &phone);
    // A press of the sign-in button has ended, signed in or not.
    void loginFinished();

private:
    QCoro::Task<> signIn();

    AppContext &m_ctx;
    Navigation &m_page;
    int m_builtGeneration = -1; // screen generation at which the fields were created
};
