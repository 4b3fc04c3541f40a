#include "link/DeviceListMessage.h"

#include <boost/json/parse.hpp>

ChannelMessage parseChannelMessage(std::string_view text)
{
    ChannelMessage out;
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(text, ec);
    if (ec)
        return out;
    auto *obj = v.if_object();
    if (!obj)
        return out;
    const auto *command = obj->if_contains("command");
    if (command && command->is_string() && command->get_string() == "ongetswitches") {
        auto *data = obj->if_contains("data");
        if (!data || !data->is_array())
            return out;
        out.isDeviceList = true;
        out.list = std::move(data->get_array());
    }
    out.ok = true;
    return out;
}
