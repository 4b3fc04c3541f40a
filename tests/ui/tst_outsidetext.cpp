// Texts from outside (a board's name and description, a relay's name, a scanned network's name) as the
// screens show them: as they are, never read as markup, on the device list, the detail screen, the Wi-Fi
// picker and a dialog; and the dialogs laid out in the language's direction. Pictures go under the build
// folder's artifacts.
#include "support/QuickFrame.h"

#include "core/Ports.h"
#include "devices/DeviceExchange.h"

#include <boost/json.hpp>
#include <QTcpServer>
#include <QTextLayout>

namespace {

const QString kMarkupName = QStringLiteral("<b>x</b> <a href=\"http://127.0.0.1/\">y</a> &amp; z");

// Board 5, online, whose name, description and relay's name are all `text`.
boost::json::array boardNamed(const QString &text)
{
    const std::string t = text.toStdString();
    boost::json::object e;
    e["Id"] = 51;
    e["Key"] = "k51";
    e["Name"] = "Relay1";
    e["Description"] = t;
    e["Value"] = "1";
    e["DeviceId"] = 5;
    e["Device.Id"] = 5;
    e["Device.Key"] = "dk5";
    e["Device.Name"] = t;
    e["Device.Description"] = t;
    e["Device.Connected"] = 1;
    e["Device.Chip"] = "chip5";
    e["Device.Mac"] = "AA:BB:CC:00:00:05";
    return boost::json::array{e};
}

// A computer whose Wi-Fi has one network in range, of the name given; joining it fails.
class OneNetworkWifi : public WifiPort
{
public:
    explicit OneNetworkWifi(QString ssid) : m_ssid(std::move(ssid)) {}
    QCoro::Task<WifiScan> scan() override
    {
        co_return WifiScan{WifiFailure::None, {WifiNetwork{m_ssid, 70, true}}};
    }
    QCoro::Task<WifiCurrent> current() override
    {
        co_return WifiCurrent{WifiFailure::None, QStringLiteral("HomeNet")};
    }
    QCoro::Task<WifiFailure> join(QString, QString) override { co_return WifiFailure::JoinFailed; }
    QCoro::Task<WifiFailure> restore() override { co_return WifiFailure::None; }

private:
    QString m_ssid;
};

// Every text item under the window that holds `text`: the labels, the switches' and buttons' own.
QList<QQuickItem *> textItemsHolding(QQuickWindow *window, const QString &text)
{
    QList<QQuickItem *> out;
    for (QObject *o : findAll(window, [&](QObject *o) {
             return o->inherits("QQuickText") && o->property("text").toString().contains(text);
         })) {
        auto *item = qobject_cast<QQuickItem *>(o);
        if (item->isVisible())
            out << item;
    }
    return out;
}

// The item shows the text (or a text that holds it) as it is: plain text, no link anywhere in it.
void checkShownAsItIs(QQuickItem *item, const QString &text)
{
    QVERIFY2(item->property("text").toString().contains(text), qPrintable(item->property("text").toString()));
    QCOMPARE(item->property("textFormat").toInt(), 0); // Text.PlainText
    QString link;
    QVERIFY(QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, link),
                                      Q_ARG(qreal, item->width() / 2), Q_ARG(qreal, item->height() / 2)));
    QCOMPARE(link, QString());
}

// Where the ink of the text item lies in the window's picture, inside its padding, from left to right (-1
// without ink).
std::pair<int, int> inkRange(const QImage &picture, QQuickItem *item)
{
    const qreal l = item->property("leftPadding").toReal(), r = item->property("rightPadding").toReal();
    const qreal t = item->property("topPadding").toReal(), b = item->property("bottomPadding").toReal();
    const QRect box =
        item->mapRectToScene(QRectF(l, t, item->width() - l - r, item->height() - t - b)).toRect() &
        picture.rect();
    // The background is the colour most of the box has.
    QHash<QRgb, int> counts;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            ++counts[picture.pixel(x, y)];
    const QRgb background = std::max_element(counts.cbegin(), counts.cend()).key();
    int left = -1, right = -1;
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (qGray(picture.pixel(x, y)) < qGray(background) - 80) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

} // namespace

class OutsideTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shownAsItIs_data();
    void shownAsItIs();
    void dialogsInTheLanguagesDirection_data();
    void dialogsInTheLanguagesDirection();
    void timeZoneReadsLeftToRight();
};

