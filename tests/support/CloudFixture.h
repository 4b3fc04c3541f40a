#pragma once

// What tests of a client talking to a scripted cloud share: the settings that point the client at the
// server, the requests the screens posted, and the Persian texts the screens show.

#include "ScriptedHttpServer.h"

#include "core/AppDictionary.h"
#include "core/Settings.h"

// A client's settings for a cloud on this port of this machine, trusted through the test CA (the port may
// be one where nothing listens).
inline Settings settingsFor(quint16 port)
{
    Settings s;
    s.cloudHost = QStringLiteral("localhost:%1").arg(port);
    s.caCertificates = ScriptedHttpServer::caCertificatesFile();
    return s;
}

// A client's settings for the scripted cloud.
inline Settings settingsFor(const ScriptedHttpServer &server)
{
    return settingsFor(server.port());
}

// The requests the screens sent (the channel's WebSocket upgrade, a GET, is not one of them).
inline QList<ScriptedHttpServer::Request> posts(const ScriptedHttpServer &server)
{
    QList<ScriptedHttpServer::Request> out;
    for (const auto &request : server.requests())
        if (request.method == "POST")
            out << request;
    return out;
}

// The Persian text of a dictionary entry, as the screens show it.
inline QString fa(const char *key)
{
    return AppDictionary::get(QString::fromLatin1(key), QStringLiteral("fa"));
}
