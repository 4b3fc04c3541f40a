// Any text the channel may receive, read as a message: the reader that skips the tree gives what a
// reading through the whole JSON tree gives.

#include "link/DeviceListMessage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const ChannelMessage message = parseChannelMessage(text);
    // A device list is always a readable message, and only a device list carries entries.
    if (message.isDeviceList && !message.ok)
        std::abort();
    if (!message.isDeviceList && !message.list.empty())
        std::abort();
    const ChannelMessage reference = parseChannelMessageThroughTree(text);
    if (message.ok != reference.ok || message.isDeviceList != reference.isDeviceList ||
        !(message.list == reference.list))
        std::abort();
    return 0;
}
