#pragma once

#include "core/Screen.h"

#include <optional>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

// What a screen's state may ask of the page that shows it: the page's language, the screen to show, the
// selected board, the rebuild after new data, and the start and wipe of a session. The page router
// implements it; screens know nothing else of it, and reach each other only through
// objects they are given or signals the router connects.
class Navigation
{
public:
    virtual ~Navigation() = default;

    virtual QString language() const = 0;

    // Runs the shown screen's build step again (its data changed).
    virtual void rebuild() = 0;
    // Changes whenever another screen is shown, and only then (a language switch leaves the screen where
    // it is): what an answer is checked against to know that the user is still on the screen it was for.
    virtual int screenGeneration() const = 0;
    // Shows a screen (created anew when it is not the one shown).
    virtual void show(Screen screen) = 0;

    virtual qint64 selectedDeviceId() const = 0;
    virtual void setSelectedDeviceId(const qint64 &id) = 0;
    // Whether the selected board was online at the detail screen's last build.
    virtual void setDeviceConnected(const bool &connected) = 0;

    // A new account signed in after the cloud accepted it (see PageRouter::startSession).
    virtual QCoro::Task<std::optional<bool>> startSession(QString username, QString token,
                                                          QList<QPair<QString, QString>> stored) = 0;
    // Every screen back to its starting values, the session ended and the store cleared.
    virtual QCoro::Task<bool> resetFields() = 0;
};
