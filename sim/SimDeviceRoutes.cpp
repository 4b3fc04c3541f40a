// The cloud's endpoints about boards: binding a new one, and the settings and removal of a bound one.
#include "SimRoutes.h"
#include "SimServer.h"
#include "SimState.h"

#include <QRegularExpression>

#include <functional>

namespace lumivoke::sim {

namespace {

// A whole number written as text ("+5", "-3", "12"); nothing for anything else.
std::optional<qint64> wholeNumberText(const QString &text)
{
    // At most twelve digits keep the conversion from overflowing: "999999999999" passes, while
    // thirteen digits, "" and "1.5" all give nothing.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// A request about one of the caller's boards: {"Token", "Key", ...}. The change is applied by `change`,
// which returns a refusal's message or "" when done; the account's channels then get a fresh list.
CloudRoute boardRoute(SimState &state, std::function<QString(const CloudRequest &, Board &, int account)> change)
{
    // The route holds `state` by reference, so the state must outlive the server's routes.
    // Session, board and change are checked in that order, and the first failure ends the request
    // without a push.
    return [&state, change = std::move(change)](const CloudRequest &request) {
        const int account = state.accountByToken(request.text("Token"));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        Board *board = state.boardByKey(account, request.text("Key"));
        if (!board)
            return CloudAnswer::failure(says::notYourDevice);
        // Nothing reads `board` after this call, which lets "removedevice" unbind it inside
        // `change`. An empty string counts as done, so a refusal has to carry a non-empty message.
        const QString refusal = change(request, *board, account);
        if (!refusal.isEmpty())
            return CloudAnswer::failure(refusal);
        CloudAnswer answer = CloudAnswer::success();
        answer.pushListTo = account;
        return answer;
    };
}

} // namespace

void addDeviceRoutes(SimServer &server)
{
    SimState &state = server.state();

    server.addCloudRoute(QStringLiteral("adddevice"), [&state](const CloudRequest &request) {
        const int account = state.accountByToken(request.text("Token"));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        // Only Bound leaves the switch; the other results return with `pushListTo` still -1. This
        // route can't go through boardRoute, which needs a board that is already in the account.
        switch (state.bindBoard(account, request.text("chip"), request.text("mac"))) {
        case SimState::Binding::Taken:
            return CloudAnswer::failure(says::deviceTaken);
        case SimState::Binding::Unknown:
            return CloudAnswer::failure(says::noSuchDevice);
        case SimState::Binding::Bound:
            break;
        }
        CloudAnswer answer = CloudAnswer::success();
        answer.pushListTo = account;
        return answer;
    });

    server.addCloudRoute(QStringLiteral("savedevicedescription"),
                         boardRoute(state, [](const CloudRequest &request, Board &board, int) {
                             // A missing or non-string "Description" reads as "", so such a
                             // request clears the stored text instead of being refused.
                             board.description = request.text("Description");
                             return QString();
                         }));

    server.addCloudRoute(QStringLiteral("savedevicetimeout"),
                         boardRoute(state, [](const CloudRequest &request, Board &board, int) {
                             const std::optional<qint64> minutes = wholeNumberText(request.text("Timeout"));
                             // The optional is tested before it is read. Zero is accepted, and
                             // "+5" is stored as 5.
                             if (!minutes || *minutes < 0)
                                 return says::badTimeout;
                             board.disconnectionTimeout = *minutes;
                             return QString();
                         }));

    server.addCloudRoute(QStringLiteral("savedevicetimezone"),
                         boardRoute(state, [](const CloudRequest &request, Board &board, int) {
                             // Zones on Earth run from UTC-12:00 to UTC+14:00.
                             const std::optional<qint64> seconds = wholeNumberText(request.text("TimeZone"));
                             // Both ends are included, in seconds: -43200 and 50400 pass, 50401 is
                             // refused, and UTC+03:30 arrives as "12600".
                             if (!seconds || *seconds < -12 * 3600 || *seconds > 14 * 3600)
                                 return says::badTimeZone;
                             board.timeZone = *seconds;
                             return QString();
                         }));

    server.addCloudRoute(QStringLiteral("removedevice"),
                         boardRoute(state, [&state](const CloudRequest &, Board &board, int) {
                             // boardRoute took the account index from the session beforehand, so
                             // the push still goes to the former owner once the board is unbound.
                             state.unbindBoard(board.id, false);
                             return QString();
                         }));
}

} // namespace lumivoke::sim
