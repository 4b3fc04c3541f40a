#pragma once

#include "core/StateFields.h"

#include <QtQml/qqmlregistration.h>

// The provisioning screen: the home network handed to a new board and the message lines of its stages.
class NewDeviceState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

    LV_INPUT(QString, newWifiUsername, NewWifiUsername)
    LV_INPUT(QString, newWifiPassword, NewWifiPassword)
    LV_FIELD(QString, newWifiMessage, NewWifiMessage)
    LV_FIELD(QString, addDeviceMessage, AddDeviceMessage)
    LV_FIELD(bool, newWifiSent, NewWifiSent, false)

public:
    using ScreenState::ScreenState;
};
