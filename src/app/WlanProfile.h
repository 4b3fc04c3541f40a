#pragma once

#include <QString>

// The network name (SSID) of a Native Wifi profile, from the profile's XML as WlanGetProfile gives it:
// the first SSID of its SSIDConfig; "" when it names none. Compiled on every platform, so that it is
// tested where the tests run.
QString wlanProfileSsid(const QString &xml);
