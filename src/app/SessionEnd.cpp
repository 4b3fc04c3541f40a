#include "app/SessionEnd.h"

// Without Windows, the end of the session is left to Qt: X11 session managers also ask a program to save
// at mere checkpoints, which cannot be told apart from a log-off, so nothing here ends the program.
struct SessionEndWatcher::Private
{
};

SessionEndWatcher::SessionEndWatcher(AppExit &) : d(std::make_unique<Private>()) {}

SessionEndWatcher::~SessionEndWatcher() = default;
