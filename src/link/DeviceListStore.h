#pragma once

#include <boost/json/array.hpp>
#include <QtGlobal>

// The account's device list: the "data" of the last "ongetswitches" message (or of the stored one while
// the channel is down). The channel is its only writer, apart from the reset after a registration.
// The generation changes with every replacement, so views regroup the list only when it is new.
class DeviceListStore
{
public:
    const boost::json::array &listSwitches() const { return m_list; }
    quint64 generation() const { return m_generation; }

    void replace(boost::json::array list)
    {
        m_list = std::move(list);
        ++m_generation;
    }

private:
    boost::json::array m_list;
    quint64 m_generation = 0;
};
