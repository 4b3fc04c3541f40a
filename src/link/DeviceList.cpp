/*
 * Turns the entries of a parsed JSON list into typed records of fixed size, reads single members
 * out of them and writes them back as JSON. `fromJson` finds the field by member name and `set`
 * stores a kind and a value for it, with the bytes of strings, objects and arrays appended to one
 * string shared by the whole list. The kind decides how a stored value may be read, so readers
 * look at it first. Views from `string` point into the shared string: they need the list alive and
 * its texts unchanged.
 */
#include "link/DeviceList.h"

#include "core/Json.h"

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

std::optional<ListField> listFieldOf(std::string_view name)
{
    // Looked up for every member of every entry: by length, and among the names of one length by the
    // letter where they differ, so that one comparison tells.
    using F = ListField;
    // Length and letter only pick the candidate; the full comparison decides. "Nope" has the
    // length of "Name", is compared with it and gives nothing.
    const auto is = [name](F f) -> std::optional<ListField> {
        if (name == kListFieldNames[size_t(f)])
            return f;
        return std::nullopt;
    };
    switch (name.size()) {
    case 2:
        return is(F::Id);
    case 3:
        return is(F::Key);
    case 4:
        return is(F::Name);
    case 5:
        return is(F::Value);
    case 8:
        return is(F::DeviceId);
    case 9:
        return is(F::BoardId);
    case 10: // Device.Key, Device.Mac
        // Index 7 is the first letter after "Device.". Any letter but K leads to Mac, where the
        // comparison turns other names away.
        return is(name[7] == 'K' ? F::BoardKey : F::Mac);
    case 11: // Description, Device.Name, Device.Chip
        return is(name[7] == 'N' ? F::BoardName : name[7] == 'C' ? F::Chip : F::Description);
    case 15:
        return is(F::TimeZone);
    case 16:
        return is(F::Connected);
    case 18:
        return is(F::BoardDescription);
    case 19:
        return is(F::WifiUsername);
    case 27:
        return is(F::DisconnectionTimeOut);
    }
    return std::nullopt;
}

bool isFreeText(ListField f)
{
    return f == ListField::Description || f == ListField::BoardName || f == ListField::BoardDescription ||
           f == ListField::WifiUsername;
}

std::string_view boundFreeText(std::string_view text)
{
    if (text.size() <= kMaxListTextBytes)
        return text;
    // `text[cut]` is the first byte left out, and it exists because the text is longer than the
    // limit. If a three-byte character starts at 16383, byte 16384 is a continuation byte
    // (10xxxxxx), so the cut steps back to 16383 and the whole character goes.
    size_t cut = kMaxListTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    return text.substr(0, cut);
}

std::string_view ListEntryRef::pooled(const ListValue &v) const
{
    return std::string_view(m_list->m_texts).substr(v.text.at, v.text.size);
}

std::optional<int64_t> ListEntryRef::int64(ListField f) const
{
    // Nothing is converted: 5.0 was stored as a Double and gives nothing here.
    if (kind(f) == ListValue::Kind::Int64)
        return at(f).i;
    return std::nullopt;
}

std::optional<std::string_view> ListEntryRef::string(ListField f) const
{
    if (kind(f) == ListValue::Kind::String)
        return pooled(at(f));
    return std::nullopt;
}

boost::json::value ListEntryRef::value(ListField f) const
{
    const ListValue &v = at(f);
    switch (kind(f)) {
    // Absent and null look the same to the caller; `has` tells them apart.
    case ListValue::Kind::Absent:
    case ListValue::Kind::Null:
        return nullptr;
    case ListValue::Kind::Bool:
        return v.b;
    case ListValue::Kind::Int64:
        return v.i;
    case ListValue::Kind::Uint64:
        return v.u;
    case ListValue::Kind::Double:
        return v.d;
    case ListValue::Kind::String:
        return boost::json::string(pooled(v));
    case ListValue::Kind::Json: {
        // Written by serialize() from what was read, which let damaged bytes of a stored list through:
        // read it back the same way, and never throw.
        boost::json::parse_options options;
        options.allow_invalid_utf8 = true;
        boost::json::error_code ec;
        boost::json::value parsed = boost::json::parse(pooled(v), ec, {}, options);
        if (ec)
            return nullptr;
        return parsed;
    }
    }
    return nullptr;
}

