#pragma once

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <string_view>

// An incoming command message of the channel, read by member name.
struct ChannelMessage
{
    bool ok = false;              // the text is a JSON object (and, for "ongetswitches", "data" is a list)
    bool isDeviceList = false;    // "command" is "ongetswitches"
    boost::json::array list;      // its "data" when isDeviceList
};

// Parses one text of the channel. Never throws.
ChannelMessage parseChannelMessage(std::string_view text);
