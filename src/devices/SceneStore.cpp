/*
 * Keeps the scenes of one account in a JSON file of its own, named by a hash of the account.
 * load() moves a file it cannot parse aside, and notes in m_unreadable when a file stays in place
 * that could not be read or moved; save() refuses to write while that note stands, so load()
 * belongs before the first save(). toJson() and fromJson() mirror each other and must change
 * together. Reading is strict: one malformed scene or target makes the whole file count as
 * damaged, so that no part of it is dropped unnoticed.
 */
#include "devices/SceneStore.h"

#include "core/Json.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcScenes, "lumivoke.scenes")

namespace json = boost::json;

namespace {

constexpr char kFolder[] = "scenes";
// fromJson() accepts this number only, so raising it makes load() set existing files aside as
// damaged unless fromJson() learns to read the old format too.
constexpr int kFormat = 1;
// The account's scenes name its boards and relays: the folder and the file are the owner's only, as the
// preferences are.
constexpr auto kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;
// On Unix a folder needs the execute bit before its owner can open the files in it.
constexpr auto kOwnerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

std::optional<QString> textOf(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    const json::string &s = v->get_string();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// An unsigned value above 9223372036854775807 gives nothing instead of wrapping to a negative id.
// So does 5.0, which is held as a double.
std::optional<qint64> wholeOf(const json::object &o, std::string_view key)
{
    const json::value *v = o.if_contains(key);
    if (v && v->is_int64())
        return v->get_int64();
    if (v && v->is_uint64() && v->get_uint64() <= uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(v->get_uint64());
    return std::nullopt;
}

json::string toJsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

} // namespace

// m_path is built from m_dir, so the class must declare m_dir first: members are initialised in
// the order of their declaration.
SceneStore::SceneStore(QString configDir, QString account)
    : m_dir(QDir(configDir).filePath(QLatin1String(kFolder))),
      m_path(QDir(m_dir).filePath(fileNameFor(account)))
{}

// The first 32 of the hash's 64 hex digits make a name that is valid on any file system and does
// not show the account. Accounts that differ only in case get different files. A change here would
// leave the existing files unfound.
QString SceneStore::fileNameFor(const QString &account)
{
    const QByteArray hash = QCryptographicHash::hash(account.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.toHex().left(32)) + QStringLiteral(".json");
}

SceneStore::Loaded SceneStore::load()
{
    // Cleared on each load, so a later load that succeeds allows saving again.
    m_unreadable = false;
    Loaded loaded;
    QFile file(m_path);
    // No file yet means no scenes, which is not an error, and save() may create it.
    if (!file.exists())
        return loaded;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcScenes).noquote() << "the scenes in" << m_path << "cannot be read:" << file.errorString();
        m_unreadable = true;
        loaded.status = Status::Unreadable;
        return loaded;
    }
    const QByteArray text = file.readAll();
    file.close();
    if (std::optional<std::vector<Scene>> scenes = fromJson(text)) {
        loaded.scenes = std::move(*scenes);
        return loaded;
    }
    // Kept beside, under a name of its own, so that the next save does not write over it.
    const QString stamp = m_path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = stamp;
    // A second damaged file within the same second gets "-2" after the stamp, the next "-3":
    // QFile::rename does not replace an existing file and would fail.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = stamp + QLatin1Char('-') + QString::number(n);
    // The damaged file is still at m_path, so it is treated like one that cannot be opened, and
    // saving stays blocked.
    if (!QFile::rename(m_path, aside)) {
        qCWarning(lcScenes).noquote() << "the damaged scenes file" << m_path << "cannot be moved aside";
        m_unreadable = true;
        loaded.status = Status::Unreadable;
        return loaded;
    }
    qCWarning(lcScenes).noquote() << "the scenes file was damaged; it is kept as" << aside;
    loaded.status = Status::Damaged;
    loaded.keptAs = aside;
    return loaded;
}

