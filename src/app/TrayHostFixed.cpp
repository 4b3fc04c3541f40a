#include "app/TrayHost.h"

// Windows always has its notification area, and where there is no D-Bus to ask, Qt's own tray is taken
// as it is: the tray is there from the start.
struct DesktopTrayHost::Private
{
};

DesktopTrayHost::DesktopTrayHost(QObject *parent) : QObject(parent), m_present(true) {}

DesktopTrayHost::~DesktopTrayHost() = default;
