#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>

// Every wait and period of the client in one place, so that tests run the real logic with short periods.
struct Timing
{
    std::chrono::milliseconds tick{10'000};             // service tick of the realtime channel
    std::chrono::milliseconds reconnectThrottle{30'000}; // at most one connection attempt per this period
    std::chrono::milliseconds reconnectDelay{1'000};     // pause between a dropped channel and the next attempt
    std::chrono::milliseconds wakeProbe{2'000};          // a ping after a wake waits this long for an answer
    std::chrono::milliseconds permissionWait{2'000};     // pause after the location-permission request
    std::chrono::milliseconds addDeviceDelay{3'000};     // pause before "adddevice" is sent
    std::chrono::milliseconds httpTimeout{60'000};       // total limit of one HTTP request
    std::chrono::milliseconds switchPending{10'000};     // a flipped relay waits this long for a list that confirms it
    std::chrono::milliseconds quitRestore{5'000};       // a quit goes back to the earlier network for at most this long
    std::chrono::milliseconds commandListWait{15'000};  // the command line waits this long for the cloud's list
    int silentTicksLimit = 3;                            // ticks with pings but no text before the channel counts as failed
};

// The current local time. Tests may replace it to move time forward without sleeping.
using Clock = std::function<QDateTime()>;
