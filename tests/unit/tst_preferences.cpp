// The preferences store: values survive on disk exactly as given, nothing happens before the store has
// loaded, the folder is its owner's only, and a failed write is said.
#include "support/PrefsFixture.h"

#include <QCoroFuture>
#include <QPromise>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Checks the preference store mostly by writing through one Preferences object and reading through
// another opened afterwards, so a value that lives only in memory cannot pass. The fixture
// supplies the folder, the loading helpers and m_ctx, the client context that starts without a
// store. Writes are coroutines, and each is waited for with QCoro::waitFor before the next step
// relies on it. Most tests pass a null token protector; the failed-write test, which stores a
// token, passes a real one.
class PreferencesTest : public PrefsFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and each data row, and cleanup after it even
    // when a check failed, so no row sees files left by another.
    void init() { makeScratch(); }
    void cleanup() { dropScratch(); }

    void beforeLoad();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void removeAndClear();
    void largeValueChangesHands();
    void storeOwnerOnly();
    void failedWriteLogged();
};

// The seeded file is the witness: calls made on the context before it owns a store must leave that
// file alone and must not be saved up for later.
void PreferencesTest::beforeLoad()
{
    const QString dir = freshFolder();
    {
        // The block closes this store before another one is opened on the same folder.
        auto seeded = load(dir, nullptr);
        QCoro::waitFor(seeded->setString(QStringLiteral("Email"), QStringLiteral("ali@example.com")));
    }

    // The store is on disk but the client has not loaded it yet.
    QVERIFY(!m_ctx->prefs());
    QVERIFY(!m_ctx->prefGet(QStringLiteral("Email")));
    // The three calls have to finish although there is no store to act on; a task that waited for
    // loading would hang the test here.
    QCoro::waitFor(m_ctx->prefSet(QStringLiteral("AppUsername"), QStringLiteral("ali")));
    QCoro::waitFor(m_ctx->prefRemove(QStringLiteral("Email")));
    QCoro::waitFor(m_ctx->prefClear());
    QVERIFY(!m_ctx->prefGet(QStringLiteral("AppUsername")));

    auto prefs = load(dir, nullptr);
    QVERIFY(prefs);
    // Email is still there, so neither the remove nor the clear reached the disk. The missing
    // AppUsername shows that the set was dropped as well.
    QCOMPARE(prefs->getString(QStringLiteral("Email")), QStringLiteral("ali@example.com"));
    QVERIFY(!prefs->getString(QStringLiteral("AppUsername")));

    // Once loaded, the same calls reach the file.
    m_ctx->setPrefs(std::move(prefs));
    // The context owns the store after the move and prefs is empty, so the store is reached
    // through the context from here on.
    const Preferences &loaded = *m_ctx->prefs();
    // Reading Email after the handover also shows that the earlier remove and clear were not
    // replayed once a store arrived.
    QCOMPARE(m_ctx->prefGet(QStringLiteral("Email")), QStringLiteral("ali@example.com"));
    QCoro::waitFor(m_ctx->prefSet(QStringLiteral("AppUsername"), QStringLiteral("ali")));
    QCoro::waitFor(m_ctx->prefRemove(QStringLiteral("Email")));
    auto restarted = reloadCopy(loaded, nullptr);
    QVERIFY(restarted);
    QCOMPARE(restarted->getString(QStringLiteral("AppUsername")), QStringLiteral("ali"));
    QVERIFY(!restarted->getString(QStringLiteral("Email")));
    QCoro::waitFor(m_ctx->prefClear());
    QVERIFY(!m_ctx->prefGet(QStringLiteral("AppUsername")));
}

// Most values hold characters with a meaning of their own in INI files as QSettings reads them,
// where an unescaped value would come back changed, split or cut short.
void PreferencesTest::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("flag") << "IsloggedIn"
                          << "1";
    // The zero-width non-joiner, U+200C, cannot be seen in print, so its loss would be easy to
    // miss without the length check in the test.
    QTest::newRow("Persian with ZWNJ")
        << "AppUsername" << QStringLiteral(u"علی‌رضا می\u200cخواهد");
    QTest::newRow("commas look like a list") << "Email"
                                             << "a,b, c ,d";
    // Read as a list, this would be "only" and an empty item, and joining the items carelessly
    // would lose the comma.
    QTest::newRow("one comma at the end") << "Email"
                                          << "only,";
    QTest::newRow("newlines") << "Mobile"
                              << "line one\nline two\r\nthree\n";
    QTest::newRow("quotes") << "AppUsername"
                            << R"("quoted" and 'single' and \"escaped\")";
    QTest::newRow("= and ;") << "Email"
                             << "a=b; c=d;";
    QTest::newRow("leading and trailing spaces") << "AppUsername"
                                                 << "  padded  ";
    // An empty value must come back as present and empty, which differs from a key that was not
    // stored.
    QTest::newRow("empty") << "Mobile"
                           << "";
    QTest::newRow("backslashes and tab") << "AppUsername"
                                         << "C:\\Users\\ali\t\\x41";
    // QSettings uses this notation for a byte array, so an unescaped value could return as "true"
    // without its wrapping.
    QTest::newRow("looks like a typed value") << "IsAdmin"
                                              << "@ByteArray(true)";
    QTest::newRow("looks like a section") << "Email"
                                          << "[General]\n#not a comment";
    QTest::newRow("whole device list") << "devices" << largeDeviceList();
}

