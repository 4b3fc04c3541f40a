// Lumivoke on Windows' console: lumivoke.com beside lumivoke.exe. The shell finds it first when `lumivoke`
// is typed, so that the command line prints to the console it was started from (lumivoke.exe is a window
// program, which has none); without a command it starts lumivoke.exe with the same arguments and returns.
#include "app/CommandLine.h"

#include <cstdio>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = answerWithoutWindow(argc, argv))
        return *answered;
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QString window =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lumivoke.exe"));
    if (!QProcess::startDetached(window, arguments)) {
        std::fprintf(stderr, "lumivoke: %s cannot be started\n",
                     qPrintable(QDir::toNativeSeparators(window)));
        return int(CommandExit::Failed);
    }
    return 0;
}
