#pragma once

#include "SimJson.h"

#include <QByteArray>
#include <QHttpServerResponder>

#include <functional>

class QHttpServerRequest;

namespace lumivoke::sim {

class SimServer;

// One POST to a cloud endpoint whose body is a JSON object (or, for a list route, a JSON array).
struct CloudRequest
{
    const QHttpServerRequest &http;
    const boost::json::object &body; // empty when the body is an array
    const boost::json::array *list = nullptr; // the body of a list route when it is an array

    QString text(std::string_view key) const { return textMember(body, key); }
    // The value of a request header (names compare case-insensitively); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// What a cloud endpoint answers, and whose channels then get a fresh list.
struct CloudAnswer
{
    boost::json::object body;
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
    int pushListTo = -1; // an account index, or -1

    // {"Success":true, ...more}
    static CloudAnswer success(boost::json::object more = {});
    // {"Success":false,"Message":message}, status 200 as the service answers a refusal.
    static CloudAnswer failure(const QString &message);
};

using CloudRoute = std::function<CloudAnswer(const CloudRequest &)>;

// Each feature's endpoints, added to the server when it starts; one file each.
void addAccountRoutes(SimServer &server);
void addDeviceRoutes(SimServer &server);
void addSchedulerRoutes(SimServer &server);

} // namespace lumivoke::sim
