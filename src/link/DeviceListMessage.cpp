#include "link/DeviceListMessage.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <QHash>

namespace {

// An arena for one parsed text: every node and string of the tree is carved from a few large blocks and
// freed with them, instead of one allocation each (most of the cost of a large list was the allocator).
// The first block is about as large as the tree of a device list of that text.
boost::json::storage_ptr arenaFor(size_t textBytes)
{
    return boost::json::make_shared_resource<boost::json::monotonic_resource>(textBytes + 1024);
}

} // namespace

ChannelMessage parseChannelMessage(std::string_view text)
{
    ChannelMessage out;
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(text, ec, arenaFor(text.size()));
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
        adoptList(out.list, std::move(data->get_array()));
    }
    out.ok = true;
    return out;
}

TextFingerprint TextFingerprint::of(QByteArrayView utf8)
{
    return {utf8.size(), qHash(utf8, size_t(0)), qHash(utf8, size_t(0x9e3779b97f4a7c15ull))};
}

namespace {

// Cuts a string to at most `max` bytes at a character boundary of its UTF-8; true when it was cut.
bool cutText(boost::json::string &s, size_t max)
{
    if (s.size() <= max)
        return false;
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    s.resize(cut);
    return true;
}

void boundFreeTexts(boost::json::array &entries)
{
    static constexpr std::string_view keys[] = {"Description", "Device.Description", "Device.Name",
                                                "Device.WifiUsername"};
    bool cut = false;
    for (auto &e : entries) {
        auto *entry = e.if_object();
        if (!entry)
            continue;
        for (std::string_view key : keys) {
            if (auto *v = entry->if_contains(key); v && v->is_string())
                cut = cutText(v->get_string(), kMaxListTextBytes) || cut;
        }
    }
    // The arena still holds the long texts in full: a copy into a new one keeps only what was kept.
    if (cut) {
        boost::json::array bounded(entries, arenaFor(0));
        adoptList(entries, std::move(bounded));
    }
}

} // namespace

ReadText readChannelText(QByteArray utf8, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester)
{
    ReadText out;
    out.fingerprint = TextFingerprint::of(utf8);
    if (checkRepeat && out.fingerprint == known) {
        out.repeat = true;
        out.utf8 = std::move(utf8); // still wanted when an earlier write of it failed
        return out;
    }
    out.message = parseChannelMessage(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (out.message.isDeviceList) {
        boundFreeTexts(out.message.list);
        if (digester)
            out.digest = digester(out.message.list);
    }
    out.utf8 = std::move(utf8);
    return out;
}

ReadText readChannelText(QString text, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester)
{
    QByteArray utf8 = text.toUtf8();
    text = QString(); // the wide copy goes before the parse makes another
    utf8.squeeze();   // the conversion reserves three bytes a character
    return readChannelText(std::move(utf8), known, checkRepeat, digester);
}
