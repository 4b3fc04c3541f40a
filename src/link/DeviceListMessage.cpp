#include "link/DeviceListMessage.h"

#include <algorithm>
#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <QHash>
#include <string>

namespace {

namespace json = boost::json;

// Reads a command message event by event (Boost.JSON's basic_parser), keeping only "command" and the
// members of "data"'s entries that the client reads: no tree of the whole text is ever built. A member
// it reads whose value is an object or an array (no cloud sends one) stops it; the text is then read
// through a tree instead, so that both ways give the same result.
class MessageReader
{
public:
    static constexpr size_t max_object_size = size_t(-1);
    static constexpr size_t max_array_size = size_t(-1);
    static constexpr size_t max_key_size = size_t(-1);
    static constexpr size_t max_string_size = size_t(-1);

    explicit MessageReader(size_t textBytes)
    {
        // A little more than a list of boards from a text of that size holds (an entry of the cloud's
        // takes 400 to 500 bytes of text), so that the entries are not moved while the list grows.
        list.reserve(textBytes / 384, textBytes / 4);
    }

    DeviceList list;
    bool isObject = false;    // the document is an object
    bool commandIsList = false;
    bool dataIsList = false;
    bool needsTree = false;

    bool on_document_begin(json::error_code &) { return true; }
    bool on_document_end(json::error_code &) { return true; }

    bool on_object_begin(json::error_code &)
    {
        if (m_skip == 0 && m_level == Level::Document) {
            m_level = Level::Top;
            isObject = true;
            return true;
        }
        if (m_skip == 0 && m_level == Level::Data) {
            m_level = Level::Entry;
            m_entry = nullptr;
            m_field.reset();
            return true;
        }
        return structured();
    }
    bool on_object_end(size_t, json::error_code &) { return leave(); }

    bool on_array_begin(json::error_code &)
    {
        if (m_skip == 0 && m_level == Level::Top && m_topKey == TopKey::Data) {
            m_level = Level::Data;
            dataIsList = true;
            list.clear(); // a later "data" wins
            return true;
        }
        return structured();
    }
    bool on_array_end(size_t, json::error_code &) { return leave(); }

    bool on_key_part(json::string_view part, size_t, json::error_code &)
    {
        if (m_skip == 0)
            m_text.append(part.data(), part.size());
        return true;
    }
    bool on_key(json::string_view part, size_t, json::error_code &)
    {
        if (m_skip > 0)
            return true;
        const std::string_view key = whole(part);
        if (m_level == Level::Top)
            m_topKey = key == "command" ? TopKey::Command : key == "data" ? TopKey::Data : TopKey::Other;
        else
            m_field = listFieldOf(key);
        m_text.clear();
        return true;
    }

    bool on_string_part(json::string_view part, size_t, json::error_code &)
    {
        if (keeps())
            keep(part);
        return true;
    }
    bool on_string(json::string_view part, size_t, json::error_code &)
    {
        if (keeps()) {
            if (!m_text.empty())
                keep(part);
            const std::string_view text =
                m_text.empty() ? std::string_view(part.data(), part.size()) : m_text;
            if (m_level == Level::Top) {
                commandIsList = text == "ongetswitches";
            } else {
                list.set(entry(), *m_field, isFreeText(*m_field) ? boundFreeText(text) : text);
            }
        } else {
            other();
        }
        m_text.clear();
        return true;
    }

    bool on_number_part(json::string_view, json::error_code &) { return true; }
    bool on_int64(int64_t v, json::string_view, json::error_code &) { return scalar(v); }
    bool on_uint64(uint64_t v, json::string_view, json::error_code &) { return scalar(v); }
    bool on_double(double v, json::string_view, json::error_code &) { return scalar(v); }
    bool on_bool(bool v, json::error_code &) { return scalar(v); }
    bool on_null(json::error_code &) { return scalar(nullptr); }
    bool on_comment_part(json::string_view, json::error_code &) { return true; }
    bool on_comment(json::string_view, json::error_code &) { return true; }

private:
    enum class Level { Document, Top, Data, Entry };
    enum class TopKey { Other, Command, Data };

