#pragma once

#include "core/CloudReply.h"
#include "core/StateFields.h"
#include "devices/SwitchListModel.h"

#include <functional>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Channel;
class DeviceExchange;
class DeviceListState;
class DeviceListStore;
class Navigation;

// The device detail screen: the selected board's status, its switch rows, and the inputs and stored
// values of its settings (description, disconnection timeout, time zone, Wi-Fi). Made for each visit of the
// screen, so nothing typed for one board is ever sent for another.
class DeviceDetailState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the router for each visit of the screen")
    Q_PROPERTY(SwitchListModel *switches READ switches CONSTANT)

    LV_INPUT(QString, descriptionInput, DescriptionInput)
    LV_INPUT(QString, timeoutInput, TimeoutInput)
    LV_INPUT(QString, timeZoneInput, TimeZoneInput)
    LV_INPUT(QString, detailWifiUsername, DetailWifiUsername)
    LV_INPUT(QString, detailWifiPassword, DetailWifiPassword)
    LV_FIELD(QString, detailWifiMessage, DetailWifiMessage)
    LV_FIELD(QString, selectedDeviceKey, SelectedDeviceKey)
    LV_FIELD(QString, storedDescription, StoredDescription)
    LV_FIELD(QString, storedTimeout, StoredTimeout)
    LV_FIELD(QString, storedTimeZone, StoredTimeZone)
    LV_FIELD(QString, storedWifiUsername, StoredWifiUsername)
    // The selected board's summary (a one-element list; empty when the board is not in the list).
    LV_FIELD(QVariantList, selectedDeviceSummary, SelectedDeviceSummary)
    // The selected board is not in the list (removed here or elsewhere): the screen says so.
    LV_FIELD(bool, deviceMissing, DeviceMissing, false)

public:
    DeviceDetailState(AppContext &context, Channel &channel, const DeviceListStore &store,
                      DeviceListState &deviceList, DeviceExchange &exchange, Navigation &page,
                      QObject *parent);

    SwitchListModel *switches() { return &m_switches; }

    // The screen's build step.
    void build() override;
    // Asks the cloud to set a relay; the row shows the new state once a list carries it.
    Q_INVOKABLE void setRelay(qint64 id, const QString &key, bool value);

    // Each action runs until its outcome has been shown; `running` is true meanwhile, and actionFinished()
    // follows its end (also when a check ended it at once). A press while an action runs does nothing.

    // Stores the typed time zone ([+|-]H[H]:MM) of the selected board.
    Q_INVOKABLE void saveTimeZone();
    // Stores the typed disconnection timeout (whole minutes; the stored one when nothing was typed).
    Q_INVOKABLE void changeDisconnectionTime();

    // The screen's own buttons.
    Q_INVOKABLE void saveDescription();
    Q_INVOKABLE void removeDevice();
    Q_INVOKABLE void refresh();
    // Opens the board's firmware pre-update page in the browser, once the user has confirmed.
    Q_INVOKABLE void updateDevice();

    // Commands to the board itself, over its access point (DeviceMaintenance.cpp).
    Q_INVOKABLE void saveWifiDeviceDetail();
    Q_INVOKABLE void restartDevice();
    Q_INVOKABLE void resetFactoryDevice();

Q_SIGNALS:
    void actionFinished();

private:
    // A relay flipped from here: shown in the state asked for until a list carries it or the wait ends.
    struct PendingSwitch
    {
        bool value;
        QDeadlineTimer deadline;
    };
    void expirePending();
    QCoro::Task<> saveTimeZoneTask();
    QCoro::Task<> changeDisconnectionTimeTask();
    QCoro::Task<> saveDescriptionTask();
    QCoro::Task<> saveWifiTask();
    QCoro::Task<> removeConfirmed(QString key);
    // Asks with a confirmation dialog and runs `action` once the user has confirmed; actionFinished() when
    // the user said no or the action has ended.
    using BoardAction = std::function<QCoro::Task<>(DeviceDetailState &)>;
    QCoro::Task<> confirmThen(QString title, QString message, BoardAction action);
    // One exchange with `endpoint` as its command; the outcome in one dialog.
    QCoro::Task<> runBoardCommand(QString endpoint, QString successText);
    // Posts a cloud request about one board: "Token", "Key", then `field` with `value` when given.
    QCoro::Task<CloudReply> postForBoard(QString path, QString key, const char *field = nullptr,
                                         QString value = {});

    AppContext &m_ctx;
    Channel &m_channel;
    const DeviceListStore &m_store;
    DeviceListState &m_deviceList;
    DeviceExchange &m_exchange; // the board exchange, shared with provisioning
    Navigation &m_page;
    SwitchListModel m_switches;
    quint64 m_builtGeneration = ~0ull; // the list and board the rows were last built from
    qint64 m_builtDevice = 0;
    bool m_built = false;              // the first build, when the fields take their starting texts, is done
    bool m_rowsStale = false;          // a flip or an ended wait changes the rows without a new list
    QHash<qint64, PendingSwitch> m_pending; // by relay id
    QTimer m_pendingTimer;
};
