// settings.ini as a person writes it: every setting read as written, a setting the app changes rewriting
// its own line only, and a change that cannot be written going back on the surface that made it, with
// one line that says why.
#include "core/Settings.h"
#include "support/TestApp.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

#ifdef Q_OS_WIN
// Expected only where no file exists yet and there is no line end to copy; the rows with a file
// spell out the line ends they expect.
const QByteArray kNewLine = QByteArrayLiteral("\r\n");
#else
const QByteArray kNewLine = QByteArrayLiteral("\n");
#endif

// A setting as the table below names it, in text (flags as "true" or "false").
QString field(const Settings &s, const QString &name)
{
    // The same words the tables use, so that a value given to Settings::saveValue can be compared
    // directly with what field() reads back.
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    if (name == QLatin1String("host"))
        return s.cloudHost;
    if (name == QLatin1String("caCertificates"))
        return s.caCertificates;
    if (name == QLatin1String("address"))
        return s.deviceAddress;
    if (name == QLatin1String("webUrl"))
        return s.deviceWebUrl;
    if (name == QLatin1String("adminPassword"))
        return s.deviceAdminPassword;
    if (name == QLatin1String("wifiPassword"))
        return s.deviceWifiPassword;
    if (name == QLatin1String("language"))
        return s.language;
    if (name == QLatin1String("notifications"))
        return flag(s.notifications);
    if (name == QLatin1String("closeToTray"))
        return flag(s.closeToTray);
    if (name == QLatin1String("autostart"))
        return flag(s.autostart);
    if (name == QLatin1String("autoJoin"))
        return flag(s.wifiAutoJoin);
    // A name misspelt in a table aborts the run here instead of being compared as an empty
    // setting.
    qFatal("no setting %s", qPrintable(name));
}

// Opens without text mode, so "\n" and "\r\n" reach the disk as given on any platform. An existing
// file is emptied first.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A missing file, or a folder in its place, reads as empty, so failedWriteGoesBack can compare
// before and after even where there is no file to read.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether this process can still create a file in the folder (an administrator writes past the mode).
bool canCreateIn(const QString &dir)
{
    // Tries a real creation instead of reading the permissions, which do not tell what this user
    // may do.
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    const bool created = probe.open(QIODevice::WriteOnly);
    if (created)
        probe.remove();
    return created;
}

// The desktop's start-up entry, present or not; it can be told to refuse.
class FakeAutostart : public Autostart
{
public:
    bool setEnabled(bool on) override
    {
        // Refuses before touching `enabled`, so that flag holds only what was accepted.
        if (refuse)
            return false;
        enabled = on;
        return true;
    }
    bool enabled = false;
    bool refuse = false;
};

} // namespace

// Qt Test runs a slot once for each row of its _data partner. The rows share nothing, as the slots
// make their own temporary folder or TestApp.
class SettingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsWritten_data();
    void readsAsWritten();
    void writeChangesOneLine_data();
    void writeChangesOneLine();
    void failedWriteGoesBack_data();
    void failedWriteGoesBack();
    void autostartEntryNotWritten();
};

