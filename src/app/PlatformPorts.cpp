/*
 * Gives the desktop's answers to the program's platform requests: links and exit go to Qt,
 * location counts as granted, and the Wi-Fi fallback refuses all but restore(). Most of the code
 * is the dialog flow, in which alert(), confirm() and exitDialog() build matching button and
 * result lists and await present(). That puts the request in members for QML to read, emits
 * changed() and suspends until finish() emits finished(). The one set of members is shared, so one
 * dialog is open at a time.
 */
#include "app/PlatformPorts.h"

#include <QCoroSignal>
#include <QDesktopServices>
#include <QGuiApplication>

bool DesktopUrlLauncher::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopAppExit::exitApp()
{
    QCoreApplication::exit(0);
}

QCoro::Task<std::optional<bool>> DesktopLocationPermission::isGranted()
{
    co_return true;
}

QCoro::Task<std::optional<bool>> DesktopLocationPermission::request()
{
    co_return true;
}

QCoro::Task<WifiScan> UnavailableWifi::scan()
{
    WifiScan none;
    none.failure = WifiFailure::NotAvailable;
    co_return none;
}

QCoro::Task<WifiCurrent> UnavailableWifi::current()
{
    WifiCurrent none;
    none.failure = WifiFailure::NotAvailable;
    co_return none;
}

QCoro::Task<WifiFailure> UnavailableWifi::join(QString, QString)
{
    co_return WifiFailure::NotAvailable;
}

QCoro::Task<WifiFailure> UnavailableWifi::restore()
{
    co_return WifiFailure::None; // nothing was joined
}

QCoro::Task<QString> QmlDialogPresenter::present(QString kind, QString title, QString message,
                                                 QStringList buttons, QStringList results)
{
    // A new dialog replaces one still open; the replaced one counts as dismissed.
    if (m_open)
        finish(QString());
    m_open = true;
    m_kind = std::move(kind);
    m_title = std::move(title);
    m_message = std::move(message);
    m_buttons = std::move(buttons);
    m_results = std::move(results);
    Q_EMIT changed();
    // The wait starts only after changed() has returned, so finish() must come later than that
    // signal's handlers to be heard here.
    const QString result = co_await qCoro(this, &QmlDialogPresenter::finished);
    co_return result;
}

void QmlDialogPresenter::finish(const QString &result)
{
    if (!m_open)
        return;
    // The exit dialog's "yes" leaves the dialog on screen while the program ends.
    if (!(m_kind == QLatin1String("exit") && result == QLatin1String("yes"))) {
        m_open = false;
        Q_EMIT changed();
    }
    // Emitted last, with m_open already cleared, so that a caller resumed by it can present its
    // next dialog without this one being dismissed again.
    Q_EMIT finished(result);
}

QCoro::Task<DialogOutcome> QmlDialogPresenter::alert(QString title, QString message, QString okText)
{
    QStringList buttons, results;
    buttons << okText;
    results << QString::fromLatin1("OK");
    const QString r = co_await present(QString::fromLatin1("alert"), title, message, buttons, results);
    co_return r.isEmpty() ? DialogOutcome{} : DialogOutcome{r};
}

QCoro::Task<DialogOutcome> QmlDialogPresenter::confirm(QString title, QString message, QString cancelText,
                                                       QString okText)
{
    QStringList buttons, results;
    buttons << cancelText << okText;
    // Matched to the buttons by position; the fixed words keep the outcome independent of the
    // button texts.
    results << QString::fromLatin1("Cancel") << QString::fromLatin1("OK");
    const QString r = co_await present(QString::fromLatin1("confirm"), title, message, buttons, results);
    co_return r.isEmpty() ? DialogOutcome{} : DialogOutcome{r};
}

QCoro::Task<std::optional<bool>> QmlDialogPresenter::exitDialog(QString title, QString message, QString noText,
                                                                QString yesText)
{
    QStringList buttons, results;
    buttons << noText << yesText;
    results << QString::fromLatin1("no") << QString::fromLatin1("yes");
    const QString r = co_await present(QString::fromLatin1("exit"), title, message, buttons, results);
    // Three outcomes: "" gives nullopt, "no" gives false and "yes" gives true.
    if (r.isEmpty())
        co_return std::nullopt;
    co_return r == QLatin1String("yes");
}