// Each value is read twice: from the store that wrote it, then from one loaded afresh.
void PreferencesTest::valuesRoundTrip()
{
    QFETCH(QString, key);
    QFETCH(QString, value);

    // The folder does not exist yet: loading creates it.
    auto prefs = load(freshFolder(), nullptr);
    QVERIFY(prefs);
    QCoro::waitFor(prefs->setString(key, value));
    QCOMPARE(prefs->getString(key), value);

    auto restarted = reloadCopy(*prefs, nullptr);
    QVERIFY(restarted);
    const auto reread = restarted->getString(key);
    // Presence is checked before the optional is dereferenced. It matters for the empty row too,
    // where a missing value and an empty one must not be confused.
    QVERIFY(reread);
    // Comparing lengths first gives two plain numbers when an invisible character or a line ending
    // is lost.
    QCOMPARE(reread->size(), value.size());
    QVERIFY(*reread == value);

    // The key is written as given, in its own case (large values live in files of their own).
    if (value.size() < 16 * 1024)
        QVERIFY(fileBytes(prefs->filePath()).contains(key.toUtf8() + '='));
#ifndef Q_OS_WIN
    // Keys differ by case, so "email" must not find "Email". The key "devices" is already in lower
    // case and would find itself, hence the condition.
    if (key != key.toLower())
        QVERIFY(!restarted->getString(key.toLower()));
#endif
}

// Each block stands for one run and ends by closing its store. A large value is replaced by a
// short text, by remove and by clear in turn, and the following run checks that the old list stays
// gone.
void PreferencesTest::largeValueChangesHands()
{
    // A key that held a large list and then a short text, or nothing, never gives the old list back,
    // in this run or the next.
    const QString dir = freshFolder();
    const QString big = largeDeviceList();
    {
        auto prefs = load(dir, nullptr);
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), big));
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), QStringLiteral("short")));
        QCOMPARE(prefs->getString(QStringLiteral("devices")), QStringLiteral("short"));
    }
    {
        auto prefs = load(dir, nullptr);
        QCOMPARE(prefs->getString(QStringLiteral("devices")), QStringLiteral("short"));
        // The large list is written again so that remove starts from a value in a file of its own,
        // not from the short text.
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), big));
        QCoro::waitFor(prefs->remove(QStringLiteral("devices")));
        QVERIFY(!prefs->getString(QStringLiteral("devices")));
    }
    {
        auto prefs = load(dir, nullptr);
        QVERIFY(!prefs->getString(QStringLiteral("devices")));
        QCoro::waitFor(prefs->setString(QStringLiteral("devices"), big));
        QCoro::waitFor(prefs->clear());
        QVERIFY(!prefs->getString(QStringLiteral("devices")));
    }
    // This last run checks what clear left on disk.
    auto prefs = load(dir, nullptr);
    QVERIFY(!prefs->getString(QStringLiteral("devices")));
}

// Each change is checked in the store that made it and then in a fresh one, and the keys that were
// not touched are checked along with the removed one.
void PreferencesTest::removeAndClear()
{
    TokenProtector *none = nullptr;
    auto prefs = load(freshFolder(), none);
    QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("ali@example.com")));
    QCoro::waitFor(prefs->setString(QStringLiteral("Mobile"), QStringLiteral("09120000000")));
    QCoro::waitFor(prefs->setString(QStringLiteral("IsAdmin"), QStringLiteral("0")));

    QCoro::waitFor(prefs->remove(QStringLiteral("Email")));
    QVERIFY(!prefs->getString(QStringLiteral("Email")));
    auto restarted = reloadCopy(*prefs, none);
    QVERIFY(!restarted->getString(QStringLiteral("Email")));
    QCOMPARE(restarted->getString(QStringLiteral("Mobile")), QStringLiteral("09120000000"));
    QCOMPARE(restarted->getString(QStringLiteral("IsAdmin")), QStringLiteral("0"));

    // Removing a key that is not there changes nothing else.
    QCoro::waitFor(prefs->remove(QStringLiteral("devices")));
    QCOMPARE(prefs->getString(QStringLiteral("Mobile")), QStringLiteral("09120000000"));

    QCoro::waitFor(prefs->clear());
    QVERIFY(!prefs->getString(QStringLiteral("Mobile")));
    QVERIFY(!prefs->getString(QStringLiteral("IsAdmin")));
    // The earlier copy was loaded before the clear, so a new one is needed to see what is on disk
    // now.
    restarted = reloadCopy(*prefs, none);
    QVERIFY(!restarted->getString(QStringLiteral("Mobile")));
    QVERIFY(!restarted->getString(QStringLiteral("IsAdmin")));

    // The store is usable again after clearing.
    QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("new@example.com")));
    QCOMPARE(reloadCopy(*prefs, none)->getString(QStringLiteral("Email")), QStringLiteral("new@example.com"));
}

