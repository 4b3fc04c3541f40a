#pragma once

#include "core/StateFields.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Channel;
class DeviceExchange;
class Navigation;

// The provisioning screen: verify a new board over its access point, hand it the home network, then bind
// it to the account. Its stages add up: the second shows once a login told the board's MAC and chip, the
// third once the board answered the network change. Made for each visit of the screen, which opens at its
// first stage with empty fields and messages.
class NewDeviceState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the router for each visit of the screen")

    LV_INPUT(QString, newWifiUsername, NewWifiUsername)
    LV_INPUT(QString, newWifiPassword, NewWifiPassword)
    LV_FIELD(QString, newWifiMessage, NewWifiMessage)
    LV_FIELD(QString, addDeviceMessage, AddDeviceMessage)
    LV_FIELD(bool, newWifiSent, NewWifiSent, false)

public:
    NewDeviceState(AppContext &context, Channel &channel, DeviceExchange &exchange, Navigation &page, QObject *parent);

    // Each action runs until its outcome has been shown; `running` is true meanwhile, and actionFinished()
    // follows its end (also when a check ended it at once). A press while an action runs does nothing.
    Q_INVOKABLE void verifyNewDevice();
    Q_INVOKABLE void saveWifiNewDevice();
    Q_INVOKABLE void addNewDevice();

Q_SIGNALS:
    void actionFinished();

private:
    QCoro::Task<> verifyTask();
    QCoro::Task<> saveWifiTask();
    QCoro::Task<> addTask();

    AppContext &m_ctx;
    Channel &m_channel;
    DeviceExchange &m_exchange;
    Navigation &m_page;
};
