#include "devices/DeviceDetailState.h"

#include "app/MyHomePageState.h"
#include "core/AppContext.h"
#include "core/Json.h"
#include "devices/DeviceExchange.h"
#include "devices/DeviceListState.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include <boost/json/object.hpp>

DeviceDetailState::DeviceDetailState(AppContext &context, Channel &channel, const DeviceListStore &store,
                                     DeviceListState &deviceList, MyHomePageState &page)
    : ScreenState(&page), m_ctx(context), m_channel(channel), m_store(store), m_deviceList(deviceList),
      m_page(page)
{
    m_pendingTimer.setSingleShot(true);
    m_pendingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pendingTimer, &QTimer::timeout, this, &DeviceDetailState::expirePending);
}

void DeviceDetailState::ViewDeviceDetail()
{
    const qint64 selected = m_page.selectedDeviceId();
    QVariantMap viewState = m_page.viewState();
    viewState.insert(QStringLiteral("BackView"), QStringLiteral("Devices"));
    m_page.setViewState(viewState);
    m_page.addAppBarAction(QStringLiteral("back"));

    QVariantList summary;
    for (const DeviceSummary &s : m_deviceList.deviceSummaries()) {
        if (s.id == selected)
            summary.append(s.toVariantMap());
    }
    setSelectedDeviceSummary(summary);
    const QVariantMap first = summary.isEmpty() ? QVariantMap() : summary.constFirst().toMap();
    m_page.setDeviceConnected(m_channel.socketConnected() && first.value(QStringLiteral("Connected")).toBool());
    if (!summary.isEmpty())
        m_page.exchange()->setDeviceChip(first.value(QStringLiteral("Chip")).toString());

    // The rows and stored values change only with the list or the selection.
    const bool newList = m_builtGeneration != m_store.generation();
    if (!newList && m_builtDevice == selected && !m_rowsStale)
        return;
    m_builtGeneration = m_store.generation();
    m_builtDevice = selected;
    m_rowsStale = false;

    std::vector<SwitchRow> rows;
    const boost::json::object *firstEntry = nullptr;
    for (const auto &e : m_store.listSwitches()) {
        const auto *entry = e.if_object();
        if (!entry)
            continue;
        const auto *deviceId = entry->if_contains("DeviceId");
        if (!deviceId || !deviceId->is_int64() || deviceId->get_int64() != selected)
            continue;
        if (!firstEntry)
            firstEntry = entry;
        const auto *id = entry->if_contains("Id");
        if (!id || !id->is_int64())
            continue; // a switch without a numeric id cannot be switched
        bool ok = false;
        const qint64 value = jsonStringOr(*entry, "Value", QStringLiteral("0")).toLongLong(&ok);
        SwitchRow row{id->get_int64(), jsonStringOr(*entry, "Key"), jsonStringOr(*entry, "Name"),
                      jsonStringOr(*entry, "Description"), ok && value > 0};
        if (const auto p = m_pending.constFind(row.id); p != m_pending.constEnd()) {
            if ((newList && p->value == row.on) || p->deadline.hasExpired()) {
                m_pending.remove(row.id); // confirmed by the list, or waited long enough: the list rules
            } else {
                row.on = p->value;
                row.pending = true;
            }
        }
        rows.push_back(std::move(row));
    }
    m_switches.setRows(std::move(rows));
    if (firstEntry) {
        setSelectedDeviceKey(jsonStringOr(*firstEntry, "Device.Key"));
        setStoredDescription(jsonStringOr(*firstEntry, "Device.Description"));
        setStoredTimeout(jsonStringOr(*firstEntry, "Device.DisconnectionTimeOut", QStringLiteral("0")));
        setStoredWifiUsername(jsonStringOr(*firstEntry, "Device.WifiUsername"));
    }
}

void DeviceDetailState::onSwitchChaged(qint64 id, const QString &key, bool value)
{
    if (!m_channel.socketConnected()) {
        m_ctx.ShowSimpleAlert(QStringLiteral("errorTitle"), QStringLiteral("internetDisconnected"));
        return;
    }
    boost::json::object data;
    data["Id"] = id;
    data["Key"] = key.toStdString();
    data["Value"] = value;
    m_channel.SendData(Channel::commandMessage("updatevalue", data));

    m_pending.insert(id, PendingSwitch{value, QDeadlineTimer(m_ctx.timing.switchPending)});
    m_pendingTimer.start(m_ctx.timing.switchPending);
    m_rowsStale = true;
    m_page.rebuild();
}

void DeviceDetailState::expirePending()
{
    qint64 next = -1; // the soonest remaining wait, in ms
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->deadline.hasExpired()) {
            it = m_pending.erase(it);
            m_rowsStale = true;
        } else {
            const qint64 left = it->deadline.remainingTime();
            next = next < 0 ? left : std::min(next, left);
            ++it;
        }
    }
    if (next >= 0)
        m_pendingTimer.start(int(next));
    if (m_rowsStale)
        m_page.rebuild();
}
