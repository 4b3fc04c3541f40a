// The dictionary: its two .ts files (src/i18n), the lookups through the translations built from them, the
// texts' form, and a sweep of the client's C++ and QML sources for every key the code asks for, each of
// which must have a text in both languages and be where lupdate finds it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/AppDictionary.h"
#include "support/DictionarySources.h"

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

// The keys that the screens ask for beyond the first table of the client.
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
    "sessionEnded",             "boardWifiTitle",
    "searchBoardWifi",          "boardWifiSearching",
    "boardWifiNoneInRange",     "boardWifiNotChosen",
    "wifiNotAvailable",         "wifiNoPermission",
    "wifiNoAdapter",            "wifiNotInRange",
    "wifiJoinFailed",           "wifiJoinTimedOut",
};

} // namespace

class TestDictionary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lookup_data();
    void lookup();

    void sweepReadsKeysOutOfCalls_data();
    void sweepReadsKeysOutOfCalls();
    void sweepFindsEveryKindOfCall_data();
    void sweepFindsEveryKindOfCall();
    void everyKeyInUseHasBothTexts_data();
    void everyKeyInUseHasBothTexts();
    void everyKeyHandedOnIsMarkedForLupdate_data();
    void everyKeyHandedOnIsMarkedForLupdate();
    void tsFilesAreFinished_data();
    void tsFilesAreFinished();
    void textsReachTheUserAsWritten_data();
    void textsReachTheUserAsWritten();
    void lupdateFindsTheSameKeys();
    void languageInUse_data();
    void languageInUse();
    void finishedTextsAreNoKeys();
    void placeholdersMatchBetweenLanguages_data();
    void placeholdersMatchBetweenLanguages();

    void persianTimeZoneEndsWithSpace();
    void disconnectMessageHasLineBreak_data();
    void disconnectMessageHasLineBreak();

    void addedKeys_data();
    void addedKeys();
    void zeroWidthNonJoinerSitsInsideWords();

private:
    QList<KeyUse> m_uses;
    QSet<QString> m_calls;
};

void TestDictionary::initTestCase()
{
    m_uses = keyUsesInSources(&m_calls);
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

// The sweep on small pieces of code: which literals it takes for keys, and which it leaves.
void TestDictionary::sweepReadsKeysOutOfCalls_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("qml");
    QTest::addColumn<QStringList>("keys"); // sorted

    // clang-format off
    QTest::newRow("alert with a server's message")
        << R"(ctx.showSimpleAlert(QStringLiteral("errorTitle"), reply.message);)" << false
        << QStringList{"errorTitle"};
    QTest::newRow("text with a comma and brackets")
        << R"(showSimpleAlert(QStringLiteral("noteTitle"), QStringLiteral("a, (b) {c}"));)" << false
        << QStringList{"a, (b) {c}", "noteTitle"};
    QTest::newRow("QML lookup of a choice")
        << R"(text: on ? qsTrId("connected") : qsTrId('disConnected'))" << true
        << QStringList{"connected", "disConnected"};
    QTest::newRow("QML lookup with a placeholder")
        << R"(title: qsTrId("trayBoardOffline").replace("{name}", name))" << true
        << QStringList{"trayBoardOffline"};
    QTest::newRow("key through a variable")
        << R"(const char *failure = nullptr;
              if (a) failure = "loginFailed"; else failure = "connectionNotOk";
              setMessage(AppDictionary::get(QString::fromLatin1(failure)));)" << false
        << QStringList{"connectionNotOk", "loginFailed"};
    QTest::newRow("key out of an array")
        << R"(static const char *const keys[] = {"sunday", "monday"};
              return AppDictionary::get(QString::fromLatin1(keys[day]));)" << false
        << QStringList{"monday", "sunday"};
    QTest::newRow("keys marked for later")
        << R"(static const char *const keys[] = {QT_TRID_NOOP("sunday"), QT_TRID_NOOP("monday")};)" << false
        << QStringList{"monday", "sunday"};
    QTest::newRow("required fields: the keys, not the field names")
        << R"(checkRequired({{"registerEmail", registerEmail(), "emailEmpty"},
                            {"registerPassword", registerPassword(), "passwordEmpty"}}))" << false
        << QStringList{"emailEmpty", "passwordEmpty"};
    QTest::newRow("board command: the text, not the endpoint")
        << R"(runBoardCommand(QStringLiteral("restart?"), QStringLiteral("restartSuccess")))" << false
        << QStringList{"restartSuccess"};
    QTest::newRow("calls of other names")
        << R"(distr("a"); QObject::tr("b"); entryCount("c"); post(QStringLiteral("login")); qsTr("d");)" << false
        << QStringList{};
    QTest::newRow("text made at run time")
        << R"(AppDictionary::get(reply.message); qsTrId(modelData.key))" << false << QStringList{};
    // clang-format on
}

