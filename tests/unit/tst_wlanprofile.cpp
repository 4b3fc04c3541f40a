// The network name read back from a Windows Wi-Fi profile (the XML WlanGetProfile gives), which the
// Windows port waits to see connected again after an exchange: the name as the network has it, whatever
// the XML escapes.
#include "app/WlanProfile.h"

#include <QTest>

namespace {

// A profile as Windows writes it, with the SSID as `ssidElements` gives it.
QString profile(const QString &profileName, const QString &ssidElements)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\r\n"
                          "<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\r\n"
                          "\t<name>%1</name>\r\n"
                          "\t<SSIDConfig>\r\n\t\t<SSID>\r\n%2\t\t</SSID>\r\n\t</SSIDConfig>\r\n"
                          "\t<connectionType>ESS</connectionType>\r\n\t<connectionMode>auto</connectionMode>\r\n"
                          "\t<MSM><security><authEncryption><authentication>WPA2PSK</authentication>"
                          "<encryption>AES</encryption><useOneX>false</useOneX></authEncryption></security></MSM>\r\n"
                          "</WLANProfile>\r\n")
        .arg(profileName, ssidElements);
}

QString hexOf(const QString &ssid)
{
    return QString::fromLatin1(ssid.toUtf8().toHex().toUpper());
}

} // namespace

class WlanProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void networkName_data();
    void networkName();
};

void WlanProfileTest::networkName_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("ssid");
    const QString att = QStringLiteral("AT&T Home");
    QTest::newRow("an ampersand, as Windows writes it")
        << profile(QStringLiteral("AT&amp;T Home"),
                   QStringLiteral("\t\t\t<hex>%1</hex>\r\n\t\t\t<name>AT&amp;T Home</name>\r\n").arg(hexOf(att)))
        << att;
    QTest::newRow("the name alone, with entities and character references")
        << profile(QStringLiteral("cafe"), QStringLiteral("\t\t\t<name>Caf&#233; &lt;5G&gt; &quot;up&apos;</name>\r\n"))
        << QStringLiteral("Café <5G> \"up'");
    const QString persian = QStringLiteral("خانه & باغ");
    QTest::newRow("a Persian name in hex and escaped")
        << profile(QStringLiteral("home"),
                   QStringLiteral("\t\t\t<hex>%1</hex>\r\n\t\t\t<name>خانه &amp; باغ</name>\r\n").arg(hexOf(persian)))
        << persian;
    // The hex form holds the network's bytes; the name is only how Windows shows them.
    QTest::newRow("the hex form wins over the name")
        << profile(QStringLiteral("p"), QStringLiteral("<hex>%1</hex><name>Home?</name>").arg(hexOf(QStringLiteral("Home\u00A0"))))
        << QStringLiteral("Home\u00A0");
    QTest::newRow("the profile's own name is not the network's")
        << profile(QStringLiteral("My profile"), QStringLiteral("<name>HomeNet</name>")) << QStringLiteral("HomeNet");
    QTest::newRow("the first of two SSIDs")
        << profile(QStringLiteral("p"), QStringLiteral("<name>First</name></SSID><SSID><name>Second</name>"))
        << QStringLiteral("First");
    QTest::newRow("no SSID") << profile(QStringLiteral("p"), QString()) << QString();
    QTest::newRow("not XML") << QStringLiteral("<SSID><name>x</name") << QString();
}

void WlanProfileTest::networkName()
{
    QFETCH(QString, xml);
    QFETCH(QString, ssid);
    QCOMPARE(wlanProfileSsid(xml), ssid);
}

QTEST_GUILESS_MAIN(WlanProfileTest)
#include "tst_wlanprofile.moc"
