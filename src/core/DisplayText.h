#pragma once

#include <QString>

// A text as a screen shows it: at most `maxChars` characters, cut at a character boundary and ended with
// an ellipsis, so that no single value (a description megabytes long) can hold up the layout.
QString boundedForDisplay(const QString &text, qsizetype maxChars = 500);
