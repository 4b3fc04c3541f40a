// The cloud's endpoints about relay schedules: a board's three schedule records are fetched with
// "getscheduler" (token in the body) and stored with "setscheduler" (token in the "Token" header, the
// records as a bare JSON array). What is stored is kept exactly as received, so the next fetch gives it
// back unchanged.
#include "SimRoutes.h"
#include "SimServer.h"
#include "SimState.h"

#include <array>

namespace lumivoke::sim {

namespace {

const QString noSuchBoard = QStringLiteral("دستگاهی با این شناسه در حساب شما نیست.");
const QString badSchedule = QStringLiteral("برنامه زمانی نامعتبر است.");

// The text the cloud gives as "Data" for a board that is not connected.
constexpr const char *kOffline = "offline";

// The keys of a schedule record, each exactly once.
constexpr std::array<std::string_view, 9> kRecordKeys = {
    "Id", "DeviceId", "Name", "TimerEnabled", "DaysOfWeek", "StartTime", "EndTime", "OnDuration", "OffDuration",
};

Board *accountBoard(SimState &state, int account, qint64 boardId)
{
    for (Board &board : state.accounts[size_t(account)].boards) {
        if (board.id == boardId)
            return &board;
    }
    return nullptr;
}

// The board id of a "getscheduler" body: decimal text as the client sends it (a number is taken too).
std::optional<qint64> requestedBoard(const boost::json::object &body)
{
    const auto *v = body.if_contains("DeviceId");
    if (v && v->is_string()) {
        bool ok = false;
        const qint64 id = fromJson(v->get_string()).toLongLong(&ok);
        return ok ? std::optional<qint64>(id) : std::nullopt;
    }
    return wholeNumber(v);
}

bool hasRecordKeys(const boost::json::object &record)
{
    if (record.size() != kRecordKeys.size())
        return false;
    for (std::string_view key : kRecordKeys) {
        if (!record.contains(key))
            return false;
    }
    return true;
}

} // namespace

void addSchedulerRoutes(SimServer &server)
{
    SimState &state = server.state();

    server.addCloudRoute(QStringLiteral("getscheduler"), [&state](const CloudRequest &request) {
        const int account = state.accountByToken(request.text("Token"));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        const auto boardId = requestedBoard(request.body);
        Board *board = boardId ? accountBoard(state, account, *boardId) : nullptr;
        if (!board)
            return CloudAnswer::failure(noSuchBoard);
        if (!board->online)
            return CloudAnswer::success({{"Data", kOffline}});
        return CloudAnswer::success({{"Data", board->schedule}});
    });

    server.addCloudListRoute(QStringLiteral("setscheduler"), [&state](const CloudRequest &request) {
        const int account = state.accountByToken(QString::fromUtf8(request.header("Token")));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        if (!request.list || request.list->size() != 3)
            return CloudAnswer::failure(badSchedule);
        Board *board = nullptr;
        for (const auto &element : *request.list) {
            const auto *record = element.if_object();
            if (!record || !hasRecordKeys(*record))
                return CloudAnswer::failure(badSchedule);
            const auto boardId = wholeNumber(record->if_contains("DeviceId"));
            Board *owner = boardId ? accountBoard(state, account, *boardId) : nullptr;
            if (!owner)
                return CloudAnswer::failure(noSuchBoard);
            if (board && owner != board)
                return CloudAnswer::failure(badSchedule); // the three records are one board's
            board = owner;
        }
        board->schedule = *request.list;
        return CloudAnswer::success();
    });
}

} // namespace lumivoke::sim
