#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

// An INI file that a person writes, taken as Windows' own INI reader takes one. A value is the text after
// the first '=' of its line with the whitespace around it trimmed and one matching pair of surrounding
// double or single quotes removed; nothing else in it is special (no escapes, no lists, no comment after
// it: `a;b#c,d` and `C:\certs\new\ca.pem` read as written). Sections and keys match in any case; a line
// that starts with ';' or '#' is a comment, and one without '=' outside a section header is no key. The
// first section of a name counts, and in it the first key of a name. UTF-8, with or without a BOM; CRLF
// and LF lines.
//
// A change rewrites that key's one line only (or adds the key after its section's last key, or the
// section at the end of the file), and every other byte stays as it was: comments, blank lines, order,
// the spelling of sections and keys, line ends.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QByteArray content) : m_content(std::move(content)) {}

    // The file at path; a file that is not there reads as an empty one. Nothing when the file is there
    // but could not be read (error says why).
    static std::optional<IniFile> read(const QString &path, QString *error = nullptr);

    // The value of key in section, or nothing when the file has no such key.
    std::optional<QString> value(QStringView section, QStringView key) const;
    // Sets key in section to value. A value with spaces at either end, or in quotes of its own, is
    // written in double quotes so that it reads back the same. False (and no change) for a value with a
    // line break, which one line cannot hold.
    bool setValue(const QString &section, const QString &key, const QString &value);

    const QByteArray &content() const { return m_content; }
    // Writes the content to path at once or not at all: written beside it and renamed over it. False
    // when it could not be (error says why: a read-only file or folder, a folder that is not there).
    bool save(const QString &path, QString *error = nullptr) const;

private:
    // Where a key is, or where it would go.
    struct Place
    {
        bool sectionFound = false;
        qsizetype afterLastKey = -1; // the start of the line after the section's last key (or header)
        bool keyFound = false;
        qsizetype valueBegin = -1; // the key's line from past the '=' and the spaces after it ...
        qsizetype lineEnd = -1;    // ... to its line break
    };
    Place find(QStringView section, QStringView key) const;
    QByteArray lineBreak() const;

    QByteArray m_content;
};