void TestDictionary::sweepReadsKeysOutOfCalls()
{
    QFETCH(QString, source);
    QFETCH(bool, qml);
    QFETCH(QStringList, keys);
    QStringList found;
    for (const KeyUse &use : keyUsesIn(source, QStringLiteral("snippet"), qml))
        found << use.key;
    found.sort();
    QCOMPARE(found, keys);
}

// Each call the sweep knows is still in the sources: after a rename, keys passed the new way would go
// unchecked.
void TestDictionary::sweepFindsEveryKindOfCall_data()
{
    QTest::addColumn<QString>("call");
    for (const KeyCall &call : kKeyCalls)
        QTest::newRow(call.name) << QString::fromLatin1(call.name);
}

void TestDictionary::sweepFindsEveryKindOfCall()
{
    QFETCH(QString, call);
    QVERIFY2(m_calls.contains(call), qPrintable(QStringLiteral("no %1( in src/: update kKeyCalls").arg(call)));
}

// Every key the C++ and QML sources ask for is in the dictionary, with a text in English and in Persian.
void TestDictionary::everyKeyInUseHasBothTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("where");
    QVERIFY(!m_uses.isEmpty());
    QSet<QString> seen;
    for (const KeyUse &use : std::as_const(m_uses)) {
        if (!looksLikeKey(use.key) || seen.contains(use.key))
            continue;
        seen.insert(use.key);
        QTest::addRow("%s", qPrintable(use.key)) << use.key << use.where;
    }
}

void TestDictionary::everyKeyInUseHasBothTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, where);
    static const QStringList keys = dictionaryKeys();
    QVERIFY2(keys.contains(key), qPrintable(QStringLiteral("%1 (%2) is not in the dictionary").arg(key, where)));
    for (const char *lang : {"en", "fa"}) {
        QVERIFY2(!tsFile(lang).texts.value(key).trimmed().isEmpty(),
                 qPrintable(QStringLiteral("%1 has no %2 text in its .ts file").arg(key, lang)));
        const QString text = AppDictionary::get(key, QString::fromLatin1(lang));
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(QStringLiteral("%1 has no %2 text").arg(key, lang)));
    }
}

// A key handed on by name (a dialog's title, a required field's message, a drawer entry) is looked up
// later; lupdate sees it only where qtTrId, qsTrId or QT_TRID_NOOP names it.
void TestDictionary::everyKeyHandedOnIsMarkedForLupdate_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("where");
    QSet<QString> marked;
    for (const KeyUse &use : std::as_const(m_uses))
        if (kQtCalls.contains(use.call))
            marked.insert(use.key);
    QVERIFY(!marked.isEmpty());
    QSet<QString> seen;
    for (const KeyUse &use : std::as_const(m_uses)) {
        if (kQtCalls.contains(use.call) || !looksLikeKey(use.key) || seen.contains(use.key))
            continue;
        seen.insert(use.key);
        QTest::addRow("%s", qPrintable(use.key))
            << (marked.contains(use.key) ? QString() : use.key) << use.where;
    }
}

void TestDictionary::everyKeyHandedOnIsMarkedForLupdate()
{
    QFETCH(QString, key);
    QFETCH(QString, where);
    QVERIFY2(
        key.isEmpty(),
        qPrintable(QStringLiteral("%1 (%2) is named by no qtTrId, qsTrId or QT_TRID_NOOP").arg(key, where)));
}

// Both files hold the same keys, each translated: nothing unfinished, obsolete or vanished, no id twice,
// each file in its own language.
void TestDictionary::tsFilesAreFinished_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("tsLanguage");
    QTest::newRow("en") << "en"
                        << "en_US";
    QTest::newRow("fa") << "fa"
                        << "fa_IR";
}

void TestDictionary::tsFilesAreFinished()
{
    QFETCH(QString, lang);
    QFETCH(QString, tsLanguage);
    const TsFile &ts = tsFile(lang.toLatin1().constData());
    QVERIFY2(ts.faults.isEmpty(), qPrintable(ts.faults.join(QStringLiteral("; "))));
    QCOMPARE(ts.language, tsLanguage);
    QVERIFY(ts.ids.size() > 150);
    QStringList ids = ts.ids;
    QStringList other = tsFile(lang == QLatin1String("en") ? "fa" : "en").ids;
    ids.sort();
    other.sort();
    QCOMPARE(ids, other);
}

// What the program shows for a key is the .ts file's text exactly (its line breaks, trailing spaces and
// escapes as the file writes them), in either language, whichever language is in use.
void TestDictionary::textsReachTheUserAsWritten_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("text");
    for (const char *lang : {"en", "fa"}) {
        const TsFile &ts = tsFile(lang);
        for (const QString &key : ts.ids)
            QTest::addRow("%s %s", qPrintable(key), lang)
                << key << QString::fromLatin1(lang) << ts.texts.value(key);
    }
}

