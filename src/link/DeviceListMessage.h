#pragma once

#include "link/DeviceList.h"
#include "link/DeviceListStore.h"

#include <QByteArray>
#include <QString>
#include <string_view>

// An incoming command message of the channel, read by member name.
struct ChannelMessage
{
    bool ok = false;           // the text is a JSON object (and, for "ongetswitches", "data" is a list)
    bool isDeviceList = false; // "command" is "ongetswitches"
    DeviceList list;           // its "data" when isDeviceList
};

// Reads one text of the channel. A device list is read straight into its entries, without a JSON tree.
// Never throws.
ChannelMessage parseChannelMessage(std::string_view text);
// The same through a JSON tree of the whole text: slower; for the texts the reader above hands over, and
// the reference it is checked against.
ChannelMessage parseChannelMessageThroughTree(std::string_view text);

// What tells two texts apart without keeping them: the length and two 64-bit hashes of the UTF-8 bytes.
struct TextFingerprint
{
    qsizetype size = -1; // -1: no text
    size_t hash = 0;     // one pass of Qt's hash (64 bits): a megabyte list costs a fraction of a ms

    static TextFingerprint of(QByteArrayView utf8);
    bool isNull() const { return size < 0; }
    bool operator==(const TextFingerprint &) const = default;
};

// One text of the channel (or the stored list) read where it costs the window nothing: converted to UTF-8
// once, fingerprinted, and read unless it repeats `known`.
struct ReadText
{
    ChannelMessage message;
    std::shared_ptr<ListDigest> digest; // made from the parsed list by the digester, if one was given
    QByteArray utf8;             // the text as it came, for the "devices" preference (a repeat's too)
    TextFingerprint fingerprint; // of `utf8`
    bool repeat = false;         // same fingerprint as `known`: not parsed
};

// `text` is released as soon as it has been converted. With `checkRepeat`, a text whose fingerprint is
// `known` is not parsed.
ReadText readChannelText(QString text, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester = {});
ReadText readChannelText(QByteArray utf8, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester = {});
