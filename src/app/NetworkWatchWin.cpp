// The adapters' API needs winsock2.h before windows.h, which Qt's headers would include first.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <netioapi.h>

#include <windows.h>

#include "app/NetworkWatch.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <vector>

namespace {

// Off unless Qt's logging rules switch it on ("lumivoke.network.info=true").
Q_LOGGING_CATEGORY(lcNetworkWatch, "lumivoke.network", QtWarningMsg)

// Whether an adapter other than the loopback is up with an address: the network is there. A question that
// fails counts as there, so that the channel is never held back by a fault of this watch.
bool anAdapterIsUp()
{
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    constexpr ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    for (int i = 0; i < 3 && result == ERROR_BUFFER_OVERFLOW; ++i) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()), &size);
    }
    if (result == ERROR_NO_DATA)
        return false;
    if (result != NO_ERROR)
        return true;
    for (auto *a = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data()); a; a = a->Next) {
        if (a->OperStatus == IfOperStatusUp && a->IfType != IF_TYPE_SOFTWARE_LOOPBACK &&
            a->FirstUnicastAddress)
            return true;
    }
    return false;
}

// NotifyIpInterfaceChange tells of every change of an interface (one that comes, goes or changes its
// state), on a thread of the system's; the adapters are then looked at again on the UI thread. Windows
// tells every top-level window of a resume with WM_POWERBROADCAST: PBT_APMRESUMEAUTOMATIC always, and
// PBT_APMRESUMESUSPEND after it when a user woke the computer, which is the same wake.
class WindowsNetworkWatch final : public NetworkWatch, public QAbstractNativeEventFilter
{
public:
    WindowsNetworkWatch()
    {
        setAvailable(anAdapterIsUp());
        if (NotifyIpInterfaceChange(AF_UNSPEC, &WindowsNetworkWatch::interfaceChanged, this, FALSE,
                                    &m_notification) != NO_ERROR) {
            m_notification = nullptr;
            qCInfo(lcNetworkWatch) << "no word of the network's changes: the network counts as there";
            setAvailable(true);
        }
        if (auto *app = QCoreApplication::instance())
            app->installNativeEventFilter(this);
    }

    ~WindowsNetworkWatch() override
    {
        if (auto *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        // Waits for a call running on the system's thread; none comes after it.
        if (m_notification)
            CancelMibChangeNotify2(m_notification);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message != WM_POWERBROADCAST)
            return false;
        if (msg->wParam == PBT_APMRESUMEAUTOMATIC || msg->wParam == PBT_APMRESUMESUSPEND) {
            // The second message of one wake comes within moments of the first.
            if (!m_lastWake.isValid() || m_lastWake.elapsed() > 10'000) {
                m_lastWake.start();
                qCInfo(lcNetworkWatch) << "the computer has woken";
                Q_EMIT woke();
            }
        }
        return false; // Qt and the other filters see it too
    }

private:
    static void WINAPI interfaceChanged(void *context, MIB_IPINTERFACE_ROW *, MIB_NOTIFICATION_TYPE)
    {
        auto *self = static_cast<WindowsNetworkWatch *>(context);
        QMetaObject::invokeMethod(
            self, [self] { self->setAvailable(anAdapterIsUp()); }, Qt::QueuedConnection);
    }

    HANDLE m_notification = nullptr;
    QElapsedTimer m_lastWake;
};

} // namespace

std::unique_ptr<NetworkWatch> createNetworkWatch()
{
    return std::make_unique<WindowsNetworkWatch>();
}
