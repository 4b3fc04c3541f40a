// Start-up of the client beside a bare Qt Quick Controls Material window (bench/bare).
//
// Starts, in turns and under the same platform, the `lumivoke` binary with no stored login and the bare
// window, `runs` times each, and reads from each the time from process start (just before the fork) to
// its first frame swapped that shows its first screen, and its resident memory then. Then, for each
// board count, starts lumivoke-sim with an account of that many boards, signs in once through the
// client's own code into a scratch configuration folder (token sealed as the app seals it, the list kept
// as the app keeps it), and starts the app `runs` times against it: the time and memory up to the first
// frame that shows a list from the cloud, and the memory 3 s later, once that list has been handled.
//
// The client reports its frames when Qt's logging rules switch "lumivoke.startup" on (see app/main.cpp);
// the bare window always does. Prints a table, and one "@figure" line per figure and run for scripts/bench.
// Usage: bench_startup [runs=10] [boards=300,3000] [client binary]   (needs a display: run under xvfb-run -a)
#include "app/PageRouter.h"
#include "core/AppContext.h"
#include "core/Preferences.h"
#include "core/TokenProtector.h"
#include "link/Channel.h"
#include "link/DeviceListStore.h"

#include "BenchMemory.h"
#include "BenchSeed.h"
#include "BenchSignIn.h"
#include "BenchSim.h"
#include "BenchStats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kFirstFrameRatioTarget = 1.05;
constexpr double kLoginMemoryTargetMiB = 10;
constexpr double kListMemoryTargetMiB = 40;
// A stored login with 300 boards: process start to the first frame with the live list.
constexpr double kFirstListFrameTargetMs = 1000;
constexpr int kSettleMs = 3000; // after the list frame, for the memory once the first list has been handled
constexpr int kStartLimitMs = 60000;

struct Sample
{
    double ms = 0;         // from just before the fork to the frame
    double rssMiB = 0;     // resident memory at that frame
    double settledMiB = 0; // resident memory a while later (when asked for)
};

struct Frame
{
    qint64 ns = 0;
    qint64 rssKb = 0;
    QString screen;
    int rows = 0;
    bool fresh = false;
};

// Starts `program` with XDG_CONFIG_HOME=`configHome` and waits for the first frame that `wanted` accepts;
// with `settleMs`, also reads the resident memory that long after that frame.
std::optional<Sample> startOnce(const QString &program, const QString &configHome,
                                const std::function<bool(const Frame &)> &wanted, int settleMs = 0)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumivoke.startup.info=true"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardOutputFile(QProcess::nullDevice());

    static const QRegularExpression line(QStringLiteral(
        R"(^lumivoke\.startup: frame (\d+) rss (\d+) screen (\S+) rows (-?\d+) fresh ([01]))"));
    QByteArray buffer;
    std::optional<Sample> found;
    qint64 startedAt = 0;
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
        buffer += process.readAllStandardError();
        qsizetype newline;
        while ((newline = buffer.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(buffer.left(newline));
            buffer.remove(0, newline + 1);
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch() || found)
                continue;
            const Frame frame{m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3),
                              m.captured(4).toInt(), m.captured(5) == QLatin1String("1")};
            if (wanted(frame))
                found = Sample{(frame.ns - startedAt) / 1e6, frame.rssKb / 1024.0};
        }
    });
    startedAt = steadyNs();
    process.start(program, {});
    const bool ok =
        runUntil(kStartLimitMs, [&] { return found.has_value() || process.state() == QProcess::NotRunning; });
    if (ok && found && settleMs > 0) {
        runUntil(settleMs, [] { return false; });
        found->settledMiB = residentMiB(QString::number(process.processId()));
    }
    process.kill();
    process.waitForFinished(5000);
    if (!ok || !found)
        std::fprintf(stderr, "%s: no wanted frame within %d s\n", qPrintable(program), kStartLimitMs / 1000);
    return found;
}

void writeSettings(const QString &configHome, const QString &host)
{
    QDir().mkpath(configHome + QStringLiteral("/Lumivoke/Lumivoke"));
    QFile file(configHome + QStringLiteral("/Lumivoke/Lumivoke/settings.ini"));
    file.open(QIODevice::WriteOnly);
    file.write("[cloud]\nhost=" + host.toUtf8() + "\ncaCertificates=" LUMIVOKE_CERT_DIR "/ca.pem\n");
}

struct Series
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double med() const { return median(values); }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

void figure(const char *key, double value, const char *unit, const char *op = "none", double bound = 0)
{
    std::printf("@figure %s %.3f %s %s %.3f\n", key, value, unit, op, bound);
}

void row(const char *name, const Series &s, const char *unit, const QString &target = {})
{
    std::printf("  %-44s median %8.1f %-3s  (min %.1f, max %.1f, %zu runs)%s%s\n", name, s.med(), unit,
                s.min(), s.max(), s.values.size(), target.isEmpty() ? "" : "  target ", qPrintable(target));
}

