#pragma once

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

// The members of a device-list entry ("data" of "ongetswitches": one relay of one board, with the board's
// own members repeated in each of its relays) that the client reads.
enum class ListField : uint8_t {
    Id,                   // "Id": the relay
    Key,                  // "Key"
    Name,                 // "Name"
    Description,          // "Description"
    Value,                // "Value"
    DeviceId,             // "DeviceId": the board the relay belongs to
    BoardId,              // "Device.Id"
    BoardKey,             // "Device.Key"
    BoardName,            // "Device.Name"
    BoardDescription,     // "Device.Description"
    Connected,            // "Device.Connected"
    Chip,                 // "Device.Chip"
    Mac,                  // "Device.Mac"
    DisconnectionTimeOut, // "Device.DisconnectionTimeOut"
    TimeZone,             // "Device.TimeZone"
    WifiUsername,         // "Device.WifiUsername"
};
inline constexpr size_t kListFieldCount = 16;
// The member names on the wire, by field.
inline constexpr std::array<std::string_view, kListFieldCount> kListFieldNames = {
    "Id",         "Key",         "Name",       "Description",
    "Value",      "DeviceId",    "Device.Id",  "Device.Key",
    "Device.Name", "Device.Description", "Device.Connected", "Device.Chip",
    "Device.Mac", "Device.DisconnectionTimeOut", "Device.TimeZone", "Device.WifiUsername"};
// The field a member name stands for; nothing for a member the client does not read.
std::optional<ListField> listFieldOf(std::string_view name);
// The free texts of a board and a relay, kept up to kMaxListTextBytes.
bool isFreeText(ListField f);

// Longest free text kept in a device list, in bytes of UTF-8. No screen shows more than a few hundred
// characters of a name or a description, and a board with a description megabytes long would otherwise
// be held in memory several times over.
constexpr size_t kMaxListTextBytes = 16 * 1024;
// The longest start of a free text that is kept: at most kMaxListTextBytes, never inside a character.
std::string_view boundFreeText(std::string_view text);

// One member as it came: any JSON kind. Texts live in the list's text pool. Its kind is kept apart from
// it (ListEntry), so that an entry takes 144 bytes instead of 256.
struct ListValue
{
    enum class Kind : uint8_t { Absent, Null, Bool, Int64, Uint64, Double, String, Json };
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
        struct
        {
            uint32_t at, size;
        } text; // String, and Json: the compact JSON text of an object or an array
    };
    ListValue() : i(0) {}
};

// One entry: its members, by field.
struct ListEntry
{
    std::array<ListValue::Kind, kListFieldCount> kinds{};
    std::array<ListValue, kListFieldCount> values;
};

class DeviceList;

// An entry read through its list.
class ListEntryRef
{
public:
    ListEntryRef(const DeviceList &list, const ListEntry &entry) : m_list(&list), m_entry(&entry) {}

    bool has(ListField f) const { return kind(f) != ListValue::Kind::Absent; }
    // The member when it is a whole number that fits 64 bits with a sign.
    std::optional<int64_t> int64(ListField f) const;
    // The member when it is a string.
    std::optional<std::string_view> string(ListField f) const;
    // The member as a JSON value; null when it is absent.
    boost::json::value value(ListField f) const;
    // The text form of a member (a string as it is, any other value as its JSON text); `fallback` when it
    // is absent or null.
    QString text(ListField f, const QString &fallback = {}) const;

    bool operator==(const ListEntryRef &other) const;

private:
    ListValue::Kind kind(ListField f) const { return m_entry->kinds[size_t(f)]; }
    const ListValue &at(ListField f) const { return m_entry->values[size_t(f)]; }
    std::string_view pooled(const ListValue &v) const;

    const DeviceList *m_list;
    const ListEntry *m_entry;
};

// The account's device list: its entries in their order, and one pool for all their texts. Entries that
// are not objects, or have none of the members read, are left out.
class DeviceList
{
public:
    // The entries of a parsed "data" list (the reader of tests, tools and of the texts the fast reader
    // hands over; see DeviceListMessage.cpp).
    static DeviceList fromJson(const boost::json::array &entries);
    // The entries back as JSON objects with their members in the order of ListField.
    boost::json::array toJson() const;

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    ListEntryRef at(size_t i) const { return {*this, m_entries[i]}; }

    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ListEntryRef;
        using difference_type = std::ptrdiff_t;
        Iterator(const DeviceList *list, size_t i) : m_list(list), m_i(i) {}
        ListEntryRef operator*() const { return m_list->at(m_i); }
        Iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_i == other.m_i; }

    private:
        const DeviceList *m_list;
        size_t m_i;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, m_entries.size()}; }

    // Writing, entry by entry: a new entry at the end, then its members (the last one set wins).
    ListEntry &append() { return m_entries.emplace_back(); }
    void set(ListEntry &entry, ListField f, std::nullptr_t) { slot(entry, f, ListValue::Kind::Null); }
    void set(ListEntry &entry, ListField f, bool v) { slot(entry, f, ListValue::Kind::Bool).b = v; }
    void set(ListEntry &entry, ListField f, int64_t v) { slot(entry, f, ListValue::Kind::Int64).i = v; }
    void set(ListEntry &entry, ListField f, uint64_t v) { slot(entry, f, ListValue::Kind::Uint64).u = v; }
    void set(ListEntry &entry, ListField f, double v) { slot(entry, f, ListValue::Kind::Double).d = v; }
    void set(ListEntry &entry, ListField f, std::string_view text) { pool(slot(entry, f, ListValue::Kind::String), text); }
    // Any JSON value; an object or an array is kept as its JSON text.
    void set(ListEntry &entry, ListField f, const boost::json::value &v);
    void clear()
    {
        m_entries.clear();
        m_texts.clear();
    }
    void reserve(size_t entries, size_t textBytes)
    {
        m_entries.reserve(entries);
        m_texts.reserve(textBytes);
    }
    // Gives back what was reserved beyond half as much again as is used.
    void squeeze();

    bool operator==(const DeviceList &other) const;

private:
    friend class ListEntryRef;
    static ListValue &slot(ListEntry &entry, ListField f, ListValue::Kind kind)
    {
        entry.kinds[size_t(f)] = kind;
        return entry.values[size_t(f)];
    }
    void pool(ListValue &v, std::string_view text);

    std::vector<ListEntry> m_entries;
    std::string m_texts;
};
