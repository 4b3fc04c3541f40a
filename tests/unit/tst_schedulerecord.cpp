// The relay schedule record and its JSON form: reading the cloud's "Data" into three records, writing a
// record back, and the two held against each other.
#include "core/Json.h"
#include "scheduler/RelayRecord.h"

#include <boost/json/serialize.hpp>
#include <QTest>

namespace {

// A record in one line: id|name|timer|days|start|end|on|off ("0|Relay1|off||00:00|00:00|0|0").
QString summary(const RelayRecord &r)
{
    // The id fills %1 first, then one multi-argument call fills %2 to %8 in a single pass, so a
    // percent sign in a relay name is not taken for a marker. Times show hours and minutes only,
    // so two records that differ in seconds give the same line.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(r.relayId)
        .arg(r.relayName, r.timerEnabled ? QStringLiteral("on") : QStringLiteral("off"),
             daysOfWeekText(r.selectedDays), r.startTimeOfDay.toString(QStringLiteral("HH:mm")),
             r.endTimeOfDay.toString(QStringLiteral("HH:mm")), r.onDuration, r.offDuration);
}

// Keeps the order of the records, so the position in the list is the relay's slot and a mismatch
// reported by QCOMPARE points to the relay concerned.
QStringList summaries(const RelayRecords &records)
{
    QStringList out;
    for (const RelayRecord &r : records)
        out << summary(r);
    return out;
}

// Bad JSON in a test row ends the whole run through qFatal. Without that, a typo in a refused row
// could pass for a refusal by the reader.
boost::json::value json(const char *text)
{
    const auto v = parseJson(std::string_view(text));
    if (!v)
        qFatal("test JSON does not parse: %s", text);
    return *v;
}

// The three records expected when the data says nothing about a relay: slot i has id i and name
// Relay(i+1), timer off, no days, midnight for both times and "0" for both durations.
const QString kDefault1 = QStringLiteral("0|Relay1|off||00:00|00:00|0|0");
const QString kDefault2 = QStringLiteral("1|Relay2|off||00:00|00:00|0|0");
const QString kDefault3 = QStringLiteral("2|Relay3|off||00:00|00:00|0|0");

} // namespace

// Qt Test runs the private slots as tests, and a slot named x_data supplies the rows for x, which
// then runs once per row. The tests share no fields; each builds its own input, so their order
// does not matter.
class ScheduleRecordTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void readOneKey_data();
    void readOneKey();
    void refused_data();
    void refused();
    void write();
    void writeDurations_data();
    void writeDurations();
    void writeDays();
    void timerOffStillWritesItsTimes();
    void savedScheduleReadsBack();
    void digitsOnly();
};

