#pragma once

#include "account/AccountScreen.h"
#include "core/TextHolder.h"

#include <QCoroTask>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The Profile screen: the account's e-mail and phone, the current password and the verification code. A
// change takes two steps: "saveprofile" has a code mailed to the new address, "saveverifyprofile" sends
// it back and gets the account's user name and a new token.
class ProfileState : public AccountScreen
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")

    LV_INPUT(QString, profileCurrentPassword, ProfileCurrentPassword)
    LV_INPUT(QString, profileEmail, ProfileEmail)
    LV_INPUT(QString, profilePhone, ProfilePhone)
    LV_INPUT(QString, profileVerifyCode, ProfileVerifyCode)
    // The verification block under the form, by its elements ("codeSentPrompt", "verifyCode",
    // "saveButton"): shown once the cloud has sent a code; empty while no code is pending.
    LV_FIELD(QStringList, profileVerifyBlock, ProfileVerifyBlock)
    LV_FIELD(TextHolder *, profileEmailController, ProfileEmailController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, profilePhoneController, ProfilePhoneController, new TextHolder({}, this))

Q_SIGNALS:
    // A verified change has been saved: the password boxes are emptied.
    void profileSaved();
    // A press of the first step's button has ended, with a code on its way or not.
    void saveProfileFinished();
    // A press of the verification block's save button has ended, saved or not.
    void saveVerifyFinished();

public:
    ProfileState(AppContext &context, Navigation &page, QObject *parent);

    // The account's e-mail and phone as the cloud or the store gives them: the fields and new text
    // holders for the Profile screen's two text fields.
    void setAccount(const QString &email, const QString &phone);

    // The first step: asks for a code to the new address; saveProfileFinished() when it has ended.
    Q_INVOKABLE void saveProfile();
    // The verification block's save button: the second step once a code is typed; saveVerifyFinished()
    // when it has ended.
    Q_INVOKABLE void saveVerify();

private:
    QCoro::Task<> requestCode();
    QCoro::Task<> verify();
    // The second step: sends the code back, keeps the new user name and token.
    QCoro::Task<> sendVerifiedProfile();
    // Both steps send the same form, in this key order.
    boost::json::object profileBody() const;
};
