/*
 * Makes the tray icon the first time the desktop has a tray and, on later changes, tells the tray
 * state whether that icon is usable; without a tray it reports false.
 */
#include "app/TrayPlacement.h"

#include "devices/TrayMenuState.h"

#include <QQmlApplicationEngine>

TrayPlacement::TrayPlacement(QQmlApplicationEngine &engine, TrayMenuState &tray, QObject *parent)
    : QObject(parent), m_engine(engine), m_tray(tray)
{
    connect(&m_host, &DesktopTrayHost::presentChanged, this, &TrayPlacement::follow);
    follow();
}

void TrayPlacement::follow()
{
    if (!m_host.present()) {
        m_tray.setAvailable(false);
        return;
    }
    if (!m_made) {
        // Set before the load, so a load that yields no icon is not repeated.
        m_made = true;
        // The icon tells the state itself whether Qt put it in the tray.
        const qsizetype before = m_engine.rootObjects().size();
        m_engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/TrayIcon.qml")));
        if (m_engine.rootObjects().size() > before)
            m_icon = m_engine.rootObjects().constLast();
        return;
    }
    m_tray.setAvailable(m_icon && m_icon->property("available").toBool());
}
