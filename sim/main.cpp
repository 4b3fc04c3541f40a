// lumivoke-sim: the cloud service and an access-point board for the Lumivoke client, in one process.
#include "SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Leaves *port alone on failure. toUInt refuses empty, negative and non-numeric text, so only the
// upper bound is left to check: 65535 passes and 65536 does not, where the cast would have made it
// 0.
bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// The options that describe a flood; a line on standard input (with --flood-stdin) holds the same ones.
struct FloodOptions
{
    // Takes its two numbers as one value joined by a comma, which is split by readFloodRate and
    // not by the parser.
    QCommandLineOption flood{
        QStringLiteral("flood"),
        QStringLiteral("Send <rate> device lists a second for <s> seconds on every channel, "
                       "each differing from the one before (e.g. 1000,10)."),
        QStringLiteral("rate,s")};
    QCommandLineOption same{QStringLiteral("flood-same"),
                            QStringLiteral("Make the flood send one list over and over.")};
    QCommandLineOption huge{
        QStringLiteral("huge-description"),
        QStringLiteral("Give the first board of the flood's lists a description of <bytes>."),
        QStringLiteral("bytes")};

    // Both the command line and each line on standard input register this list, so an option added
    // here works in both places; read() has to learn about it too.
    QList<QCommandLineOption> all() const { return {flood, same, huge}; }

    // False (with *error) when an option is malformed or --flood is missing.
    bool read(const QCommandLineParser &parser, lumivoke::sim::Flood *out, QString *error) const
    {
        // The rate is required even when only --flood-same or --huge-description is given, since
        // neither says how much to send.
        if (!parser.isSet(flood) || !lumivoke::sim::readFloodRate(parser.value(flood), out)) {
            *error = QStringLiteral("--flood takes <rate>,<s>, e.g. 1000,10");
            return false;
        }
        out->same = parser.isSet(same);
        // 0 means that no long description was asked for. That is why an explicit 0 is refused
        // below, along with negative numbers and text that is no number.
        out->hugeDescription = 0;
        if (parser.isSet(huge)) {
            bool ok = false;
            out->hugeDescription = parser.value(huge).toLongLong(&ok);
            if (!ok || out->hugeDescription <= 0) {
                *error = QStringLiteral("--huge-description takes a positive number of bytes");
                return false;
            }
        }
        return true;
    }
};

// Reads flood lines from standard input until it ends, each started on the server's thread. A line
// that cannot be read is reported and skipped. The reader is left to the end of the process.
void readFloodLines(lumivoke::sim::SimServer *server)
{
    // std::getline blocks, so it gets a thread of its own and the event loop keeps running. When
    // the input ends the thread ends too, and the server carries on without it.
    std::thread([server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            // The call is queued to the server's thread, because the server is not to be touched
            // from this one. The lambda takes its own copy of the line, as the loop overwrites the
            // buffer with the next one before the call may have run.
            QMetaObject::invokeMethod(server, [server, line = QString::fromStdString(line)] {
                // Splits at spaces and knows no quotes, so a value can't contain a space. Blank
                // lines leave no words and are passed over without a message.
                const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (words.isEmpty())
                    return;
                // Built anew for every line, so that options set by one line don't carry over to
                // the next.
                const FloodOptions options;
                QCommandLineParser parser;
                parser.addOptions(options.all());
                lumivoke::sim::Flood flood;
                QString error;
                // parse() reports an error where process() would end the whole program. It takes
                // the first word for the program's name, hence the extra one in front: "--flood
                // 1000,10 --flood-same" becomes four words, of which the first is skipped.
                if (!parser.parse(QStringList{QStringLiteral("flood")} + words))
                    error = parser.errorText();
                // Catches a line such as "1000,10" with the option's name left out; the parser
                // accepts it as a positional argument without complaint.
                if (error.isEmpty() && !parser.positionalArguments().isEmpty())
                    error =
                        QStringLiteral("unexpected ") + parser.positionalArguments().join(QLatin1Char(' '));
                if (error.isEmpty() && options.read(parser, &flood, &error))
                    server->startFlood(flood);
                else
                    QTextStream(stderr) << "lumivoke-sim: flood line ignored: " << error << '\n';
            });
        }
    }).detach();
}

} // namespace

