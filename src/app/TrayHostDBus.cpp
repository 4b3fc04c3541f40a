// The desktop's tray on Linux: the StatusNotifierWatcher on the session bus says whether a host (the panel
// that shows the programs' icons) is registered. The question goes out without waiting for its answer,
// and is asked again whenever the watcher comes, or a host registers or leaves; a watcher that goes takes
// the tray with it.
#include "app/TrayHost.h"

#include <functional>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

// Off unless Qt's logging rules switch it on ("lumivoke.tray.host.info=true"): what the desktop answered.
Q_LOGGING_CATEGORY(lcTrayHost, "lumivoke.tray.host", QtWarningMsg)

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// The watcher's signals, which QDBusConnection delivers to a slot only.
class HostSignals : public QObject
{
    Q_OBJECT
public:
    std::function<void()> changed;

public Q_SLOTS:
    void hostChanged() { changed(); }
};

} // namespace

struct DesktopTrayHost::Private
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusServiceWatcher watcher;
    HostSignals hostSignals;
    quint64 asked = 0; // the last question sent: the answer to an older one is dropped
};

DesktopTrayHost::DesktopTrayHost(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    if (!d->bus.isConnected()) {
        qCInfo(lcTrayHost) << "no session bus, no tray";
        return;
    }
    const auto ask = [this] {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
        // Asking never starts a watcher that is not running.
        get.setAutoStartService(false);
        const quint64 question = ++d->asked;
        auto *pending = new QDBusPendingCallWatcher(d->bus.asyncCall(get), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, question](QDBusPendingCallWatcher *call) {
                    call->deleteLater();
                    if (question != d->asked)
                        return;
                    const QDBusPendingReply<QDBusVariant> reply = *call;
                    const bool hosted = !reply.isError() && reply.value().variant().toBool();
                    if (reply.isError())
                        qCInfo(lcTrayHost).noquote() << "no tray:" << reply.error().name();
                    else
                        qCInfo(lcTrayHost)
                            << (hosted ? "a tray host is registered" : "no tray host is registered");
                    setPresent(hosted);
                });
    };

    // Watched before the first question, so that nothing that happens meanwhile is missed.
    d->watcher.setConnection(d->bus);
    d->watcher.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    d->watcher.addWatchedService(kWatcher);
    connect(&d->watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this, ask](const QString &, const QString &, const QString &owner) {
                if (!owner.isEmpty()) {
                    ask();
                    return;
                }
                ++d->asked;
                qCInfo(lcTrayHost) << "the tray's watcher has gone";
                setPresent(false);
            });
    d->hostSignals.changed = ask;
    for (const QString &signal :
         {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")}) {
        d->bus.connect(kWatcher, kWatcherPath, kWatcher, signal, &d->hostSignals, SLOT(hostChanged()));
    }
    ask();
}

DesktopTrayHost::~DesktopTrayHost() = default;

#include "TrayHostDBus.moc"
