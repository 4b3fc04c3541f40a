#pragma once

#include "core/StateFields.h"
#include "core/TextHolder.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The Profile screen: the account's e-mail and phone, the current password and the verification code.
class ProfileState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

    LV_INPUT(QString, profileCurrentPassword, ProfileCurrentPassword)
    LV_INPUT(QString, profileEmail, ProfileEmail)
    LV_INPUT(QString, profilePhone, ProfilePhone)
    LV_INPUT(QString, profileVerifyCode, ProfileVerifyCode)
    // The verification block under the form: shown once the cloud has sent a code.
    LV_FIELD(QStringList, profileVerifyBlock, ProfileVerifyBlock)
    LV_FIELD(TextHolder *, profileEmailController, ProfileEmailController, new TextHolder({}, this))
    LV_FIELD(TextHolder *, profilePhoneController, ProfilePhoneController, new TextHolder({}, this))

public:
    using ScreenState::ScreenState;

    // The account's e-mail and phone as the cloud or the store gives them: the fields and new text
    // holders for the Profile screen's two text fields.
    void setAccount(const QString &email, const QString &phone);
};
