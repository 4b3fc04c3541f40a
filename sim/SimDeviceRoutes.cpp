// The cloud's endpoints about boards.
#include "SimRoutes.h"
#include "SimServer.h"
#include "SimState.h"

#include <QHttpServerRequest>

namespace lumivoke::sim {

QByteArray CloudRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : http.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

CloudAnswer CloudAnswer::success(boost::json::object more)
{
    CloudAnswer answer;
    answer.body["Success"] = true;
    for (auto &member : more)
        answer.body[member.key()] = std::move(member.value());
    return answer;
}

CloudAnswer CloudAnswer::failure(const QString &message)
{
    CloudAnswer answer;
    answer.body = boost::json::object{{"Success", false}, {"Message", toJson(message)}};
    return answer;
}

void addDeviceRoutes(SimServer &server)
{
    SimState &state = server.state();

    server.addCloudRoute(QStringLiteral("adddevice"), [&state](const CloudRequest &request) {
        const int account = state.accountByToken(request.text("Token"));
        if (account < 0)
            return CloudAnswer::failure(says::badSession);
        const Board &local = state.local.board;
        const bool matches = !state.local.bound
                             && request.text("chip").trimmed().compare(local.chip, Qt::CaseInsensitive) == 0
                             && request.text("mac").trimmed().compare(local.mac, Qt::CaseInsensitive) == 0;
        if (!matches)
            return CloudAnswer::failure(says::noSuchDevice);
        state.bindLocalBoard(account);
        CloudAnswer answer = CloudAnswer::success();
        answer.pushListTo = account;
        return answer;
    });
}

} // namespace lumivoke::sim
