#pragma once

#include <QtConcurrent/QtConcurrentRun>
#include <utility>

class QThreadPool;

// A pool for long reads that the window must never wait behind (device lists of megabytes): its threads
// run below the UI and render threads, so that on a machine with few cores a frame is drawn first and
// the read takes the time left over.
QThreadPool *backgroundPool();
// Puts the calling thread below the window's threads where Qt's thread priority does not (Linux).
void lowerThisThread();

// Runs `work` on the background pool.
template<typename Work>
auto runInBackground(Work work)
{
    return QtConcurrent::run(backgroundPool(), [work = std::move(work)]() mutable {
        lowerThisThread();
        return work();
    });
}
