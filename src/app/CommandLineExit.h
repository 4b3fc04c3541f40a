#pragma once

// How the command line ends: one exit code per kind of failure. The help text, the JSON documents'
// "error" member, the README and the manual page all take this table.

#include <array>
#include <string_view>

enum class CommandExit : int {
    Done = 0,         // the command did what it was asked
    Failed = 1,       // anything else: the program could not start, the preferences could not be read
    Usage = 2,        // unknown subcommand or option, missing or extra arguments, an ambiguous name
    NotSignedIn = 3,  // nobody is signed in, the cloud ended the session, or the program is another user's
    NotFound = 4,     // no such board, relay or scene
    BoardOffline = 5, // the board is offline
    Unreachable = 6,  // the cloud cannot be reached, or did not send the list in time
    NotConfirmed = 7, // sent, but no list confirmed the new state in time
};

struct CommandExitRow
{
    CommandExit code;
    std::string_view kind;    // the JSON documents' "error"
    std::string_view meaning; // the help text's line
};

inline constexpr std::array<CommandExitRow, 8> kCommandExits = {{
    {CommandExit::Done, "done", "done"},
    {CommandExit::Failed, "failed", "any other failure (the preferences or the scenes could not be read)"},
    {CommandExit::Usage, "usage", "usage: unknown command or option, wrong arguments, an ambiguous name"},
    {CommandExit::NotSignedIn, "notSignedIn",
     "not signed in, the session has ended, or the program is another user's"},
    {CommandExit::NotFound, "notFound", "no such board, relay or scene"},
    {CommandExit::BoardOffline, "boardOffline", "the board is offline"},
    {CommandExit::Unreachable, "unreachable", "the cloud cannot be reached or did not answer in time"},
    {CommandExit::NotConfirmed, "notConfirmed", "sent, but no device list confirmed it in time"},
}};

constexpr std::string_view commandExitKind(CommandExit code)
{
    for (const CommandExitRow &row : kCommandExits) {
        if (row.code == code)
            return row.kind;
    }
    return "failed";
}
