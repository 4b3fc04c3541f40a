#pragma once

#include "core/StateFields.h"
#include "scheduler/RelayData.h"
#include "scheduler/SchedulerState.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Navigation;

// The schedule exchange of the selected board: the device detail screen's scheduler button fetches the
// board's three relay schedules from the cloud ("getscheduler"), builds the records, opens the scheduler
// page over the page frame with them, and stores what the page saves ("setscheduler").
//
// The page is opened through schedulerPageRequested(): the window's navigator pushes it, and calls the
// page's pageClosed() once it has removed it.
class ScheduleExchange : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")

public:
    ScheduleExchange(AppContext &context, Navigation &page, QObject *parent);

    // The records of the last fetch, always three (Relay1, Relay2, Relay3); empty before the first.
    const RelayList &relaySchedules() const { return m_relaySchedules; }
    void setRelaySchedules(RelayList relays);

    // The scheduler button: fetches and, when the page opens, ends when it has closed
    // (showSchedulerFinished()). The screen runs all that time, so the page opens once.
    Q_INVOKABLE void showScheduler();

    // Sends "getscheduler" and hands the answer on; every failure is reported as "connectionFailed".
    QCoro::Task<> getDeviceSettings();
    // With {"data": the answer's "Data"}: a text means the board is offline ("deviceOfflineError");
    // otherwise the records are built and the page is opened for `deviceId`, and the task ends when it
    // has closed. False for a failure the caller reports (records that cannot be read, no navigator
    // listening for the page).
    QCoro::Task<bool> getDeviceScheduler(boost::json::object message, qint64 deviceId);
    // Replaces relaySchedules with the three records read from message["data"]; false, leaving them as
    // they were, when the data cannot be read.
    bool populateInitialRelayData(const boost::json::object &message);

    // The page's save callback: stores the records of the board the page was opened for and, when they
    // were stored, closes the page.
    QCoro::Task<bool> schedulerCallback(RelayList relays, qint64 deviceId, QObject *pageContext);
    // Builds the saved objects (Relay1 first) and stores them; false at once for an empty list.
    QCoro::Task<bool> onSetDeviceScheduler(RelayList relays, qint64 deviceId);
    // Sends "setscheduler" and tells the user how it went; true when the cloud stored the records.
    QCoro::Task<bool> setDeviceSettings(boost::json::array records);

Q_SIGNALS:
    void relaySchedulesChanged();
    // A scheduler page to be pushed over the page frame.
    void schedulerPageRequested(SchedulerState *page);
    // A press of the scheduler button has ended: the fetch failed, the board is offline or the page
    // it opened has closed.
    void showSchedulerFinished();

private:
    AppContext &m_ctx;
    Navigation &m_page;
    RelayList m_relaySchedules;
};
