#pragma once

class TrayMenuState;

// Asks the desktop's notification daemon (org.freedesktop.Notifications on the session bus) whether it reads
// a body as markup, and tells the tray. Without an answer the tray keeps what it assumes.
void askNotificationMarkup(TrayMenuState &tray);
