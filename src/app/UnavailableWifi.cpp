// The Wi-Fi port of a platform without one of its own.
#include "app/PlatformPorts.h"

std::unique_ptr<WifiPort> createDesktopWifi()
{
    return std::make_unique<UnavailableWifi>();
}