// A row holds the raw bytes of settings.ini, a setting's name as field() knows it, and the text it
// must give. Rows about a missing or unusable value expect the default.
void SettingsTest::readsAsWritten_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("expected");

    // The doubled backslashes are C++ escapes; the file holds single ones. A reader that decoded
    // escapes would turn the "\n" of "\new" into a line break.
    QTest::newRow("a Windows path with backslashes")
        << QByteArray("[cloud]\ncaCertificates=C:\\certs\\new\\ca.pem\n") << "caCertificates"
        << R"(C:\certs\new\ca.pem)";
    // The backslash stands right before the line end, where some INI readers would join the next
    // line to the value.
    QTest::newRow("a path ending in a backslash")
        << QByteArray("[cloud]\ncaCertificates=D:\\trust\\\n") << "caCertificates"
        << R"(D:\trust\)";
    // A comment mark counts only at the start of a line, and a comma does not split the value into
    // a list.
    QTest::newRow("; # and , inside a value")
        << QByteArray("[device]\nadminPassword=a;b#c,d\n") << "adminPassword"
        << "a;b#c,d";
    // The line is split at its first "=": the key is adminPassword and the value keeps the other
    // three.
    QTest::newRow("= inside a value") << QByteArray("[device]\nadminPassword=x=y==\n") << "adminPassword"
                                      << "x=y==";
    // Quotes are the way to keep outer spaces; without them the spaces are trimmed, as the row
    // with spaces around the value shows.
    QTest::newRow("double quotes around, spaces kept inside")
        << QByteArray("[device]\nwifiPassword=\"  two words  \"\n") << "wifiPassword"
        << "  two words  ";
    QTest::newRow("single quotes around") << QByteArray("[device]\nwifiPassword='it is'\n") << "wifiPassword"
                                          << "it is";
    QTest::newRow("quotes inside stay")
        << QByteArray("[device]\nadminPassword=say \"hi\" now\n") << "adminPassword"
        << "say \"hi\" now";
    // Opens with a double quote and ends with a single one, so neither is taken off.
    QTest::newRow("quotes that do not pair stay")
        << QByteArray("[device]\nadminPassword=\"open'\n") << "adminPassword"
        << "\"open'";
    QTest::newRow("spaces around the section, the key and the value")
        << QByteArray("  [ device ]  \n   address   =   10.0.0.5  \t\n") << "address"
        << "10.0.0.5";
    // One comment mark is indented, so leading spaces must be skipped before a line is judged.
    // Four lines mention a host before the real one, and the port stays part of the value.
    QTest::newRow("comments, and keys in them")
        << QByteArray("; host=comment.example\n# my cloud\n[cloud]\n;host=a.example\n  # host=b.example\n"
                      "host=real.example:9443\n")
        << "host"
        << "real.example:9443";
    // Takes a key from the second section: a "\r" left on "[ui]" would hide the section and give
    // the default language, Persian.
    QTest::newRow("CRLF") << QByteArray("[cloud]\r\nhost=crlf.example\r\n[ui]\r\nlanguage=en\r\n")
                          << "language"
                          << "en";
    QTest::newRow("CRLF, a value's last character")
        << QByteArray("[cloud]\r\nhost=crlf.example\r\n") << "host"
        << "crlf.example";
    // The mark sits directly before "[cloud]"; left in place, it would keep the section from being
    // recognised and the host would be the default.
    QTest::newRow("a UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[cloud]\nhost=bom.example\n") << "host"
                                 << "bom.example";
    QTest::newRow("sections and keys in another case")
        << QByteArray("[CLOUD]\nHost=upper.example\n[Ui]\nCloseToTray=yes\n") << "host"
        << "upper.example";
    QTest::newRow("a flag's key in another case") << QByteArray("[UI]\nCLOSETOTRAY=on\n") << "closeToTray"
                                                  << "true";
    QTest::newRow("a flag in another case") << QByteArray("[wifi]\nautoJoin=FALSE\n") << "autoJoin"
                                            << "false";
    // "maybe" must not count as false: notifications are on by default, so a wrong reading shows.
    QTest::newRow("a flag that is not one keeps its default")
        << QByteArray("[ui]\nnotifications=maybe\n") << "notifications"
        << "true";
    QTest::newRow("a UTF-8 value") << QByteArray("[device]\nwifiPassword=رمز ۱۲۳\n") << "wifiPassword"
                                   << QStringLiteral("رمز ۱۲۳");
    // Must agree with writeChangesOneLine, which rewrites the first of two equal keys; otherwise a
    // saved value would not be the one read at the next start.
    QTest::newRow("the first of two keys")
        << QByteArray("[device]\naddress=10.1.1.1\naddress=10.2.2.2\n") << "address"
        << "10.1.1.1";
    QTest::newRow("a key in another section is not this one")
        << QByteArray("[cloud]\naddress=10.9.9.9\n[device]\n") << "address"
        << "192.168.4.1";
    QTest::newRow("a key missing: the default")
        << QByteArray("[device]\naddress=10.3.3.3\n") << "adminPassword"
        << "QqRr2736";
    // webUrl comes before address in the file, so the address can be filled in only once the later
    // line is known.
    QTest::newRow("an empty web address follows the address")
        << QByteArray("[device]\nwebUrl=\naddress=10.4.4.4\n") << "webUrl"
        << "http://10.4.4.4";
    QTest::newRow("a language other than English: Persian") << QByteArray("[ui]\nlanguage=de\n") << "language"
                                                            << "fa";
    // The bare "host" does not count as the first of two keys, so the line after it still sets the
    // value.
    QTest::newRow("a line with no = is no key") << QByteArray("[cloud]\nhost\nhost=after.example\n") << "host"
                                                << "after.example";
}

