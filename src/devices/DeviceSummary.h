#pragma once

#include "link/DeviceList.h"

#include <boost/json/value.hpp>
#include <QString>
#include <QVariantMap>
#include <vector>

// One device of the account, taken from the first entry of its "Device.Id" in the device list.
struct DeviceSummary
{
    qint64 id = 0;                           // "Device.Id"
    boost::json::value key;                  // "Device.Key"
    boost::json::value chip;                 // "Device.Chip"
    boost::json::value mac;                  // "Device.Mac"
    QString name;                            // "Device.Name", "" when absent or null
    boost::json::value disconnectionTimeOut; // "Device.DisconnectionTimeOut", 0 when absent or null
    QString wifiUsername;                    // "Device.WifiUsername", "" when absent or null
    QString description;                     // "Device.Description", "" when absent or null
    bool connected = false;                  // "Device.Connected" equals the number 1

    // The summary as a map with the keys "Id", "Key", "Chip", "Mac", "Name",
    // "Device.DisconnectionTimeOut", "Device.WifiUsername", "Description", "Connected".
    QVariantMap toVariantMap() const;

    bool operator==(const DeviceSummary &) const = default;
};

// Groups device entries by "Device.Id" in one pass; the devices come out in the order of their first
// entry. An entry that lacks "Device.Id" (a whole number), "Device.Key", "Device.Chip" or "Device.Mac"
// cannot be shown and is left out. The relay names come from all of a device's entries.
std::vector<DeviceSummary> summarizeDevices(const DeviceList &entries);

// The search key (SearchKey.h) of each device of summarizeDevices(entries), in the same order: its name,
// its description and the "Name" of each of its entries, one line each. Made only while a search is
// typed, so that grouping a list costs nothing for it and a keystroke only compares keys.
std::vector<QString> deviceSearchKeys(const DeviceList &entries);
