#include "devices/DeviceListState.h"

#include "core/Navigation.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

namespace {

// The boards of a list, grouped on the thread that parsed it, and their search keys while a search is
// typed.
struct SummaryDigest : ListDigest
{
    std::vector<DeviceSummary> summaries;
    std::vector<QString> keys;
    bool taken = false; // the rows have taken the summaries
};

} // namespace

DeviceListState::DeviceListState(Channel &channel, const DeviceListStore &store, Navigation &page,
                                 QObject *parent)
    : ScreenState(parent), m_channel(channel), m_store(store), m_page(page)
{
    connect(&m_channel, &Channel::hasFreshListChanged, this, &DeviceListState::connectingChanged);
    connect(&m_devices, &DeviceListModel::searchingChanged, this,
            [this] { m_searching->store(m_devices.searching()); });
    m_channel.setListDigester(
        [searching = m_searching](const DeviceList &list) -> std::shared_ptr<ListDigest> {
            auto digest = std::make_shared<SummaryDigest>();
            digest->summaries = summarizeDevices(list);
            if (searching->load())
                digest->keys = deviceSearchKeys(list);
            return digest;
        });
}

DeviceListState::~DeviceListState()
{
    m_channel.setListDigester({});
}

bool DeviceListState::connecting() const
{
    return !m_channel.hasFreshList();
}

const std::vector<DeviceSummary> &DeviceListState::deviceSummaries()
{
    if (m_summaryGeneration != m_store.generation()) {
        m_summaryGeneration = m_store.generation();
        // Grouped already when the list was read, unless it came another way.
        if (auto *digest = dynamic_cast<SummaryDigest *>(m_store.digest().get()); digest && !digest->taken) {
            digest->taken = true;
            m_devices.setSummaries(std::move(digest->summaries), m_store.shared(), std::move(digest->keys));
        } else {
            m_devices.setSummaries(summarizeDevices(m_store.list()), m_store.shared());
        }
    }
    return m_devices.summaries();
}

void DeviceListState::build()
{
    deviceSummaries();
}

void DeviceListState::openDevice(qint64 id)
{
    m_page.setSelectedDeviceId(id);
    m_page.show(Screen::DeviceDetail);
    m_channel.readServerDeviceInfo();
}

void DeviceListState::addDevice()
{
    m_page.show(Screen::NewDevice);
}