void SettingsTest::readsAsWritten()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, setting);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("settings.ini")), file));
    // load() takes the folder and finds settings.ini in it by itself.
    QCOMPARE(field(Settings::load(dir.path()), setting), expected);
}

// `key` is section and key joined by a slash, in the app's own spelling; the file may spell both
// differently. `after` is the whole file, byte for byte.
void SettingsTest::writeChangesOneLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A file as a person keeps it: a BOM, CRLF, comments, blank lines, their own spelling and spacing,
    // values the app's own format would read otherwise.
    const QByteArray commented = "\xEF\xBB\xBF; Lumivoke, set up by hand\r\n"
                                 "\r\n"
                                 "[Cloud]\r\n"
                                 "Host = office.example:8443\r\n"
                                 "caCertificates=C:\\certs\\new\\ca.pem\r\n"
                                 "\r\n"
                                 "# the board\r\n"
                                 "[device]\r\n"
                                 "adminPassword=a;b#c,d\r\n"
                                 "wifiPassword=\"  spaced  \"\r\n"
                                 "\r\n"
                                 "[UI]\r\n"
                                 ";closeToTray=true\r\n"
                                 "  CloseToTray =  false\r\n"
                                 "language=fa\r\n"
                                 "; end\r\n";
    // Only the value differs: the indent, the person's spelling and the two spaces after "=" stay.
    // The commented ";closeToTray=true" just above must not be taken for the key.
    QByteArray flipped = commented;
    flipped.replace("  CloseToTray =  false\r\n", "  CloseToTray =  true\r\n");
    QTest::newRow("a commented CRLF file: the key's line") << commented << "ui/closeToTray"
                                                           << "true" << flipped;

    QByteArray english = commented;
    english.replace("language=fa\r\n", "language=en\r\n");
    QTest::newRow("a commented CRLF file: the language") << commented << "ui/language"
                                                         << "en" << english;

    // The new line goes directly below language, ahead of the closing "; end" comment, and in CRLF
    // like the rest of the file.
    QByteArray added = commented;
    added.replace("language=fa\r\n", "language=fa\r\nautostart=true\r\n");
    QTest::newRow("a key new to its section, after its last key") << commented << "ui/autostart"
                                                                  << "true" << added;

    QTest::newRow("a section new to the file, at the end")
        << QByteArray("[cloud]\nhost=x.example\n") << "ui/notifications"
        << "false" << QByteArray("[cloud]\nhost=x.example\n\n[ui]\nnotifications=false\n");
    // The first added CRLF ends the host line, the second makes the blank line before the section.
    // The style comes from the file, not from the platform.
    QTest::newRow("a section new to a file without a last line end")
        << QByteArray("[cloud]\r\nhost=x.example") << "ui/notifications"
        << "false" << QByteArray("[cloud]\r\nhost=x.example\r\n\r\n[ui]\r\nnotifications=false\r\n");
    QTest::newRow("a key new to the last section without a line end")
        << QByteArray("[ui]\nlanguage=en") << "ui/closeToTray"
        << "true" << QByteArray("[ui]\nlanguage=en\ncloseToTray=true\n");
    // The old quotes go with the old value, as the new one needs none.
    QTest::newRow("a quoted value") << QByteArray("[ui]\nnotifications=\"true\"\n") << "ui/notifications"
                                    << "false" << QByteArray("[ui]\nnotifications=false\n");
    QTest::newRow("the first of two keys")
        << QByteArray("[ui]\nautostart=false\nautostart=false\n") << "ui/autostart"
        << "true" << QByteArray("[ui]\nautostart=true\nautostart=false\n");
    // An empty `before` means that the file is not created at all, so saving has to make it.
    QTest::newRow("no file yet") << QByteArray() << "ui/language"
                                 << "en" << QByteArray("[ui]" + kNewLine + "language=en" + kNewLine);
}

