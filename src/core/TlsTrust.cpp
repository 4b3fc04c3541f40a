#include "core/TlsTrust.h"

#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QSslCertificate>

Q_LOGGING_CATEGORY(lcTls, "lumivoke.tls")

namespace {

// The certificates of a PEM file, or none (logged) when it cannot be read or holds none.
QList<QSslCertificate> readCaCertificates(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcTls).noquote() << "ignoring the CA certificates file" << fileName << "-" << file.errorString();
        return {};
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        qCWarning(lcTls).noquote() << "ignoring the CA certificates file" << fileName
                                   << "- it holds no PEM certificate";
    return certificates;
}

} // namespace

QSslConfiguration sslConfigurationTrusting(const QString &caCertificatesFile)
{
    static QHash<QString, QSslConfiguration> cache;
    if (const auto it = cache.constFind(caCertificatesFile); it != cache.constEnd())
        return it.value();

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QList<QSslCertificate> extra =
        caCertificatesFile.isEmpty() ? QList<QSslCertificate>() : readCaCertificates(caCertificatesFile);
    if (!extra.isEmpty()) {
        // Setting a CA list stops Qt from loading the system roots on demand, so they are listed too.
        // Reading the system store takes a noticeable fraction of a second: once per process.
        static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
        QList<QSslCertificate> all;
        QSet<QSslCertificate> seen;
        for (const auto &list : {systemRoots, config.caCertificates(), extra}) {
            for (const QSslCertificate &certificate : list) {
                if (!seen.contains(certificate)) {
                    seen.insert(certificate);
                    all.append(certificate);
                }
            }
        }
        config.setCaCertificates(all);
    }
    // A file that could not be read is tried (and reported) again next time.
    if (caCertificatesFile.isEmpty() || !extra.isEmpty())
        cache.insert(caCertificatesFile, config);
    return config;
}
