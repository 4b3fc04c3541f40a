#include "core/DisplayText.h"

namespace {

constexpr QChar kFirstStrongIsolate(0x2068);
constexpr QChar kPopDirectionalIsolate(0x2069);
constexpr QChar kLeftToRightMark(0x200E);
constexpr QChar kRightToLeftMark(0x200F);

} // namespace

QString boundedForDisplay(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut; // never split a character in two
    return text.left(cut) + QChar(0x2026);
}

QString isolated(const QString &text)
{
    return kFirstStrongIsolate + text + kPopDirectionalIsolate;
}

QString inLanguageDirection(const QString &sentence, const QString &language)
{
    return (language == QLatin1String("en") ? kLeftToRightMark : kRightToLeftMark) + sentence;
}

QString filledIn(QString sentence, QStringView placeholder, const QString &text, const QString &language)
{
    // One pass, so that a name that itself holds the placeholder stays as it is.
    const qsizetype at = sentence.indexOf(placeholder);
    if (at >= 0)
        sentence.replace(at, placeholder.size(), isolated(text));
    return inLanguageDirection(sentence, language);
}

QString bodyMarkupEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QString menuLabelText(const QString &text)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Qt hands the menu over com.canonical.dbusmenu, where "_" marks the access key and "__" is a "_". On
    // the way Qt turns the first "&" into that mark and passes every other "&" on as it is: a leading "&"
    // takes that turn (its key is the invisible first character), and the text's own "_" are doubled.
    QString label = text;
    label.replace(u'_', QLatin1String("__"));
    return QLatin1Char('&') + label;
#else
    // The native menus: "&&" is a "&".
    QString label = text;
    return label.replace(u'&', QLatin1String("&&"));
#endif
}
