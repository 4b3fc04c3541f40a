#pragma once

// Running a scene (or any set of relay states): the switch commands for the relays whose state differs,
// then the lists that follow, until each is confirmed or the wait ends. It knows no screen: the scenes
// screen, the tray and the command line run it alike and tell its outcome each in their own way.

#include "devices/Scene.h"

#include <optional>
#include <QCoroTask>
#include <QString>
#include <vector>

class AppContext;
class Channel;
class DeviceList;
class DeviceListStore;

// A relay as the current list has it.
struct RelayNow
{
    QString key;              // the entry's "Key", sent back to switch it
    bool on = false;          // the relay's state in the list
    bool boardOnline = false; // the list says the board is connected
    QString boardName;        // "Device.Name"
    QString relayLabel;       // as the detail screen names the switch
};
// The relay `relayId` of board `boardId` in the list; nothing when the list has no such relay.
std::optional<RelayNow> findRelay(const DeviceList &list, qint64 boardId, qint64 relayId);

// What became of one relay of a run.
enum class TargetOutcome {
    Switched,     // sent, and a list that followed carries the new state
    AlreadySo,    // the list had it in that state already: nothing was sent
    BoardOffline, // the board is offline: nothing was sent (or it went offline before a list confirmed it)
    NoSuchRelay,  // the board or the relay is no longer on the account
    NotConfirmed, // sent, but no list carried the new state within Timing::switchPending
    ChannelDown,  // the channel to the cloud was down, or went down before a list confirmed it
};

struct TargetReport
{
    SceneTarget target;
    TargetOutcome outcome = TargetOutcome::NotConfirmed;
    // The names as the last list has them (the scene's own when the relay is gone).
    QString boardName;
    QString relayLabel;
};

struct SceneRunOutcome
{
    std::vector<TargetReport> targets; // in the order given
    bool channelDown = false;  // the channel was down at the start (nothing sent) or went down during the run
    bool sessionEnded = false; // the session ended during the run: what followed is not known

    // The relays in the state asked for at the end (switched or already so).
    int inPlace() const;
    int total() const { return int(targets.size()); }
    bool allInPlace() const { return !sessionEnded && inPlace() == total(); }
    // One line in `language` ("en" or "fa"): "4 of 5 switched; Garden is offline", names held in
    // directional isolates.
    QString summary(const QString &language) const;
};

// Sends "updatevalue" for each target whose relay is not in its state in the current list, on a board
// that is online, then waits up to Timing::switchPending for the lists that confirm them. With the
// channel up but no list yet from the cloud, it first waits (within the same bound) for one. Runs on the
// UI thread; `channel` and `store` must outlive the run unless the channel is deleted (the run then ends).
QCoro::Task<SceneRunOutcome> runScene(AppContext &context, Channel &channel, const DeviceListStore &store,
                                      std::vector<SceneTarget> targets);
