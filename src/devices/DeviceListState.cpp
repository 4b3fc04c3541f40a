#include "devices/DeviceListState.h"

#include "app/MyHomePageState.h"
#include "devices/DeviceDetailState.h"
#include "devices/NewDeviceState.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

DeviceListState::DeviceListState(Channel &channel, const DeviceListStore &store, MyHomePageState &page)
    : ScreenState(&page), m_channel(channel), m_store(store), m_page(page)
{
    connect(&m_channel, &Channel::hasFreshListChanged, this, &DeviceListState::connectingChanged);
}

bool DeviceListState::connecting() const
{
    return !m_channel.hasFreshList();
}

const std::vector<DeviceSummary> &DeviceListState::deviceSummaries()
{
    if (m_summaryGeneration != m_store.generation()) {
        m_summaryGeneration = m_store.generation();
        m_devices.setSummaries(summarizeDevices(m_store.listSwitches()));
    }
    return m_devices.summaries();
}

void DeviceListState::ViewDevices()
{
    m_page.addAppBarAction(QStringLiteral("addDevice"));
    deviceSummaries();
}

void DeviceListState::onDeviceSelected(qint64 id)
{
    // What was typed on a board's screen is never sent for the board opened now.
    m_page.deviceDetail()->clearInputs();
    m_page.setCurrentView(QStringLiteral("DeviceDetail"));
    m_page.setSelectedDeviceId(id);
    m_page.rebuild();
    m_channel.Readerverdeviceinfo();
}

void DeviceListState::onAddevice()
{
    m_page.newDevice()->startOver();
    m_page.setCurrentView(QStringLiteral("NewDevice"));
    m_page.rebuild();
}
