#pragma once

#include "core/StateFields.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <utility>

class AppContext;
class Navigation;
enum class WifiFailure;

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
// screen's maintenance commands: joining the access point (or the reminder to join it by hand), the
// administrator login, one command, and the end step, which goes back to the network joined before. Holds
// what the last login learned: the board's MAC address and chip identifier, the token for the command
// after it, and the verification's message line; and the boards' access points in range, of which the
// user picks the one to join.
class DeviceExchange : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the router")

    LV_FIELD(QString, deviceMac, DeviceMac)
    LV_FIELD(QString, deviceChip, DeviceChip)
    LV_FIELD(QString, verifyMessage, VerifyMessage)
    // The boards' access points in range (names starting "lumivoke_"), the strongest first.
    LV_FIELD(QStringList, accessPoints, AccessPoints)
    // The one the exchange joins; "" for none (the reminder then asks the user to join one by hand).
    LV_INPUT(QString, chosenAccessPoint, ChosenAccessPoint)
    // One line under the list: why it could not be had, that none is in range, or that it is being made.
    LV_FIELD(QString, accessPointsMessage, AccessPointsMessage)
    LV_FIELD(bool, scanning, Scanning, false)
    // Whether the exchange joins the access point itself ([wifi] autoJoin, and a Wi-Fi port to do it
    // with); the screens offer the list only then.
    Q_PROPERTY(bool autoJoin READ autoJoin CONSTANT)

public:
    DeviceExchange(AppContext &context, Navigation &page, QObject *parent);

    bool autoJoin() const;

    // Lists the boards' access points in range again (after a fresh scan). A board's access point joined
    // already (by hand) is chosen when none is. `scanning` meanwhile, scanFinished() when it has ended.
    Q_INVOKABLE void scanAccessPoints();

    // Joins the chosen access point with the board's Wi-Fi password. When it cannot (automatic joining
    // off or not available, no access point chosen, the join failed), reminds the user to join it by hand,
    // saying why first, and waits until the reminder is closed. "" means the exchange may go on; any
    // other text is an error message for the caller to show.
    QCoro::Task<QString> connectToWifi();
    // The end of every exchange: back to the network joined before, when this exchange joined the board's.
    QCoro::Task<> disconnectFromWifi();

    // The reminder (its error text shown in a dialog when it stops the exchange), `beforeLogin` (false
    // ends the exchange there; it may show its own message), the administrator login, `command` when
    // given and the login succeeded, and always the end step. One exchange at a time: one asked for while
    // another runs (from the other screen) waits for its end, the busy bar shown meanwhile, and nothing
    // of it happens when the session has ended by then.
    QCoro::Task<ExchangeResult> run(std::optional<BoardCommand> command,
                                    std::function<bool()> beforeLogin = {});

    // The token the board's last login gave, for the command after it. Never shown.
    const QString &deviceToken() const { return m_deviceToken; }

Q_SIGNALS:
    void exchangeEnded();
    // A search for the access points has ended (or was not made: no automatic joining, one under way).
    void scanFinished();

private:
    QCoro::Task<> listAccessPoints();
    QCoro::Task<BoardReply> login();
    QCoro::Task<BoardReply> send(BoardCommand command);
    QString reason(WifiFailure failure) const;

    AppContext &m_ctx;
    Navigation &m_page;
    QString m_deviceToken;
    bool m_joined = false; // connectToWifi() joined an access point that disconnectFromWifi() leaves
    bool m_exchanging = false;   // run() is under way
    WifiFailure m_scanFailure{}; // why the last list could not be had, said when nothing was chosen
};
