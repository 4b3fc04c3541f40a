/*
 * Checks and normalises what users type for an account, and turns failed checks into messages. The
 * readers return the cleaned value or nothing, so callers should store the result and not the raw
 * text.
 */
#include "SimAccountRules.h"

#include "SimState.h"

#include <QRegularExpression>

namespace lumivoke::sim {

std::optional<QString> readEmail(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s.]+$"));
    const QString email = text.trimmed();
    if (email.size() > 254 || !shape.match(email).hasMatch())
        return std::nullopt;
    return email;
}

std::optional<QString> readMobile(const QString &text)
{
    // " +44 20-7946" becomes "+44207946": nine characters, eight of them digits, so it is
    // accepted. A plus anywhere but first refuses the text.
    QString digits;
    const QString trimmed = text.trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c == QLatin1Char('+') && i == 0)
            digits += c;
        else if (c.isDigit() && c.digitValue() >= 0)
            digits += QChar(u'0' + c.digitValue());
        else if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return std::nullopt;
    }
    const qsizetype count = digits.size() - (digits.startsWith(QLatin1Char('+')) ? 1 : 0);
    if (count < 7 || count > 15)
        return std::nullopt;
    return digits;
}

std::optional<QString> passwordProblem(const QString &password, const QString &confirmation)
{
    // Letters and digits of any script count; the length is in UTF-16 units.
    bool letter = false, digit = false;
    for (const QChar c : password) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    if (password.size() < 8 || !letter || !digit)
        return says::passwordRules;
    if (confirmation != password)
        return says::passwordsDiffer;
    return std::nullopt;
}

QString codeProblem(SimCodes::Check check)
{
    switch (check) {
    case SimCodes::Check::Expired: return says::codeExpired;
    case SimCodes::Check::Wrong: return says::codeWrong;
    case SimCodes::Check::Locked: return says::codeLocked;
    case SimCodes::Check::Missing:
    case SimCodes::Check::Ok: break;
    }
    // Ok ends here too, so callers must test for it first.
    return says::codeMissing;
}

int accountByEmail(const SimState &state, const QString &email)
{
    const QString wanted = email.trimmed();
    // Without this, a blank address would match an account that has none.
    if (wanted.isEmpty())
        return -1;
    for (size_t i = 0; i < state.accounts.size(); ++i)
        if (state.accounts[i].email.compare(wanted, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace lumivoke::sim