// Checks the options before the server starts, apart from the id of --nearby, which needs the
// running server. Then it sets the faults, timers and reports, and enters the event loop last.
// Exit code 2 stands for a bad option and 1 for a server that could not start.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivoke-sim"));
    // Prints the category only for messages that have one other than the default.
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
    // The default path is a macro set by the build, so the simulator can start without a seed
    // being named.
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("JSON seed of accounts and boards."),
                                  QStringLiteral("file"), QStringLiteral(LUMIVOKE_SIM_DEMO_SEED));
    const QCommandLineOption address(QStringLiteral("address"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    // Worked out at run time, since the temporary folder depends on the system and the user; the
    // help text shows the same path.
    const QString defaultOutbox = QDir(QDir::tempPath()).filePath(QStringLiteral("lumivoke-sim-outbox"));
    const QCommandLineOption outbox(
        QStringLiteral("outbox"),
        QStringLiteral("Folder that receives the mailed codes, one file per message (default %1).").arg(defaultOutbox),
        QStringLiteral("folder"), defaultOutbox);
    const QCommandLineOption codeLifetime(QStringLiteral("code-lifetime"),
                                          QStringLiteral("How long a mailed code is valid (default 600)."),
                                          QStringLiteral("s"), QStringLiteral("600"));
    // Faults of the cloud, for trying the app on a bad network.
    const QCommandLineOption cutReplies(
        QStringLiteral("cut-replies"),
        QStringLiteral("Close every cloud connection in the middle of its HTTP reply."));
    const QCommandLineOption trickleReplies(
        QStringLiteral("trickle-replies"),
        QStringLiteral("Write cloud HTTP replies <bytes> at a time, <ms> milliseconds apart (e.g. 1,200)."),
        QStringLiteral("bytes,ms"));
    const QCommandLineOption refuseFor(QStringLiteral("refuse-for"),
                                       QStringLiteral("Refuse cloud connections for the first <s> seconds."),
                                       QStringLiteral("s"));
    const QCommandLineOption restartEvery(
        QStringLiteral("restart-every"),
        QStringLiteral(
            "Restart the cloud every <s> seconds: drop every channel, refuse for --down-for, come back."),
        QStringLiteral("s"));
    const QCommandLineOption downFor(QStringLiteral("down-for"),
                                     QStringLiteral("How long a restart refuses connections (default 2000)."),
                                     QStringLiteral("ms"), QStringLiteral("2000"));
    const QCommandLineOption garbageEvery(
        QStringLiteral("garbage-every"),
        QStringLiteral("Send a text that is not JSON on every channel every <s> seconds."),
        QStringLiteral("s"));
    const QCommandLineOption oversizeEvery(
        QStringLiteral("oversize-every"),
        QStringLiteral("Send the device list padded to --oversize-bytes on every channel every <s> seconds."),
        QStringLiteral("s"));
    // The default is 64 * 1024 * 1024 + 1 = 67108865, one byte more than 64 MiB. The option has an
    // effect only together with --oversize-every.
    const QCommandLineOption oversizeBytes(
        QStringLiteral("oversize-bytes"),
        QStringLiteral("Size of an oversize text (default 67108865, just past 64 MiB)."),
        QStringLiteral("bytes"), QStringLiteral("67108865"));
    const FloodOptions floodOptions;
    const QCommandLineOption floodEvery(
        QStringLiteral("flood-every"),
        QStringLiteral("Start the flood of --flood every <s> seconds (the first after <s> seconds)."),
        QStringLiteral("s"));
    const QCommandLineOption floodStdin(
        QStringLiteral("flood-stdin"),
        QStringLiteral(
            "Start a flood for each line on standard input, e.g. \"--flood 1000,10 --flood-same\"."));
    // The board.
    const QCommandLineOption nearby(
        QStringLiteral("nearby"),
        QStringLiteral("Id of the board whose access point the computer has joined (default: the new board)."),
        QStringLiteral("id"));
    const QCommandLineOption boardTrickle(
        QStringLiteral("board-trickle"),
        QStringLiteral("Write the board's HTTP replies <bytes> at a time, <ms> milliseconds apart (a slow board)."),
        QStringLiteral("bytes,ms"));
    const QCommandLineOption restartDowntime(
        QStringLiteral("restart-downtime"),
        QStringLiteral("How long a restarted board stays offline (default 5000)."), QStringLiteral("ms"),
        QStringLiteral("5000"));
    parser.addOptions({cloudPort, devicePort, cert, key, seed, address, outbox, codeLifetime, cutReplies, trickleReplies, refuseFor,
                       restartEvery, downFor, garbageEvery, oversizeEvery, oversizeBytes, floodEvery,
                       floodStdin, nearby, boardTrickle, restartDowntime});
    parser.addOptions(floodOptions.all());
    // Handles --help and unknown options by ending the program itself, so the code below sees only
    // options that were declared.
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
    // isSet() is true only for options given by the user. These two have no default, so there is
    // nothing to fall back on.
    if (!parser.isSet(cert) || !parser.isSet(key)) {
        err << "lumivoke-sim: --cert and --key are needed for the cloud's TLS port\n";
        return 2;
    }
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.seedFile = parser.value(seed);
    options.outboxDir = parser.value(outbox);
    bool lifetimeOk = false;
    const double lifetimeSeconds = parser.value(codeLifetime).toDouble(&lifetimeOk);
    if (!lifetimeOk || lifetimeSeconds <= 0) {
        err << "lumivoke-sim: --code-lifetime takes a positive number of seconds\n";
        return 2;
    }
    // Fractions of a second are allowed: 0.5 becomes 500 ms. The cast drops anything below a
    // millisecond.
    options.codeLifetime = std::chrono::milliseconds(qint64(lifetimeSeconds * 1000));

    // An option that wasn't given counts as success and leaves *out alone, so the 0 it was
    // initialised with goes on to mean "off". A given value must be above 0; 2.5 becomes 2500 ms.
    auto seconds = [&](const QCommandLineOption &option, std::chrono::milliseconds *out) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const double value = parser.value(option).toDouble(&ok);
        if (!ok || value <= 0) {
            err << "lumivoke-sim: --" << option.names().first() << " takes a positive number of seconds\n";
            return false;
        }
        *out = std::chrono::milliseconds(qint64(value * 1000));
        return true;
    };
    std::chrono::milliseconds refuseMs{0}, restartMs{0}, garbageMs{0}, oversizeMs{0}, floodMs{0};
    // The chain stops at the first bad option, so one message is printed even when several are
    // wrong.
    if (!seconds(refuseFor, &refuseMs) || !seconds(restartEvery, &restartMs) ||
        !seconds(garbageEvery, &garbageMs) || !seconds(oversizeEvery, &oversizeMs) ||
        !seconds(floodEvery, &floodMs))
        return 2;
    lumivoke::sim::Flood flood;
    // Any of the three options counts as asking for a flood, so --flood-same alone reaches read()
    // and is told that --flood is missing instead of being ignored.
    const bool floodSet = parser.isSet(floodOptions.flood) || parser.isSet(floodOptions.same) ||
                          parser.isSet(floodOptions.huge);
    QString floodError;
    if (floodSet && !floodOptions.read(parser, &flood, &floodError)) {
        err << "lumivoke-sim: " << floodError << '\n';
        return 2;
    }
    // Catches both halves of the pair: a flood with no period to start it, and a period with no
    // flood to start. Floods from standard input need neither option here.
    if (floodSet != parser.isSet(floodEvery)) {
        err << "lumivoke-sim: --flood and --flood-every go together\n";
        return 2;
    }
    bool downOk = false, sizeOk = false;
    // toUInt refuses negative numbers but lets 0 through, which is a valid down time; the size
    // must be above 0. Both options have defaults, so the conversions also work when neither is
    // given.
    const std::chrono::milliseconds down(parser.value(downFor).toUInt(&downOk));
    const qsizetype oversize = parser.value(oversizeBytes).toLongLong(&sizeOk);
    if (!downOk || !sizeOk || oversize <= 0) {
        err << "lumivoke-sim: --down-for and --oversize-bytes take a whole number\n";
        return 2;
    }
    lumivoke::sim::ReplyFault replyFault;
    // A ReplyFault holds a single mode, so the second option would silently replace the first.
    if (parser.isSet(cutReplies) && parser.isSet(trickleReplies)) {
        err << "lumivoke-sim: --cut-replies and --trickle-replies exclude each other\n";
        return 2;
    }
    if (parser.isSet(cutReplies))
        replyFault.mode = lumivoke::sim::ReplyFault::Mode::Cut;
    // Turns "1,200" into 1 byte every 200 ms. Any other number of parts leaves both flags false
    // and so fails. An interval of 0 is accepted, but 0 bytes is not, as such a reply would never
    // advance. The fault is written before the check, so callers must not use it after false; both
    // leave the program.
    auto readTrickle = [&](const QCommandLineOption &option, lumivoke::sim::ReplyFault *fault) {
        const QStringList parts = parser.value(option).split(QLatin1Char(','));
        bool bytesOk = false, msOk = false;
        fault->mode = lumivoke::sim::ReplyFault::Mode::Trickle;
        fault->trickleBytes = parts.size() == 2 ? parts[0].toInt(&bytesOk) : 0;
        fault->trickleInterval = std::chrono::milliseconds(parts.size() == 2 ? parts[1].toUInt(&msOk) : 0);
        if (bytesOk && msOk && fault->trickleBytes > 0)
            return true;
        err << "lumivoke-sim: --" << option.names().constFirst() << " takes <bytes>,<ms>, e.g. 1,200\n";
        return false;
    };
    if (parser.isSet(trickleReplies) && !readTrickle(trickleReplies, &replyFault))
        return 2;
    // Separate from the cloud's fault, so the board can be slow while the cloud answers normally,
    // or the other way round.
    lumivoke::sim::ReplyFault boardFault;
    if (parser.isSet(boardTrickle) && !readTrickle(boardTrickle, &boardFault))
        return 2;
    bool downtimeOk = false;
    options.restartDowntime = std::chrono::milliseconds(parser.value(restartDowntime).toUInt(&downtimeOk));
    // Starts out true when the option is absent, and the conversion is then given no flag to
    // write: the empty text would set it to false and reject a start without --nearby. When the
    // option is given, "7" sets the flag to true and "abc" leaves it false.
    bool nearbyOk = !parser.isSet(nearby);
    const qint64 nearbyId = parser.value(nearby).toLongLong(nearbyOk ? nullptr : &nearbyOk);
    if (!downtimeOk || !nearbyOk) {
        err << "lumivoke-sim: --restart-downtime and --nearby take whole numbers\n";
        return 2;
    }

    // Declared after app and so destroyed before it, which Qt objects with timers and sockets rely
    // on.
    lumivoke::sim::SimServer server;
    QString error;
    if (!server.start(options, &error)) {
        err << "lumivoke-sim: " << error << '\n';
        return 1;
    }
    // Both faults are handed over before app.exec() starts handling events; without the options
    // they hold their default values.
    server.setReplyFault(replyFault);
    server.setBoardReplyFault(boardFault);
    // Comes after start(), which is given the seed file's path, since the id has to be looked up
    // among the boards. Without the option the board chosen by the seed stays.
    if (parser.isSet(nearby) && !server.setNearbyBoard(nearbyId)) {
        err << "lumivoke-sim: --nearby: no board has the id " << nearbyId << '\n';
        return 2;
    }
    if (refuseMs.count() > 0) {
        server.setRefusing(true);
        // The server is also the timer's context, so the call is dropped if the server is gone by
        // then.
        QTimer::singleShot(refuseMs, &server, [&server] { server.setRefusing(false); });
    }
    // Does nothing for a period of 0, which is how an option that wasn't given arrives here. The
    // timer belongs to the server and is deleted with it. The first action comes after one full
    // period, not at once.
    auto every = [&server](std::chrono::milliseconds period, std::function<void()> action) {
        if (period.count() <= 0)
            return;
        auto *timer = new QTimer(&server);
        QObject::connect(timer, &QTimer::timeout, &server, std::move(action));
        timer->start(period);
    };
    every(restartMs, [&server, down] { server.restartCloud(down); });
    every(garbageMs, [&server] { server.sendGarbage(); });
    every(oversizeMs, [&server, oversize] { server.sendOversize(oversize); });
    // The flood is copied into the action, so every start sends the same one as described on the
    // command line.
    every(floodMs, [&server, flood] { server.startFlood(flood); });
    // The end of each flood, for a script or a benchmark driving the sim.
    QObject::connect(
        &server, &lumivoke::sim::SimServer::floodEnded, &server, [](const lumivoke::sim::FloodReport &r) {
            std::printf("lumivoke-sim: flood ended: made %lld, sent %lld, skipped %lld, late %lld, "
                        "last serial %llu, at %lld ms\n",
                        (long long)r.made, (long long)r.sent, (long long)r.skipped, (long long)r.late,
                        (unsigned long long)r.lastSerial, (long long)r.endedAt);
            // Output to a pipe is buffered in blocks, so without this a script waiting for the
            // line might not see it until the program ends.
            std::fflush(stdout);
        });
    // Started once the report above is connected, so the end of even the first flood from standard
    // input is printed.
    if (parser.isSet(floodStdin))
        readFloodLines(&server);
    QString host = options.address.toString();
    if (options.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    // The ports are asked of the server instead of being read back from the options.
    std::printf("lumivoke-sim: cloud https://localhost:%u, device http://%s:%u\n", unsigned(server.cloudPort()),
                host.toUtf8().constData(), unsigned(server.devicePort()));
    std::printf("lumivoke-sim: mailed codes go to %s\n", QDir(options.outboxDir).absolutePath().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}
