/*
 * Shows one board in detail and carries out what the user does to it: flipping relays, saving
 * settings, removing it or opening its firmware page. build() derives the screen from the device
 * list store and lays flipped but unconfirmed relays over the list's rows. Relay commands go over
 * the channel, while settings and removal go through postForBoard() as HTTP requests. Those
 * requests need a run from startRun() first, and after the wait they touch the screen only if it
 * still exists and the session guard still holds. Removal and update first pass through
 * confirmThen(), which keeps the run from the question to the end of the action.
 */
#include "devices/DeviceDetailState.h"

#include "core/Navigation.h"
#include "core/AppContext.h"
#include "core/CloudReply.h"
#include "core/HttpService.h"
#include "core/Json.h"
#include "devices/DeviceExchange.h"
#include "devices/DeviceListState.h"
#include "devices/RelaySwitch.h"
#include "link/Channel.h"
#include "devices/TimeZoneText.h"
#include "link/DeviceListStore.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>

#include <boost/json/object.hpp>

DeviceDetailState::DeviceDetailState(AppContext &context, Channel &channel, const DeviceListStore &store,
                                     DeviceListState &deviceList, DeviceExchange &exchange, Navigation &page,
                                     QObject *parent)
    : ScreenState(parent), m_ctx(context), m_channel(channel), m_store(store), m_deviceList(deviceList),
      m_exchange(exchange), m_page(page)
{
    m_pendingTimer.setSingleShot(true);
    // A coarse timer may fire up to 5% early, for 10,000 ms as much as 500 ms, and expirePending()
    // would then find a deadline that has not passed yet.
    m_pendingTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pendingTimer, &QTimer::timeout, this, &DeviceDetailState::expirePending);
    // Typing only a password keeps the board's current network name.
    connect(this, &DeviceDetailState::detailWifiPasswordChanged, this, [this] {
        if (detailWifiUsername().isEmpty() && !detailWifiPassword().isEmpty())
            setDetailWifiUsername(storedWifiUsername());
    });
}

// Works in two stages. The summary, the connected flag and the chip are set on every call, because
// they can change without a new list. The rows and stored values below the early return are
// rebuilt only for a new list generation, another selection or stale rows.
void DeviceDetailState::build()
{
    const qint64 selected = m_page.selectedDeviceId();
    QVariantList summary;
    for (const DeviceSummary &s : m_deviceList.deviceSummaries()) {
        if (s.id == selected)
            summary.append(s.toVariantMap());
    }
    setSelectedDeviceSummary(summary);
    // No summary with the selected id means the board is not in the list. The stored values
    // further down then keep what they last held, since no entry replaces them.
    setDeviceMissing(summary.isEmpty());
    const QVariantMap first = summary.isEmpty() ? QVariantMap() : summary.constFirst().toMap();
    // Connected needs both the client's own channel and the board's flag, so a dropped channel
    // shows the board as disconnected whatever the last list said. With no summary the empty map
    // yields false.
    m_page.setDeviceConnected(m_channel.socketConnected() && first.value(QStringLiteral("Connected")).toBool());
    if (!summary.isEmpty())
        m_exchange.setDeviceChip(first.value(QStringLiteral("Chip")).toString());

    // The access point picked on another visit is not this one's.
    const bool firstBuild = !m_built;
    m_built = true;
    if (firstBuild)
        m_exchange.setChosenAccessPoint({});

    // The rows and stored values change only with the list or the selection.
    const bool newList = m_builtGeneration != m_store.generation();
    // newList has to be worked out before the generation is stored below, as the pending check in
    // the loop still uses it.
    if (!newList && m_builtDevice == selected && !m_rowsStale)
        return;
    m_builtGeneration = m_store.generation();
    m_builtDevice = selected;
    m_rowsStale = false;

    using F = ListField;
    std::vector<SwitchRow> rows;
    std::optional<ListEntryRef> firstEntry;
    for (const ListEntryRef entry : m_store.list()) {
        if (entry.int64(F::DeviceId) != selected)
            continue;
        // Taken before the switch id is checked, so a board whose switches are all skipped still
        // supplies its key, description and other stored values.
        if (!firstEntry)
            firstEntry = entry;
        std::optional<SwitchRow> read = readSwitchRow(entry);
        if (!read)
            continue; // a switch without a numeric id cannot be switched
        SwitchRow row = std::move(*read);
        if (const auto p = m_pending.constFind(row.id); p != m_pending.constEnd()) {
            // Agreement counts only when the list is new. Say the list has a relay off and the
            // user flips it on and then off again: the old list already says off, but that
            // confirms nothing, so the row stays pending until a newer list says off or the
            // deadline passes.
            if ((newList && p->value == row.on) || p->deadline.hasExpired()) {
                m_pending.remove(row.id); // confirmed by the list, or waited long enough: the list rules
            } else {
                // A new list that still has the old value does not end the wait either; the row
                // keeps showing what the user asked for, so the switch does not jump back and
                // forth.
                row.on = p->value;
                row.pending = true;
            }
        }
        rows.push_back(std::move(row));
    }
    m_switches.setRows(std::move(rows));
    if (firstEntry) {
        setSelectedDeviceKey(firstEntry->text(F::BoardKey));
        setStoredDescription(firstEntry->text(F::BoardDescription));
        setStoredTimeout(firstEntry->text(F::DisconnectionTimeOut, QStringLiteral("0")));
        setStoredWifiUsername(firstEntry->text(F::WifiUsername));
        setStoredTimeZone(secondsToTimezone(firstEntry->int64(F::TimeZone).value_or(0)));
    }
    // The time-zone field shows the stored zone when the screen opens; then the user's edits.
    if (firstBuild)
        setTimeZoneInput(storedTimeZone());
}

