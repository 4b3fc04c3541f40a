#pragma once

// The realtime channel with the cloud: one WebSocket, a 10-second service tick that keeps it alive,
// reconnection at most once per throttle period, and delivery of the live device list.
// All functions act on the current globals() and run on the event loop.

#include <boost/json/value.hpp>
#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

// Starts the periodic service tick (first run one period after the call).
QCoro::Task<> initializeService();
// One run of the tick; initializeService's timer calls it. Exposed for tests. Reconnects when the channel
// is down, asks for the device list once it is up and every 17th tick, and pings. An up channel that has
// stayed silent through `Timing::silentTicksLimit` pinged ticks is given up like a closed one.
QCoro::Task<> serviceTick();
// Opens a new channel when there is a token, the channel is not up and the throttle allows it. The older
// channel, if any, is cut from its handlers and closed first.
QCoro::Task<> ConnectToServer();
// Sends the ping "0" when a channel exists.
void SendPing();
// Handles a pong: asks for the device list while the shown device is not known to be online.
void ReceivePong();
// Sends {"command":"getswitches","data":""}; false when there is no channel or the send failed.
QCoro::Task<bool> GetSwitches();
// Sends a text when a channel exists; failures are ignored.
void SendData(const QString &text);
// Asks the cloud to push fresh device data.
QCoro::Task<> Readerverdeviceinfo();
// Puts the device list of the last stored "ongetswitches" message back into listSwitches.
QCoro::Task<> RestoreOffline();
// Rebuilds the home page when it exists.
QCoro::Task<> RefreshView();
// Closes the current channel and forgets it (sign-out); no restore and no reconnection follow.
void CloseChannel();

// The compact text of a command message: {"command":<command>,"data":<data>}.
QString commandMessage(std::string_view command, const boost::json::value &data = boost::json::string());
