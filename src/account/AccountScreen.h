#pragma once

#include "core/StateFields.h"

#include <boost/json/object.hpp>
#include <initializer_list>
#include <optional>
#include <QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class AppContext;
class Navigation;
struct HttpResponse;

// The cloud's answer to an account request, read as the account screens read it: they tell a refusal
// ("Success" false) from an answer that is neither a success nor a refusal.
struct AccountReply
{
    enum class Outcome {
        Failed,    // no answer: time-out, connection or TLS failure
        BadStatus, // a status other than 200
        NotJson,   // status 200, but the body is not a JSON object
        Succeeded, // "Success" is true; `body` holds the whole answer
        Refused,   // "Success" is false
        Undecided, // "Success" is missing or neither true nor false
    };
    Outcome outcome = Outcome::Failed;
    boost::json::object body;
    std::optional<QString> message; // the answer's "Message" when it is text

    static AccountReply read(const HttpResponse &response);
    // The text of body[key] when it is a JSON string.
    std::optional<QString> text(std::string_view key) const;
};

// What the account screens share: the context and the page, the messages shown under empty
// required fields, and one way to post a request and to show the cloud's words.
class AccountScreen : public ScreenState
{
    Q_OBJECT
    QML_ANONYMOUS

    // The message under each required field that was empty when its button was pressed, by the name of
    // the field's state ("registerEmail", ...); a field that holds text has none.
    LV_FIELD(QVariantMap, fieldErrors, FieldErrors)

public:
    AccountScreen(AppContext &context, Navigation &page, QObject *parent);

    // A cloud message with every non-empty secret of the request (password, code, token) masked, so that
    // a service that repeats one does not put it on the screen.
    static QString withoutSecrets(QString message, QStringList secrets);

Q_SIGNALS:
    // The account is known by this user name from now on: the Login screen starts with it.
    void usernameKnown(const QString &username);
    // A new account is signed in with this e-mail address and phone, for the Profile screen.
    void accountOpened(const QString &email, const QString &phone);

protected:
    struct Required
    {
        const char *field;    // the state field's name
        QString value;        // its text
        const char *emptyKey; // the dictionary key of its message when empty (QT_TRID_NOOP)
    };
    // Puts the message of each empty field under it and takes it away from the filled ones (fields not
    // listed keep theirs). True when none is empty.
    bool checkRequired(std::initializer_list<Required> fields);
    // Takes a field's message away once it holds text.
    void clearErrorWhenFilled(const char *field, const QString &value);
    // POST of the body to the cloud with the JSON content type; the answer read as above.
    QCoro::Task<AccountReply> post(QString path, boost::json::object body);

    AppContext &m_ctx;
    Navigation &m_page;
};
