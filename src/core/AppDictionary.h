#pragma once

#include <QString>

// The client's texts in Persian and English: Qt's translations, built from src/i18n/lumivoke_fa.ts and
// lumivoke_en.ts, whose message ids are the dictionary's keys. The language in use is the one whose
// translator is installed on the application, which Qt's own lookups take (`qtTrId` in C++, `qsTrId` in
// QML). A key with no text comes back unchanged, so a finished text (a server message) passes through a
// lookup as it is. Language codes: "en" selects English; any other code, "" and "fa" included, Persian.
class AppDictionary
{
public:
    // Puts a language in use: its translator installed on the application, the other one's removed
    // (the application then sends QEvent::LanguageChange).
    static void use(const QString &lang);
    // The code of the language in use: "en" or "fa".
    static QString inUse();
    // The text of a key in the language in use: qtTrId for a key that is known only at run time.
    static QString get(const QString &key);
    // The text of a key in the given language, whatever language is in use.
    static QString get(const QString &key, const QString &lang);
};