QString ListEntryRef::text(ListField f, const QString &fallback) const
{
    const ListValue &v = at(f);
    const ListValue::Kind k = kind(f);
    // An empty string counts as present: it comes back empty, not as `fallback`.
    if (k == ListValue::Kind::Absent || k == ListValue::Kind::Null)
        return fallback;
    if (k == ListValue::Kind::String) {
        const std::string_view s = pooled(v);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    return jsonText(value(f));
}

bool ListEntryRef::operator==(const ListEntryRef &other) const
{
    for (size_t f = 0; f < kListFieldCount; ++f) {
        const ListValue::Kind k = m_entry->kinds[f];
        // The kinds must match before the unions are compared, so an Int64 1 differs from a Double
        // 1.0, and null from absent.
        if (k != other.m_entry->kinds[f])
            return false;
        const ListValue &a = m_entry->values[f];
        const ListValue &b = other.m_entry->values[f];
        switch (k) {
        case ListValue::Kind::Absent:
        case ListValue::Kind::Null:
            break;
        case ListValue::Kind::Bool:
            if (a.b != b.b)
                return false;
            break;
        case ListValue::Kind::Int64:
        case ListValue::Kind::Uint64:
            // Both integer kinds fill the same 64 bits, so comparing them as unsigned is exact for
            // negative numbers too.
            if (a.u != b.u)
                return false;
            break;
        case ListValue::Kind::Double:
            if (!(a.d == b.d))
                return false;
            break;
        case ListValue::Kind::String:
        case ListValue::Kind::Json:
            // Compares the bytes, not the offsets, which depend on what else each list holds.
            // Objects with the same members in another order differ.
            if (pooled(a) != other.pooled(b))
                return false;
            break;
        }
    }
    return true;
}

void DeviceList::pool(ListValue &v, std::string_view text)
{
    // An offset stays right when the string grows and moves, where a pointer would not. With 10
    // bytes pooled, "Lamp" gets at 10 and size 4. Setting a field again leaves its earlier text in
    // the pool until `clear`.
    v.text.at = uint32_t(m_texts.size());
    v.text.size = uint32_t(text.size());
    m_texts.append(text);
}

void DeviceList::squeeze()
{
    // With 100 entries a capacity of 150 stays and 151 is shrunk. Shrinking can move the entries,
    // so references from `append` must not be used afterwards.
    if (m_entries.capacity() > m_entries.size() + m_entries.size() / 2)
        m_entries.shrink_to_fit();
    if (m_texts.capacity() > m_texts.size() + m_texts.size() / 2)
        m_texts.shrink_to_fit();
}

void DeviceList::set(ListEntry &entry, ListField f, const boost::json::value &v)
{
    switch (v.kind()) {
    case boost::json::kind::null:
        set(entry, f, nullptr);
        break;
    case boost::json::kind::bool_:
        set(entry, f, v.get_bool());
        break;
    case boost::json::kind::int64:
        set(entry, f, v.get_int64());
        break;
    case boost::json::kind::uint64:
        set(entry, f, v.get_uint64());
        break;
    case boost::json::kind::double_:
        set(entry, f, v.get_double());
        break;
    case boost::json::kind::string: {
        // Free texts are bounded here only; the overload taking a `string_view` stores what it is
        // given.
        const std::string_view text = v.get_string();
        set(entry, f, isFreeText(f) ? boundFreeText(text) : text);
        break;
    }
    case boost::json::kind::array:
    case boost::json::kind::object:
        // Kept whole even in a free-text field, since a cut would leave JSON that cannot be parsed
        // back.
        pool(slot(entry, f, ListValue::Kind::Json), boost::json::serialize(v));
        break;
    }
}

DeviceList DeviceList::fromJson(const boost::json::array &entries)
{
    DeviceList list;
    list.m_entries.reserve(entries.size());
    for (const auto &e : entries) {
        const auto *object = e.if_object();
        if (!object)
            continue;
        ListEntry *entry = nullptr;
        for (const auto &member : *object) {
            const std::optional<ListField> f = listFieldOf(member.key());
            if (!f)
                continue;
            // The entry is made at the first known member, so an object without one adds nothing.
            // The pointer stays good for the rest of the object because no other entry is appended
            // meanwhile.
            if (!entry)
                entry = &list.append();
            list.set(*entry, *f, member.value());
        }
    }
    return list;
}

boost::json::array DeviceList::toJson() const
{
    boost::json::array out;
    out.reserve(m_entries.size());
    for (const ListEntryRef entry : *this) {
        boost::json::object object;
        for (size_t f = 0; f < kListFieldCount; ++f) {
            // A null member is written as null and only absent ones are left out, so reading the
            // result back keeps the difference.
            if (entry.has(ListField(f)))
                object[kListFieldNames[f]] = entry.value(ListField(f));
        }
        out.push_back(std::move(object));
    }
    return out;
}

bool DeviceList::operator==(const DeviceList &other) const
{
    if (size() != other.size())
        return false;
    for (size_t i = 0; i < size(); ++i) {
        // Goes position by position: the same entries in another order make a different list.
        if (!(at(i) == other.at(i)))
            return false;
    }
    return true;
}
