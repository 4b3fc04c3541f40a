#pragma once

#include "app/TrayHost.h"

#include <QPointer>

class QQmlApplicationEngine;
class TrayMenuState;

// The tray's icon (TrayIcon.qml, loaded into the window's engine) is made once the desktop has a tray to
// put it in, at once or whenever one comes later, and never where there is none (Qt would only complain
// that it has no tray to offer). The tray's state is told whether the icon is in a tray, so that closing
// the window hides it only while there is one. A tray that goes leaves the icon made: Qt registers it
// again with the next one, and then it counts as there again.
class TrayPlacement : public QObject
{
public:
    TrayPlacement(QQmlApplicationEngine &engine, TrayMenuState &tray, QObject *parent = nullptr);

    // The icon, once made.
    QObject *icon() const { return m_icon; }

private:
    void follow();

    QQmlApplicationEngine &m_engine;
    TrayMenuState &m_tray;
    DesktopTrayHost m_host;
    QPointer<QObject> m_icon;
    bool m_made = false;
};
