// Reading the channel's texts into device lists: what the client keeps of each, and that the reader that
// skips the JSON tree keeps exactly what a reading through the tree keeps.
#include "link/DeviceListMessage.h"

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

} // namespace

class ListReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsMessages_data();
    void readsMessages();
    void cutsFreeTextsAtACharacter();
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

QTEST_MAIN(ListReaderTest)
#include "tst_listreader.moc"
