#pragma once

#include "core/StateFields.h"
#include "devices/DeviceListModel.h"

#include <atomic>
#include <memory>
#include <QtQml/qqmlregistration.h>

class Channel;
class DeviceListStore;
class Navigation;

// The device list screen: one row per board of the account, opening a board's detail or the
// provisioning screen.
class DeviceListState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")
    Q_PROPERTY(DeviceListModel *devices READ devices CONSTANT)
    // No list has come from the cloud since the channel came up: the rows are the stored ones.
    Q_PROPERTY(bool connecting READ connecting NOTIFY connectingChanged)

public:
    DeviceListState(Channel &channel, const DeviceListStore &store, Navigation &page, QObject *parent);
    ~DeviceListState() override;

    DeviceListModel *devices() { return &m_devices; }
    bool connecting() const;
    // The boards of the current list, grouped again only when a new list has arrived.
    const std::vector<DeviceSummary> &deviceSummaries();
    // Boards show online only while the channel is up.
    void setChannelUp(bool up) { m_devices.setChannelUp(up); }

    // The screen's build step.
    void build() override;
    Q_INVOKABLE void openDevice(qint64 id);
    Q_INVOKABLE void addDevice();

Q_SIGNALS:
    void connectingChanged();

private:
    Channel &m_channel;
    const DeviceListStore &m_store;
    Navigation &m_page;
    DeviceListModel m_devices;
    quint64 m_summaryGeneration = ~0ull; // the store generation the rows show
    // A search is typed: the digester makes the search keys with the summaries. Read on its thread.
    std::shared_ptr<std::atomic_bool> m_searching = std::make_shared<std::atomic_bool>(false);
};
