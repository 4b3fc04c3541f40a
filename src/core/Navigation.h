#pragma once

#include <optional>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

// What a screen's state may ask of the page that shows it: the dictionary in the page's language, the
// shared fields (the login set, the view, the back target, the selected board), the app bar, the rebuild,
// and the start and wipe of a session. The page router implements it; screens know nothing else of it,
// and reach each other only through objects they are given or signals the router connects.
class Navigation
{
public:
    virtual ~Navigation() = default;

    virtual QString tr(const QString &key) const = 0;
    virtual QString language() const = 0;

    // Runs the current screen's build step; the counter changes whenever the shown screen is created anew.
    virtual void rebuild() = 0;
    virtual int screenGeneration() const = 0;
    // Another screen: the login set and the view name, then a rebuild.
    virtual void show(bool loggedIn, const QString &view) = 0;
    virtual void setCurrentView(const QString &view) = 0;
    virtual void setIsLoggedIn(const bool &loggedIn) = 0;
    // "BackView" and the other shared view values.
    virtual QVariantMap viewState() const = 0;
    virtual void setViewState(const QVariantMap &state) = 0;
    // Screens add their app bar buttons during their build step.
    virtual void addAppBarAction(const QString &action) = 0;

    virtual qint64 selectedDeviceId() const = 0;
    virtual void setSelectedDeviceId(const qint64 &id) = 0;
    // Whether the selected board was online at the detail screen's last build.
    virtual void setDeviceConnected(const bool &connected) = 0;

    // A new account signed in after the cloud accepted it (see MyHomePageState::startSession).
    virtual QCoro::Task<std::optional<bool>> startSession(QString username, QString token,
                                                          QList<QPair<QString, QString>> stored) = 0;
    // Every screen back to its starting values, the session ended and the store cleared.
    virtual QCoro::Task<bool> resetFields() = 0;
};
