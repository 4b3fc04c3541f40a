#pragma once

// The boards of a device list as the command line prints them and finds them by name or id.

#include "link/DeviceList.h"

#include <boost/json/object.hpp>
#include <QString>
#include <QStringList>
#include <vector>

struct CliRelay
{
    qint64 id = 0;
    QString key;
    QString name;      // as the detail screen names the switch (the entry's "Description")
    QString entryName; // the entry's "Name"
    bool on = false;
};

struct CliBoard
{
    qint64 id = 0;
    QString name;
    bool online = false; // the list says the board is connected
    std::vector<CliRelay> relays;
};

// The boards of the list in its order, each with its relays in the list's order.
std::vector<CliBoard> cliBoards(const DeviceList &list);

// What a name or an id given on the command line found: one match, none, or several (for the usage
// message that lists them).
template <typename T> struct CliMatch
{
    const T *found = nullptr;
    std::vector<const T *> several;
};
// A board by its id or its name: an exact name first, else the same name as the device list's search
// folds it (Persian and Arabic letter forms, digits, Latin case).
CliMatch<CliBoard> findCliBoard(const std::vector<CliBoard> &boards, const QString &wanted);
// A relay of the board by its id, its name as the detail screen shows it, or its entry's "Name".
CliMatch<CliRelay> findCliRelay(const CliBoard &board, const QString &wanted);

// An outside text for a terminal line: control characters (escapes, line breaks) become U+FFFD, so that a
// name can neither move the cursor nor start a line of its own.
QString terminalText(const QString &text);
// A board or a relay on a terminal line: "name (id)".
QString cliName(qint64 id, const QString &name);

// The lines of `status`: a board per line with its state, its relays indented below it.
QStringList statusLines(const std::vector<CliBoard> &boards);
// `status --json`: {"boards":[{"id","name","online","relays":[{"id","name","on"}]}]}.
boost::json::object statusDocument(const std::vector<CliBoard> &boards);
boost::json::object boardRef(const CliBoard &board);
boost::json::object relayRef(const CliRelay &relay);

// One change between two lists, as `watch` prints it.
struct CliChange
{
    const CliBoard *board = nullptr;
    const CliRelay *relay = nullptr; // null: the board went online or offline
};
// What changed from `before` to `after`: boards that went online or offline, relays switched on or off.
// Boards and relays new to the list or gone from it are not changes of state.
std::vector<CliChange> changesBetween(const std::vector<CliBoard> &before,
                                      const std::vector<CliBoard> &after);
QString changeLine(const CliChange &change);
boost::json::object changeDocument(const CliChange &change);
