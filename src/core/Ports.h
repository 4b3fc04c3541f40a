#pragma once

// Small interfaces to the platform. Each has a real implementation (PlatformPorts.cpp, QmlDialogPresenter)
// and a scripted one for tests (tests/support/FakePorts.h).

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

// What a message dialog gives back: "OK", "Cancel", or nothing when it was dismissed
// (a click outside it, Escape).
using DialogOutcome = std::optional<QString>;

class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    // Texts arrive already looked up; the presenter shows them right to left and right-aligned.
    virtual QCoro::Task<DialogOutcome> alert(QString title, QString message, QString okText) = 0;
    virtual QCoro::Task<DialogOutcome> confirm(QString title, QString message, QString cancelText,
                                               QString okText) = 0;
    // The exit dialog, in the platform's default direction: true for "yes" (the dialog stays open: the
    // caller ends the program), false for "no", nothing when dismissed.
    virtual QCoro::Task<std::optional<bool>> exitDialog(QString title, QString message, QString noText,
                                                        QString yesText) = 0;
};

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // Opens the address in the system browser; false when nothing could open it.
    virtual bool openUrl(const QUrl &url) = 0;
};

class AppExit
{
public:
    virtual ~AppExit() = default;
    virtual void exitApp() = 0;
};

// Whether the program starts with the user's desktop session (an autostart entry of the desktop, or the
// Run key on Windows).
class Autostart
{
public:
    virtual ~Autostart() = default;
    // Puts the entry in place for this program, or removes it; false when that failed.
    virtual bool setEnabled(bool on) = 0;
};

class LocationPermission
{
public:
    virtual ~LocationPermission() = default;
    // Whether the program holds the permission; nothing when the question failed.
    virtual QCoro::Task<std::optional<bool>> isGranted() = 0;
    // Asks the user; the answer, or nothing when the request failed.
    virtual QCoro::Task<std::optional<bool>> request() = 0;
};