const char *verdict(bool met)
{
    return met ? "holds" : "MISSED";
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 10;
    QList<int> boardCounts{300, 3000};
    if (argc > 2) {
        boardCounts.clear();
        for (const QByteArray &n : QByteArray(argv[2]).split(','))
            if (n.toInt() > 0)
                boardCounts << n.toInt();
    }
    const QString client = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral(LUMIVOKE_APP_BINARY);
    const QString bare = QStringLiteral(LUMIVOKE_BARE_BINARY);

    QTemporaryDir dir;
    // The Login screen: no stored login. One start of each first, so that both find their files in the
    // cache and the client's configuration folder made.
    const QString loginHome = dir.filePath(QStringLiteral("login"));
    writeSettings(loginHome, QStringLiteral("localhost:1"));
    auto isLogin = [](const Frame &f) { return f.screen == QLatin1String("LoginPage"); };
    auto isBare = [](const Frame &f) { return f.screen == QLatin1String("Bare"); };
    startOnce(client, loginHome, isLogin);
    startOnce(bare, loginHome, isBare);

    Series bareMs, bareMiB, loginMs, loginMiB, ratio, extraMiB;
    for (int i = 0; i < runs; ++i) {
        // Alternate which one goes first, so that neither always follows the other.
        std::optional<Sample> b, a;
        if (i % 2 == 0) {
            b = startOnce(bare, loginHome, isBare);
            a = startOnce(client, loginHome, isLogin);
        } else {
            a = startOnce(client, loginHome, isLogin);
            b = startOnce(bare, loginHome, isBare);
        }
        if (!a || !b)
            return 1;
        bareMs.add(b->ms);
        bareMiB.add(b->rssMiB);
        loginMs.add(a->ms);
        loginMiB.add(a->rssMiB);
        ratio.add(a->ms / b->ms);
        extraMiB.add(a->rssMiB - b->rssMiB);
    }

    std::printf("bench_startup: %d runs each, platform %s\n", runs,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))));
    row("bare window: first frame", bareMs, "ms");
    row("bare window: resident memory", bareMiB, "MiB");
    row("client, Login screen: first frame", loginMs, "ms");
    row("client, Login screen: resident memory", loginMiB, "MiB");
    const double medianRatio = loginMs.med() / bareMs.med();
    std::printf("  first frame, client / bare (ratio of medians): %.2f  target <= %.2f: %s\n", medianRatio,
                kFirstFrameRatioTarget, verdict(medianRatio <= kFirstFrameRatioTarget));
    const double medianExtra = loginMiB.med() - bareMiB.med();
    std::printf("  resident memory, client - bare (medians): %+.1f MiB  target <= +%.0f: %s\n", medianExtra,
                kLoginMemoryTargetMiB, verdict(medianExtra <= kLoginMemoryTargetMiB));
    for (double v : bareMs.values)
        figure("startup.bare.first_frame", v, "ms");
    for (double v : bareMiB.values)
        figure("startup.bare.rss", v, "MiB");
    for (double v : loginMs.values)
        figure("startup.login.first_frame", v, "ms");
    for (double v : loginMiB.values)
        figure("startup.login.rss", v, "MiB");
    for (double v : ratio.values)
        figure("startup.login.first_frame_ratio_to_bare", v, "x", "le", kFirstFrameRatioTarget);
    for (double v : extraMiB.values)
        figure("startup.login.rss_above_bare", v, "MiB", "le", kLoginMemoryTargetMiB);
    std::fflush(stdout);

    for (int boards : boardCounts) {
        const QString home = dir.filePath(QStringLiteral("boards-%1").arg(boards));
        const QString seedPath = dir.filePath(QStringLiteral("seed-%1.json").arg(boards));
        if (!writeSeed(seedPath, boards))
            return 1;
        QProcess sim;
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const std::optional<quint16> simPort = startBenchSim(sim, seedPath);
        if (!simPort)
            return 1;
        // The sim's request log is not read.
        sim.setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&sim] { sim.readAllStandardOutput(); });
        const QString host = QStringLiteral("localhost:%1").arg(*simPort);
        writeSettings(home, host);
        if (!storeBenchLogin(home, host, kStartLimitMs)) {
            std::fprintf(stderr, "sign-in against the sim failed\n");
            return 1;
        }
        auto showsList = [boards](const Frame &f) {
            return f.screen == QLatin1String("DeviceListPage") && f.fresh && f.rows >= boards;
        };
        startOnce(client, home, showsList);
        Series listMs, listMiB, listExtra, settledExtra;
        for (int i = 0; i < runs; ++i) {
            const std::optional<Sample> a = startOnce(client, home, showsList, kSettleMs);
            if (!a)
                return 1;
            listMs.add(a->ms);
            listMiB.add(a->rssMiB);
            listExtra.add(a->rssMiB - bareMiB.med());
            settledExtra.add(a->settledMiB - bareMiB.med());
        }
        sim.terminate();
        sim.waitForFinished(3000);

        std::printf("client with a stored login, %d boards on lumivoke-sim:\n", boards);
        row("first frame that shows the cloud's list", listMs, "ms");
        row("resident memory then", listMiB, "MiB");
        const double extra = listMiB.med() - bareMiB.med();
        if (boards == 3000)
            std::printf("  resident memory, client - bare (medians): %+.1f MiB  target <= +%.0f: %s\n", extra,
                        kListMemoryTargetMiB, verdict(extra <= kListMemoryTargetMiB));
        else
            std::printf("  resident memory, client - bare (medians): %+.1f MiB\n", extra);
        std::printf("  %d s later, client - bare (medians): %+.1f MiB\n", kSettleMs / 1000,
                    settledExtra.med());
        const QByteArray prefix = "startup.list" + QByteArray::number(boards);
        for (double v : listMs.values)
            figure((prefix + ".first_list_frame").constData(), v, "ms", boards == 300 ? "le" : "none",
                   boards == 300 ? kFirstListFrameTargetMs : 0);
        for (double v : listMiB.values)
            figure((prefix + ".rss").constData(), v, "MiB");
        for (double v : listExtra.values)
            figure((prefix + ".rss_above_bare").constData(), v, "MiB", boards == 3000 ? "le" : "none",
                   boards == 3000 ? kListMemoryTargetMiB : 0);
        for (double v : settledExtra.values)
            figure((prefix + ".rss_above_bare_settled").constData(), v, "MiB");
        std::fflush(stdout);
    }
    return 0;
}
