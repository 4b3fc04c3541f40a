#pragma once

#include <QString>
#include <QStringView>

// A text as a screen shows it: at most `maxChars` characters, cut at a character boundary and ended with
// an ellipsis, so that no single value (a description megabytes long) can hold up the layout.
QString boundedForDisplay(const QString &text, qsizetype maxChars = 500);

// An outside text (a board's name, a network's name) to be put into a sentence: held in a first-strong
// isolate, so that it takes its own direction and neither it nor the sentence reorders the other.
QString isolated(const QString &text);

// A sentence of the language ("en" left to right, any other right to left) led by the mark of its
// direction, so that a sentence that starts with a name of the other script is still laid out as the
// language reads: "Garden آفلاین شد" right to left.
QString inLanguageDirection(const QString &sentence, const QString &language);

// The sentence with its placeholder replaced by the isolated text, led by the language's direction mark.
QString filledIn(QString sentence, QStringView placeholder, const QString &text, const QString &language);

// A text for a notification body, which the desktop's daemon reads as markup: "&", "<" and ">" as entities.
QString bodyMarkupEscaped(const QString &text);

// A text of the tray's menu, shown as it is: the platform's menu reads "&" (and, over D-Bus, "_") as the
// mark of an access key.
QString menuLabelText(const QString &text);
