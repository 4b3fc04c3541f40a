#pragma once

// A relay as both the detail screen and the tray show and switch it.

#include "devices/SwitchListModel.h"
#include "link/DeviceList.h"

#include <optional>
#include <QString>

class Channel;

// One entry of the device list (an entry per relay) as its switch shows it: "Id", "Key", "Name",
// "Description" (the switch's label) and "Value" read as a decimal whole number greater than 0. Nothing
// when the entry has no numeric "Id": such a relay cannot be switched.
std::optional<SwitchRow> readSwitchRow(const ListEntryRef &entry);

// The channel's command that switches a relay: {"command":"updatevalue","data":{"Id":..,"Key":..,"Value":..}}.
QString relayCommand(qint64 id, const QString &key, bool value);

// Sends the command when the channel is up; false, with nothing sent, when it is down.
bool sendRelayCommand(Channel &channel, qint64 id, const QString &key, bool value);
