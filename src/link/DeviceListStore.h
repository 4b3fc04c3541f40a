#pragma once

#include <boost/json/array.hpp>
#include <functional>
#include <memory>
#include <QtGlobal>

// Moves a list into `to` together with the memory it lives in. A device list is parsed into a memory
// resource of its own (one arena, freed in one go), and Boost.JSON's move assignment would copy it into
// the target's resource instead; moving by construction keeps the arena.
inline void adoptList(boost::json::array &to, boost::json::array &&from) noexcept
{
    std::destroy_at(&to);
    std::construct_at(&to, std::move(from));
}

// What a screen derives from a device list (the device summaries), made off the UI thread together with
// the parse, and kept with the list it was made from. The screens define what it holds.
struct ListDigest
{
    virtual ~ListDigest() = default;
};
using ListDigester = std::function<std::shared_ptr<ListDigest>(const boost::json::array &)>;

// The account's device list: the "data" of the last "ongetswitches" message (or of the stored one while
// the channel is down). The channel is its only writer, apart from the reset after a registration.
// The generation changes with every replacement, so views regroup the list only when it is new.
class DeviceListStore
{
public:
    const boost::json::array &listSwitches() const { return m_list; }
    quint64 generation() const { return m_generation; }
    // What was derived from this list when it was read, if anything; the screen that made it may take
    // its content.
    const std::shared_ptr<ListDigest> &digest() const { return m_digest; }

    // Puts a new list in and hands the one it replaces back (to be freed where it costs nothing).
    boost::json::array replace(boost::json::array list, std::shared_ptr<ListDigest> digest = {})
    {
        boost::json::array old(std::move(m_list));
        adoptList(m_list, std::move(list));
        m_digest = std::move(digest);
        ++m_generation;
        return old;
    }

private:
    boost::json::array m_list;
    std::shared_ptr<ListDigest> m_digest;
    quint64 m_generation = 0;
};
