// The device list, the switch rows and relay switching.
#include "app/Globals.h"
#include "app/MyHomePageState.h"
#include "devices/DeviceSummary.h"
#include "link/Channel.h"

#include <boost/json.hpp>

const std::vector<DeviceSummary> &MyHomePageState::deviceSummaries()
{
    // Summaries change only with the list, so they are grouped once per list that arrives.
    Globals &g = globals();
    if (m_summaryGeneration != g.listSwitchesGeneration) {
        m_summaryGeneration = g.listSwitchesGeneration;
        m_devices->setSummaries(summarizeDevices(g.listSwitches));
    }
    return m_devices->summaries();
}

void MyHomePageState::ViewDevices()
{
    appBarActions << QStringLiteral("addDevice");
    // Called for its effect alone: the summaries are regrouped here if a newer list has come in.
    deviceSummaries();
}

// Fills the detail fields for selectedDeviceId from the current list: first the board's summary,
// then its switches, then the stored values from its first entry. The fields outlive the call, so
// the two lists are emptied before they are filled.
void MyHomePageState::ViewDeviceDetail()
{
    Globals &g = globals();
    viewState.insert(QStringLiteral("BackView"), QStringLiteral("Devices"));
    appBarActions << QStringLiteral("back");

    selectedDeviceSummary.clear();
    for (const DeviceSummary &s : deviceSummaries()) {
        if (s.id == selectedDeviceId)
            selectedDeviceSummary.append(s.toVariantMap());
    }
    // An id that is not in the list leaves the summary empty, which reads as not connected; the
    // check also guards constFirst, which needs a non-empty list.
    deviceConnected = g.socketConnected && !selectedDeviceSummary.isEmpty()
                      && selectedDeviceSummary.constFirst().toMap().value(QStringLiteral("Connected")).toBool();
    if (!selectedDeviceSummary.isEmpty())
        deviceChip = selectedDeviceSummary.constFirst().toMap().value(QStringLiteral("Chip")).toString();

    m_selectedSwitches.clear();
    // Points into g.listSwitches, so it is good only while that list stays unchanged.
    const boost::json::object *first = nullptr;
    for (const auto &e : g.listSwitches) {
        const auto *entry = e.if_object();
        if (!entry)
            continue;
        const auto *deviceId = entry->if_contains("DeviceId");
        // Only a JSON integer can match; an id held as text is passed over.
        if (!deviceId || !deviceId->is_int64() || deviceId->get_int64() != selectedDeviceId)
            continue;
        // Taken before the Id check, so a board whose first entry has no numeric Id still supplies
        // the stored values below.
        if (!first)
            first = entry;
        const auto *id = entry->if_contains("Id");
        if (!id || !id->is_int64())
            continue; // a switch without a numeric id cannot be switched
        bool ok = false;
        const qint64 value = jsonStringOr(*entry, "Value", QStringLiteral("0")).toLongLong(&ok);
        m_selectedSwitches.append(QVariantMap{
            {QStringLiteral("id"), qint64(id->get_int64())},
            {QStringLiteral("key"), jsonStringOr(*entry, "Key")},
            {QStringLiteral("name"), jsonStringOr(*entry, "Name")},
            {QStringLiteral("description"), jsonStringOr(*entry, "Description")},
            {QStringLiteral("on"), ok && value > 0},
        });
    }
    if (first) {
        selectedDeviceKey = jsonStringOr(*first, "Device.Key");
        storedDescription = jsonStringOr(*first, "Device.Description");
        storedTimeout = jsonStringOr(*first, "Device.DisconnectionTimeOut", QStringLiteral("0"));
        storedWifiUsername = jsonStringOr(*first, "Device.WifiUsername");
    }
}

void MyHomePageState::onDeviceSelected(int id)
{
    // The view and the id are set before rebuild() and the read that follows, so both run with the
    // new selection in place.
    currentView = QStringLiteral("DeviceDetail");
    selectedDeviceId = id;
    rebuild();
    Readerverdeviceinfo();
}

void MyHomePageState::onAddevice()
{
    deviceMac.clear();
    // The detail view fills deviceChip too, so an earlier board's chip is dropped before the new
    // device view is shown.
    deviceChip.clear();
    newWifiSent = false;
    currentView = QStringLiteral("NewDevice");
    rebuild();
}

void MyHomePageState::onSwitchChaged(qint64 id, QString key, bool value)
{
    // With the socket down the user gets an alert and no command is made.
    if (!globals().socketConnected) {
        ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("internetDisconnected"));
        return;
    }
    boost::json::object data;
    data["Id"] = id;
    data["Key"] = key.toStdString();
    data["Value"] = value;
    SendData(commandMessage("updatevalue", data));
}
