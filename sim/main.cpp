// lumivoke-sim: the cloud service and an access-point board for the Lumivoke client, in one process.
#include "SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivoke-sim"));
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates the Lumivoke cloud (HTTPS and the WebSocket channel) and one board in access-point mode (HTTP)."));
    parser.addHelpOption();
    const QCommandLineOption cloudPort(QStringLiteral("cloud-port"), QStringLiteral("TLS port of the cloud (default 8443)."),
                                       QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption devicePort(QStringLiteral("device-port"), QStringLiteral("HTTP port of the board (default 8081)."),
                                        QStringLiteral("port"), QStringLiteral("8081"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("PEM certificate of the cloud port."),
                                  QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("PEM private key of the cloud port."),
                                 QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("JSON seed of accounts and boards."),
                                  QStringLiteral("file"), QStringLiteral(LUMIVOKE_SIM_DEMO_SEED));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    parser.addOptions({cloudPort, devicePort, cert, key, seed, address});
    parser.process(app);

    QTextStream err(stderr);
    lumivoke::sim::SimOptions options;
    if (!readPort(parser.value(cloudPort), &options.cloudPort) || !readPort(parser.value(devicePort), &options.devicePort)) {
        err << "lumivoke-sim: a port is a number from 0 to 65535\n";
        return 2;
    }
    if (!options.address.setAddress(parser.value(address))) {
        err << "lumivoke-sim: not an IP address: " << parser.value(address) << '\n';
        return 2;
    }
    if (!parser.isSet(cert) || !parser.isSet(key)) {
        err << "lumivoke-sim: --cert and --key are needed for the cloud's TLS port\n";
        return 2;
    }
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.seedFile = parser.value(seed);

    lumivoke::sim::SimServer server;
    QString error;
    if (!server.start(options, &error)) {
        err << "lumivoke-sim: " << error << '\n';
        return 1;
    }
    QString host = options.address.toString();
    if (options.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    std::printf("lumivoke-sim: cloud https://localhost:%u, device http://%s:%u\n", unsigned(server.cloudPort()),
                host.toUtf8().constData(), unsigned(server.devicePort()));
    std::fflush(stdout);
    return app.exec();
}
