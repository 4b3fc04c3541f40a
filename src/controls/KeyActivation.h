#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Enter, Return and Space as a control's press, attached to the control:
//
//     KeyActivation.onActivated: clicked()
//
// The control is pressed when the key is let go, and only when the control saw that key go down. The key's
// auto-repeats are swallowed. So a page or a dialog that the control opens never gets the key's repeats or
// its release, and a key held down before the control had the keyboard (the release of the key that opened
// the page it stands on) presses nothing. The control's own handling of these keys is replaced.
class KeyActivation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("KeyActivation is an attached property")
    QML_ATTACHED(KeyActivation)
    // Whether Space presses it too (a text field leaves Space to the text).
    Q_PROPERTY(bool space READ space WRITE setSpace NOTIFY spaceChanged)
public:
    explicit KeyActivation(QObject *control);

    static KeyActivation *qmlAttachedProperties(QObject *control) { return new KeyActivation(control); }

    bool space() const { return m_space; }
    void setSpace(bool space);

Q_SIGNALS:
    void activated();
    void spaceChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isPressKey(int key) const;

    bool m_space = true;
    int m_heldKey = 0; // the key whose press the control saw, until it is let go
};
