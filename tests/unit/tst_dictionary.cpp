#include <QFile>
#include <QSet>
#include <QtTest>

#include "core/AppDictionary.h"

namespace {

QString utf8(const char8_t *text)
{
    return QString::fromUtf8(text);
}

constexpr QChar kZwnj(0x200C);

bool isArabicScript(QChar c)
{
    return c.script() == QChar::Script_Arabic;
}

struct Row
{
    QString key;
    QString en;
    QString fa;
};

// The keys that the screens ask for beyond the shipped table.
const char *const kAddedKeys[] = {
    "currentPasswordHint",      "deviceConnectionFailedPrompt",
    "wifiNotChangedOrEmpty",    "wifiSettingsFailedNotAvailable",
    "wifiSettingsFailedPrompt", "wifiSettingsSavedPrompt",
    "preferencesNotSaved",      "logoutNotSaved",
    "connectingToServer",       "openNavigationMenu",
    "loading",                  "deviceNotInList",
    "deviceReplyIncomplete",    "wifiSettingsRefused",
    "selectTime",               "hourLabel",
    "minuteLabel",              "amPmLabel",
    "sessionEnded",
};

} // namespace

class TestDictionary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lookup_data();
    void lookup();

    void everyShippedText_data();
    void everyShippedText();

    void persianTimeZoneEndsWithSpace();
    void disconnectMessageHasLineBreak_data();
    void disconnectMessageHasLineBreak();

    void addedKeys_data();
    void addedKeys();
    void zeroWidthNonJoinerSitsInsideWords();

private:
    QList<Row> m_rows;
};

// tests/data/dictionary-rows.tsv: a header line, then one line per entry in table order:
// key <TAB> English <TAB> Persian, with a line break inside a text written as the two characters "\n".
void TestDictionary::initTestCase()
{
    QFile file(QStringLiteral(LUMIVOKE_TEST_DATA_DIR "/dictionary-rows.tsv"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), QStringLiteral("key\ten\tfa"));

    QSet<QString> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        QVERIFY2(cells.size() == 3, qPrintable(lines.at(i)));
        const auto unescape = [](QString s) { return s.replace(QLatin1String("\\n"), QLatin1String("\n")); };
        Row row{cells.at(0), unescape(cells.at(1)), unescape(cells.at(2))};
        QVERIFY2(!seen.contains(row.key), qPrintable(row.key));
        seen.insert(row.key);
        m_rows.append(row);
    }
    // The whole shipped table is in the fixture, not a part of it.
    QCOMPARE(m_rows.size(), 151);
}

void TestDictionary::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");

    // clang-format off
    const QString title = utf8(u8"خانه هوشمند لومیوک");
    QTest::newRow("appTitle en") << "appTitle" << "en" << "Lumivoke Smart Home";
    QTest::newRow("appTitle fa") << "appTitle" << "fa" << title;
    QTest::newRow("appTitle empty lang") << "appTitle" << "" << title;
    QTest::newRow("appTitle de") << "appTitle" << "de" << title;
    // Only "en" exactly selects English.
    QTest::newRow("appTitle EN") << "appTitle" << "EN" << title;
    QTest::newRow("appTitle en-US") << "appTitle" << "en-US" << title;
    QTest::newRow("appTitle ' en'") << "appTitle" << " en" << title;

    // A finished text is not a key and passes through as it is, in every language.
    const QString serverMessage = utf8(u8"نام کاربری یا رمز عبور اشتباه است");
    for (const char *lang : {"fa", "en", "", "de"}) {
        QTest::addRow("server message, lang '%s'", lang) << serverMessage << lang << serverMessage;
        QTest::addRow("composed text, lang '%s'", lang)
            << "Device 3 is offline." << lang << "Device 3 is offline.";
        QTest::addRow("relay lower-case, lang '%s'", lang) << "relay" << lang << "relay";
        QTest::addRow("empty key, lang '%s'", lang) << "" << lang << "";
    }
    // Texts of the tables are not keys either.
    QTest::newRow("Persian text as key") << utf8(u8"خطا") << "fa" << utf8(u8"خطا");
    QTest::newRow("English text as key, fa") << "Back" << "fa" << "Back";

    // Keys match exactly and case-sensitively.
    QTest::newRow("Relay fa") << "Relay" << "fa" << utf8(u8"کلید");
    QTest::newRow("Relay en") << "Relay" << "en" << "Relay";
    QTest::newRow("APPTITLE") << "APPTITLE" << "fa" << "APPTITLE";
    QTest::newRow("appTitle with trailing space") << "appTitle " << "fa" << "appTitle ";
    QTest::newRow("schedulerButton lower-case") << "schedulerButton" << "fa" << "schedulerButton";
    QTest::newRow("SchedulerButton") << "SchedulerButton" << "fa" << utf8(u8"زمانبند و تنظیمات آفلاین");

    // Look-alike keys are separate entries, each with its own text.
    QTest::newRow("error fa") << "error" << "fa" << utf8(u8"خطا");
    QTest::newRow("errorTitle fa") << "errorTitle" << "fa" << utf8(u8"خطا");
    QTest::newRow("errorTitle en") << "errorTitle" << "en" << "Error";
    QTest::newRow("Error is no key") << "Error" << "fa" << "Error";
    QTest::newRow("ok fa") << "ok" << "fa" << utf8(u8"تأیید");
    QTest::newRow("okButton fa") << "okButton" << "fa" << utf8(u8"تأیید");
    QTest::newRow("ok en") << "ok" << "en" << "OK";
    QTest::newRow("OK is no key") << "OK" << "fa" << "OK";
    QTest::newRow("back fa") << "back" << "fa" << utf8(u8"بازگشت");
    QTest::newRow("backTooltip fa") << "backTooltip" << "fa" << utf8(u8"بازگشت");
    QTest::newRow("note en") << "note" << "en" << "Note";
    QTest::newRow("noteTitle fa") << "noteTitle" << "fa" << utf8(u8"توجه");
    QTest::newRow("cancel fa") << "cancel" << "fa" << utf8(u8"لغو");
    QTest::newRow("cancelButton en") << "cancelButton" << "en" << "Cancel";

    // Placeholders stay in the text for the caller to replace.
    QTest::newRow("enableRelay fa") << "enableRelay" << "fa" << utf8(u8"فعال کردن {name}");
    QTest::newRow("enableRelay en") << "enableRelay" << "en" << "Enable {name}";
    // clang-format on
}

