#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The busy bar: a thin indeterminate bar across the top of the window, above every page and dialog. It
// shows while any work that holds a `Busy` runs: two requests under way keep one bar, and it goes when
// the last of them has finished.
class LoadingOverlay : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
public:
    using QObject::QObject;

    // Keeps the bar shown for as long as it lives.
    class Busy
    {
    public:
        Busy() = default;
        explicit Busy(LoadingOverlay *overlay);
        Busy(Busy &&other) noexcept : m_overlay(std::move(other.m_overlay)) { other.m_overlay = nullptr; }
        Busy &operator=(Busy &&other) noexcept;
        Busy(const Busy &) = delete;
        Busy &operator=(const Busy &) = delete;
        ~Busy() { release(); }
        // Lets go before the end of the scope.
        void release();

    private:
        QPointer<LoadingOverlay> m_overlay;
    };

    Busy busy() { return Busy(this); }
    bool isShown() const { return m_running > 0; }
    int running() const { return m_running; }

Q_SIGNALS:
    void shownChanged();

private:
    void add(int delta);

    int m_running = 0;
};
