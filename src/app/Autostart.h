#pragma once

#include "core/Ports.h"

#include <QString>

// The program's entry among what the desktop starts with the user's session. One implementation per
// platform: Autostart.cpp (a desktop entry in $XDG_CONFIG_HOME/autostart, named by the app id, whose
// Exec is the program's path), AutostartWin.cpp (a value of the user's Run key, named by the application
// name, holding the quoted path).
class DesktopAutostart : public Autostart
{
public:
    // `program`: the executable to start; empty means this one.
    explicit DesktopAutostart(QString appId, QString program = {});

    bool setEnabled(bool on) override;
    // Where the entry is: the desktop entry's path, or the registry value's name.
    QString location() const;

private:
    QString m_appId;
    QString m_program;
};