void DeviceDetailState::setRelay(qint64 id, const QString &key, bool value)
{
    // When the command cannot be sent, nothing becomes pending and the switch keeps the list's
    // value.
    if (!sendRelayCommand(m_channel, id, key, value)) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("internetDisconnected"));
        return;
    }

    // Flipping the same relay again replaces its earlier value and starts its wait afresh.
    m_pending.insert(id, PendingSwitch{value, QDeadlineTimer(m_ctx.timing.switchPending)});
    m_pendingTimer.start(m_ctx.timing.switchPending);
    // Neither the list nor the selection has changed, so without this mark build() would return
    // before it reaches the rows.
    m_rowsStale = true;
    m_page.rebuild();
}

// Ends the waits that have run out, so that their rows fall back to the list's value, and sets the
// timer again for those that remain.
void DeviceDetailState::expirePending()
{
    qint64 next = -1; // the soonest remaining wait, in ms
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->deadline.hasExpired()) {
            it = m_pending.erase(it);
            m_rowsStale = true;
        } else {
            // With 7000 ms and 4000 ms left, next goes from -1 to 7000 and then to 4000, so the
            // timer follows the wait that ends first.
            const qint64 left = it->deadline.remainingTime();
            next = next < 0 ? left : std::min(next, left);
            ++it;
        }
    }
    // A value of 0 is a real wait about to end and still starts the timer; only -1 means that no
    // wait is left.
    if (next >= 0)
        m_pendingTimer.start(int(next));
    if (m_rowsStale)
        m_page.rebuild();
}

void DeviceDetailState::saveTimeZone()
{
    startActionUnlessRunning(this, &DeviceDetailState::saveTimeZoneTask, &DeviceDetailState::actionFinished);
}

void DeviceDetailState::changeDisconnectionTime()
{
    startActionUnlessRunning(this, &DeviceDetailState::changeDisconnectionTimeTask, &DeviceDetailState::actionFinished);
}

void DeviceDetailState::saveDescription()
{
    startActionUnlessRunning(this, &DeviceDetailState::saveDescriptionTask, &DeviceDetailState::actionFinished);
}