void PreferencesTest::storeOwnerOnly()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes are a Unix matter");
#else
    // E-mail, phone, board keys and network names are the owner's only, whatever the umask, and a folder
    // that an older version left open is closed.
    const QString dir = freshFolder();
    QVERIFY(QDir().mkpath(dir));
    // The folder starts as 0755, readable by group and others, and loading has to narrow it to
    // 0700.
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther));
    // A umask of 0 takes no bits away, so the modes below are the store's own choice. Under 077, a
    // file created with 0666 would end up as 0600 and the test would pass by luck.
    const mode_t previous = ::umask(0);
    auto prefs = load(dir, nullptr);
    // The write results are checked so that the modes below are not measured on files that were
    // never written.
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("ali@example.com"))));
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("devices"), largeDeviceList())));
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("Mobile"), QStringLiteral("0912"))));
    ::umask(previous);

    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600. A failed
    // stat gives mode_t(-1), which no masked mode can equal.
    const auto mode = [](const QString &path) {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777)
                                                                     : mode_t(-1);
    };
    QCOMPARE(mode(dir), mode_t(0700));
    QCOMPARE(mode(prefs->filePath()), mode_t(0600));
    const QString largeDir = QDir(dir).filePath(QStringLiteral("preferences.d"));
    QCOMPARE(mode(largeDir), mode_t(0700));
    const QStringList large = QDir(largeDir).entryList(QDir::Files);
    // One file means that the device list alone went to the large-value folder. The check also
    // guards constFirst, which must not be called on an empty list.
    QCOMPARE(large.size(), 1);
    QCOMPARE(mode(QDir(largeDir).filePath(large.constFirst())), mode_t(0600));
#endif
}

// A failed write must be reported by key and without its value, and it must not stop later writes
// from working.
void PreferencesTest::failedWriteLogged()
{
    // preferences.ini is a folder, so nothing can be written.
    const QString dir = freshFolder();
    QVERIFY(QDir().mkpath(QDir(dir).filePath(QStringLiteral("preferences.ini"))));
    auto protector = TokenProtector::createForKeyFile(dir);
    // The log is created before the store is loaded, so it is in place for whatever loading and
    // writing report.
    PrefsLog log;
    auto prefs = load(dir, protector.get());

    QCoro::waitFor(prefs->setString(QStringLiteral("Email"), QStringLiteral("private@example.com")));
    QCoro::waitFor(prefs->setString(kToken, QStringLiteral("secret-token")));
    // This snapshot is taken before the repair, and its size is the baseline for the last check.
    const QStringList lines = log.lines();
    const QString all = lines.join(QLatin1Char('\n'));
    // The filter matches part of a line, so this asks for exactly one line naming the key. The
    // joined log is printed if the count is wrong.
    QVERIFY2(lines.filter(QStringLiteral("Email")).size() == 1, qPrintable(all));
    QVERIFY2(lines.filter(QStringLiteral("AppToken")).size() == 1, qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("private@example.com")));
    QVERIFY(!all.contains(QStringLiteral("secret-token")));

    // Once the file can be written again, the next write reaches the disk and reports nothing.
    QVERIFY(QDir(prefs->filePath()).removeRecursively());
    QCoro::waitFor(prefs->setString(QStringLiteral("Mobile"), QStringLiteral("0912")));
    auto restarted = reloadCopy(*prefs, protector.get());
    QVERIFY(restarted);
    QCOMPARE(restarted->getString(QStringLiteral("Mobile")), QStringLiteral("0912"));
    // An unchanged count shows that neither the successful write nor the reload added a line.
    QCOMPARE(log.lines().size(), lines.size());
}

// No window is needed, so a core application is enough; it supplies the event loop support that
// QCoro::waitFor relies on.
QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
