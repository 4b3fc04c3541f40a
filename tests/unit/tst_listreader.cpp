// Reading the channel's texts into device lists: what the client keeps of each, and that the reader that
// skips the JSON tree keeps exactly what a reading through the tree keeps.
#include "devices/DeviceSummary.h"
#include "devices/RelaySwitch.h"
#include "link/DeviceListMessage.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <QTest>

namespace {

// Texts are compared, so member order counts. It comes from the list and not from the message: the
// row with "Device.Key" before "Id" expects "Id" first.
QString dumpOf(const DeviceList &list)
{
    return QString::fromStdString(boost::json::serialize(list.toJson()));
}

// The view owns nothing; the byte array must outlive its use.
std::string_view viewOf(const QByteArray &utf8)
{
    return {utf8.constData(), size_t(utf8.size())};
}

// A long string member: as it is written in the message, with JSON escapes, and as it reads.
struct LongText
{
    QByteArray json;
    QString plain;

    LongText &add(const QByteArray &written, const QString &reads, int times = 1)
    {
        json += written.repeated(times);
        plain += reads.repeated(times);
        return *this;
    }
};

// 40,000 characters (UTF-16) with escapes, a quote, two- and three-byte characters, and an escaped
// surrogate pair whose four bytes of UTF-8 span the bound: its first 10,241 characters are 16,382 bytes.
LongText longName()
{
    LongText t;
    t.add(R"(a\u0041\"é€)", QStringLiteral(u"aA\"é€"), 2047); // 8 bytes, 5 characters each
    t.add("bcdefg", QStringLiteral("bcdefg"));
    t.add(R"(\ud83d\ude00)", QStringLiteral(u"😀"));
    t.add(R"(a\u0041\"é€)", QStringLiteral(u"aA\"é€"), 5951);
    t.add("hi", QStringLiteral("hi"));
    return t;
}

// A key of 40,000 characters, written with escapes as a cloud's serializer may write it.
LongText longKey(const char *written, const QString &reads)
{
    LongText t;
    t.add(written, reads, int(40000 / reads.size()));
    return t;
}

} // namespace

class ListReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsMessages_data();
    void readsMessages();
    void cutsFreeTextsAtACharacter();
    void memberNames_data();
    void memberNames();
    void readsLongMembers_data();
    void readsLongMembers();
    void sendsLongKeysBack();
};

