#pragma once

// lumivoke-sim for the end-to-end tests of the client: an in-process sim on free ports, serving the test
// certificate and seeded from tests/data/sim-seed.json, and the client settings that point at it.

#include "SimServer.h"

#include "core/Settings.h"

#include <memory>

// The options of a test sim: free ports, the test certificate and the seed. What else `base` sets (an
// outbox, shorter timings) stays.
inline lumivoke::sim::SimOptions seededSimOptions(lumivoke::sim::SimOptions base = {})
{
    base.cloudPort = 0;
    base.devicePort = 0;
    base.certFile = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/server.pem");
    base.keyFile = QStringLiteral(LUMIVOKE_TEST_CERT_DIR "/server.key");
    base.seedFile = QStringLiteral(LUMIVOKE_TEST_DATA_DIR "/sim-seed.json");
    return base;
}

// A started sim with seededSimOptions(base); null, with the reason in *error, when it did not start.
inline std::unique_ptr<lumivoke::sim::SimServer> startSeededSim(QString *error,
                                                                const lumivoke::sim::SimOptions &base = {})
{
    auto sim = std::make_unique<lumivoke::sim::SimServer>();
    if (!sim->start(seededSimOptions(base), error))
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
