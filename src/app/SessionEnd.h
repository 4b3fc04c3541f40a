#pragma once

#include "core/Ports.h"

#include <memory>

// Ends the program through AppExit when the desktop session ends (log off, shut down, restart), without
// the exit dialog that closing the window asks first. One implementation per platform: SessionEnd.cpp
// (elsewhere: left to Qt), SessionEndWin.cpp (WM_ENDSESSION).
class SessionEndWatcher
{
public:
    explicit SessionEndWatcher(AppExit &exit);
    ~SessionEndWatcher();
    SessionEndWatcher(const SessionEndWatcher &) = delete;
    SessionEndWatcher &operator=(const SessionEndWatcher &) = delete;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