// The flags separate three outcomes. ok with isList is a device list; ok without isList is a valid
// message of another kind; neither means the text was refused. In the last two the list must be
// empty, even if entries had been read by then.
void ListReaderTest::readsMessages_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<QString>("kept"); // the list as the client keeps it, members in a fixed order

    QTest::newRow("a list") << QByteArray(R"({"command":"ongetswitches","data":[{"Id":1,"Value":"1","DeviceId":7,"Device.Connected":1}]})")
                            << true << true << QStringLiteral(R"([{"Id":1,"Value":"1","DeviceId":7,"Device.Connected":1}])");
    // The entries come before the command that gives them meaning, so they must be kept until it
    // is known. The "Id" nested inside the unknown "x" must not become the entry's own.
    QTest::newRow("data before command, spaces, unknown members skipped")
        << QByteArray(" { \"data\" : [ {\"x\":{\"y\":[1,{\"Id\":5}]},\"Name\":\"لامپ\",\"Device.Id\":2} ] , \"z\":[{}],"
                      " \"command\" : \"ongetswitches\" } ")
        << true << true << QStringLiteral(R"([{"Name":"لامپ","Device.Id":2}])");
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so it shows that
    // unsigned values survive. The serializer writes 1.5 as 1.5E0.
    QTest::newRow("every kind of value, last of a repeated member")
        << QByteArray(R"({"command":"ongetswitches","data":[{"Id":1,"Id":18446744073709551615,"Key":null,"Name":true,)"
                      R"("Value":1.5,"Device.TimeZone":-12600}]})")
        << true << true
        << QStringLiteral(R"([{"Id":18446744073709551615,"Key":null,"Name":true,"Value":1.5E0,"Device.TimeZone":-12600}])");
    // One of seven entries remains. The object with "Id" 3 sits in a nested list, which is not
    // searched.
    QTest::newRow("entries that are not objects or read nothing are left out")
        << QByteArray(R"({"command":"ongetswitches","data":[1,"a",null,[{"Id":3}],{},{"other":1},{"Id":4}]})")
        << true << true << QStringLiteral(R"([{"Id":4}])");
    QTest::newRow("escapes in members and keys")
        << QByteArray(R"({"comm\u0061nd":"ongetswitches","data":[{"N\u0061me":"a\"b\\c\u00e9\ud83d\ude00"}]})")
        << true << true << QStringLiteral(u"[{\"Name\":\"a\\\"b\\\\cé😀\"}]");
    QTest::newRow("a member read holding an object is kept whole")
        << QByteArray(R"({"command":"ongetswitches","data":[{"Device.Key":{"a":[1,2]},"Id":2}]})")
        << true << true << QStringLiteral(R"([{"Id":2,"Device.Key":{"a":[1,2]}}])");
    // A repeated "data" replaces the earlier list; the entries are not joined.
    QTest::newRow("the later data wins") << QByteArray(R"({"command":"ongetswitches","data":[{"Id":1}],"data":[{"Id":2}]})")
                                         << true << true << QStringLiteral(R"([{"Id":2}])");
    // The last "data" decides here too, so a good list before it does not save the message.
    QTest::newRow("a later data that is no list") << QByteArray(R"({"command":"ongetswitches","data":[{"Id":1}],"data":{}})")
                                                  << false << false << QStringLiteral("[]");
    // An object as command names no device list, yet the message stays ok because its "data" is a
    // list.
    QTest::newRow("the later command wins") << QByteArray(R"({"command":"ongetswitches","data":[{"Id":1}],"command":{}})")
                                            << true << false << QStringLiteral("[]");
    QTest::newRow("another command") << QByteArray(R"({"command":"onupdatevalue","data":[{"Id":1}]})") << true << false
                                     << QStringLiteral("[]");
    QTest::newRow("no data") << QByteArray(R"({"command":"ongetswitches"})") << false << false << QStringLiteral("[]");
    QTest::newRow("data not a list") << QByteArray(R"({"command":"ongetswitches","data":"x"})") << false << false
                                     << QStringLiteral("[]");
    QTest::newRow("not an object") << QByteArray(R"([{"command":"ongetswitches"}])") << false << false << QStringLiteral("[]");
    QTest::newRow("a number") << QByteArray("1") << false << false << QStringLiteral("[]");
    // The entry with "Id" 1 was complete before the text broke off, but a refused message gives
    // back no entries.
    QTest::newRow("cut short") << QByteArray(R"({"command":"ongetswitches","data":[{"Id":1})") << false << false
                               << QStringLiteral("[]");
    // A complete first object is not enough: anything but white space after it refuses the text.
    QTest::newRow("more after the object") << QByteArray(R"({"command":"ongetswitches","data":[]} {})") << false << false
                                           << QStringLiteral("[]");
    // A damaged byte (in a stored file) is kept; it shows as a replacement character.
    QTest::newRow("not UTF-8") << QByteArray("{\"command\":\"ongetswitches\",\"data\":[{\"Name\":\"a\xff\"}]}") << true
                               << true << QStringLiteral(u"[{\"Name\":\"a\uFFFD\"}]");
}

// Each row is checked twice: the direct reader against the expected values, then the tree reader
// against the direct one. A row thus fails if the two disagree, even where the expected text would
// hide it.
void ListReaderTest::readsMessages()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(bool, isList);
    QFETCH(QString, kept);

    const ChannelMessage read = parseChannelMessage(viewOf(text));
    QCOMPARE(read.ok, ok);
    QCOMPARE(read.isDeviceList, isList);
    QCOMPARE(dumpOf(read.list), kept);

    const ChannelMessage reference = parseChannelMessageThroughTree(viewOf(text));
    QCOMPARE(reference.ok, read.ok);
    QCOMPARE(reference.isDeviceList, read.isDeviceList);
    QVERIFY(reference.list == read.list);
}

