#pragma once

class QQmlEngine;

// Makes the QML modules of every layer (Lumivoke.Core, Lumivoke.Controls, Lumivoke.Account,
// Lumivoke.Devices, Lumivoke.Scheduler and the app's Lumivoke) known to `engine`, before it loads the
// window or the tray: their types are registered (once per process; each module is built into its layer's
// static library, where nothing else would pull its registration into the program), and their qmldir
// files, at qrc:/<URI as a path>/qmldir, are found through the import path qrc:/.
void addQmlModules(QQmlEngine &engine);
