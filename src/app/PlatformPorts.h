#pragma once

#include "core/Ports.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The desktop implementations of the platform ports.

class DesktopUrlLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override;
};

class DesktopAppExit : public AppExit
{
public:
    void exitApp() override;
};

// A desktop program holds the location permission already; nothing is ever asked.
class DesktopLocationPermission : public LocationPermission
{
public:
    QCoro::Task<std::optional<bool>> isGranted() override;
    QCoro::Task<std::optional<bool>> request() override;
};

// The Wi-Fi port where this platform has none: every question is answered "not available".
class UnavailableWifi : public WifiPort
{
public:
    QCoro::Task<WifiScan> scan() override;
    QCoro::Task<WifiCurrent> current() override;
    QCoro::Task<WifiFailure> join(QString ssid, QString password) override;
    QCoro::Task<WifiFailure> restore() override;
};

// This platform's Wi-Fi port, one file each: NetworkManager on the system bus (NetworkManagerWifi.cpp,
// Linux), the Native Wifi API (WindowsWifi.cpp), elsewhere UnavailableWifi (UnavailableWifi.cpp).
std::unique_ptr<WifiPort> createDesktopWifi();

// Shows the message dialogs through QML: the page's dialog host binds to the current request and calls
// finish() with the outcome.
class QmlDialogPresenter : public QObject, public DialogPresenter
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed) // "alert", "confirm" or "exit"
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // Button texts in their order on screen, with the outcome each gives.
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(QStringList results READ results NOTIFY changed)
public:
    using QObject::QObject;

    QCoro::Task<DialogOutcome> alert(QString title, QString message, QString okText) override;
    QCoro::Task<DialogOutcome> confirm(QString title, QString message, QString cancelText,
                                       QString okText) override;
    QCoro::Task<std::optional<bool>> exitDialog(QString title, QString message, QString noText,
                                                QString yesText) override;

    bool isOpen() const { return m_open; }
    QString kind() const { return m_kind; }
    QString title() const { return m_title; }
    QString message() const { return m_message; }
    QStringList buttons() const { return m_buttons; }
    QStringList results() const { return m_results; }

    // The dialog closed with a button's result, or "" when it was dismissed.
    Q_INVOKABLE void finish(const QString &result);

Q_SIGNALS:
    void changed();
    void finished(const QString &result);

private:
    QCoro::Task<QString> present(QString kind, QString title, QString message, QStringList buttons,
                                 QStringList results);

    bool m_open = false;
    QString m_kind, m_title, m_message;
    QStringList m_buttons, m_results;
};
