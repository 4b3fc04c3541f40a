#include "core/BackgroundWork.h"

#include <QThreadPool>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

class BackgroundPool : public QThreadPool
{
public:
    BackgroundPool()
    {
        // Windows (and the other systems Qt maps it on) lowers the threads' priority itself.
        setThreadPriority(QThread::LowPriority);
        setMaxThreadCount(2);
        setExpiryTimeout(-1);
    }
};

} // namespace

QThreadPool *backgroundPool()
{
    static BackgroundPool pool;
    return &pool;
}

// On Linux a thread's priority under the normal scheduler is its nice value, which Qt leaves alone: each
// task of the pool lowers the thread it runs on (a cheap call, and threads stay in the pool).
void lowerThisThread()
{
#if defined(Q_OS_LINUX)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}
