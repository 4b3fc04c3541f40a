#pragma once

// The application's window loaded offscreen from the QML module, for tests of what the user sees: finding
// items by name, the mouse and the keyboard, the message dialog, and pictures of the window under the
// build folder's artifacts.

#include "TestApp.h"

#include "app/PlatformPorts.h"
#include "app/QmlModules.h"

#include <QAccessible>
#include <QDir>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <functional>

// For initTestCase: the Material style, as main sets it up.
inline void setUpQuickControls()
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

// Fails the running test function on any warning the QML engine prints for the application's screens: one
// that names a file of the module (a TypeError, a binding loop, a value it cannot assign, a deprecated
// Connections handler), one about a QML object or binding without a file, one from the controls' own QML
// the screens use, and the layouts' loops. Qt's other lines (the platform, fonts, D-Bus) are not QML's. A
// warning a test provokes on purpose is declared with QTest::ignoreMessage, which goes first. QtTest
// forgets the pattern after each test function, so every frame sets it again.
inline void failOnQmlWarnings()
{
    static const QRegularExpression qmlWarning(QStringLiteral(
        R"(qrc:/Lumivoke/|^<Unknown File>|^QML \w+: |^qrc:/qt-project\.org/imports/|^Qt Quick Layouts: )"));
    QTest::failOnWarning(qmlWarning);
}

inline QString artifactPath(const QString &file)
{
    const QString dir = QStringLiteral(LUMIVOKE_ARTIFACT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + file;
}

// Every object under the window that matches, found through both the object tree and the item tree
// (popups, loaded screens and list rows hang off one or the other).
inline QList<QObject *> findAll(QQuickWindow *window, const std::function<bool(QObject *)> &match)
{
    QList<QObject *> found;
    QSet<QObject *> seen;
    QList<QObject *> todo{window->contentItem()};
    while (!todo.isEmpty()) {
        QObject *o = todo.takeLast();
        if (!o || seen.contains(o))
            continue;
        seen.insert(o);
        if (match(o))
            found << o;
        for (QObject *c : o->children())
            todo << c;
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            for (QQuickItem *c : item->childItems())
                todo << c;
        }
    }
    return found;
}

// Types text into whatever has the keyboard, one key per character (Persian letters included).
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text) {
        const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode() : c.unicode();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window, &release);
    }
}

// The name a screen reader announces for the item.
inline QString accessibleName(QObject *item)
{
    return QQmlProperty(item, QStringLiteral("Accessible.name"), qmlContext(item)).read().toString();
}

// A screen reader's press on the item.
inline bool pressAccessibly(QQuickItem *item)
{
    QAccessibleInterface *control = QAccessible::queryAccessibleInterface(item);
    if (!control || !control->actionInterface()
        || !control->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
        return false;
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

// A key event as the window system hands it over, a held key's repeats among them.
inline void sendKey(QWindow *window, QEvent::Type type, int key, bool autoRepeat)
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    QCoreApplication::sendEvent(window, &event);
}

// A held key's repeats as X11 sends them (a release and a press each) and as Windows does (a press).
inline void holdKey(QWindow *window, int key)
{
    for (int i = 0; i < 3; ++i) {
        sendKey(window, QEvent::KeyRelease, key, true);
        sendKey(window, QEvent::KeyPress, key, true);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 3; ++i) {
        sendKey(window, QEvent::KeyPress, key, true);
        QCoreApplication::processEvents();
    }
}

// The window of a fresh client: its own globals and state and the real QML dialog presenter. A test's own
// frame calls load() once it has prepared the client. Any warning of the QML engine fails the test.
class QuickFrame
{
public:
    explicit QuickFrame(Settings settings = {}) : app(std::move(settings))
    {
        failOnQmlWarnings();
        app.ctx.dialogs = &presenter;
        addQmlModules(engine);
    }

    // Loads the application's QML as main does, runs `afterLoad` (main's restore of the stored state goes
    // here), then waits until the window is active.
    void load(const std::function<void()> &afterLoad = {})
    {
        engine.load(QUrl(QStringLiteral("qrc:/Lumivoke/Main.qml")));
        if (afterLoad)
            afterLoad();
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window) {
            window->requestActivate();
            (void)QTest::qWaitForWindowActive(window);
        }
    }

    PageRouter &state() { return *app.state; }

    QObject *object(const QString &name)
    {
        const auto all = findAll(window, [&](QObject *o) { return o->objectName() == name; });
        return all.isEmpty() ? nullptr : all.first();
    }
    QQuickItem *item(const QString &name) { return qobject_cast<QQuickItem *>(object(name)); }
    QString text(const QString &name) { return item(name)->property("text").toString(); }
    bool shown(const QString &name)
    {
        QQuickItem *i = item(name);
        return i && i->isVisible();
    }

    // Items whose name starts with the prefix and that are on screen, top to bottom.
    QList<QQuickItem *> visibleItems(const QString &prefix)
    {
        QList<QQuickItem *> items;
        for (QObject *o : findAll(window, [&](QObject *o) { return o->objectName().startsWith(prefix); })) {
            auto *i = qobject_cast<QQuickItem *>(o);
            if (i && i->isVisible())
                items << i;
        }
        std::sort(items.begin(), items.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return items;
    }
    QStringList texts(const QList<QQuickItem *> &items)
    {
        QStringList out;
        for (QQuickItem *i : items)
            out << i->property("text").toString();
        return out;
    }

    // Shows a screen and lets it appear.
    void show(Screen screen)
    {
        state().show(screen);
        settle();
    }

    // Runs pending events and deletions, so replaced screens are gone.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Where the item is once the window has laid out its latest changes (a grab polishes and renders).
    qreal top(const QString &name)
    {
        (void)window->grabWindow();
        return item(name)->mapToScene(QPointF()).y();
    }
    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(window, button, Qt::NoModifier, centre(item));
    }

    QString focused()
    {
        QQuickItem *f = window->activeFocusItem();
        return f ? f->objectName() : QString();
    }
    // The objects that have the keyboard one after the other, pressing Tab from the first.
    QStringList tabPath(int steps)
    {
        QStringList path{focused()};
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            path << focused();
        }
        return path;
    }

    QObject *dialog() { return object(QStringLiteral("messageDialog")); }
    bool dialogOpened() { return dialog() && dialog()->property("opened").toBool(); }
    bool dialogClosed() { return dialog() && !dialog()->property("visible").toBool(); }
    // The dialog's buttons as they stand from left to right.
    QList<QQuickItem *> dialogButtons()
    {
        auto buttons = visibleItems(QStringLiteral("dialogButton_"));
        std::sort(buttons.begin(), buttons.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
        });
        return buttons;
    }

    void save(const QString &file)
    {
        settle();
        window->grabWindow().save(artifactPath(file));
    }

    // Declared in this order so that the window goes first, then the presenter, then the state.
    TestApp app;
    QmlDialogPresenter presenter;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

// The window as main opens it: the window first, then the restore of the stored state (unless `restore` is
// false). `prepare` sets the client up before either.
class AppFrame : public QuickFrame
{
public:
    explicit AppFrame(const std::function<void(TestApp &)> &prepare = {}, bool restore = true)
    {
        if (prepare)
            prepare(app);
        load([&] {
            if (restore)
                app.start();
        });
    }
};
