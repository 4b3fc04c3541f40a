// Starting with the system on Linux: the autostart entry in $XDG_CONFIG_HOME/autostart, read back the way
// the desktop reads it (GLib's key file and its Exec parsing), whatever characters the program's path holds.
#include "app/Autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kAppId = QStringLiteral("com.lumivoke.Lumivoke");

// The entry's Exec as GLib parses it for a launch (the string escapes, "%%", then the quoting), and its
// Type; one line each.
const char *const kReadEntry = R"(
import sys
from gi.repository import GLib
entry = GLib.KeyFile()
entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
ok, argv = GLib.shell_parse_argv(entry.get_string('Desktop Entry', 'Exec').replace('%%', '%'))
sys.stdout.buffer.write((argv[0] + '\n' + str(len(argv)) + '\n' + entry.get_string('Desktop Entry', 'Type') + '\n').encode())
)";

} // namespace

class AutostartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void entryRunsTheProgram_data();
    void entryRunsTheProgram();
    void offRemovesIt();

private:
    QTemporaryDir m_config;
};

void AutostartTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void AutostartTest::entryRunsTheProgram_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "bin";
    QTest::newRow("space") << "My Programs";
    QTest::newRow("quotes") << R"(it's "here")";
    QTest::newRow("dollar and backquote") << "$HOME `x`";
    QTest::newRow("backslash") << R"(a\b)";
    QTest::newRow("percent") << "100% sure";
    QTest::newRow("Persian") << "برنامه‌ها";
}

void AutostartTest::entryRunsTheProgram()
{
    QFETCH(QString, folder);
    QTemporaryDir root;
    const QString program = root.path() + u'/' + folder + QStringLiteral("/lumivoke");
    QVERIFY(QDir().mkpath(root.path() + u'/' + folder));

    DesktopAutostart autostart(kAppId, program);
    QCOMPARE(autostart.location(), m_config.path() + QStringLiteral("/autostart/com.lumivoke.Lumivoke.desktop"));
    QVERIFY(autostart.setEnabled(true));
    QVERIFY(QFile::exists(autostart.location()));

    QProcess glib;
    glib.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kReadEntry), autostart.location()});
    QVERIFY(glib.waitForFinished());
    QVERIFY2(glib.exitCode() == 0, glib.readAllStandardError().constData());
    const QStringList read = QString::fromUtf8(glib.readAllStandardOutput()).split(u'\n');
    QCOMPARE(read.value(0), program);
    QCOMPARE(read.value(1), QStringLiteral("1")); // one argument: the whole path
    QCOMPARE(read.value(2), QStringLiteral("Application"));

    // Turned on again (the program moved): the entry follows.
    DesktopAutostart moved(kAppId, root.path() + QStringLiteral("/other/lumivoke"));
    QVERIFY(moved.setEnabled(true));
    QFile entry(moved.location());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    QVERIFY(entry.readAll().contains("/other/lumivoke\"\n"));
}

void AutostartTest::offRemovesIt()
{
    DesktopAutostart autostart(kAppId, QStringLiteral("/usr/bin/lumivoke"));
    QVERIFY(autostart.setEnabled(true));
    QVERIFY(QFile::exists(autostart.location()));
    QVERIFY(autostart.setEnabled(false));
    QVERIFY(!QFile::exists(autostart.location()));
    // Off when it is off already is no failure.
    QVERIFY(autostart.setEnabled(false));
}

QTEST_GUILESS_MAIN(AutostartTest)
#include "tst_autostart.moc"
