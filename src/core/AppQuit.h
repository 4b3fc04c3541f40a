#pragma once

#include "core/Ports.h"

#include <QCoroTask>

class AppContext;

// The one way out of the program: the tray's "quit", the exit dialog's "yes" and the end of the desktop
// session all come here, as the context's AppExit. A board's access point joined for an exchange is left
// first, and the network the computer was on before is joined again, for at most Timing::quitRestore; then
// the platform's own AppExit ends the program. A quit asked for while one waits changes nothing.
class AppQuit : public AppExit
{
public:
    AppQuit(AppContext &context, AppExit &exit) : m_ctx(context), m_exit(exit) {}

    void exitApp() override { quit(); }
    QCoro::Task<> quit();

private:
    AppContext &m_ctx;
    AppExit &m_exit;
    bool m_quitting = false;
};