// Whole "Data" values and the three records they give.
void ScheduleRecordTest::read_data()
{
    // The column names and types must match the QFETCH calls in read(), and each row streams its
    // values in this order.
    QTest::addColumn<QString>("data");
    QTest::addColumn<QStringList>("records");

    QTest::newRow("empty list") << "[]" << QStringList{kDefault1, kDefault2, kDefault3};
    QTest::newRow("null") << "null" << QStringList{kDefault1, kDefault2, kDefault3};
    // Elements are matched to slots by Name, not by position: id 33 lands in the third slot
    // although it comes first. Relay2 is absent and keeps its default. A duration may be a number
    // or text, and null gives "0".
    QTest::newRow("Relay3 and Relay1 only, in that order")
        << R"([{"Id":33,"Name":"Relay3","TimerEnabled":1,"DaysOfWeek":"6","StartTime":"21:00:00","EndTime":"23:15:00","OnDuration":5,"OffDuration":10},
              {"Id":11,"Name":"Relay1","TimerEnabled":0,"DaysOfWeek":"0,2","StartTime":"07:05:00","EndTime":"08:00:00","OnDuration":"15","OffDuration":null}])"
        << QStringList{QStringLiteral("11|Relay1|off|0,2|07:05|08:00|15|0"), kDefault2,
                       QStringLiteral("33|Relay3|on|6|21:00|23:15|5|10")};
    QTest::newRow("two objects named Relay2: the first")
        << R"([{"Id":21,"Name":"Relay2","DaysOfWeek":"1"},{"Id":22,"Name":"Relay2","DaysOfWeek":"2"}])"
        << QStringList{kDefault1, QStringLiteral("21|Relay2|off|1|00:00|00:00|0|0"), kDefault3};
    // The same text Id would make the reading fail under a known name. Here the element matches
    // none of the three relays, so its values are not checked; a Name that is not text and an
    // empty object are passed over too.
    QTest::newRow("other names and their values are ignored")
        << R"([{"Name":"Relay9","Id":"not a number","TimerEnabled":true},{"Name":7,"StartTime":8},{}])"
        << QStringList{kDefault1, kDefault2, kDefault3};
    QTest::newRow("other keys are ignored")
        << R"([{"Name":"Relay1","DeviceId":7,"Colour":[1,2],"TimerEnabled":1}])"
        << QStringList{QStringLiteral("0|Relay1|on||00:00|00:00|0|0"), kDefault2, kDefault3};
    // Relay2 runs from 22:00 to 06:00, so an end before the start must be accepted and kept as it
    // is. Null and 0 durations both read as "0", which makes the third object equal to the
    // default.
    QTest::newRow("what the client saves, read back")
        << R"([{"Id":0,"DeviceId":7,"Name":"Relay1","TimerEnabled":true,"DaysOfWeek":"1,3","StartTime":"08:00:00","EndTime":"09:30:00","OnDuration":15,"OffDuration":null},
              {"Id":1,"DeviceId":7,"Name":"Relay2","TimerEnabled":false,"DaysOfWeek":"","StartTime":"22:00:00","EndTime":"06:00:00","OnDuration":0,"OffDuration":0},
              {"Id":2,"DeviceId":7,"Name":"Relay3","TimerEnabled":false,"DaysOfWeek":"","StartTime":"00:00:00","EndTime":"00:00:00","OnDuration":null,"OffDuration":null}])"
        << QStringList{QStringLiteral("0|Relay1|on|1,3|08:00|09:30|15|0"),
                       QStringLiteral("1|Relay2|off||22:00|06:00|0|0"), kDefault3};
}