QCoro::Task<> DeviceDetailState::saveTimeZoneTask()
{
    const QString typed = timeZoneInput();
    if (typed.isEmpty()) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("error"), QT_TRID_NOOP("valueCannotBeEmpty"));
        co_return;
    }
    // The result is optional because an offset of 0 seconds is a valid zone and must not be taken
    // for a failed parse.
    const std::optional<qint64> seconds = timezoneToSeconds(typed);
    if (!seconds) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("invalidTimeZone"), QT_TRID_NOOP("invalidTimeZoneMessage"));
        co_return;
    }
    // Taken after the input checks, so a rejected entry never occupies the screen. The local
    // variable holds the run until the coroutine ends, across the request.
    const auto run = startRun();
    if (!run)
        co_return;
    // Both are taken before the wait. The screen may be deleted or the session may end while the
    // request runs, and the reply must then be dropped without touching a member.
    QPointer<DeviceDetailState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const CloudReply reply = co_await postForBoard(QStringLiteral("savedevicetimezone"), selectedDeviceKey(),
                                                   "TimeZone", QString::number(*seconds));
    if (!self || !session)
        co_return;
    switch (reply.outcome) {
    case CloudReply::Outcome::Succeeded:
        m_ctx.showSimpleAlert(QT_TRID_NOOP("success"), QT_TRID_NOOP("timeZoneSaved"));
        break;
    // The server's own words are shown for a refusal; the other failures have fixed texts.
    case CloudReply::Outcome::Refused:
        m_ctx.showSimpleAlert(QT_TRID_NOOP("error"), reply.message);
        break;
    case CloudReply::Outcome::BadStatus:
        m_ctx.showSimpleAlert(QT_TRID_NOOP("error"), QT_TRID_NOOP("failedToSaveTimeZone"));
        break;
    case CloudReply::Outcome::Failed:
    case CloudReply::Outcome::Malformed:
        qCDebug(lcHttp).noquote() << "saving the time zone failed:" << reply.errorString;
        m_ctx.showSimpleAlert(QT_TRID_NOOP("error"), QT_TRID_NOOP("connectionIssue"));
        break;
    }
}

QCoro::Task<> DeviceDetailState::changeDisconnectionTimeTask()
{
    // An empty field stands for the stored timeout, which is also written into the field so that
    // the user sees what is sent. build() stores "0" when the list gives no timeout, so the alert
    // appears only when there is no stored text at all.
    if (timeoutInput().isEmpty()) {
        if (storedTimeout().isEmpty()) {
            m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("valueCannotBeEmpty"));
            co_return;
        }
        setTimeoutInput(storedTimeout());
    }
    // Checks the form only, not the range: "30" and "-5" pass, while "5.0", "5s" and " 5" do not.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(timeoutInput()).hasMatch()) {
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("valueShouldBeNumber"));
        co_return;
    }
    // Sent as typed: "+5" stays "+5".
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<DeviceDetailState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const CloudReply reply = co_await postForBoard(QStringLiteral("savedevicetimeout"), selectedDeviceKey(),
                                                   "Timeout", timeoutInput());
    if (!self || !session)
        co_return;
    switch (reply.outcome) {
    case CloudReply::Outcome::Succeeded:
        m_channel.getSwitches(); // the new timeout comes back with the next list
        m_ctx.showSimpleAlert(QT_TRID_NOOP("successTitle"), QT_TRID_NOOP("timeoutSavedSuccess"));
        break;
    case CloudReply::Outcome::Refused:
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), reply.message);
        break;
    case CloudReply::Outcome::BadStatus:
        // Said plainly rather than left silent: the user would otherwise take it as saved.
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
        break;
    case CloudReply::Outcome::Failed:
    case CloudReply::Outcome::Malformed:
        qCDebug(lcHttp).noquote() << "saving the timeout failed:" << reply.errorString;
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
        break;
    }
}

QCoro::Task<> DeviceDetailState::saveDescriptionTask()
{
    if (descriptionInput().isEmpty())
        co_return; // an untouched or emptied field saves nothing
    const auto run = startRun();
    if (!run)
        co_return;
    QPointer<DeviceDetailState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const CloudReply reply = co_await postForBoard(QStringLiteral("savedevicedescription"), selectedDeviceKey(),
                                                   "Description", descriptionInput());
    if (!self || !session)
        co_return;
    switch (reply.outcome) {
    case CloudReply::Outcome::Succeeded:
        // Asks for a fresh list, from which build() takes the stored description.
        m_channel.getSwitches();
        m_ctx.showSimpleAlert(QStringLiteral("Success"), QStringLiteral("Description saved successfully."));
        break;
    case CloudReply::Outcome::Refused:
        m_ctx.showSimpleAlert(QStringLiteral("Error"), reply.message);
        break;
    case CloudReply::Outcome::BadStatus:
    case CloudReply::Outcome::Failed:
    case CloudReply::Outcome::Malformed:
        // Said plainly rather than left silent: the user would otherwise take it as saved.
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
        break;
    }
}

void DeviceDetailState::removeDevice()
{
    // The key is copied when the question is asked, so the answer applies to that board even if
    // the selection changes while the dialog is open. The lambda is no coroutine itself:
    // removeConfirmed() takes the key by value and keeps its own copy across its wait.
    BoardAction remove = [key = selectedDeviceKey()](DeviceDetailState &self) { return self.removeConfirmed(key); };
    if (!running())
        confirmThen(QT_TRID_NOOP("removeDevice"), QT_TRID_NOOP("removeThisDeviceAlarm"), std::move(remove));
}

