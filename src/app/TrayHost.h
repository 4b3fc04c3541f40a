#pragma once

#include <memory>
#include <QObject>

// Whether the desktop has a tray to put the program's icon in, and when that changes. One implementation
// per platform: TrayHostDBus.cpp (Linux: a StatusNotifierWatcher on the session bus with a host
// registered, asked without waiting for the answer and followed as hosts and the watcher come and go),
// TrayHostFixed.cpp (Windows' notification area, and elsewhere without D-Bus: always there).
class DesktopTrayHost : public QObject
{
    Q_OBJECT
public:
    explicit DesktopTrayHost(QObject *parent = nullptr);
    ~DesktopTrayHost() override;

    // False until the desktop has answered.
    bool present() const { return m_present; }

Q_SIGNALS:
    void presentChanged();

private:
    void setPresent(bool present)
    {
        if (present == m_present)
            return;
        m_present = present;
        Q_EMIT presentChanged();
    }

    bool m_present = false;
    struct Private;
    std::unique_ptr<Private> d;
};
