#include "devices/SearchKey.h"

namespace {

// The folded form of one character; a null character for one that is dropped.
char16_t folded(char16_t c)
{
    if (c < 0x80) {
        if (c >= 'A' && c <= 'Z')
            return char16_t(c - 'A' + 'a');
        return c;
    }
    if (c >= 0x06F0 && c <= 0x06F9) // Persian digits
        return char16_t('0' + (c - 0x06F0));
    if (c >= 0x0660 && c <= 0x0669) // Arabic-Indic digits
        return char16_t('0' + (c - 0x0660));
    if ((c >= 0x064B && c <= 0x065F) || c == 0x0670) // diacritics
        return 0;
    switch (c) {
    case 0x200C: // zero-width non-joiner
    case 0x0640: // tatweel
        return 0;
    case 0x064A: // Arabic yeh
    case 0x0649: // alef maksura
        return 0x06CC;
    case 0x0643: // Arabic kaf
        return 0x06A9;
    case 0x0629: // teh marbuta
        return 0x0647;
    case 0x0623: // alef with hamza above
    case 0x0625: // alef with hamza below
    case 0x0622: // alef with madda
    case 0x0671: // alef wasla
        return 0x0627;
    }
    if (c >= 0x0600 && c <= 0x06FF) // the rest of the Arabic block has no case
        return c;
    return QChar(c).toCaseFolded().unicode();
}

} // namespace

QString searchKey(QStringView text)
{
    QString key;
    appendSearchKey(key, text);
    return key;
}

void appendSearchKey(QString &key, QStringView text)
{
    const qsizetype start = key.size();
    key.reserve(start + text.size());
    bool space = true; // no space leads the key
    for (const QChar ch : text) {
        // Arabic letters first: most of a Persian text, and never a space.
        if (!(ch.unicode() >= 0x0600 && ch.unicode() <= 0x06FF) && ch.isSpace()) {
            if (!space)
                key.append(u' ');
            space = true;
            continue;
        }
        const char16_t c = folded(ch.unicode());
        if (c == 0)
            continue;
        key.append(QChar(c));
        space = false;
    }
    if (key.size() > start && key.endsWith(u' '))
        key.chop(1);
}

bool matchesSearch(QStringView textKey, QStringView queryKey)
{
    for (qsizetype at = 0; at < queryKey.size();) {
        qsizetype end = queryKey.indexOf(u' ', at);
        if (end < 0)
            end = queryKey.size();
        if (!textKey.contains(queryKey.mid(at, end - at)))
            return false;
        at = end + 1;
    }
    return true;
}