    bool leave()
    {
        if (m_skip > 0)
            --m_skip;
        else if (m_level == Level::Entry)
            m_level = Level::Data;
        else if (m_level == Level::Data)
            m_level = Level::Top;
        else
            m_level = Level::Document;
        return true;
    }
    // An object or an array that is not read: skipped, unless it is the value of a member the client reads.
    bool structured()
    {
        if (m_skip == 0 && m_level == Level::Entry && m_field) {
            needsTree = true;
            return false;
        }
        other();
        ++m_skip;
        return true;
    }
    // Whether the string that comes is kept.
    bool keeps() const
    {
        return m_skip == 0 && ((m_level == Level::Entry && m_field) || (m_level == Level::Top && m_topKey == TopKey::Command));
    }
    template<typename T>
    bool scalar(T v)
    {
        if (m_skip > 0)
            return true;
        if (m_level == Level::Entry && m_field)
            list.set(entry(), *m_field, v);
        else
            other();
        return true;
    }
    // A value that is read no further: at the top, a "command" that is not the list's, or a "data"
    // that is not a list (the last of a member given twice is the one that counts).
    void other()
    {
        if (m_skip > 0 || m_level != Level::Top)
            return;
        if (m_topKey == TopKey::Command)
            commandIsList = false;
        if (m_topKey == TopKey::Data) {
            dataIsList = false;
            list.clear();
        }
    }
    // The entry being read; made at its first member that is read.
    ListEntry &entry()
    {
        if (!m_entry)
            m_entry = &list.append();
        return *m_entry;
    }
    // Adds a part of the string being kept. Of a free text no more is kept than what may be shown and the
    // byte after it, which tells whether the bound falls inside a character (boundFreeText then cuts it as
    // the tree reader does); any other member is kept whole, however long.
    void keep(json::string_view part)
    {
        size_t size = part.size();
        if (m_level == Level::Entry && isFreeText(*m_field))
            size = std::min(size, kMaxListTextBytes + 1 - std::min(m_text.size(), kMaxListTextBytes + 1));
        m_text.append(part.data(), size);
    }
    // A key that came in parts, whole.
    std::string_view whole(json::string_view last)
    {
        if (m_text.empty())
            return {last.data(), last.size()};
        m_text.append(last.data(), last.size());
        return m_text;
    }

    Level m_level = Level::Document;
    TopKey m_topKey = TopKey::Other;
    int m_skip = 0; // depth inside a value that is not read
    std::optional<ListField> m_field;
    ListEntry *m_entry = nullptr;
    std::string m_text; // a key or a string that came in parts (of a free text, its start)
};

// The channel's texts come as Qt strings and are turned into valid UTF-8 before they are read, and the
// stored list was written from them: checking every string again would be a third of the reading. A
// damaged byte in a stored file shows as a replacement character.
json::parse_options readOptions()
{
    json::parse_options options;
    options.allow_invalid_utf8 = true;
    return options;
}

} // namespace

ChannelMessage parseChannelMessageThroughTree(std::string_view text)
{
    ChannelMessage out;
    json::error_code ec;
    json::monotonic_resource scratch(text.size() + 1024);
    const json::value v = json::parse(text, ec, &scratch, readOptions());
    const auto *obj = ec ? nullptr : v.if_object();
    if (!obj)
        return out;
    const auto *command = obj->if_contains("command");
    if (command && command->is_string() && command->get_string() == "ongetswitches") {
        const auto *data = obj->if_contains("data");
        if (!data || !data->is_array())
            return out;
        out.isDeviceList = true;
        out.list = DeviceList::fromJson(data->get_array());
    }
    out.ok = true;
    return out;
}

ChannelMessage parseChannelMessage(std::string_view text)
{
    json::basic_parser<MessageReader> parser(readOptions(), text.size());
    json::error_code ec;
    const size_t read = parser.write_some(false, text.data(), text.size(), ec);
    MessageReader &reader = parser.handler();
    if (reader.needsTree)
        return parseChannelMessageThroughTree(text);
    ChannelMessage out;
    if (ec || read != text.size() || !reader.isObject)
        return out;
    if (reader.commandIsList) {
        if (!reader.dataIsList)
            return out;
        out.isDeviceList = true;
        out.list = std::move(reader.list);
        out.list.squeeze();
    }
    out.ok = true;
    return out;
}

TextFingerprint TextFingerprint::of(QByteArrayView utf8)
{
    return {utf8.size(), qHash(utf8, size_t(0x9e3779b97f4a7c15ull))};
}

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
    if (out.message.isDeviceList && digester)
        out.digest = digester(out.message.list);
    out.utf8 = std::move(utf8);
    return out;
}

ReadText readChannelText(QString text, const TextFingerprint &known, bool checkRepeat,
                         const ListDigester &digester)
{
    QByteArray utf8 = text.toUtf8();
    text = QString(); // the wide copy goes before the read makes another
    utf8.squeeze();   // the conversion reserves three bytes a character
    return readChannelText(std::move(utf8), known, checkRepeat, digester);
}