bool SceneStore::save(const std::vector<Scene> &scenes)
{
    if (m_unreadable) {
        qCWarning(lcScenes).noquote() << "the scenes are not written over" << m_path << "(it cannot be read)";
        return false;
    }
    if (!QDir().mkpath(m_dir)) {
        qCWarning(lcScenes).noquote() << "the folder" << m_dir << "cannot be made";
        return false;
    }
#ifdef Q_OS_UNIX
    // Done on each save, so a folder that already existed with wider permissions is narrowed too.
    QFile::setPermissions(m_dir, kOwnerFolder);
#endif
    const QByteArray text = toJson(scenes);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure on the
    // way leaves the earlier scenes as they were. The permissions are set before the first byte is
    // written, so the names are not readable by others even for a moment.
    QSaveFile file(m_path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.setPermissions(kOwnerFile) &&
                    file.write(text) == text.size() && file.commit();
    if (!ok)
        qCWarning(lcScenes).noquote()
            << "the scenes cannot be written to" << m_path << ":" << file.errorString();
    return ok;
}

bool SceneStore::renameAccount(const QString &newAccount)
{
    const QString to = QDir(m_dir).filePath(fileNameFor(newAccount));
    if (to == m_path)
        return true;
    // There is nothing to move when the old file does not exist. When the new account already has
    // a file, that one is used and the old one stays on disk under its old name. m_path changes
    // only on success, so after a failed move the store goes on with the old file.
    const bool moved = !QFile::exists(m_path) || QFile::exists(to) || QFile::rename(m_path, to);
    if (moved)
        m_path = to;
    else
        qCWarning(lcScenes).noquote() << "the scenes file cannot be moved to" << to;
    return moved;
}

// The result has the form
// {"format":1,"scenes":[{"name":..,"targets":[{"board":..,"relay":..,"on":..,"boardName":..,"relayLabel":..}]}]}.
QByteArray SceneStore::toJson(const std::vector<Scene> &scenes)
{
    json::array list;
    list.reserve(scenes.size());
    for (const Scene &scene : scenes) {
        json::array targets;
        targets.reserve(scene.targets.size());
        for (const SceneTarget &t : scene.targets) {
            json::object target;
            target["board"] = t.boardId;
            target["relay"] = t.relayId;
            target["on"] = t.on;
            target["boardName"] = toJsonString(t.boardName);
            target["relayLabel"] = toJsonString(t.relayLabel);
            targets.push_back(std::move(target));
        }
        json::object o;
        o["name"] = toJsonString(scene.name);
        o["targets"] = std::move(targets);
        list.push_back(std::move(o));
    }
    json::object file;
    file["format"] = kFormat;
    file["scenes"] = std::move(list);
    const std::string text = json::serialize(file);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Nothing means the text is not a valid scenes file, which load() treats as damage; an empty
// "scenes" array is valid and gives an empty vector.
std::optional<std::vector<Scene>> SceneStore::fromJson(const QByteArray &utf8)
{
    const std::optional<json::value> parsed =
        parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const json::object &file = parsed->get_object();
    const json::value *list = file.if_contains("scenes");
    // A missing "format" is refused as well, since an empty optional differs from any number.
    if (wholeOf(file, "format") != kFormat || !list || !list->is_array())
        return std::nullopt;
    std::vector<Scene> scenes;
    for (const json::value &item : list->get_array()) {
        const json::object *o = item.if_object();
        const json::value *targets = o ? o->if_contains("targets") : nullptr;
        const std::optional<QString> name = o ? textOf(*o, "name") : std::nullopt;
        if (!name || !targets || !targets->is_array())
            return std::nullopt;
        Scene scene{*name, {}};
        for (const json::value &entry : targets->get_array()) {
            const json::object *t = entry.if_object();
            if (!t)
                return std::nullopt;
            const std::optional<qint64> board = wholeOf(*t, "board");
            const std::optional<qint64> relay = wholeOf(*t, "relay");
            const json::value *on = t->if_contains("on");
            if (!board || !relay || !on || !on->is_bool())
                return std::nullopt;
            // The ids and the state are required, as a target means nothing without them. The two
            // names only serve reports, so a missing one becomes empty text.
            scene.targets.push_back(SceneTarget{*board, *relay, on->get_bool(),
                                                textOf(*t, "boardName").value_or(QString()),
                                                textOf(*t, "relayLabel").value_or(QString())});
        }
        scenes.push_back(std::move(scene));
    }
    return scenes;
}
