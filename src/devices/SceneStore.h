#pragma once

#include "devices/Scene.h"

#include <optional>
#include <QByteArray>
#include <QString>
#include <vector>

// The scenes of one account, kept as JSON in a file of their own under the preferences folder
// (scenes/<hash of the user name>.json): clearing the preferences on signing in or out leaves it, another
// account's file has another name, and the user name, text from outside, never becomes a path. Written
// beside its final name and renamed over it, readable by its owner only.
class SceneStore
{
public:
    enum class Status {
        Ok,         // read (or no file yet: no scenes)
        Unreadable, // the file exists but cannot be read; it is left as it is and saving is refused
        Damaged,    // the file is not a scenes file; it has been moved aside to keptAs
    };
    struct Loaded
    {
        Status status = Status::Ok;
        std::vector<Scene> scenes;
        QString keptAs; // Damaged: where the damaged file is now
    };

    SceneStore(QString configDir, QString account);

    // The account's file, whether or not it exists.
    QString filePath() const { return m_path; }
    Loaded load();
    // Writes the scenes; false when they could not be written (or the file could not be read when it
    // was loaded: what it holds is not overwritten unseen).
    bool save(const std::vector<Scene> &scenes);
    // The account goes on under another user name (a verified profile change): its file follows it,
    // unless the new name has one already. False when the file could not be moved.
    bool renameAccount(const QString &newAccount);

    // The file name of an account's scenes: a hash of its user name.
    static QString fileNameFor(const QString &account);
    // The scenes as the file holds them, and back; nothing when the text is not a scenes file.
    static QByteArray toJson(const std::vector<Scene> &scenes);
    static std::optional<std::vector<Scene>> fromJson(const QByteArray &utf8);

private:
    QString m_dir;
    QString m_path;
    bool m_unreadable = false;
};
