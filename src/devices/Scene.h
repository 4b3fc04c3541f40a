#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// One relay of a scene: which relay, on which board, and the state the scene sets it to.
struct SceneTarget
{
    qint64 boardId = 0; // the board's "Device.Id"
    qint64 relayId = 0; // the relay's "Id", as the switch command names it
    bool on = false;
    // The board's name and the relay's label when the scene was made: what a report names when the board
    // or the relay is no longer in the list.
    QString boardName;
    QString relayLabel;

    bool operator==(const SceneTarget &) const = default;
};

// A named set of relay states across the account's boards.
struct Scene
{
    QString name;
    std::vector<SceneTarget> targets;

    bool operator==(const Scene &) const = default;
};
