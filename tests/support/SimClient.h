#pragma once

// lumivoke-sim for the end-to-end tests of the client: an in-process sim on free ports, serving the test
// certificate and seeded from tests/data/sim-seed.json, and the client settings that point at it.

#include "SimServer.h"

#include "core/Settings.h"

#include <memory>

// A started sim; null, with the reason in *error, when it did not start.
inline std::unique_ptr<lumivoke::sim::SimServer> startSeededSim(QString *error)
{
    auto sim = std::make_unique<lumivoke::sim::SimServer>();
    lumivoke::sim::SimOptions o;
    o.cloudPort = 0;
    o.devicePort = 0;
    o.certFile = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/server.pem");
    o.keyFile = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/server.key");
    o.seedFile = QStringLiteral(LUMIVOKE_TEST_DATA_DIR "/sim-seed.json");
    if (!sim->start(o, error))
        return nullptr;
    return sim;
}

// A client's settings for the sim: its cloud and its board on this machine, trusted through the test CA.
inline Settings settingsFor(const lumivoke::sim::SimServer &sim)
{
    Settings s;
    s.cloudHost = QStringLiteral("localhost:%1").arg(sim.cloudPort());
    s.caCertificates = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/ca.pem");
    s.deviceAddress = QStringLiteral("127.0.0.1:%1").arg(sim.devicePort());
    return s;
}
