/*
 * Edits INI text in place, holding the whole file as one byte array instead of a parsed model.
 * find() scans those bytes line by line and returns offsets into them; value() cuts its result out
 * at these offsets, and setValue() splices new bytes in there, so text outside the splice is not
 * touched. Nothing is cached between calls, so each lookup scans afresh and sees earlier changes.
 * Changes stay in memory until save() writes the array out.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool sameName(QByteArrayView written, QStringView name)
{
    // Only the file's side is trimmed, so `[ Net ]` matches "net" but a name passed in with spaces
    // around it matches nothing. Decoding first lets case folding work beyond ASCII.
    return QString::fromUtf8(written.trimmed()).compare(name, Qt::CaseInsensitive) == 0;
}

// One line of the content: [begin, end) without its line break, next the start of the following line.
struct Line
{
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

Line lineAt(const QByteArray &content, qsizetype begin)
{
    const qsizetype lf = content.indexOf('\n', begin);
    if (lf < 0)
        return {begin, content.size(), content.size()};
    // For "a=1\r\n" from 0, lf is 4, end is 3 and next is 5. The test against begin keeps an empty
    // line from looking at the byte before it.
    const qsizetype end = lf > begin && content.at(lf - 1) == '\r' ? lf - 1 : lf;
    return {begin, end, lf + 1};
}

} // namespace

std::optional<IniFile> IniFile::read(const QString &path, QString *error)
{
    QFile file(path);
    // Tested before opening, so that a missing file gives an empty IniFile and not an error.
    if (!file.exists())
        return IniFile();
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return IniFile(file.readAll());
}

IniFile::Place IniFile::find(QStringView section, QStringView key) const
{
    Place place;
    // With the BOM left in, a header on the first line would not start with '[' and its section
    // would be missed.
    const qsizetype start = m_content.startsWith(kBom) ? kBom.size() : 0;
    for (qsizetype at = start; at < m_content.size();) {
        const Line line = lineAt(m_content, at);
        at = line.next;
        qsizetype b = line.begin;
        while (b < line.end && isSpace(m_content.at(b)))
            ++b;
        if (b == line.end || m_content.at(b) == ';' || m_content.at(b) == '#')
            continue;
        const QByteArrayView text(m_content.constData() + b, line.end - b);
        if (text.front() == '[') {
            const qsizetype close = text.indexOf(']');
            if (close < 0)
                continue;
            if (place.sectionFound)
                break; // past the first section of the name
            if (sameName(text.sliced(1, close - 1), section)) {
                place.sectionFound = true;
                // A section without keys takes its first one directly below the header.
                place.afterLastKey = line.next;
            }
            continue;
        }
        if (!place.sectionFound)
            continue;
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            continue;
        if (sameName(text.first(eq), key)) {
            place.keyFound = true;
            place.valueBegin = b + eq + 1;
            while (place.valueBegin < line.end && isSpace(m_content.at(place.valueBegin)))
                ++place.valueBegin;
            place.lineEnd = line.end;
            return place;
        }
        // Moves past lines with '=' only, so a new key goes above any comments or blank lines that
        // end the section.
        place.afterLastKey = line.next;
    }
    return place;
}

std::optional<QString> IniFile::value(QStringView section, QStringView key) const
{
    const Place place = find(section, key);
    if (!place.keyFound)
        return std::nullopt;
    QByteArrayView v =
        QByteArrayView(m_content).sliced(place.valueBegin, place.lineEnd - place.valueBegin).trimmed();
    // The size test keeps a lone quote character from counting as both ends of a pair.
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return QString::fromUtf8(v);
}

// The file's own line break (its first line's), else the platform's.
QByteArray IniFile::lineBreak() const
{
    const qsizetype lf = m_content.indexOf('\n');
    if (lf >= 0)
        return lf > 0 && m_content.at(lf - 1) == '\r' ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

bool IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        return false;
    QByteArray written = value.toUtf8();
    const QByteArray trimmed = written.trimmed();
    // A value `"x"` is stored as `""x""`; value() strips just the outer pair and returns it
    // unchanged.
    if (trimmed.size() != written.size() ||
        (written.size() >= 2 && isQuote(written.front()) && written.back() == written.front()))
        written = '"' + written + '"';

    // These offsets hold only until m_content changes, so each branch splices once and returns.
    const Place place = find(section, key);
    const QByteArray br = lineBreak();
    if (place.keyFound) {
        m_content.replace(place.valueBegin, place.lineEnd - place.valueBegin, written);
        return true;
    }
    const QByteArray line = key.toUtf8() + '=' + written + br;
    if (place.sectionFound) {
        // The section's last line may be the file's last, without a break of its own.
        const bool unbroken = place.afterLastKey == m_content.size() && !m_content.endsWith('\n');
        m_content.insert(place.afterLastKey, unbroken ? br + line : line);
        return true;
    }
    // A new section at the end, after a blank line.
    if (!m_content.isEmpty() && m_content != kBom) {
        if (!m_content.endsWith('\n'))
            m_content += br;
        // Starting at size - 2 skips the final break: in "[a]\nx=1\n" the search finds index 3, so
        // the last line is "x=1" and a blank line is added.
        const qsizetype lastBreak = m_content.lastIndexOf('\n', m_content.size() - 2);
        const Line last = lineAt(m_content, lastBreak + 1);
        if (!QByteArrayView(m_content).sliced(last.begin, last.end - last.begin).trimmed().isEmpty())
            m_content += br;
    }
    m_content += '[' + section.toUtf8() + ']' + br + line;
    return true;
}

bool IniFile::save(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // Never half-written in place: a folder that takes no new file fails the save.
    file.setDirectWriteFallback(false);
    // commit() is reached only after a complete write; otherwise the existing file at path stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(m_content) != m_content.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
