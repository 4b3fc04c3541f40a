#pragma once

#include "core/StateFields.h"

#include <QtQml/qqmlregistration.h>

// What a conversation with a board over its own access point leaves behind, shared by provisioning and
// the detail screen's maintenance commands: the board's MAC address and chip identifier, the token of its
// administrator login, and the message line of the verification.
class DeviceExchange : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

    LV_FIELD(QString, deviceMac, DeviceMac)
    LV_FIELD(QString, deviceChip, DeviceChip)
    LV_FIELD(QString, deviceToken, DeviceToken)
    LV_FIELD(QString, verifyMessage, VerifyMessage)

public:
    using ScreenState::ScreenState;
};
