#pragma once

// One command of the command line (status, switch, scene, watch) run against a channel and its device
// list: the window program's own when it runs, else the command line's. It waits for a list from the
// cloud, acts on it and ends with an exit code; what it prints goes through its sink, line by line.

#include "app/CommandLineBoards.h"
#include "app/CommandLineExit.h"
#include "devices/SceneRun.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <functional>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AppContext;
class Channel;
class DeviceListStore;

// A parsed command: its name, its words after it, and whether it prints JSON.
struct CommandRequest
{
    QString command; // "status", "switch", "scene" or "watch"
    QStringList arguments;
    bool json = false;
};

// Where a command's lines go: standard output and standard error, or the local socket.
struct CommandSink
{
    std::function<void(const QString &)> out;
    std::function<void(const QString &)> err;
};

// The JSON document of a failure: {"error":<kind>,"exit":<code>,"message":...[,"candidates":[...]]}.
QString commandErrorDocument(CommandExit code, const QString &message,
                             const boost::json::array &candidates = {});

class CommandLineRun : public QObject
{
    Q_OBJECT
public:
    CommandLineRun(AppContext &context, Channel &channel, DeviceListStore &store, CommandRequest request,
                   CommandSink sink, QObject *parent = nullptr);

    // Starts it; finished() follows once, unless it is deleted first (the asking end went away).
    void start();

Q_SIGNALS:
    void finished(int exitCode);

private:
    enum class Stage { WaitingForList, Running, Watching, Ended };

    void onList();
    void onChannelFailed();
    void onTimeout();
    void runSwitch(const std::vector<CliBoard> &boards);
    void runNamedScene();
    QCoro::Task<> runTargets(std::vector<SceneTarget> targets, QString scene);
    void reportSwitch(const SceneRunOutcome &outcome);
    void reportScene(const QString &scene, const SceneRunOutcome &outcome);
    void watchList(std::vector<CliBoard> boards);
    void printDocument(const boost::json::object &document);
    void succeed(const QString &line, const boost::json::object &document);
    void fail(CommandExit code, const QString &message, const QStringList &lines = {},
              const boost::json::array &candidates = {});
    template <typename T> void failAmbiguous(const QString &message, const CliMatch<T> &match);

    AppContext &m_ctx;
    Channel &m_channel;
    DeviceListStore &m_store;
    CommandRequest m_request;
    CommandSink m_sink;
    Stage m_stage = Stage::WaitingForList;
    QTimer m_deadline;
    // watch: the boards of the list before, and whether the channel was lost since
    std::vector<CliBoard> m_watched;
    bool m_lost = false;
};
