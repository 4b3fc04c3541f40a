#pragma once

// Scripted platform ports for tests: they record what the client asked for and answer as the test says.

#include "core/Ports.h"

#include <QCoroSignal>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

struct ShownDialog
{
    QString kind; // "alert", "confirm", "exit"
    QString title;
    QString message;
    QStringList buttons;
};

// Each dialog waits until the test answers it with answer() (or answers at once with a queued
// answer from queueAnswer()). An answer is the outcome text ("OK", "Cancel", "no", "yes") or "" for a
// dismissal.
class ScriptedDialogPresenter : public QObject, public DialogPresenter
{
    Q_OBJECT
public:
    QList<ShownDialog> shown;
    QStringList queued;
    bool open = false;

    void queueAnswer(const QString &answer) { queued << answer; }
    void answer(const QString &answer)
    {
        open = false;
        Q_EMIT answered(answer);
    }

    QCoro::Task<DialogOutcome> alert(QString title, QString message, QString okText) override
    {
        const QString r = co_await present(QString::fromLatin1("alert"), title, message, okText, QString());
        co_return r.isEmpty() ? DialogOutcome{} : DialogOutcome{r};
    }
    QCoro::Task<DialogOutcome> confirm(QString title, QString message, QString cancelText,
                                       QString okText) override
    {
        const QString r =
            co_await present(QString::fromLatin1("confirm"), title, message, cancelText, okText);
        co_return r.isEmpty() ? DialogOutcome{} : DialogOutcome{r};
    }
    QCoro::Task<std::optional<bool>> exitDialog(QString title, QString message, QString noText,
                                                QString yesText) override
    {
        const QString r = co_await present(QString::fromLatin1("exit"), title, message, noText, yesText);
        if (r.isEmpty())
            co_return std::nullopt;
        co_return r == QLatin1String("yes");
    }

Q_SIGNALS:
    void presented();
    void answered(const QString &answer);

private:
    QCoro::Task<QString> present(QString kind, QString title, QString message, QString b1, QString b2)
    {
        ShownDialog d;
        d.kind = kind;
        d.title = title;
        d.message = message;
        d.buttons << b1;
        if (!b2.isEmpty())
            d.buttons << b2;
        shown << d;
        open = true;
        Q_EMIT presented();
        if (!queued.isEmpty()) {
            open = false;
            co_return queued.takeFirst();
        }
        co_return co_await qCoro(this, &ScriptedDialogPresenter::answered);
    }
};

class FakeUrlLauncher : public UrlLauncher
{
public:
    QList<QUrl> opened;
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

class FakeAppExit : public AppExit
{
public:
    int exits = 0;
    std::function<void()> onExit; // sees the computer as the program leaves it
    void exitApp() override
    {
        ++exits;
        if (onExit)
            onExit();
    }
};

class FakeLocationPermission : public LocationPermission
{
public:
    std::optional<bool> granted = true; // nothing: the question fails
    std::optional<bool> answer = true;
    int questions = 0;
    int requests = 0;
    QCoro::Task<std::optional<bool>> isGranted() override
    {
        ++questions;
        co_return granted;
    }
    QCoro::Task<std::optional<bool>> request() override
    {
        ++requests;
        co_return answer;
    }
};

// The network and the computer's sleep as the test says: the network is there until it is taken away.
class ScriptedNetworkWatch : public NetworkWatch
{
public:
    using NetworkWatch::setAvailable;
    void wake() { Q_EMIT woke(); }
};
