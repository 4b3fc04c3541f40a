/*
 * Writes outgoing mail as files and manages the short-lived codes those mails carry. A code is
 * issued under a purpose, its digest is stored, and the clear text is returned once for the
 * message. Later checks compare digests and count wrong tries, but a correct check leaves the code
 * in place: the caller must consume it once its work is done.
 */
#include "SimMail.h"

#include "SimJson.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include <sodium.h>

namespace lumivoke::sim {

namespace {

// A header value in RFC 2047's encoded form when it is not plain ASCII.
QByteArray headerText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // One byte of 0x80 or above is enough to encode the whole value.
    for (const char c : utf8) {
        if (uchar(c) >= 0x80)
            return "=?UTF-8?B?" + utf8.toBase64() + "?=";
    }
    return utf8;
}

} // namespace

bool SimOutbox::send(const QString &to, const QString &subject, const QString &text)
{
    if (m_dir.isEmpty() || !QDir().mkpath(m_dir)) {
        qCWarning(lcSim).noquote() << "mail not sent: no outbox";
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Counted before writing, so a failed message uses up a number too. The number also keeps
    // names apart within one millisecond.
    ++m_sent;
    // Names sort in the order the messages were sent.
    const QString name = now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QStringLiteral("-%1-%2.eml").arg(QCoreApplication::applicationPid()).arg(m_sent, 4, 10, QLatin1Char('0'));
    QByteArray message;
    message += "From: Lumivoke <no-reply@lumivoke.example>\r\n";
    message += "To: " + to.toUtf8() + "\r\n";
    message += "Subject: " + headerText(subject) + "\r\n";
    message += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss t")).toLatin1() + "\r\n";
    message += "Message-ID: <" + now.toString(QStringLiteral("yyyyMMddHHmmsszzz")).toLatin1() + "." +
               QByteArray::number(m_sent) + "@lumivoke-sim>\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=UTF-8\r\n";
    message += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    message += text.toUtf8();

    QSaveFile file(QDir(m_dir).filePath(name));
    // commit() is reached only after a full write; otherwise the QSaveFile is dropped and no file
    // appears under the final name.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(message) == message.size() && file.commit();
    // Wiped before the result is looked at, so both outcomes clear the buffer that held the mail's
    // text.
    sodium_memzero(message.data(), size_t(message.size()));
    if (!written) {
        qCWarning(lcSim).noquote() << "mail not sent: cannot write" << name << "in the outbox";
        return false;
    }
    qCInfo(lcSim).noquote() << "mail to" << to << "in the outbox:" << name;
    return true;
}

QString SimCodes::issue(const QString &purpose, const QString &binding)
{
    // Padded with zeros to six digits: 42 becomes "000042".
    const QString code = QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
    // Inserting replaces the purpose's entry, which also restarts its lifetime and its count of
    // wrong tries.
    m_codes.insert(purpose, Code{m_secrets.tokenDigest(code), binding, QDeadlineTimer(m_lifetime), 0});
    return code;
}

SimCodes::Check SimCodes::check(const QString &purpose, const QString &code)
{
    const auto found = m_codes.find(purpose);
    if (found == m_codes.end())
        return Check::Missing;
    // Expiry comes before the lock, so a locked code also ends as Expired, and as Missing from
    // then on. The fifth wrong try still answers Wrong; after it even the right code gets Locked.
    if (found->expiry.hasExpired()) {
        m_codes.erase(found);
        return Check::Expired;
    }
    if (found->wrongTries >= maxWrongTries)
        return Check::Locked;
    const QByteArray presented = m_secrets.tokenDigest(code.trimmed());
    // sodium_memcmp takes the same time wherever the bytes differ, but needs equal lengths, hence
    // the size test first.
    if (presented.size() == found->digest.size()
        && sodium_memcmp(presented.constData(), found->digest.constData(), size_t(presented.size())) == 0)
        return Check::Ok;
    ++found->wrongTries;
    return Check::Wrong;
}

QString SimCodes::binding(const QString &purpose) const
{
    const auto found = m_codes.constFind(purpose);
    return found == m_codes.constEnd() ? QString() : found->binding;
}

} // namespace lumivoke::sim
