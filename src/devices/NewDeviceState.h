#pragma once

#include "core/StateFields.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Channel;
class DeviceExchange;
class Navigation;

// The provisioning screen: verify a new board over its access point, hand it the home network, then bind
// it to the account. Its stages add up: the second shows once a login told the board's MAC and chip, the
// third once the board answered the network change.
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
    NewDeviceState(AppContext &context, Channel &channel, DeviceExchange &exchange, Navigation &page, QObject *parent);

    // The screen opens at its first stage with empty fields and messages.
    void startOver();

    QCoro::Task<> _verifyNewDevice();
    Q_INVOKABLE QCoro::QmlTask verifyNewDevice() { return _verifyNewDevice(); }
    QCoro::Task<> _saveWifiNewDevice();
    Q_INVOKABLE QCoro::QmlTask saveWifiNewDevice() { return _saveWifiNewDevice(); }
    QCoro::Task<> _addNewDevice();
    Q_INVOKABLE QCoro::QmlTask addNewDevice() { return _addNewDevice(); }

private:
    AppContext &m_ctx;
    Channel &m_channel;
    DeviceExchange &m_exchange;
    Navigation &m_page;
};