void SettingsTest::writeChangesOneLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    if (!before.isEmpty())
        QVERIFY(writeFile(path, before));

    QVERIFY(Settings::saveValue(dir.path(), key, value));
    QCOMPARE(readFile(path), after);
    // The next start reads what was written, and every other setting as before.
    const QString name = key.mid(key.indexOf(u'/') + 1);
    // The part after the slash is also the name field() knows: "ui/closeToTray" gives
    // "closeToTray". A new key outside field()'s list would abort there.
    QCOMPARE(field(Settings::load(dir.path()), name), value);
    // Nothing else may remain in the folder, such as a temporary or lock file; hidden ones are
    // listed too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("settings.ini")});
}

// Each toggle of the tray's menu and the drawer's language entry, with settings.ini where it cannot be
// written: the toggle shows its state before, and one line in the screens' language says why, on the
// surface of the toggle. Once the file can be written again the same toggle saves and the line goes.
void SettingsTest::failedWriteGoesBack_data()
{
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("broken");
    for (const char *toggle : {"notifications", "closeToTray", "autostart", "language"}) {
        for (const char *broken : {"the folder is a file", "settings.ini is a folder", "a read-only folder",
                                   "a read-only settings.ini"})
            QTest::addRow("%s, %s", toggle, broken) << toggle << broken;
    }
}

