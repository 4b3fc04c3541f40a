// The yardstick of bench_startup: a bare Qt Quick Controls window in the Material style (BareWindow.qml).
// On its first frame swapped it writes one line to stderr, in the form bench_startup reads from the
// client as well:
//   lumivoke.startup: frame <CLOCK_MONOTONIC ns> rss <kB> screen Bare rows 0 fresh 0
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QFile>
#include <chrono>
#include <cstdio>

static long long residentKb()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : 0;
}

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/BareWindow/BareWindow.qml")));
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [] {
            static bool once = false;
            if (once)
                return;
            once = true;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
            std::fprintf(stderr, "lumivoke.startup: frame %lld rss %lld screen Bare rows 0 fresh 0\n",
                         (long long)ns, residentKb());
            std::fflush(stderr);
        },
        Qt::DirectConnection);
    return app.exec();
}