void ListReaderTest::cutsFreeTextsAtACharacter()
{
    // Free texts of a board are kept up to a bound, cut between characters; other members are kept whole.
    // Two-byte characters placed so that the bound falls inside one; an escape makes the parser hand the
    // text over in parts.
    const QByteArray persian = QStringLiteral("ب").toUtf8().repeated(int(kMaxListTextBytes)); // 2 bytes each
    // The single byte of "x" shifts the two-byte characters to odd offsets, so an even bound falls
    // in the middle of one. The backslash and n are an escape in the JSON text and decode to one
    // newline byte.
    const QByteArray longText = "x" + persian + "\\n";
    // The same long text goes into two members that are cut and into "Key", which is not.
    const QByteArray text = R"({"command":"ongetswitches","data":[{"Device.Description":")" + longText +
                            R"(","Description":")" + longText + R"(","Key":")" + longText + R"("}]})";
    for (const ChannelMessage &read : {parseChannelMessage(viewOf(text)), parseChannelMessageThroughTree(viewOf(text))}) {
        QVERIFY(read.isDeviceList);
        QCOMPARE(read.list.size(), size_t(1));
        const ListEntryRef entry = read.list.at(0);
        for (ListField f : {ListField::BoardDescription, ListField::Description}) {
            const QString kept = entry.text(f);
            QCOMPARE(kept.toUtf8().size(), qsizetype(kMaxListTextBytes - 1)); // "x" and whole characters
            // With a bound of 8, for example, 8 / 2 - 1 = 3 characters fit after "x": 1 + 3 * 2 =
            // 7 bytes, one less than the bound. This arithmetic needs an even bound.
            QCOMPARE(kept, QStringLiteral("x") + QString(QStringLiteral("ب")).repeated(int(kMaxListTextBytes / 2 - 1)));
        }
        // The 2 extra bytes are the "x" in front and the decoded newline at the end.
        QCOMPARE(entry.text(ListField::Key).toUtf8().size(), persian.size() + 2);
    }
}

void ListReaderTest::readsLongMembers_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("json"); // the member's string as written, without its quotes
    QTest::addColumn<QString>("kept");

    const LongText name = longName();
    QCOMPARE(name.plain.size(), qsizetype(40000));
    const QString nameCut = name.plain.left(10241); // up to the surrogate pair
    QCOMPARE(nameCut.toUtf8().size(), qsizetype(kMaxListTextBytes - 2));
    QTest::newRow("Name, kept whole") << QStringLiteral("Name") << name.json << name.plain;
    QTest::newRow("Device.Name, cut before the pair")
        << QStringLiteral("Device.Name") << name.json << nameCut;
    QTest::newRow("Device.Description, cut before the pair")
        << QStringLiteral("Device.Description") << name.json << nameCut;

    const LongText boardKey = longKey(R"(k7\/Z\u0030)", QStringLiteral("k7/Z0"));
    QTest::newRow("Device.Key, kept whole")
        << QStringLiteral("Device.Key") << boardKey.json << boardKey.plain;
    const LongText relayKey = longKey(R"(R-\u0031_)", QStringLiteral("R-1_"));
    QTest::newRow("Key, kept whole") << QStringLiteral("Key") << relayKey.json << relayKey.plain;
    QTest::newRow("Device.Chip, kept whole") << QStringLiteral("Device.Chip") << name.json << name.plain;
    LongText digits;
    digits.add("\\u0031", QStringLiteral("1")).add("000000000\\u0030", QStringLiteral("0000000000"), 2000);
    QTest::newRow("Value, kept whole") << QStringLiteral("Value") << digits.json << digits.plain;

    // Three-byte characters after two bytes: the bound falls inside the character that starts at 16,382.
    LongText euros;
    euros.add("\\t", QStringLiteral("\t")).add("x", QStringLiteral("x")).add("€", QStringLiteral("€"), 12000);
    QTest::newRow("Description, cut before a three-byte character")
        << QStringLiteral("Description") << euros.json << euros.plain.left(2 + 5460);
    // Exactly as long as the bound, and one byte longer, in parts.
    LongText atBound;
    atBound.add("\\u0041", QStringLiteral("A")).add("b", QStringLiteral("b"), int(kMaxListTextBytes) - 1);
    QTest::newRow("Device.WifiUsername as long as the bound")
        << QStringLiteral("Device.WifiUsername") << atBound.json << atBound.plain;
    LongText pastBound = atBound;
    pastBound.add("\\n", QStringLiteral("\n"));
    QTest::newRow("Device.WifiUsername a byte longer")
        << QStringLiteral("Device.WifiUsername") << pastBound.json << atBound.plain;
}

