#pragma once

class QThreadPool;

// A pool for long reads that the window must never wait behind (device lists of megabytes): its threads
// run below the UI and render threads, so that on a machine with few cores a frame is drawn first and
// the read takes the time left over.
QThreadPool *backgroundPool();

// Called at the start of each task of the pool (see BackgroundWork.cpp).
void lowerThisThread();
