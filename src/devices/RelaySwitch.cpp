/*
 * Turns one entry of the device list into a switch row, and a relay's wanted state into the
 * command text that goes out on the channel.
 */
#include "devices/RelaySwitch.h"

#include "link/Channel.h"

std::optional<SwitchRow> readSwitchRow(const ListEntryRef &entry)
{
    const std::optional<int64_t> id = entry.int64(ListField::Id);
    if (!id)
        return std::nullopt;
    bool ok = false;
    // Text that is no whole number, such as "on" or "1.5", leaves ok false and the switch off; "2"
    // reads as on.
    const qint64 value = entry.text(ListField::Value, QStringLiteral("0")).toLongLong(&ok);
    return SwitchRow{*id, entry.text(ListField::Key), entry.text(ListField::Name),
                     entry.text(ListField::Description), ok && value > 0};
}

QString relayCommand(qint64 id, const QString &key, bool value)
{
    boost::json::object data;
    data["Id"] = id;
    data["Key"] = key.toStdString();
    data["Value"] = value;
    return Channel::commandMessage("updatevalue", data);
}

bool sendRelayCommand(Channel &channel, qint64 id, const QString &key, bool value)
{
    if (!channel.socketConnected())
        return false;
    channel.sendData(relayCommand(id, key, value));
    return true;
}
