#pragma once

#include <QString>
#include <QStringView>

// Find as you type over texts in Persian, Arabic and Latin letters: a text and a query are both folded
// to a search key, and a text matches when its key holds every word of the query's key.
//
// Folding makes the Arabic and the Persian form of a letter one (ي ى -> ی, ك -> ک, ة -> ه, the hamza
// forms أ إ آ ٱ -> ا), drops the zero-width non-joiner, the tatweel and the Arabic diacritics, writes
// Persian and Arabic-Indic digits as Latin ones and Latin letters in their case-folded form. Any run of
// white space becomes one space.
QString searchKey(QStringView text);
// The search key of a text added at the end of `key`, without a text in between.
void appendSearchKey(QString &key, QStringView text);

// Whether a text's search key holds every word of a query's search key (an empty query matches all).
bool matchesSearch(QStringView textKey, QStringView queryKey);