QCoro::Task<> DeviceDetailState::confirmThen(QString title, QString message, BoardAction action)
{
    auto run = startRun();
    if (!run)
        co_return;
    // The screen runs from the question to the end of the confirmed action, which the dialog starts after
    // it has closed and keeps (with this run) until it has finished.
    QPointer<DeviceDetailState> self(this);
    // Shared because std::function needs a copyable callable and because both this coroutine and
    // the dialog's callback hold the run.
    auto held = std::make_shared<Run>(std::move(*run));
    std::function<QCoro::Task<>()> confirmed = [self, held, action = std::move(action)]() -> QCoro::Task<> {
        if (self)
            co_await action(*self);
        // Checked again because the screen may have gone while the action ran.
        if (self)
            Q_EMIT self->actionFinished();
    };
    const DialogOutcome answer = co_await m_ctx.showSimpleConfirm(title, message, std::move(confirmed));
    // Any answer other than OK, or none, means the callback does not run, so the end is signalled
    // here. After OK the callback signals it, which keeps it to one signal per question.
    if (self && !(answer && *answer == QLatin1String("OK")))
        Q_EMIT self->actionFinished();
}

QCoro::Task<> DeviceDetailState::removeConfirmed(QString key)
{
    QPointer<DeviceDetailState> self(this);
    const Session::Guard session = m_ctx.session.guard();
    const CloudReply reply = co_await postForBoard(QStringLiteral("removedevice"), key);
    if (!self || !session)
        co_return;
    switch (reply.outcome) {
    case CloudReply::Outcome::Succeeded:
        m_channel.getSwitches();
        m_page.show(Screen::DeviceList);
        break;
    case CloudReply::Outcome::Refused:
        m_ctx.showSimpleAlert(QStringLiteral("Error"), reply.message);
        break;
    case CloudReply::Outcome::BadStatus:
    case CloudReply::Outcome::Failed:
    case CloudReply::Outcome::Malformed:
        m_ctx.showSimpleAlert(QT_TRID_NOOP("errorTitle"), QT_TRID_NOOP("connectionNotOk"));
        break;
    }
}

void DeviceDetailState::refresh()
{
    // Shows what is already stored at once, before an answer from the server can arrive.
    m_page.rebuild();
    if (m_channel.socketConnected()) {
        m_channel.getSwitches();
        m_channel.readServerDeviceInfo();
    } else {
        m_channel.connectToServer();
    }
}

void DeviceDetailState::updateDevice()
{
    // Two translated texts are joined into one question, so finished text is passed here where
    // removeDevice() passes a text id.
    const QString message =
        qtTrId("updateDeviceConfirmation") + QLatin1Char('\n') + qtTrId("downloadFirmwareWarning");
    BoardAction open = [](DeviceDetailState &self) -> QCoro::Task<> {
        AppContext &ctx = self.m_ctx;
        if (ctx.urlLauncher)
            ctx.urlLauncher->openUrl(QUrl(ctx.deviceWebUrl + QStringLiteral("/preupdate?status=1")));
        // Nothing is awaited, but this statement makes the lambda a coroutine, which it must be to
        // return a task. It captures nothing, so its frame depends on no closure.
        co_return;
    };
    if (!running())
        confirmThen(QT_TRID_NOOP("note"), message, std::move(open));
}

// The strings are taken by value because the coroutine outlives the caller's temporaries while it
// waits. A null field leaves the setting out, as removal does; a timeout of 30 adds "Timeout":
// "30" after the token and the key.
QCoro::Task<CloudReply> DeviceDetailState::postForBoard(QString path, QString key, const char *field,
                                                        QString value)
{
    // Every value is a JSON string, in this order: the user's token, the board's key, the setting.
    boost::json::object body;
    body["Token"] = m_ctx.session.token().toStdString();
    body["Key"] = key.toStdString();
    if (field)
        body[field] = value.toStdString();
    AppContext &ctx = m_ctx; // this object may go while the request runs; the context outlives it
    const HttpResponse response = co_await ctx.httpService().post(path, std::move(body), cloudJsonHeaders());
    co_return readCloudReply(response);
}
