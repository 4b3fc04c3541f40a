#pragma once

// What the dictionary's test reads: the client's C++ and QML sources, swept for the keys the code asks
// for, and the dictionary's two .ts files as they are written.
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

// The calls that take a dictionary key, and which of their arguments are keys. Every string literal inside
// such an argument is a key (`AppDictionary::get(on ? "connected" : "disConnected")` names two). An argument
// without one that reads `QString::fromLatin1(name)` or `QString::fromLatin1(name[i])` names the literals
// assigned to `name` in the same file. Any other argument is a text made at run time (a server's message).
struct KeyCall
{
    const char *name;
    QList<int> keyArguments;
    // The argument is a list of braced records, {field, value, key}: the key is each record's last field.
    bool lastFieldOfEachRecord = false;
};

inline const KeyCall kKeyCalls[] = {
    {"qsTrId", {0}},       // QML
    {"qtTrId", {0}},       // C++
    {"QT_TRID_NOOP", {0}}, // a key handed on, to be looked up later
    {"AppDictionary::get", {0}},
    {"showSimpleAlert", {0, 1}}, // title, message
    {"showSimpleConfirm", {0, 1}},
    {"confirmThen", {0, 1}},      // the device screen's questions before an action
    {"runBoardCommand", {1}},     // what the user reads when the board carried the command out
    {"entry", {0}},               // the drawer's entries
    {"tell", {1, 2}},             // the tray's notifications: one board, several boards
    {"tellNotChanged", {0}},      // the tray's line on a setting that did not change
    {"checkRequired", {0}, true}, // the message under a required field left empty
};

// The calls above that lupdate reads: a key the code hands on through one of the others must also sit in
// one of these, or lupdate would take it for gone.
inline const QSet<QString> kQtCalls = {QStringLiteral("qsTrId"), QStringLiteral("qtTrId"),
                                       QStringLiteral("QT_TRID_NOOP")};

// Identifier-like words passed where a key may stand that are finished texts, shown as they are: the
// device screen's English titles of a description's save.
inline const QSet<QString> kFinishedTexts = {QStringLiteral("Success"), QStringLiteral("Error")};

struct KeyUse
{
    QString key;
    QString call;
    QString where; // file:line
};

inline bool opensString(QChar c, bool singleQuotes)
{
    return c == u'"' || (singleQuotes && c == u'\'');
}

inline bool opensBracket(QChar c)
{
    return c == u'(' || c == u'{' || c == u'[';
}

// The index of the quote that closes the string literal opening at text[open].
inline qsizetype stringEnd(const QString &text, qsizetype open)
{
    qsizetype i = open + 1;
    for (; i < text.size() && text.at(i) != text.at(open); ++i)
        if (text.at(i) == u'\\')
            ++i;
    return i;
}

// The index of the bracket that closes the one at text[open], past nested brackets and string literals;
// -1 when there is none.
inline qsizetype closingBracket(const QString &text, qsizetype open, bool singleQuotes)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (opensString(c, singleQuotes))
            i = stringEnd(text, i);
        else if (opensBracket(c))
            ++depth;
        else if ((c == u')' || c == u'}' || c == u']') && --depth == 0)
            return i;
    }
    return -1;
}

// The top-level comma-separated parts of a bracket's inside.
inline QStringList splitTopLevel(const QString &inside, bool singleQuotes)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= inside.size(); ++i) {
        if (i == inside.size() || inside.at(i) == u',') {
            parts << inside.mid(start, i - start).trimmed();
            start = i + 1;
        } else if (opensString(inside.at(i), singleQuotes)) {
            i = stringEnd(inside, i);
        } else if (opensBracket(inside.at(i))) {
            const qsizetype end = closingBracket(inside, i, singleQuotes);
            if (end < 0)
                break;
            i = end;
        }
    }
    return parts;
}

