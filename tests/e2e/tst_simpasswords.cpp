// lumivoke-sim's password checks give nothing away through their cost: every login runs exactly one
// password-hash verification, whether the user name exists or not.
#include "SimSecrets.h"
#include "support/SimClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <QUrlQuery>

#include <boost/json.hpp>

#include <memory>

namespace json = boost::json;
using lumivoke::sim::SimSecrets;
using lumivoke::sim::SimServer;

namespace {

const QString kCertDir = QStringLiteral(LUMIVOKE_TEST_CERT_DIR);

} // namespace

class TestSimPasswords : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimServer> m_sim;
    // Shared by all rows and alive as long as the test object, so it outlasts each reply it
    // creates.
    QNetworkAccessManager m_nam;

    // The body of the reply; empty when none came.
    QByteArray finish(QNetworkReply *reply)
    {
        // Takes ownership of the reply. An HTTP error also counts as finished, so the body of a
        // rejected login can still be read. After a timeout the empty body fails the caller's JSON
        // check.
        const bool done = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
        const QByteArray body = done ? reply->readAll() : QByteArray();
        reply->deleteLater();
        return body;
    }

    QByteArray cloudLogin(const QString &user, const QString &password)
    {
        QNetworkRequest request(QUrl(QStringLiteral("https://localhost:%1/login").arg(m_sim->cloudPort())));
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(kCertDir + QStringLiteral("/ca.pem")));
        request.setSslConfiguration(config);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Serializing an object instead of pasting strings together escapes quotes and other
        // special characters in the name or password.
        const json::object body{{"Username", user.toStdString()}, {"Password", password.toStdString()}};
        return finish(m_nam.post(request, QByteArray::fromStdString(json::serialize(body))));
    }

    // The board takes the login as a plain HTTP GET with the credentials in the query, unlike the
    // cloud's JSON POST over TLS, so the two paths need separate requests.
    QByteArray deviceLogin(const QString &user, const QString &password)
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1/login").arg(m_sim->devicePort()));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("username"), user);
        query.addQueryItem(QStringLiteral("password"), password);
        url.setQuery(query);
        return finish(m_nam.get(QNetworkRequest(url)));
    }

private slots:
    void init()
    {
        QString error;
        m_sim = startSeededSim(&error);
        QVERIFY2(m_sim, qPrintable(error));
    }

    void cleanup() { m_sim.reset(); }

    // The rows with an unknown, empty or other user name carry a password that is right for the
    // real account, so the name alone makes them fail.
    void everyLoginVerifiesOnePassword_data()
    {
        QTest::addColumn<bool>("cloud"); // false: the board's /login
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("success");
        QTest::newRow("cloud, right password") << true << "demo"
                                               << "demo-test-pw" << true;
        QTest::newRow("cloud, wrong password") << true << "demo"
                                               << "not-the-pw" << false;
        QTest::newRow("cloud, unknown user") << true << "nobody"
                                             << "demo-test-pw" << false;
        QTest::newRow("cloud, empty user") << true << ""
                                           << "demo-test-pw" << false;
        QTest::newRow("board, right password") << false << "admin"
                                               << "admin-test-pw" << true;
        QTest::newRow("board, wrong password") << false << "admin"
                                               << "not-the-pw" << false;
        QTest::newRow("board, other user") << false << "root"
                                           << "admin-test-pw" << false;
    }

    // An unknown user name would answer faster than a wrong password if it skipped the verification.
    void everyLoginVerifiesOnePassword()
    {
        QFETCH(bool, cloud);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, success);
        // The counter is static and shared by the whole process, in which the sim also runs.
        // Comparing against a value taken just before the login keeps out whatever was counted
        // earlier, such as by previous rows.
        const quint64 before = SimSecrets::verificationCount();
        const QByteArray reply = cloud ? cloudLogin(user, password) : deviceLogin(user, password);
        // Exactly one: 0 would mean that a path skipped the hash, 2 that it did the costly work
        // twice. Either would make that login stand out by its time.
        QCOMPARE(SimSecrets::verificationCount() - before, quint64(1));

        json::error_code ec;
        const json::value v = json::parse(json::string_view(reply.constData(), size_t(reply.size())), ec);
        QVERIFY2(!ec && v.is_object(), reply.constData());
        // The cloud and the board spell the same field with different capitals, and the lookup is
        // case-sensitive.
        const json::value *ok = v.get_object().if_contains(cloud ? "Success" : "success");
        // Checked before the value is read, since if_contains() gives a null pointer for a missing
        // key.
        QVERIFY(ok && ok->is_bool());
        QCOMPARE(ok->get_bool(), success);
    }

    // The stand-in hash is made like a real one, so checking against it costs the same.
    void dummyHashHasTheRealParameters()
    {
        const QByteArray real = SimSecrets::hashPassword(QStringLiteral("any password"));
        const QByteArray &dummy = SimSecrets::dummyHash();
        QVERIFY(!dummy.isEmpty());
        // $argon2id$v=19$m=...,t=...,p=...$salt$hash: everything before the salt names algorithm and cost.
        const auto parameters = [](const QByteArray &hash) { return hash.split('$').mid(0, 4); };
        // The hash starts with "$", so splitting gives an empty first part, then the algorithm,
        // the version and the cost: four parts that must match. Salt and hash come after them and
        // differ between hashes.
        QCOMPARE(parameters(dummy), parameters(real));
        // Guards the comparison above, which two equally malformed hashes with fewer parts would
        // also pass.
        QCOMPARE(parameters(dummy).size(), 4);
        // The dummy must not accept a password, neither an empty one nor one that belongs to a
        // real account; otherwise a login with an unknown name could succeed.
        QVERIFY(!SimSecrets::verifyAgainstDummy(QString()));
        QVERIFY(!SimSecrets::verifyAgainstDummy(QStringLiteral("demo-test-pw")));
    }
};

QTEST_GUILESS_MAIN(TestSimPasswords)
#include "tst_simpasswords.moc"