void TestDictionary::textsReachTheUserAsWritten()
{
    QFETCH(QString, key);
    QFETCH(QString, lang);
    QFETCH(QString, text);
    QCOMPARE(AppDictionary::get(key, lang), text);
    AppDictionary::use(lang);
    QCOMPARE(AppDictionary::get(key), text);
    QCOMPARE(qtTrId(key.toUtf8().constData()), text);
    AppDictionary::use(lang == QLatin1String("en") ? QStringLiteral("fa") : QStringLiteral("en"));
    QCOMPARE(AppDictionary::get(key, lang), text);
}

// lupdate run over the sources, as a translator runs it, finds the keys of the .ts files and no other:
// the files come back as they are.
void TestDictionary::lupdateFindsTheSameKeys()
{
#ifndef LUMIVOKE_LUPDATE
    QSKIP("lupdate is not at hand in this build");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *lang : {"en", "fa"}) {
        const QString copy = dir.filePath(QStringLiteral("lumivoke_%1.ts").arg(QLatin1String(lang)));
        QVERIFY(QFile::copy(tsPath(lang), copy));
        QProcess lupdate;
        lupdate.setProcessChannelMode(QProcess::MergedChannels);
        lupdate.start(QStringLiteral(LUMIVOKE_LUPDATE),
                      {QStringLiteral(LUMIVOKE_SOURCE_DIR "/src"), QStringLiteral("-extensions"),
                       QStringLiteral("cpp,h,qml"), QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("-ts"), copy});
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAll().constData());
        QFile original(tsPath(lang));
        QFile updated(copy);
        QVERIFY(original.open(QIODevice::ReadOnly) && updated.open(QIODevice::ReadOnly));
        const TsFile after = readTs(copy);
        QVERIFY2(after.faults.isEmpty(), qPrintable(after.faults.join(QStringLiteral("; "))));
        QCOMPARE(after.ids, tsFile(lang).ids);
        QVERIFY2(updated.readAll() == original.readAll(), lang);
    }
#endif
}

// The language in use is the one last put in use: "en" English, any other code Persian; a key with no
// text shows as itself.
void TestDictionary::languageInUse_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("title");
    QTest::newRow("en") << "en"
                        << "Lumivoke Smart Home";
    QTest::newRow("fa") << "fa" << utf8(u8"خانه هوشمند لومیوک");
    QTest::newRow("empty") << "" << utf8(u8"خانه هوشمند لومیوک");
    QTest::newRow("EN") << "EN" << utf8(u8"خانه هوشمند لومیوک");
}

void TestDictionary::languageInUse()
{
    QFETCH(QString, lang);
    QFETCH(QString, title);
    AppDictionary::use(lang == QLatin1String("en") ? QStringLiteral("fa") : QStringLiteral("en"));
    AppDictionary::use(lang);
    QCOMPARE(qtTrId("appTitle"), title);
    QCOMPARE(AppDictionary::get(QStringLiteral("appTitle")), title);
    QCOMPARE(qtTrId("noSuchKey"), QStringLiteral("noSuchKey"));
    const QString serverMessage = utf8(u8"نام کاربری یا رمز عبور اشتباه است");
    QCOMPARE(AppDictionary::get(serverMessage), serverMessage);
}

// The finished texts the sweep lets pass are no keys: they reach the user as written.
void TestDictionary::finishedTextsAreNoKeys()
{
    const QStringList keys = dictionaryKeys();
    for (const QString &text : kFinishedTexts) {
        QVERIFY2(!keys.contains(text), qPrintable(text));
        QCOMPARE(AppDictionary::get(text, QStringLiteral("fa")), text);
    }
}

// Both texts of a key carry the same placeholders, which the code replaces ("{name}"), in whatever order
// each language puts them.
void TestDictionary::placeholdersMatchBetweenLanguages_data()
{
    QTest::addColumn<QString>("key");
    const QStringList keys = dictionaryKeys();
    QVERIFY(!keys.isEmpty());
    for (const QString &key : keys)
        QTest::addRow("%s", qPrintable(key)) << key;
}

void TestDictionary::placeholdersMatchBetweenLanguages()
{
    QFETCH(QString, key);
    QStringList en = placeholders(tsFile("en").texts.value(key));
    QStringList fa = placeholders(tsFile("fa").texts.value(key));
    en.sort();
    fa.sort();
    QCOMPARE(fa, en);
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
    const QStringList keys = dictionaryKeys();
    QVERIFY(!keys.isEmpty());
    for (const QString &key : keys) {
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