void ScheduleRecordTest::read()
{
    QFETCH(QString, data);
    QFETCH(QStringList, records);
    QString error;
    // The parsed JSON is a temporary that is gone after this statement, so the records compared
    // below cannot depend on it.
    const auto read = readRelaySchedules(json(data.toUtf8().constData()), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(summaries(*read), records);
}

// One key of Relay1's object and the record it gives (every other key absent).
void ScheduleRecordTest::readOneKey_data()
{
    // Holds a bare key and value, which readOneKey() splices into an object that already has its
    // Name.
    QTest::addColumn<QString>("member"); // "Key":value
    QTest::addColumn<QString>("record");

    QTest::newRow("Id 7") << R"("Id":7)" << "7|Relay1|off||00:00|00:00|0|0";
    QTest::newRow("Id null: the default") << R"("Id":null)" << kDefault1;
    QTest::newRow("TimerEnabled 1") << R"("TimerEnabled":1)" << "0|Relay1|on||00:00|00:00|0|0";
    QTest::newRow("TimerEnabled 0") << R"("TimerEnabled":0)" << kDefault1;
    // An integer other than 1 means off and is not an error, unlike 1.0 or "1", which are refused.
    QTest::newRow("TimerEnabled 2") << R"("TimerEnabled":2)" << kDefault1;
    QTest::newRow("TimerEnabled null") << R"("TimerEnabled":null)" << kDefault1;
    // What the client itself writes: a cloud that stores it gives it back.
    QTest::newRow("TimerEnabled true") << R"("TimerEnabled":true)" << "0|Relay1|on||00:00|00:00|0|0";
    QTest::newRow("TimerEnabled false") << R"("TimerEnabled":false)" << kDefault1;
    // Day numbers run from 0 to 6. One outside that range is dropped without failing the reading,
    // so 9 disappears while 0 and 6 stay.
    QTest::newRow("DaysOfWeek 0,6,9") << R"("DaysOfWeek":"0,6,9")" << "0|Relay1|off|0,6|00:00|00:00|0|0";
    QTest::newRow("DaysOfWeek 1,3,5") << R"("DaysOfWeek":"1,3,5")" << "0|Relay1|off|1,3,5|00:00|00:00|0|0";
    // Each day is a flag, so the second 3 changes nothing, and -1 is dropped as out of range.
    QTest::newRow("DaysOfWeek duplicates, -1") << R"("DaysOfWeek":"3,3,-1")" << "0|Relay1|off|3|00:00|00:00|0|0";
    QTest::newRow("DaysOfWeek with blanks") << R"("DaysOfWeek":" 1, 2")" << "0|Relay1|off|1,2|00:00|00:00|0|0";
    QTest::newRow("DaysOfWeek empty") << R"("DaysOfWeek":"")" << kDefault1;
    QTest::newRow("DaysOfWeek null") << R"("DaysOfWeek":null)" << kDefault1;
    QTest::newRow("StartTime 08:30:00") << R"("StartTime":"08:30:00")" << "0|Relay1|off||08:30|00:00|0|0";
    QTest::newRow("StartTime 7:5") << R"("StartTime":"7:5")" << "0|Relay1|off||07:05|00:00|0|0";
    // Only hours and minutes count: whatever follows the second colon is not checked, so xx does
    // no harm.
    QTest::newRow("StartTime 07:05:xx") << R"("StartTime":"07:05:xx")" << "0|Relay1|off||07:05|00:00|0|0";
    QTest::newRow("StartTime 23:59") << R"("StartTime":"23:59")" << "0|Relay1|off||23:59|00:00|0|0";
    QTest::newRow("EndTime 18:45:00") << R"("EndTime":"18:45:00")" << "0|Relay1|off||00:00|18:45|0|0";
    QTest::newRow("EndTime null") << R"("EndTime":null)" << kDefault1;
    QTest::newRow("OnDuration 15") << R"("OnDuration":15)" << "0|Relay1|off||00:00|00:00|15|0";
    QTest::newRow("OnDuration 0") << R"("OnDuration":0)" << kDefault1;
    QTest::newRow("OnDuration text") << R"("OnDuration":"20")" << "0|Relay1|off||00:00|00:00|20|0";
    // Durations are held as text, so 2.5 survives reading unchanged, and true in the next row
    // becomes the word "true".
    QTest::newRow("OnDuration fraction") << R"("OnDuration":2.5)" << "0|Relay1|off||00:00|00:00|2.5|0";
    QTest::newRow("OnDuration true") << R"("OnDuration":true)" << "0|Relay1|off||00:00|00:00|true|0";
    // Empty text stays empty, whereas null becomes "0"; the two must not be merged when reading.
    QTest::newRow("OnDuration empty text") << R"("OnDuration":"")" << "0|Relay1|off||00:00|00:00||0";
    QTest::newRow("OffDuration 30") << R"("OffDuration":30)" << "0|Relay1|off||00:00|00:00|0|30";
    QTest::newRow("OffDuration null") << R"("OffDuration":null)" << kDefault1;
}

void ScheduleRecordTest::readOneKey()
{
    QFETCH(QString, member);
    QFETCH(QString, record);
    // Relay1's Name has to be present, since the reader finds the slot by it. For "Id":7 the data
    // becomes [{"Name":"Relay1","Id":7}].
    const QString data = QStringLiteral(R"([{"Name":"Relay1",%1}])").arg(member);
    QString error;
    const auto read = readRelaySchedules(json(data.toUtf8().constData()), &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(summary((*read)[0]), record);
}

// Data that cannot be read: the whole reading fails.
void ScheduleRecordTest::refused_data()
{
    QTest::addColumn<QString>("data");

    QTest::newRow("an object") << R"({"Name":"Relay1"})";
    QTest::newRow("a number") << "3";
    QTest::newRow("an element that is not an object") << R"([{"Name":"Relay1"},5])";
    QTest::newRow("a null element") << R"([null])";
    // Type matters as well as value: 1.0 is a floating-point number in JSON terms and is refused
    // where the integer 1 is read. In a day list every part between commas must be a number, so
    // "1,,2" and a lone blank fail although an entirely empty text means no days.
    const char *const members[] = {
        R"("Id":"1")",
        R"("Id":1.0)",
        R"("Name":"Relay1","Id":true)",
        R"("TimerEnabled":"1")",
        R"("TimerEnabled":1.0)",
        R"("TimerEnabled":[1])",
        R"("DaysOfWeek":5)",
        R"("DaysOfWeek":"1,,2")",
        R"("DaysOfWeek":"1,2,")",
        R"("DaysOfWeek":"Mon")",
        R"("DaysOfWeek":" ")",
        R"("DaysOfWeek":"99999999999999999999")",
        R"("StartTime":"8")",
        R"("StartTime":830)",
        R"("StartTime":"08:")",
        R"("StartTime":"a:30")",
        R"("StartTime":"08.30")",
        R"("StartTime":"")",
        // Out of the day: refused like any other unreadable time.
        R"("StartTime":"24:00")",
        R"("StartTime":"-1:00")",
        R"("StartTime":"12:60")",
        R"("EndTime":"99:99:00")",
        R"("EndTime":false)",
    };
    for (const char *member : members)
        QTest::newRow(member) << QStringLiteral(R"([{"Name":"Relay1",%1}])").arg(QString::fromUtf8(member));
    // Relay1 is readable here, yet no partial result comes back: one bad value in any known relay
    // rejects all three.
    QTest::newRow("a bad value in Relay3 only") << R"([{"Name":"Relay1"},{"Name":"Relay3","StartTime":"25:00"}])";
}

void ScheduleRecordTest::refused()
{
    QFETCH(QString, data);
    QString error;
    QVERIFY(!readRelaySchedules(json(data.toUtf8().constData()), &error));
    // The text starts empty, so this proves that the reader itself gave a reason for the failure.
    QVERIFY(!error.isEmpty());
}

// Keys in the order of the format, each with its type; the board id as a number.
void ScheduleRecordTest::write()
{
    RelayRecord r;
    r.relayId = 5;
    r.relayName = QStringLiteral("Relay2");
    r.timerEnabled = true;
    // The index is the day number: true at 0, 2 and 6 is written as "0,2,6".
    r.selectedDays = {true, false, true, false, false, false, true};
    r.startTimeOfDay = QTime(8, 5);
    r.endTimeOfDay = QTime(17, 30);
    r.onDuration = QStringLiteral("15");
    r.offDuration = QString();
    // Comparing the serialized text checks key order and value types together: 15 must come out
    // without quotes, and the empty duration as null.
    QCOMPARE(jsonSerialize(relayRecordJson(r, 7)),
             QStringLiteral(R"({"Id":5,"DeviceId":7,"Name":"Relay2","TimerEnabled":true,"DaysOfWeek":"0,2,6",)"
                            R"("StartTime":"08:05:00","EndTime":"17:30:00","OnDuration":15,"OffDuration":null})"));

    // Without a board id the DeviceId key stays and holds null. The name must come out as plain
    // characters, not as escapes.
    r.timerEnabled = false;
    r.relayName = QStringLiteral("رله بدون نام");
    QCOMPARE(jsonSerialize(relayRecordJson(r, std::nullopt)),
             QStringLiteral(R"({"Id":5,"DeviceId":null,"Name":"رله بدون نام","TimerEnabled":false,"DaysOfWeek":"0,2,6",)"
                            R"("StartTime":"08:05:00","EndTime":"17:30:00","OnDuration":15,"OffDuration":null})"));
}

void ScheduleRecordTest::writeDurations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("15") << "15" << "15";
    QTest::newRow("0") << "0" << "0";
    QTest::newRow("empty: null") << "" << "null";
    QTest::newRow("leading zeros") << "007" << "7";
    // Only whole numbers are carried over; a fraction is neither rounded nor cut to 2. Text beyond
    // 64 bits likewise gives 0 instead of the largest value.
    QTest::newRow("fraction: 0") << "2.5" << "0";
    QTest::newRow("not a number: 0") << "abc" << "0";
    QTest::newRow("beyond 64 bits: 0") << "99999999999999999999" << "0";
    QTest::newRow("negative, as fetched") << "-3" << "-3";
}

void ScheduleRecordTest::writeDurations()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(jsonSerialize(durationJson(text)), written);
}