void OutsideTextTest::initTestCase()
{
    setUpQuickControls();
}

void OutsideTextTest::shownAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("picture");
    QTest::newRow("markup, Persian") << kMarkupName << "fa"
                                     << "markup-fa";
    QTest::newRow("markup, English") << kMarkupName << "en"
                                     << "markup-en";
    // A picture from a local server: showing the name must not fetch it.
    QTest::newRow("image") << QStringLiteral("<img src=\"http://127.0.0.1:{port}/p.png\">Garden") << "fa"
                           << "";
}

void OutsideTextTest::shownAsItIs()
{
    QFETCH(QString, name);
    QFETCH(QString, language);
    QFETCH(QString, picture);
    QTcpServer pictures;
    QVERIFY(pictures.listen(QHostAddress::LocalHost));
    name.replace(QLatin1String("{port}"), QString::number(pictures.serverPort()));

    const QString network = QStringLiteral("lumivoke_") + name;
    OneNetworkWifi wifi(network);
    AppFrame f([&](TestApp &app) { app.ctx.wifi = &wifi; });
    QVERIFY(f.window);
    if (f.state().language() != language)
        f.state().switchLanguage();
    f.app.setList(boardNamed(name));
    ChannelProbe::setConnected(f.app.channel, true);
    const QString shot = picture.isEmpty() ? QString() : picture + QLatin1Char('-');

    // The device list: the row's name and description.
    f.show(Screen::DeviceList);
    QTRY_VERIFY(f.item(QStringLiteral("deviceRow_5")));
    QList<QQuickItem *> shown = textItemsHolding(f.window, name);
    QVERIFY(shown.contains(f.item(QStringLiteral("deviceName"))));
    QVERIFY(shown.contains(f.item(QStringLiteral("deviceDescription"))));
    for (QQuickItem *item : shown)
        checkShownAsItIs(item, name);
    if (QTest::currentTestFailed())
        return;
    if (!shot.isEmpty())
        f.save(shot + QStringLiteral("devices.png"));

    // The detail screen: the relay's switch.
    f.state().setSelectedDeviceId(5);
    f.show(Screen::DeviceDetail);
    QTRY_VERIFY(f.shown(QStringLiteral("switchRow_51")));
    shown = textItemsHolding(f.window, name);
    QVERIFY(std::any_of(shown.cbegin(), shown.cend(), [&](QQuickItem *item) {
        return f.item(QStringLiteral("switchRow_51"))->isAncestorOf(item);
    }));
    for (QQuickItem *item : shown)
        checkShownAsItIs(item, name);
    if (QTest::currentTestFailed())
        return;
    if (!shot.isEmpty())
        f.save(shot + QStringLiteral("detail.png"));

    // The Wi-Fi picker: a network of that name in range, on its button.
    f.show(Screen::NewDevice);
    QTRY_VERIFY(f.shown(QStringLiteral("boardWifi_") + network));
    shown = textItemsHolding(f.window, network);
    QVERIFY(!shown.isEmpty());
    for (QQuickItem *item : shown)
        checkShownAsItIs(item, network);
    if (QTest::currentTestFailed())
        return;
    if (!shot.isEmpty())
        f.save(shot + QStringLiteral("wifi-picker.png"));

    // A dialog whose title and message hold the name (the line that says why joining failed).
    auto alert = f.presenter.alert(name, QStringLiteral("lumivoke_") + name, QStringLiteral("OK"));
    QTRY_VERIFY(f.dialogOpened());
    checkShownAsItIs(f.item(QStringLiteral("dialogTitle")), name);
    checkShownAsItIs(f.item(QStringLiteral("dialogMessage")), network);
    if (QTest::currentTestFailed())
        return;
    if (!shot.isEmpty())
        f.save(shot + QStringLiteral("dialog.png"));
    f.presenter.finish(QString());

    // Nothing asked the picture's server for anything.
    QTest::qWait(200);
    QVERIFY(!pictures.hasPendingConnections());
}

void OutsideTextTest::dialogsInTheLanguagesDirection_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("exit, Persian") << "exit"
                                   << "fa" << true;
    QTest::newRow("alert, Persian") << "alert"
                                    << "fa" << true;
    QTest::newRow("exit, English") << "exit"
                                   << "en" << false;
    QTest::newRow("alert, English") << "alert"
                                    << "en" << false;
}

