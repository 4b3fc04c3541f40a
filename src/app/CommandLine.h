#pragma once

// The command line: `lumivoke status|switch|scene|watch [--json]`. It asks the running window program
// through its local socket, and does the job itself (no display, the stored login, a channel of its own)
// when none runs.

#include "app/CommandLineRun.h"

#include <optional>
#include <QString>
#include <QStringList>

struct ParsedCommand
{
    std::optional<CommandRequest> request;
    QString error; // why there is none: a usage message
};

// The words after the program's name, the subcommand first; `--json` may stand anywhere after it.
ParsedCommand parseCommand(const QStringList &arguments);

// Whether the program was started as the command line: its first argument is a word, not an option (the
// window program takes only options: --version, --help and Qt's own).
bool isCommandLine(int argc, char *argv[]);

// `lumivoke --help`: the subcommands, the options and the exit codes.
QString helpText();

// The whole command line, from the process's arguments to its exit code.
int runCommandLine(int argc, char *argv[]);

// What the program answers before anything of the window system starts (so without a display): the
// command line, --version and --help, with the exit code; nothing when the window program is to start.
std::optional<int> answerWithoutWindow(int argc, char *argv[]);
