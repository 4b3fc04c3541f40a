// The scenes' file: each account's scenes come back as they were saved, another account finds none, the
// preferences' wipe leaves them, and a file that cannot be read is said and never written over.
#include "core/Preferences.h"
#include "devices/SceneStore.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

std::vector<Scene> nightAndMorning()
{
    return {
        Scene{QStringLiteral("شب"),
              {SceneTarget{12, 121, false, QStringLiteral("پمپ آب باغچه"), QStringLiteral("پمپ")},
               SceneTarget{11, 112, true, QStringLiteral("Hall & <b>lamp</b>"), QStringLiteral("دیوارکوب")}}},
        Scene{QStringLiteral("Morning \"early\""), {SceneTarget{11, 9'007'199'254'740'993, true, {}, {}}}},
        Scene{QStringLiteral("empty"), {}}};
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class SceneStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void perAccount();
    void outlivesThePreferencesWipe();
    void accountNameIsNoPath_data();
    void accountNameIsNoPath();
    void ownerOnly();
    void damagedFileKeptAside_data();
    void damagedFileKeptAside();
    void unreadableFileNotWrittenOver();
    void followsARenamedAccount();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void SceneStoreTest::perAccount()
{
    QVERIFY(SceneStore(m_dir->path(), QStringLiteral("demo")).save(nightAndMorning()));

    // A store made later (a new start) reads them back as they were, names as typed.
    SceneStore again(m_dir->path(), QStringLiteral("demo"));
    const SceneStore::Loaded loaded = again.load();
    QCOMPARE(loaded.status, SceneStore::Status::Ok);
    QCOMPARE(loaded.scenes, nightAndMorning());

    // Another account, also one whose name differs only in case, has none of them.
    for (const QString &other : {QStringLiteral("sara"), QStringLiteral("Demo"), QString()}) {
        const SceneStore::Loaded theirs = SceneStore(m_dir->path(), other).load();
        QCOMPARE(theirs.status, SceneStore::Status::Ok);
        QVERIFY2(theirs.scenes.empty(), qPrintable(other));
    }

    // Saving fewer scenes leaves fewer.
    QVERIFY(again.save({nightAndMorning().front()}));
    QCOMPARE(SceneStore(m_dir->path(), QStringLiteral("demo")).load().scenes.size(), size_t(1));
}

void SceneStoreTest::outlivesThePreferencesWipe()
{
    std::unique_ptr<Preferences> prefs = QCoro::waitFor(Preferences::load(m_dir->path(), nullptr));
    QVERIFY(prefs);
    QVERIFY(QCoro::waitFor(prefs->setString(QStringLiteral("AppUsername"), QStringLiteral("demo"))));
    QVERIFY(QCoro::waitFor(prefs->setUtf8(QStringLiteral("devices"), QByteArray(20'000, 'x'))));
    QVERIFY(SceneStore(m_dir->path(), QStringLiteral("demo")).save(nightAndMorning()));

    // Signing out or in wipes the preferences, large values and all.
    QVERIFY(QCoro::waitFor(prefs->clear()));
    QVERIFY(!prefs->getString(QStringLiteral("AppUsername")));
    QCOMPARE(SceneStore(m_dir->path(), QStringLiteral("demo")).load().scenes, nightAndMorning());
}

void SceneStoreTest::accountNameIsNoPath_data()
{
    QTest::addColumn<QString>("account");
    QTest::newRow("parent folder") << QStringLiteral("../../settings.ini");
    QTest::newRow("absolute") << QStringLiteral("/etc/passwd");
    QTest::newRow("separators") << QStringLiteral("a\\b/c:d");
    QTest::newRow("persian") << QStringLiteral("سارا");
    QTest::newRow("nul") << QStringLiteral("x") + QChar(0) + QStringLiteral("y");
}

void SceneStoreTest::accountNameIsNoPath()
{
    QFETCH(QString, account);
    SceneStore store(m_dir->path(), account);
    QVERIFY(store.save(nightAndMorning()));
    const QFileInfo file(store.filePath());
    QCOMPARE(file.absolutePath(), QDir(m_dir->path()).absoluteFilePath(QStringLiteral("scenes")));
    QVERIFY(!file.fileName().contains(account));
    QVERIFY(file.exists());
    QCOMPARE(SceneStore(m_dir->path(), account).load().scenes, nightAndMorning());
    // Nothing lands anywhere else in the folder.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("scenes")});
}

void SceneStoreTest::ownerOnly()
{
#ifdef Q_OS_UNIX
    SceneStore store(m_dir->path(), QStringLiteral("demo"));
    QVERIFY(store.save(nightAndMorning()));
    QVERIFY(store.save(nightAndMorning())); // a second write renames a new file over the first
    struct stat file
    {
    }, folder{};
    QCOMPARE(::stat(QFile::encodeName(store.filePath()).constData(), &file), 0);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(store.filePath()).path()).constData(), &folder), 0);
    QCOMPARE(file.st_mode & 0777, mode_t(0600));
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));
#else
    QSKIP("file modes are a Unix matter");
#endif
}

void SceneStoreTest::damagedFileKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut off") << SceneStore::toJson(nightAndMorning()).chopped(9);
    QTest::newRow("not json") << QByteArray("\xff\xfe garbage");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another format") << QByteArray(R"({"format":2,"scenes":[]})");
    QTest::newRow("target without relay")
        << QByteArray(R"({"format":1,"scenes":[{"name":"a","targets":[{"board":1,"on":true}]}]})");
    QTest::newRow("state as text") << QByteArray(
        R"({"format":1,"scenes":[{"name":"a","targets":[{"board":1,"relay":2,"on":"1"}]}]})");
    QTest::newRow("name not text") << QByteArray(R"({"format":1,"scenes":[{"name":5,"targets":[]}]})");
}

void SceneStoreTest::damagedFileKeptAside()
{
    QFETCH(QByteArray, content);
    SceneStore store(m_dir->path(), QStringLiteral("demo"));
    QVERIFY(writeBytes(store.filePath(), content));

    const SceneStore::Loaded loaded = store.load();
    QCOMPARE(loaded.status, SceneStore::Status::Damaged);
    QVERIFY(loaded.scenes.empty());
    // The damaged file is kept as it was, beside the place of the new one, and new scenes can be saved.
    QVERIFY(!loaded.keptAs.isEmpty());
    QCOMPARE(fileBytes(loaded.keptAs), content);
    QVERIFY(store.save({nightAndMorning().front()}));
    QCOMPARE(fileBytes(loaded.keptAs), content);
    QCOMPARE(SceneStore(m_dir->path(), QStringLiteral("demo")).load().scenes.size(), size_t(1));
}

void SceneStoreTest::unreadableFileNotWrittenOver()
{
    SceneStore store(m_dir->path(), QStringLiteral("demo"));
    // A folder where the file should be: it cannot be read, also by root (the tests run as root).
    QVERIFY(QDir().mkpath(store.filePath()));
    QVERIFY(writeBytes(store.filePath() + QStringLiteral("/inside"), "kept"));
    const SceneStore::Loaded loaded = store.load();
    QCOMPARE(loaded.status, SceneStore::Status::Unreadable);
    QVERIFY(!store.save(nightAndMorning()));
    QCOMPARE(fileBytes(store.filePath() + QStringLiteral("/inside")), QByteArray("kept"));
}

void SceneStoreTest::followsARenamedAccount()
{
    SceneStore store(m_dir->path(), QStringLiteral("old-name"));
    QVERIFY(store.save(nightAndMorning()));
    QVERIFY(store.renameAccount(QStringLiteral("new-name")));
    QCOMPARE(SceneStore(m_dir->path(), QStringLiteral("new-name")).load().scenes, nightAndMorning());
    QVERIFY(SceneStore(m_dir->path(), QStringLiteral("old-name")).load().scenes.empty());
    // Saved under the new name from then on.
    QVERIFY(store.save({}));
    QVERIFY(SceneStore(m_dir->path(), QStringLiteral("new-name")).load().scenes.empty());
}

QTEST_GUILESS_MAIN(SceneStoreTest)
#include "tst_scenestore.moc"
