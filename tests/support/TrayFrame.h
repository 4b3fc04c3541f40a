#pragma once

// The window and the tray's icon as main loads them, registered with the private desktop's tray, and the
// menu and notifications read as a panel and a daemon draw them.
#include "support/PrivateDesktop.h"
#include "support/QuickFrame.h"

#include <functional>
#include <optional>

class TrayFrame : public QuickFrame
{
public:
    explicit TrayFrame(Settings settings) : QuickFrame(std::move(settings))
    {
        const qsizetype before = peer.items().size();
        load();
        engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/TrayIcon.qml")));
        registered = QTest::qWaitFor([&] { return peer.items().size() > before; }, 10000) && peer.attach() &&
                     QTest::qWaitFor([&] { return state().tray()->available(); }, 5000);
    }

    // Signs the demo account in.
    bool signIn()
    {
        if (!app.start())
            return false;
        state().login()->setLoginUsername(QStringLiteral("demo"));
        state().login()->setLoginPassword(QStringLiteral("demo-test-pw"));
        QSignalSpy login(state().login(), &LoginState::loginFinished);
        state().login()->doLogin();
        return ::waitFor(login) && state().isLoggedIn();
    }

    // The menu once `ready` holds for it.
    std::optional<MenuNode> menuWhen(const std::function<bool(const MenuNode &)> &ready)
    {
        std::optional<MenuNode> menu;
        (void)QTest::qWaitFor(
            [&] {
                menu = peer.layout();
                return menu && ready(*menu);
            },
            10000);
        return menu && ready(*menu) ? menu : std::nullopt;
    }

    // The menu's board entries (the submenus) as a panel draws them, once there are `count` of them.
    QList<MenuNode> boardsWhen(int count)
    {
        QList<MenuNode> boards;
        (void)QTest::qWaitFor(
            [&] {
                boards.clear();
                if (const std::optional<MenuNode> menu = peer.layout()) {
                    for (const MenuNode &n : menu->shown()) {
                        if (!n.children.isEmpty())
                            boards << n;
                    }
                }
                return boards.size() == count;
            },
            10000);
        return boards;
    }

    TrayPeer peer;
    bool registered = false;
};

// The text without its marks of direction and isolates, which draw nothing.
inline QString withoutMarks(QString text)
{
    for (const char16_t mark : {u'\u200E', u'\u200F', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        text.remove(QChar(mark));
    return text;
}

// A notification body as a daemon that reads markup draws it: the entities of the body-markup subset
// read back ("<" may only start a tag, which none of these bodies may hold).
inline QString drawnBody(QString body)
{
    body.replace(QLatin1String("&lt;"), QLatin1String("<"));
    body.replace(QLatin1String("&gt;"), QLatin1String(">"));
    body.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return body;
}
