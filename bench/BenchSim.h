/*
 * Launches the sim in a QProcess the caller owns and blocks until its cloud port is known or the
 * start has failed. The caller needs the seed file in place first, builds the host name from the
 * returned port, and stops the process itself.
 */
#pragma once

// lumivoke-sim for a benchmark: started on free ports with the benchmark's seed, its cloud port read back
// from its first line.
#include <cstdio>
#include <optional>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

inline std::optional<quint16> startBenchSim(QProcess &sim, const QString &seedPath,
                                            const QStringList &more = {})
{
    sim.start(QStringLiteral(LUMIVOKE_SIM_BINARY),
              QStringList{QStringLiteral("--cloud-port"), QStringLiteral("0"),
                          QStringLiteral("--device-port"), QStringLiteral("0"), QStringLiteral("--cert"),
                          QStringLiteral(LUMIVOKE_CERT_DIR "/server.pem"), QStringLiteral("--key"),
                          QStringLiteral(LUMIVOKE_CERT_DIR "/server.key"), QStringLiteral("--seed"),
                          seedPath} +
                  more);
    QByteArray simOut;
    // Output may come in pieces, so it is gathered up to a newline. The 30 seconds apply to each
    // wait, which also ends when the process exits.
    while (!simOut.contains('\n') && sim.waitForReadyRead(30000))
        simOut += sim.readAllStandardOutput();
    const QRegularExpressionMatch started =
        QRegularExpression(QStringLiteral(R"(lumivoke-sim: cloud https://localhost:(\d+))"))
            .match(QString::fromUtf8(simOut));
    if (!started.hasMatch()) {
        std::fprintf(stderr, "the sim did not start\n");
        return std::nullopt;
    }
    return quint16(started.captured(1).toUInt());
}
