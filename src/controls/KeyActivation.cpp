/*
 * Watches the control's events ahead of the control itself and pairs each key's release with its
 * press through m_heldKey: the first press stores the key code, and the matching release clears it
 * and emits activated().
 */
#include "controls/KeyActivation.h"

#include <QKeyEvent>

KeyActivation::KeyActivation(QObject *control) : QObject(control)
{
    if (control)
        control->installEventFilter(this);
}

void KeyActivation::setSpace(bool space)
{
    if (m_space == space)
        return;
    m_space = space;
    Q_EMIT spaceChanged();
}

bool KeyActivation::isPressKey(int key) const
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || (m_space && key == Qt::Key_Space);
}

bool KeyActivation::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isPressKey(key->key()))
            break;
        // A repeat of a key that went down elsewhere leaves m_heldKey at 0, so its release fails
        // the comparison below.
        if (!key->isAutoRepeat())
            m_heldKey = key->key();
        key->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isPressKey(key->key()))
            break;
        key->accept();
        if (key->isAutoRepeat() || m_heldKey != key->key())
            return true;
        m_heldKey = 0;
        Q_EMIT activated();
        return true;
    }
    // Losing focus forgets the key, but the event still reaches the control.
    case QEvent::FocusOut:
        m_heldKey = 0;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
