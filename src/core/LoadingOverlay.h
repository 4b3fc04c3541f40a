#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The busy bar: a thin indeterminate bar across the top of the window, above every page and dialog.
// One bar at most: show() while shown does nothing, hide() while hidden does nothing.
class LoadingOverlay : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
public:
    using QObject::QObject;

    bool isShown() const { return m_shown; }

public Q_SLOTS:
    void show();
    void hide();

Q_SIGNALS:
    void shownChanged();

private:
    bool m_shown = false;
};