// Breaks the place of settings.ini, flips the toggle and expects everything as before, then
// repairs the place and flips again. The app is built while the folder is still sound, so the
// failure meets the toggle and not the start.
void SettingsTest::failedWriteGoesBack()
{
    QFETCH(QString, toggle);
    QFETCH(QString, broken);
    QTemporaryDir scratch;
    // A folder inside the temporary one, so that it can itself be replaced by a file or made
    // read-only.
    QString config = scratch.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config));
    const QString ini = QDir(config).filePath(QStringLiteral("settings.ini"));
    const QByteArray written = "; mine\n[ui]\nlanguage=fa\n";
    // Undoes any of the four breakages. Permissions come first, as removing something from a
    // folder needs write access to it. After "the folder is a file" no folder is left, so the
    // second save has to create it.
    const auto repair = [&] {
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        if (QFileInfo(config).isFile())
            QVERIFY(QFile::remove(config));
        if (QFileInfo(ini).isDir())
            QVERIFY(QDir(ini).removeRecursively());
    };

    TestApp app(Settings{}, shortTiming(), config);
    FakeAutostart entry;
    app.ctx.autostart = &entry;
    TrayMenuState &tray = *app.state->tray();
    QSignalSpy notices(&tray, &TrayMenuState::notice);
    const bool onTray = toggle != QLatin1String("language");
    // The toggle's state as its surface shows it.
    const auto state = [&]() -> QString {
        if (toggle == QLatin1String("notifications"))
            return tray.notificationsOn() ? QStringLiteral("on") : QStringLiteral("off");
        if (toggle == QLatin1String("closeToTray"))
            return tray.closeToTrayOn() ? QStringLiteral("on") : QStringLiteral("off");
        if (toggle == QLatin1String("autostart"))
            return tray.autostartOn() ? QStringLiteral("on") : QStringLiteral("off");
        return app.state->language();
    };
    // Asks for the opposite of what is shown. Since a failed flip goes back, the second call asks
    // for the same value again.
    const auto flip = [&] {
        if (toggle == QLatin1String("notifications"))
            tray.setNotifications(!tray.notificationsOn());
        else if (toggle == QLatin1String("closeToTray"))
            tray.setCloseToTray(!tray.closeToTrayOn());
        else if (toggle == QLatin1String("autostart"))
            tray.setAutostart(!tray.autostartOn());
        else
            app.state->switchLanguage();
    };
    const auto error = [&] { return onTray ? tray.settingsError() : app.state->settingsError(); };

    if (broken == QLatin1String("the folder is a file")) {
        QVERIFY(QDir(config).removeRecursively());
        QVERIFY(writeFile(config, "not a folder"));
    } else if (broken == QLatin1String("settings.ini is a folder")) {
        QVERIFY(QDir().mkpath(ini));
    } else if (broken == QLatin1String("a read-only folder")) {
        QVERIFY(writeFile(ini, written));
        // Still readable and enterable, so the existing file can be found, but no file can be
        // created beside it.
        QVERIFY(QFile::setPermissions(config, QFile::ReadOwner | QFile::ExeOwner));
        if (canCreateIn(config)) {
            // QSKIP leaves the test at once, so the permissions are restored before it.
            repair();
            QSKIP("this user writes into a read-only folder");
        }
    } else {
        QVERIFY(writeFile(ini, written));
        // The folder stays writable here. On Unix, a save that only swapped in a new file would
        // get past the file's mode, yet this row expects a refusal too.
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner));
        // Opening for append tests write access without emptying the file.
        if (QFile probe(ini); probe.open(QIODevice::Append)) {
            probe.close();
            repair();
            QSKIP("this user writes into a read-only file");
        }
    }
    // Both are taken after the breakage and before the flip, so a later difference can come only
    // from the flip.
    const QString before = state();
    const QByteArray onDisk = readFile(ini);
    flip();
    // Says in Persian that the setting was not saved because settings.ini was not written. The
    // language toggle expects it in Persian too, since its switch to the other language was
    // undone.
    const QString notSaved = QStringLiteral("تنظیم ذخیره نشد: فایل settings.ini نوشته نشد.");
    QCOMPARE(state(), before);
    QCOMPARE(error(), notSaved);
    if (onTray) {
        // The tray's menu is closed once an entry was clicked: the line also comes as a notification.
        QCOMPARE(notices.size(), 1);
        // The notification's text is the signal's second argument.
        QCOMPARE(notices.at(0).at(1).toString(), notSaved);
    } else {
        QCOMPARE(notices.size(), 0);
    }
    QCOMPARE(readFile(ini), onDisk);
    // The desktop's start-up entry goes back with the setting.
    if (toggle == QLatin1String("autostart"))
        QVERIFY(!entry.enabled);

    repair();
    flip();
    QVERIFY(state() != before);
    QCOMPARE(error(), QString());
    // Still the one notice from the failure: a save that works clears the line silently.
    QCOMPARE(notices.size(), onTray ? 1 : 0);
    // Read afresh from disk, which shows that the new state was stored and not merely displayed.
    const Settings stored = Settings::load(config);
    if (toggle == QLatin1String("language"))
        QCOMPARE(stored.language, state());
    else
        QCOMPARE(field(stored, toggle),
                 state() == QLatin1String("on") ? QStringLiteral("true") : QStringLiteral("false"));
}

// The desktop's start-up entry cannot be changed: the tray's entry stays as it was, settings.ini too, and
// the line says that it is the start-up entry.
void SettingsTest::autostartEntryNotWritten()
{
    TestApp app;
    FakeAutostart entry;
    entry.refuse = true;
    app.ctx.autostart = &entry;
    TrayMenuState &tray = *app.state->tray();
    QSignalSpy notices(&tray, &TrayMenuState::notice);

    tray.setAutostart(true);
    QVERIFY(!tray.autostartOn());
    const QString notChanged =
        QStringLiteral("اجرا همراه با شروع سیستم تغییر نکرد: ورودی شروع خودکار نوشته نشد.");
    QCOMPARE(tray.settingsError(), notChanged);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(1).toString(), notChanged);
    // A refused start-up entry leaves no trace in the file: it is not even created.
    QVERIFY(!QFile::exists(QDir(app.ctx.configDir).filePath(QStringLiteral("settings.ini"))));

    // The same request on the same app now passes, and must set the toggle, the entry and the
    // stored setting alike and clear the line.
    entry.refuse = false;
    tray.setAutostart(true);
    QVERIFY(tray.autostartOn() && entry.enabled);
    QCOMPARE(tray.settingsError(), QString());
    QVERIFY(Settings::load(app.ctx.configDir).autostart);
}

QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