inline QStringList literalsIn(const QString &text, bool singleQuotes)
{
    static const QRegularExpression doubleQuoted(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression anyQuoted(
        QStringLiteral(R"re("((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')re"));
    QStringList out;
    auto it = (singleQuotes ? anyQuoted : doubleQuoted).globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out << (m.capturedLength(1) > 0 || m.captured(2).isNull() ? m.captured(1) : m.captured(2));
    }
    return out;
}

// The keys an argument names, by its literals or through the variable it reads.
inline QStringList keysOfArgument(const QString &argument, const QString &file, bool singleQuotes)
{
    const QStringList literals = literalsIn(argument, singleQuotes);
    if (!literals.isEmpty())
        return literals;
    static const QRegularExpression fromVariable(
        QStringLiteral(R"(^QString::fromLatin1\(\s*(\w+)\s*(\[[^\]]*\])?\s*\)$)"));
    const auto m = fromVariable.match(argument);
    if (!m.hasMatch())
        return {};
    QStringList keys;
    const QRegularExpression assigned(
        QStringLiteral(R"(\b%1\s*(?:\[\s*\])?\s*=\s*([^;]*);)").arg(m.captured(1)));
    for (auto it = assigned.globalMatch(file); it.hasNext();)
        keys << literalsIn(it.next().captured(1), singleQuotes);
    return keys;
}

// Every key use in one source text; the names of the calls met go into *calls (declarations included).
inline QList<KeyUse> keyUsesIn(const QString &text, const QString &fileName, bool qml,
                               QSet<QString> *calls = nullptr)
{
    QList<KeyUse> uses;
    for (const KeyCall &call : kKeyCalls) {
        const QString name = QString::fromLatin1(call.name);
        // A call has no space before its bracket; prose in a comment ("an entry (the ...)") has one.
        const QRegularExpression start(
            QStringLiteral(R"((?<![\w:])%1\()").arg(QRegularExpression::escape(name)));
        for (auto it = start.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const qsizetype open = m.capturedEnd() - 1;
            const qsizetype close = closingBracket(text, open, qml);
            if (close < 0)
                continue;
            if (calls)
                calls->insert(name);
            const QStringList arguments = splitTopLevel(text.mid(open + 1, close - open - 1), qml);
            const QString where = fileName + u':' + QString::number(text.left(open).count(u'\n') + 1);
            for (int index : call.keyArguments) {
                if (index >= arguments.size())
                    continue;
                QStringList keys;
                if (call.lastFieldOfEachRecord) {
                    const QString list = arguments.at(index);
                    for (const QString &record : splitTopLevel(list.mid(1, list.size() - 2), qml)) {
                        const QStringList fields = splitTopLevel(record.mid(1, record.size() - 2), qml);
                        keys << literalsIn(fields.constLast(), qml);
                    }
                } else {
                    keys = keysOfArgument(arguments.at(index), text, qml);
                }
                for (const QString &key : std::as_const(keys))
                    uses << KeyUse{key, name, where};
            }
        }
    }
    return uses;
}

// A key as the code writes one: a word of letters and digits. Texts with spaces or punctuation are
// finished texts that pass through a lookup unchanged.
inline bool looksLikeKey(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    return word.match(text).hasMatch() && !kFinishedTexts.contains(text);
}

// Every key use in the client's sources (the dictionary's own file aside).
inline QList<KeyUse> keyUsesInSources(QSet<QString> *calls)
{
    QList<KeyUse> uses;
    const QString root = QStringLiteral(LUMIVOKE_SOURCE_DIR "/src");
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String("/core/AppDictionary.cpp")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        uses << keyUsesIn(QString::fromUtf8(file.readAll()), path.mid(root.size() + 1),
                          path.endsWith(QLatin1String(".qml")), calls);
    }
    return uses;
}

// The placeholders of a text ("{name}"), in order.
inline QStringList placeholders(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\w+\})"));
    QStringList out;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

// One language's .ts file as written: each message's id and translation, in file order, and what is wrong
// with the file (a message unfinished, obsolete or vanished, an id twice).
struct TsFile
{
    QString language;
    QStringList ids;
    QHash<QString, QString> texts;
    QStringList faults;
};

inline QString tsPath(const char *lang)
{
    return QStringLiteral(LUMIVOKE_SOURCE_DIR "/src/i18n/lumivoke_%1.ts").arg(QLatin1String(lang));
}

inline TsFile readTs(const QString &path)
{
    TsFile ts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ts.faults << QStringLiteral("cannot read %1").arg(path);
        return ts;
    }
    QXmlStreamReader xml(&file);
    QString id;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("TS")) {
            ts.language = xml.attributes().value(QLatin1String("language")).toString();
        } else if (xml.name() == QLatin1String("message")) {
            id = xml.attributes().value(QLatin1String("id")).toString();
            if (id.isEmpty())
                ts.faults << QStringLiteral("a message without an id (line %1)").arg(xml.lineNumber());
            else if (ts.texts.contains(id))
                ts.faults << QStringLiteral("%1 twice").arg(id);
        } else if (xml.name() == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            if (!type.isEmpty())
                ts.faults << QStringLiteral("%1 is %2").arg(id, type);
            ts.ids << id;
            ts.texts.insert(id, xml.readElementText());
        }
    }
    if (xml.hasError())
        ts.faults << xml.errorString();
    return ts;
}

inline const TsFile &tsFile(const char *lang)
{
    static const TsFile fa = readTs(tsPath("fa"));
    static const TsFile en = readTs(tsPath("en"));
    return qstrcmp(lang, "en") == 0 ? en : fa;
}

// Every key of the dictionary, in the order of the Persian file.
inline QStringList dictionaryKeys()
{
    return tsFile("fa").ids;
}