void TestDictionary::lookup()
{
    QFETCH(QString, key);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    QCOMPARE(AppDictionary::get(key, lang), expected);
}

// Every key of the shipped table, in both languages, against an independent copy of the table.
void TestDictionary::everyShippedText_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("expected");
    for (const Row &row : std::as_const(m_rows)) {
        QTest::addRow("%s en", qPrintable(row.key)) << row.key << "en" << row.en;
        QTest::addRow("%s fa", qPrintable(row.key)) << row.key << "fa" << row.fa;
    }
}

void TestDictionary::everyShippedText()
{
    QFETCH(QString, key);
    QFETCH(QString, lang);
    QFETCH(QString, expected);
    QCOMPARE(AppDictionary::get(key, lang), expected);
}

void TestDictionary::persianTimeZoneEndsWithSpace()
{
    QCOMPARE(AppDictionary::get(QStringLiteral("timeZone"), QStringLiteral("fa")), utf8(u8"منطقه زمانی "));
    QCOMPARE(AppDictionary::get(QStringLiteral("timeZone"), QStringLiteral("en")),
             QStringLiteral("Timezone"));
}

void TestDictionary::disconnectMessageHasLineBreak_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("secondLine");
    // clang-format off
    QTest::newRow("en") << "en" << "Device will be turned off if it is disconnected until this time."
                        << "Enter the time in minutes. The default is 0. It means never turn off.";
    QTest::newRow("fa") << "fa" << utf8(u8"دستگاه خاموش خواهد شد اگر ارتباط قطع باشد و به این زمان برسد.")
                        << utf8(u8"زمان را به دقیقه وارد کنید. مقدار پیشفرض 0 است. یعنی هرگز خاموش نشود.");
    // clang-format on
}

void TestDictionary::disconnectMessageHasLineBreak()
{
    QFETCH(QString, lang);
    QFETCH(QString, firstLine);
    QFETCH(QString, secondLine);
    const QString text = AppDictionary::get(QStringLiteral("deviceDisconnectMessage"), lang);
    QVERIFY(!text.contains(QLatin1Char('\\')));
    QCOMPARE(text.split(QLatin1Char('\n')), QStringList() << firstLine << secondLine);
}

void TestDictionary::addedKeys_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : kAddedKeys)
        QTest::newRow(key) << QString::fromLatin1(key);
}

// The keys the screens use beyond the shipped table have real texts: English in Latin letters,
// Persian in Arabic script, neither the key itself.
void TestDictionary::addedKeys()
{
    QFETCH(QString, key);
    const QString en = AppDictionary::get(key, QStringLiteral("en"));
    const QString fa = AppDictionary::get(key, QStringLiteral("fa"));
    QVERIFY2(en != key && !en.trimmed().isEmpty(), qPrintable(en));
    QVERIFY2(fa != key && !fa.trimmed().isEmpty(), qPrintable(fa));
    QCOMPARE(AppDictionary::get(key, QString()), fa);

    for (QChar c : en)
        QVERIFY2(c.unicode() < 0x80, qPrintable(en));
    bool persianLetters = false;
    for (QChar c : fa) {
        QVERIFY2(!(c.isLetter() && c.unicode() < 0x80), qPrintable(fa));
        persianLetters = persianLetters || (c.isLetter() && isArabicScript(c));
    }
    QVERIFY2(persianLetters, qPrintable(fa));
}

// A zero-width non-joiner only ever separates two Persian letters of one word: never at either end of
// a text, next to a space or punctuation, or doubled. Checked over every Persian text.
void TestDictionary::zeroWidthNonJoinerSitsInsideWords()
{
    QStringList keys;
    for (const Row &row : std::as_const(m_rows))
        keys << row.key;
    for (const char *key : kAddedKeys)
        keys << QString::fromLatin1(key);

    for (const QString &key : std::as_const(keys)) {
        const QString fa = AppDictionary::get(key, QStringLiteral("fa"));
        for (qsizetype i = fa.indexOf(kZwnj); i >= 0; i = fa.indexOf(kZwnj, i + 1)) {
            const bool inside = i > 0 && i + 1 < fa.size() && fa.at(i - 1).isLetter() &&
                                isArabicScript(fa.at(i - 1)) && fa.at(i + 1).isLetter() &&
                                isArabicScript(fa.at(i + 1));
            QVERIFY2(inside, qPrintable(key));
        }
    }

    // The verb prefix "نمی" keeps its non-joiner ("نمی‌پذیرد", does not accept).
    QVERIFY(AppDictionary::get(QStringLiteral("wifiSettingsFailedNotAvailable"), QStringLiteral("fa"))
                .contains(utf8(u8"نمی\u200cپذیرد")));
}

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_dictionary.moc"