void ScheduleRecordTest::writeDays()
{
    QCOMPARE(daysOfWeekText({true, false, true, false, false, false, false}), QStringLiteral("0,2"));
    QCOMPARE(daysOfWeekText(QList<bool>(7, false)), QString());
    QCOMPARE(daysOfWeekText(QList<bool>(7, true)), QStringLiteral("0,1,2,3,4,5,6"));
    QCOMPARE(timeOfDayText(QTime(7, 5)), QStringLiteral("07:05:00"));
    QCOMPARE(timeOfDayText(QTime(23, 59)), QStringLiteral("23:59:00"));
}

// Turning a timer off keeps its times: they are written, not null.
void ScheduleRecordTest::timerOffStillWritesItsTimes()
{
    RelayRecord r;
    r.relayName = QStringLiteral("Relay1");
    r.startTimeOfDay = QTime(6, 0);
    r.endTimeOfDay = QTime(6, 30);
    const boost::json::object o = relayRecordJson(r, 1);
    // The timer was never switched on, so this relies on a new record starting with it off.
    QVERIFY(o.at("TimerEnabled") == boost::json::value(false));
    QVERIFY(o.at("StartTime") == boost::json::value("06:00:00"));
    QVERIFY(o.at("EndTime") == boost::json::value("06:30:00"));
}

