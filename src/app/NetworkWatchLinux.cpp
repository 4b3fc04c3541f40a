#include "app/NetworkWatch.h"

#include <QDBusConnection>
#include <QLoggingCategory>
#include <QNetworkInformation>

namespace {

// Off unless Qt's logging rules switch it on ("lumivoke.network.info=true").
Q_LOGGING_CATEGORY(lcNetworkWatch, "lumivoke.network", QtWarningMsg)

// Qt's NetworkManager backend for whether there is a network (Debian's Qt ships it in libqt6network6),
// and logind for the end of a sleep, both on the system bus. Without NetworkManager on the bus the
// backend does not load and the network counts as always there; without logind nothing wakes.
class LinuxNetworkWatch final : public NetworkWatch
{
    Q_OBJECT
public:
    LinuxNetworkWatch()
    {
        if (QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"))) {
            QNetworkInformation *info = QNetworkInformation::instance();
            connect(info, &QNetworkInformation::reachabilityChanged, this,
                    [this](QNetworkInformation::Reachability reachability) { follow(reachability); });
            follow(info->reachability());
        } else {
            qCInfo(lcNetworkWatch) << "NetworkManager does not answer: the network counts as there";
        }
        // PrepareForSleep(true) before the computer sleeps, (false) once it has woken.
        const bool watching = QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(prepareForSleep(bool)));
        if (!watching)
            qCInfo(lcNetworkWatch) << "no system bus: the end of a sleep goes unnoticed";
    }

private Q_SLOTS:
    void prepareForSleep(bool sleeping)
    {
        qCInfo(lcNetworkWatch) << (sleeping ? "the computer goes to sleep" : "the computer has woken");
        if (!sleeping)
            Q_EMIT woke();
    }

private:
    // Only a network that the system knows to be gone counts as absent. "Unknown" (the backend's word for
    // NetworkManager connecting, or asleep) leaves the last word standing, so that a network coming back
    // is told when it is connected rather than when it starts connecting; at start it counts as there.
    void follow(QNetworkInformation::Reachability reachability)
    {
        qCInfo(lcNetworkWatch) << "reachability" << reachability;
        if (reachability != QNetworkInformation::Reachability::Unknown)
            setAvailable(reachability != QNetworkInformation::Reachability::Disconnected);
    }
};

} // namespace

std::unique_ptr<NetworkWatch> createNetworkWatch()
{
    return std::make_unique<LinuxNetworkWatch>();
}

#include "NetworkWatchLinux.moc"
