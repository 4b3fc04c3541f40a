#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The editable text behind a text field. Fields bound to a holder follow it both ways, so emptying the
// holder empties the field.
class TextHolder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen states")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit TextHolder(QString text = {}, QObject *parent = nullptr)
        : QObject(parent), m_text(std::move(text)) {}

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged();
    }
    void clear() { setText({}); }

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
};
