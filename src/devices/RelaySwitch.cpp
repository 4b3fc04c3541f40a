#include "devices/RelaySwitch.h"

#include "core/Json.h"
#include "link/Channel.h"

std::optional<SwitchRow> readSwitchRow(const boost::json::object &entry)
{
    const auto *id = entry.if_contains("Id");
    if (!id || !id->is_int64())
        return std::nullopt;
    bool ok = false;
    const qint64 value = jsonStringOr(entry, "Value", QStringLiteral("0")).toLongLong(&ok);
    return SwitchRow{id->get_int64(), jsonStringOr(entry, "Key"), jsonStringOr(entry, "Name"),
                     jsonStringOr(entry, "Description"), ok && value > 0};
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
