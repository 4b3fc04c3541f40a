#pragma once

#include <QString>
#include <QStringList>

// The built-in texts of the client in Persian and English. "en" selects English; any other code,
// "" and "fa" included, selects Persian. A key that is not in the tables is returned unchanged, so a
// finished text (a server message) passes through a lookup as it is.
class AppDictionary
{
public:
    static QString get(const QString &key, const QString &lang);
    // Every key of the tables, in table order; each has a text in both languages.
    static QStringList keys();
};
