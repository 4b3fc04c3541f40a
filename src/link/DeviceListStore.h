#pragma once

#include "link/DeviceList.h"

#include <functional>
#include <memory>
#include <QtGlobal>
#include <utility>

// What a screen derives from a device list (the device summaries), made off the UI thread together with
// the read, and kept with the list it was made from. The screens define what it holds.
struct ListDigest
{
    virtual ~ListDigest() = default;
};
using ListDigester = std::function<std::shared_ptr<ListDigest>(const DeviceList &)>;

// The account's device list: the "data" of the last "ongetswitches" message (or of the stored one while
// the channel is down). The channel is its only writer, apart from the reset after a registration.
// The generation changes with every replacement, so views regroup the list only when it is new.
class DeviceListStore
{
public:
    const DeviceList &list() const { return *m_list; }
    // The same list, for work that reads it off the UI thread while the store may move on to another.
    const std::shared_ptr<const DeviceList> &shared() const { return m_list; }
    quint64 generation() const { return m_generation; }
    // What was derived from this list when it was read, if anything; the screen that made it may take
    // its content.
    const std::shared_ptr<ListDigest> &digest() const { return m_digest; }

    // Puts a new list in and hands the one it replaces back (to be freed where it costs nothing).
    std::shared_ptr<const DeviceList> replace(DeviceList list, std::shared_ptr<ListDigest> digest = {})
    {
        std::shared_ptr<const DeviceList> old =
            std::exchange(m_list, std::make_shared<const DeviceList>(std::move(list)));
        m_digest = std::move(digest);
        ++m_generation;
        return old;
    }

private:
    std::shared_ptr<const DeviceList> m_list = std::make_shared<const DeviceList>();
    std::shared_ptr<ListDigest> m_digest;
    quint64 m_generation = 0;
};
