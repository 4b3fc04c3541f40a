/*
 * Looks up request headers and builds the two standard answers, success with optional extra
 * members and refusal with a message.
 */
#include "SimRoutes.h"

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
    // Members are added after "Success", so one of the same name in `more` would replace it.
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

} // namespace lumivoke::sim
