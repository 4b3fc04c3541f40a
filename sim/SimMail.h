#pragma once

#include <algorithm>

#include "SimSecrets.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

namespace lumivoke::sim {

class SimServer;

// The mail the cloud "sends": each message one file in the outbox folder, as a local mail catcher keeps
// them (headers, a blank line, the UTF-8 text).
class SimOutbox
{
public:
    explicit SimOutbox(QString dir) : m_dir(std::move(dir)) {}

    // Writes one message whole (under a temporary name first); false when there is no outbox or it cannot
    // be written.
    bool send(const QString &to, const QString &subject, const QString &text);
    const QString &dir() const { return m_dir; }

private:
    QString m_dir;
    quint64 m_sent = 0;
};

// One-time codes mailed to users: six digits, valid for a lifetime, dead after a number of wrong tries,
// used once. Each purpose ("reset:3", "profile:3") has at most one code, the newest; only a keyed digest
// of it is kept.
class SimCodes
{
public:
    enum class Check {
        Ok,
        Missing, // none was asked for, or it has been used
        Expired,
        Wrong,
        Locked, // too many wrong tries: a new code is needed
    };
    static constexpr int maxWrongTries = 5;

    SimCodes(const SimSecrets &secrets, std::chrono::milliseconds lifetime)
        : m_secrets(secrets), m_lifetime(lifetime)
    {}

    // A new code for the purpose, replacing any earlier one; `binding` is what the code was sent for (the
    // address it went to). The code in the clear, for the mail only.
    QString issue(const QString &purpose, const QString &binding = {});
    // Checks a code; a wrong one counts as a try.
    Check check(const QString &purpose, const QString &code);
    // What the purpose's code was sent for; empty when there is none.
    QString binding(const QString &purpose) const;
    // The code has served: it can never be used again.
    void consume(const QString &purpose) { m_codes.remove(purpose); }

private:
    struct Code
    {
        QByteArray digest;
        QString binding;
        QDeadlineTimer expiry;
        int wrongTries = 0;
    };
    const SimSecrets &m_secrets;
    std::chrono::milliseconds m_lifetime;
    QHash<QString, Code> m_codes;
};

// Whole minutes of a code's lifetime, at least one, as the mails state it.
inline qint64 lifetimeMinutes(std::chrono::milliseconds lifetime)
{
    return std::max<qint64>(1, (lifetime.count() + 59'999) / 60'000);
}

// What the account endpoints share: the outbox and the codes.
struct AccountMail
{
    SimOutbox outbox;
    SimCodes codes;
};

// The password recovery endpoints ("forgetpassword", "verifypin", "setnewpassword").
void addRecoveryRoutes(SimServer &server, const std::shared_ptr<AccountMail> &mail);

} // namespace lumivoke::sim