void ListReaderTest::memberNames_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("field"); // -1: not read
    for (size_t f = 0; f < kListFieldCount; ++f)
        QTest::newRow(kListFieldNames[f].data()) << QString::fromLatin1(kListFieldNames[f]) << int(f);
    // Names of the same length as those read, a letter off where they differ, or in another case.
    for (const char *other : {"Ix", "Kez", "Nam", "Valu", "DeviceIx", "Device.Ix", "Device.Kex", "Device.Maz",
                              "Device.Mey", "Descriptiox", "Device.Namx", "Device.Chix", "Device.Xhip",
                              "device.name", "Device.TimeZonx", "Device.Connecteb", "Device.Descriptiom",
                              "Device.WifiUsernamf", "Device.DisconnectionTimeOud", "Device.Value", ""})
        QTest::newRow(other) << QString::fromLatin1(other) << -1;
}

void ListReaderTest::memberNames()
{
    // A member is read under its own name only, whatever else shares its length.
    QFETCH(QString, member);
    QFETCH(int, field);
    const std::optional<ListField> found = listFieldOf(member.toStdString());
    QCOMPARE(found ? int(*found) : -1, field);
}

void ListReaderTest::readsLongMembers()
{
    // Of the members read, only the free texts are cut, and both readers cut them alike.
    QFETCH(QString, member);
    QFETCH(QByteArray, json);
    QFETCH(QString, kept);

    const std::optional<ListField> field = listFieldOf(member.toStdString());
    QVERIFY(field);
    const QByteArray text =
        R"({"command":"ongetswitches","data":[{"Id":12,")" + member.toUtf8() + R"(":")" + json + R"("}]})";
    const ChannelMessage read = parseChannelMessage(viewOf(text));
    const ChannelMessage reference = parseChannelMessageThroughTree(viewOf(text));
    QVERIFY(read.isDeviceList);
    QVERIFY(reference.isDeviceList);
    QCOMPARE(read.list.size(), size_t(1));
    QCOMPARE(reference.list.size(), size_t(1));
    // The lengths first: a difference reads better as two numbers than as two texts of 40,000 characters.
    QCOMPARE(reference.list.at(0).text(*field).size(), kept.size());
    QCOMPARE(read.list.at(0).text(*field).size(), kept.size());
    QVERIFY(reference.list.at(0).text(*field) == kept);
    QVERIFY(read.list.at(0).text(*field) == kept);
    QVERIFY(read.list == reference.list);
}

void ListReaderTest::sendsLongKeysBack()
{
    // The keys go back to the cloud as they came, however long: the relay's in the command that switches
    // it, the board's in the detail screen's requests.
    const LongText relayKey = longKey(R"(R-\u0031_)", QStringLiteral("R-1_"));
    const LongText boardKey = longKey(R"(k7\/Z\u0030)", QStringLiteral("k7/Z0"));
    const QByteArray text = R"({"command":"ongetswitches","data":[{"Id":12,"Key":")" + relayKey.json +
                            R"(","Name":"n","Description":"d","Value":"0","Device.Id":3,"Device.Key":")" +
                            boardKey.json + R"(","Device.Chip":"c","Device.Mac":"m"}]})";
    const ReadText read = readChannelText(QString::fromUtf8(text), {}, false);
    QVERIFY(read.message.isDeviceList);
    QCOMPARE(read.message.list.size(), size_t(1));
    const ListEntryRef entry = read.message.list.at(0);

    const std::optional<SwitchRow> row = readSwitchRow(entry);
    QVERIFY(row);
    const std::string command = relayCommand(row->id, row->key, true).toStdString();
    const boost::json::value sent = boost::json::parse(command);
    const boost::json::string &key = sent.at("data").at("Key").as_string();
    QCOMPARE(key.size(), size_t(relayKey.plain.size()));
    QVERIFY(key == relayKey.plain.toStdString());

    QCOMPARE(entry.text(ListField::BoardKey).size(), boardKey.plain.size());
    QVERIFY(entry.text(ListField::BoardKey) == boardKey.plain);
    const std::vector<DeviceSummary> devices = summarizeDevices(read.message.list);
    QCOMPARE(devices.size(), size_t(1));
    QVERIFY(devices[0].key == boost::json::value(boardKey.plain.toStdString()));
}

QTEST_MAIN(ListReaderTest)
#include "tst_listreader.moc"
