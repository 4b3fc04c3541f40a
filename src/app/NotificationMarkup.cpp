/*
 * Makes one non-blocking GetCapabilities call on the session bus and passes the answer to the
 * tray's setBodyMarkup from the reply's callback; each call of the function asks anew.
 */
#include "app/NotificationMarkup.h"

#include "devices/TrayMenuState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcTray)

void askNotificationMarkup(TrayMenuState &tray)
{
    // Asked once the icon is in a tray: by then Qt's tray has connected the session bus.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    // A daemon silent for 5000 ms yields an error reply, so the callback still runs. The tray is
    // both parent and context: if it is destroyed first, the lambda cannot run on a dangling
    // reference.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000), &tray);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &tray, [&tray, watcher] {
        // Deferred, because the watcher is still emitting and is read just below.
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> capabilities = *watcher;
        if (capabilities.isError()) {
            qCInfo(lcTray) << "the notification daemon did not say what it reads:"
                           << capabilities.error().name();
            return;
        }
        tray.setBodyMarkup(capabilities.value().contains(QStringLiteral("body-markup")));
    });
}
