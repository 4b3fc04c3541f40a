#pragma once

#include "link/DeviceListStore.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <QByteArray>
#include <QString>
#include <string_view>

// An incoming command message of the channel, read by member name.
struct ChannelMessage
{
    bool ok = false;              // the text is a JSON object (and, for "ongetswitches", "data" is a list)
    bool isDeviceList = false;    // "command" is "ongetswitches"
    boost::json::array list;      // its "data" when isDeviceList, in an arena of its own

    ChannelMessage() = default;
    ChannelMessage(ChannelMessage &&) noexcept = default;
    // Keeps the list's arena (see adoptList).
    ChannelMessage &operator=(ChannelMessage &&other) noexcept
    {
        ok = other.ok;
        isDeviceList = other.isDeviceList;
        adoptList(list, std::move(other.list));
        return *this;
    }
};

// Parses one text of the channel. Never throws.
ChannelMessage parseChannelMessage(std::string_view text);

// What tells two texts apart without keeping them: the length and two 64-bit hashes of the UTF-8 bytes.
struct TextFingerprint
{
    qsizetype size = -1; // -1: no text
    size_t hash1 = 0, hash2 = 0;

    static TextFingerprint of(QByteArrayView utf8);
    bool isNull() const { return size < 0; }
    bool operator==(const TextFingerprint &) const = default;
};

// One text of the channel (or the stored list) read where it costs the window nothing: converted to UTF-8
// once, fingerprinted, and parsed unless it repeats `known`. Long free texts of the boards (names,
// descriptions, Wi-Fi names) are cut in the parsed list: no screen shows more than a few hundred
// characters of them, and a board with a description megabytes long would otherwise be held in memory
// several times over.
struct ReadText
{
    ChannelMessage message;
    std::shared_ptr<ListDigest> digest; // made from the parsed list by the digester, if one was given
    QByteArray utf8;             // the text as it came, for the "devices" preference (a repeat's too)
    TextFingerprint fingerprint; // of `utf8`
    bool repeat = false;         // same fingerprint as `known`: not parsed
};

// Longest free text kept in a parsed device list, in bytes of UTF-8.
constexpr size_t kMaxListTextBytes = 16 * 1024;

// `text` is released as soon as it has been converted. With `checkRepeat`, a text whose fingerprint is
// `known` is not parsed.
ReadText readChannelText(QString text, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester = {});
ReadText readChannelText(QByteArray utf8, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester = {});
