#pragma once

#include "core/StateFields.h"

#include <QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

class AppContext;
class Navigation;

// What a board answered to one request of an exchange.
struct BoardReply
{
    enum class Outcome {
        Failed,    // no usable answer: not reachable, time-out, not JSON, a login without its texts
        BadStatus, // an answer with a status other than 200
        Refused,   // status 200, "success" not true
        Succeeded, // status 200, "success" true
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    QString failure; // for Failed: the failure's own text (never a password, a token or a query)

    bool succeeded() const { return outcome == Outcome::Succeeded; }
};

// One command of the board's local API: the endpoint ("restart?") and its parameters before the token.
struct BoardCommand
{
    QString endpoint;
    QList<std::pair<QString, QString>> params;
};

// How an exchange ended, step by step.
struct ExchangeResult
{
    bool reminded = false;             // the reminder let it go on
    bool checked = false;              // the caller's check before the login let it go on
    BoardReply login;                  // meaningful once `checked`
    std::optional<BoardReply> command; // sent only after a successful login
};

// Every conversation with a board over its own access point, shared by provisioning and the detail
// screen's maintenance commands: the reminder to join the access point, the administrator login, one
// command, and the end step. Holds what the last login learned: the board's MAC address and chip
// identifier, the token for the command after it, and the verification's message line.
class DeviceExchange : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the home page state")

    LV_FIELD(QString, deviceMac, DeviceMac)
    LV_FIELD(QString, deviceChip, DeviceChip)
    LV_FIELD(QString, verifyMessage, VerifyMessage)

public:
    DeviceExchange(AppContext &context, Navigation &page, QObject *parent);

    // Reminds the user to join the board's access point and waits until the reminder is closed.
    // "" means the exchange may go on; any other text is an error message for the caller to show.
    QCoro::Task<QString> connectToWifi();
    // The end of every exchange. The user leaves the access point; nothing to do here.
    QCoro::Task<> disconnectFromWifi();

    // The reminder (its error text shown in a dialog when it stops the exchange), `beforeLogin` (false
    // ends the exchange there; it may show its own message), the administrator login, `command` when
    // given and the login succeeded, and always the end step.
    QCoro::Task<ExchangeResult> run(std::optional<BoardCommand> command,
                                    std::function<bool()> beforeLogin = {});

    // The token the board's last login gave, for the command after it. Never shown.
    const QString &deviceToken() const { return m_deviceToken; }

private:
    QCoro::Task<BoardReply> login();
    QCoro::Task<BoardReply> send(BoardCommand command);

    AppContext &m_ctx;
    Navigation &m_page;
    QString m_deviceToken;
};