// Whatever the client writes, a cloud that stores it as received gives back as the same schedule.
void ScheduleRecordTest::savedScheduleReadsBack()
{
    RelayRecords records;
    for (int i = 0; i < 3; ++i) {
        // Ids 40 to 42 differ from the defaults 0 to 2, so a record that was not matched on the
        // way back would show up. The names must be Relay1 to Relay3 for the reader to find them.
        records[size_t(i)].relayId = 40 + i;
        records[size_t(i)].relayName = QStringLiteral("Relay%1").arg(i + 1);
    }
    records[0].timerEnabled = true;
    records[0].selectedDays = {false, true, false, true, false, false, false};
    records[0].startTimeOfDay = QTime(8, 0);
    records[0].endTimeOfDay = QTime(9, 30);
    records[0].onDuration = QStringLiteral("15");
    records[0].offDuration = QStringLiteral("45");
    records[1].timerEnabled = false; // off, with times and days of its own
    records[1].selectedDays = {true, false, false, false, false, false, true};
    records[1].startTimeOfDay = QTime(22, 0);
    records[1].endTimeOfDay = QTime(6, 0);
    records[2].timerEnabled = true;
    records[2].selectedDays = QList<bool>(7, true);
    records[2].startTimeOfDay = QTime(0, 0);
    records[2].endTimeOfDay = QTime(23, 59);

    boost::json::array saved;
    for (const RelayRecord &r : records)
        saved.push_back(relayRecordJson(r, 11));
    // Through text, as the cloud stores and returns it.
    const auto stored = parseJson(boost::json::serialize(saved));
    QVERIFY(stored);
    QString error;
    const auto back = readRelaySchedules(*stored, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(summaries(*back), summaries(records));
    // Whole-record equality also covers what the summary lines leave out, such as seconds. The
    // lines are compared first because they show which field differs.
    QVERIFY(*back == records);
}

void ScheduleRecordTest::digitsOnly()
{
    // The leading colons are needed: inside the class the plain name means this test slot, not the
    // function under test.
    QCOMPARE(::digitsOnly(QStringLiteral("1a2")), QStringLiteral("12"));
    QCOMPARE(::digitsOnly(QStringLiteral("-3.5 min")), QStringLiteral("35"));
    QCOMPARE(::digitsOnly(QStringLiteral("۱۲")), QString()); // Persian digits are not 0-9
    QVERIFY(isDurationText(QString()));
    QVERIFY(isDurationText(QStringLiteral("0012")));
    // Stricter than durationJson, which still writes "-3" as -3 and turns "2.5" into 0. Empty text
    // is accepted, and is written as null.
    QVERIFY(!isDurationText(QStringLiteral("-3")));
    QVERIFY(!isDurationText(QStringLiteral("2.5")));
}

// Runs without a GUI application object. The moc output is included after it because the class
// with Q_OBJECT is defined in a source file and must be complete by then.
QTEST_GUILESS_MAIN(ScheduleRecordTest)
#include "tst_schedulerecord.moc"