// The title and the message start at the side the language starts, and the buttons are in reading order.
void OutsideTextTest::dialogsInTheLanguagesDirection()
{
    QFETCH(QString, kind);
    QFETCH(QString, language);
    QFETCH(bool, rightToLeft);
    AppFrame f;
    QVERIFY(f.window);
    if (f.state().language() != language)
        f.state().switchLanguage();
    f.show(Screen::Login);
    const QString title = rightToLeft ? QStringLiteral("خروج") : QStringLiteral("Exit");
    const QString message =
        rightToLeft ? QStringLiteral("آیا مطمئن هستید؟") : QStringLiteral("Are you sure?");
    const QString first = rightToLeft ? QStringLiteral("خیر") : QStringLiteral("No");
    const QString second = rightToLeft ? QStringLiteral("بله") : QStringLiteral("Yes");
    std::optional<QCoro::Task<std::optional<bool>>> exit;
    std::optional<QCoro::Task<DialogOutcome>> confirm;
    if (kind == QLatin1String("exit"))
        exit.emplace(f.presenter.exitDialog(title, message, first, second));
    else
        confirm.emplace(f.presenter.confirm(title, message, first, second));
    QTRY_VERIFY(f.dialogOpened());
    f.settle();
    const QImage picture = f.window->grabWindow();
    picture.save(artifactPath(QStringLiteral("dialog-%1-%2.png").arg(kind, language)));

    for (const char *part : {"dialogTitle", "dialogMessage"}) {
        QQuickItem *label = f.item(QString::fromLatin1(part));
        const auto [left, right] = inkRange(picture, label);
        QVERIFY2(left >= 0, part);
        const QRectF box = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
        const qreal middle = box.center().x();
        // A short line sits wholly on its side of the middle.
        if (rightToLeft)
            QVERIFY2(
                left > middle,
                qPrintable(QStringLiteral("%1: ink from %2, middle %3").arg(part).arg(left).arg(middle)));
        else
            QVERIFY2(right < middle,
                     qPrintable(QStringLiteral("%1: ink to %2, middle %3").arg(part).arg(right).arg(middle)));
    }
    const QList<QQuickItem *> buttons = f.dialogButtons(); // left to right
    QCOMPARE(f.texts(buttons), rightToLeft ? (QStringList{second, first}) : (QStringList{first, second}));
    f.presenter.finish(QString());
}

// The time zone "+03:30" reads as written on the Persian detail screen, also where the field lays its text
// out right to left (as it does under a right-to-left keyboard): the sign at the left of the hours. An edit
// reaches the state without the field's own marks.
void OutsideTextTest::timeZoneReadsLeftToRight()
{
    AppFrame f;
    QVERIFY(f.window);
    boost::json::array list = boardNamed(QStringLiteral("Garden"));
    list.at(0).as_object()["Device.TimeZone"] = 12600;
    f.app.setList(list);
    ChannelProbe::setConnected(f.app.channel, true);
    f.state().setSelectedDeviceId(5);
    f.show(Screen::DeviceDetail);
    QQuickItem *field = f.item(QStringLiteral("timeZoneField"));
    QVERIFY(field);
    const QString shown = field->property("displayText").toString();
    QCOMPARE(QString(shown).remove(QChar(0x200E)), QStringLiteral("+03:30"));

    QTextLayout layout(shown, QFont());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(400);
    layout.endLayout();
    const qsizetype sign = shown.indexOf(u'+');
    const qreal signAt = (line.cursorToX(int(sign)) + line.cursorToX(int(sign + 1))) / 2;
    const qreal hoursAt = (line.cursorToX(int(sign + 1)) + line.cursorToX(int(sign + 3))) / 2;
    QVERIFY2(signAt < hoursAt,
             qPrintable(QStringLiteral("\"+\" at %1, \"03\" at %2").arg(signAt).arg(hoursAt)));
    f.save(QStringLiteral("detail-time-zone.png"));

    // Typed over: the state gets the text as typed.
    field->forceActiveFocus();
    QMetaObject::invokeMethod(field, "selectAll");
    typeText(f.window, QStringLiteral("-04:00"));
    QCOMPARE(f.state().deviceDetail()->timeZoneInput(), QStringLiteral("-04:00"));
    QVERIFY(field->property("displayText").toString().startsWith(QChar(0x200E)));
}

QTEST_MAIN(OutsideTextTest)
#include "tst_outsidetext.moc"
