/*
 * Reads a fetched schedule from JSON into three records and writes a record back as JSON.
 * readRelaySchedules() picks one object for each of the names Relay1 to Relay3 and passes it
 * through a Reader, whose methods fill a field or leave an error; the first error drops the whole
 * result. An absent or null member is no error. Days and times become typed values on the way in
 * and text again in relayRecordJson(), while durations stay text until durationJson() makes a
 * number or null of them.
 */
#include "scheduler/RelayRecord.h"

#include <boost/json/serialize.hpp>
#include <QLocale>
#include <QStringList>

namespace {

QString fromJson(const boost::json::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A decimal whole number with an optional sign, blanks around it allowed ("7", " 07", "+5", "-1");
// nothing for anything else, an empty text and a number beyond 64 bits included.
std::optional<qint64> parseWhole(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype digitsFrom = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (digitsFrom == text.size())
        return std::nullopt;
    // With only digits let through after the one sign, "+-5" and "1 2" are refused here, and the
    // magnitude below is never negative, so negating it cannot overflow.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    }
    // toLongLong refuses a leading '+', so the sign is taken off first.
    bool ok = false;
    const qint64 magnitude = text.mid(digitsFrom).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return text.front() == u'-' ? -magnitude : magnitude;
}

// The text form of a fetched duration: a text as it is, a number in decimal, anything else as JSON.
QString valueText(const boost::json::value &v)
{
    switch (v.kind()) {
    case boost::json::kind::string:
        return fromJson(v.get_string());
    case boost::json::kind::int64:
        return QString::number(v.get_int64());
    case boost::json::kind::uint64:
        return QString::number(v.get_uint64());
    case boost::json::kind::double_:
        // The shortest form that reads back as the same double: 1.5 gives "1.5", without trailing
        // digits.
        return QString::number(v.get_double(), 'g', QLocale::FloatingPointShortest);
    default: {
        const std::string text = boost::json::serialize(v);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    }
}

// Typed access to one schedule object, which must outlive the reader. On an absent or null member
// the methods succeed and leave `out` as it was, so the caller sets defaults first; days() is the
// exception.
struct Reader
{
    const boost::json::object &object;
    QString error;

    const boost::json::value *present(std::string_view key) const
    {
        const auto *v = object.if_contains(key);
        return v && !v->is_null() ? v : nullptr;
    }
    bool fail(std::string_view key, const char *what)
    {
        error = QStringLiteral("\"%1\" %2").arg(QString::fromUtf8(key.data(), qsizetype(key.size())),
                                                QString::fromLatin1(what));
        return false;
    }

    bool whole(std::string_view key, qint64 &out)
    {
        const auto *v = present(key);
        if (!v)
            return true;
        if (v->is_int64()) {
            out = v->get_int64();
            return true;
        }
        // The bound keeps the cast from wrapping to a negative number: 9223372036854775807 passes,
        // one more is refused. A double is refused too, even 1.0.
        if (v->is_uint64() && v->get_uint64() <= quint64(std::numeric_limits<qint64>::max())) {
            out = qint64(v->get_uint64());
            return true;
        }
        return fail(key, "is not a whole number");
    }
    bool text(std::string_view key, QString &out)
    {
        const auto *v = present(key);
        if (!v)
            return true;
        if (!v->is_string())
            return fail(key, "is not a text");
        out = fromJson(v->get_string());
        return true;
    }
    // Of the whole numbers just 1 means on: 0, 2 and -1 all read as off without an error.
    bool timerFlag(std::string_view key, bool &out)
    {
        const auto *v = present(key);
        if (!v)
            return true;
        if (v->is_bool())
            out = v->get_bool(); // what the client itself writes
        else if (v->is_int64())
            out = v->get_int64() == 1;
        else if (v->is_uint64())
            out = false; // a whole number beyond 64-bit signed range is not 1
        else
            return fail(key, "is neither a whole number nor a boolean");
        return true;
    }
    bool days(std::string_view key, QList<bool> &out)
    {
        // A missing member leaves `t` empty, which parses to seven cleared flags, so on success
        // `out` is overwritten in every case.
        QString t;
        if (!text(key, t))
            return false;
        const auto parsed = parseDaysOfWeek(t);
        if (!parsed)
            return fail(key, "holds a part that is not a whole number");
        out = *parsed;
        return true;
    }
    bool time(std::string_view key, QTime &out)
    {
        const auto *v = present(key);
        if (!v)
            return true;
        if (!v->is_string())
            return fail(key, "is not a text");
        // Unlike an empty list of days, an empty time text is an error: it has no colon to split
        // at.
        const auto parsed = parseTimeOfDay(fromJson(v->get_string()));
        if (!parsed)
            return fail(key, "is not a time of day");
        out = *parsed;
        return true;
    }
    // Cannot fail, since valueText() has a text for each JSON kind; a member holding true becomes
    // "true".
    void duration(std::string_view key, QString &out) const
    {
        if (const auto *v = present(key))
            out = valueText(*v);
    }
};

} // namespace

// All or nothing: one bad member in one relay gives no records at all. A null `data` counts as an
// empty list and yields three default records. `error` may be null and is written only on failure.
std::optional<RelayRecords> readRelaySchedules(const boost::json::value &data, QString *error)
{
    auto failWith = [error](const QString &why) -> std::optional<RelayRecords> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    static const boost::json::array none;
    const boost::json::array *list = &none;
    if (data.is_array())
        list = &data.get_array();
    else if (!data.is_null())
        return failWith(QStringLiteral("the schedule is neither a list nor null"));
    // Checked for the whole list up front, because get_object() in the search below throws on
    // anything but an object.
    for (const auto &element : *list) {
        if (!element.is_object())
            return failWith(QStringLiteral("an element of the schedule is not an object"));
    }

    // Stands in for a relay that the list does not name, so that the same reading code runs and
    // finds each member absent.
    static const boost::json::object empty;
    RelayRecords records;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Relay" + std::to_string(n);
        const boost::json::object *selected = &empty;
        // The first element with exactly this name wins; later duplicates and elements with other
        // names are ignored.
        for (const auto &element : *list) {
            const auto *elementName = element.get_object().if_contains("Name");
            if (elementName && elementName->is_string() && elementName->get_string() == name) {
                selected = &element.get_object();
                break;
            }
        }
        RelayRecord &r = records[size_t(n - 1)];
        // Defaults for members that may be missing, so they must come before the reads: Relay2
        // without an "Id" keeps 1.
        r.relayId = n - 1;
        r.relayName = QString::fromStdString(name);
        Reader read{*selected, {}};
        // The chain stops at the first failure, so `error` names that member, as in: Relay2:
        // "StartTime" is not a time of day.
        if (!read.whole("Id", r.relayId) || !read.text("Name", r.relayName)
            || !read.timerFlag("TimerEnabled", r.timerEnabled) || !read.days("DaysOfWeek", r.selectedDays)
            || !read.time("StartTime", r.startTimeOfDay) || !read.time("EndTime", r.endTimeOfDay))
            return failWith(QString::fromStdString(name) + QStringLiteral(": ") + read.error);
        read.duration("OnDuration", r.onDuration);
        read.duration("OffDuration", r.offDuration);
    }
    return records;
}

// Day numbers separated by commas, to seven flags: "1,3" sets indexes 1 and 3. An empty text means
// no days, but an empty part, as in "1,,3", refuses the whole text.
std::optional<QList<bool>> parseDaysOfWeek(const QString &text)
{
    QList<bool> days(7, false);
    if (text.isEmpty())
        return days;
    for (const QStringView part : QStringView(text).split(u',')) {
        const auto day = parseWhole(part);
        if (!day)
            return std::nullopt;
        // A whole number outside 0 to 6 is dropped without an error, and the test also keeps the
        // index inside the list: "1,9" sets index 1 alone.
        if (*day >= 0 && *day <= 6)
            days[qsizetype(*day)] = true;
    }
    return days;
}

std::optional<QTime> parseTimeOfDay(const QString &text)
{
    const auto parts = QStringView(text).split(u':');
    // Parts after the minutes are not looked at: "8:05:59" gives 08:05, while "8" and "24:00" are
    // refused.
    if (parts.size() < 2)
        return std::nullopt;
    const auto hour = parseWhole(parts[0]);
    const auto minute = parseWhole(parts[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        return std::nullopt;
    return QTime(int(*hour), int(*minute));
}

// The reverse of parseDaysOfWeek(): flags 1 and 3 give "1,3", and no flags give an empty text.
QString daysOfWeekText(const QList<bool> &days)
{
    QStringList set;
    for (qsizetype i = 0; i < days.size(); ++i) {
        if (days[i])
            set << QString::number(i);
    }
    return set.join(u',');
}

QString timeOfDayText(QTime time)
{
    // An invalid QTime has hour and minute -1, so it is written as midnight, "00:00:00"; 8:05
    // gives "08:05:00".
    if (!time.isValid())
        time = QTime(0, 0);
    return QStringLiteral("%1:%2:00").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

boost::json::value durationJson(const QString &text)
{
    // An empty text stays apart from zero: it is written as null, "07" as 7, and a text that is no
    // whole number as 0.
    if (text.isEmpty())
        return nullptr;
    return parseWhole(text).value_or(0);
}

boost::json::object relayRecordJson(const RelayRecord &record, std::optional<qint64> deviceId)
{
    const auto str = [](const QString &s) {
        const QByteArray utf8 = s.toUtf8();
        return boost::json::string(utf8.constData(), size_t(utf8.size()));
    };
    boost::json::object o;
    o["Id"] = record.relayId;
    // "DeviceId" is written even without a device, as null, so the object has the same members
    // either way.
    if (deviceId)
        o["DeviceId"] = *deviceId;
    else
        o["DeviceId"] = nullptr;
    o["Name"] = str(record.relayName);
    o["TimerEnabled"] = record.timerEnabled;
    o["DaysOfWeek"] = str(daysOfWeekText(record.selectedDays));
    o["StartTime"] = str(timeOfDayText(record.startTimeOfDay));
    o["EndTime"] = str(timeOfDayText(record.endTimeOfDay));
    o["OnDuration"] = durationJson(record.onDuration);
    o["OffDuration"] = durationJson(record.offDuration);
    return o;
}

// Stricter than parseWhole(): signs and blanks are refused. An empty text passes, in line with
// durationJson(), which takes it as no duration.
bool isDurationText(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString digitsOnly(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    // Compares with '0' to '9' because QChar::isDigit() would also let through digits of other
    // scripts. "1h 30" becomes "130", and a text without digits becomes empty.
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}
