#pragma once

#include "core/Ports.h"

#include <memory>

// This platform's network watch (core/Ports.h), one file each: QNetworkInformation's NetworkManager
// backend and logind's PrepareForSleep on the system bus (NetworkWatchLinux.cpp), NotifyIpInterfaceChange
// with a look at the adapters and WM_POWERBROADCAST (NetworkWatchWin.cpp); elsewhere a watch that always
// says that the network is there and never wakes (NetworkWatchFixed.cpp).
std::unique_ptr<NetworkWatch> createNetworkWatch();
