// The command line's exit codes as its users read them: `lumivoke --help`, the README's table and the
// manual page's EXIT STATUS each give every code of the one table, with its kind where they name kinds.
#include "app/CommandLine.h"
#include "app/CommandLineExit.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

class CliDocsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCodeIsDocumented_data();
    void everyCodeIsDocumented();
    void nothingElseIsDocumented();

private:
    static QString read(const char *path)
    {
        QFile file(QStringLiteral(LUMIVOKE_SOURCE_DIR "/") + QLatin1String(path));
        // A file that cannot be read counts as empty, so the checks then fail on the codes they
        // miss.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The README's rows: code -> kind ("" for 0).
    static QMap<int, QString> readmeRows()
    {
        QMap<int, QString> rows;
        // Matches rows such as "| 2 | `word` |": the backticks are optional and the kind may be
        // blank, which gives "".
        static const QRegularExpression row(QStringLiteral(R"(^\| (\d+) \|\s*`?(\w*)`?\s*\|)"),
                                            QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : row.globalMatch(read("README.md")))
            rows.insert(m.captured(1).toInt(), m.captured(2));
        return rows;
    }
    // The manual page's EXIT STATUS entries.
    static QList<int> manualCodes()
    {
        const QString page = read("packaging/lumivoke.1.in");
        const QString section = page.mid(page.indexOf(QLatin1String(".SH EXIT STATUS")));
        // The search for the next heading starts at 4, past this section's own ".SH ".
        const QString body = section.left(section.indexOf(QLatin1String(".SH "), 4));
        QList<int> codes;
        // An entry is a ".TP" line with ".B" and the number alone on the line below; other ".B"
        // lines are not counted.
        static const QRegularExpression entry(QStringLiteral(R"(^\.TP\n\.B (\d+)$)"),
                                              QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : entry.globalMatch(body))
            codes << m.captured(1).toInt();
        return codes;
    }
};

void CliDocsTest::everyCodeIsDocumented_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("meaning");
    for (const CommandExitRow &row : kCommandExits)
        QTest::addRow("%d", int(row.code))
            << int(row.code) << QString::fromLatin1(row.kind.data(), qsizetype(row.kind.size()))
            << QString::fromUtf8(row.meaning.data(), qsizetype(row.meaning.size()));
}

void CliDocsTest::everyCodeIsDocumented()
{
    QFETCH(int, code);
    QFETCH(QString, kind);
    QFETCH(QString, meaning);
    // The whole line has to match: two spaces, the code, two spaces, the meaning.
    QVERIFY2(helpText().split(u'\n').contains(QStringLiteral("  %1  %2").arg(code).arg(meaning)),
             qPrintable(helpText()));
    const QMap<int, QString> readme = readmeRows();
    QVERIFY2(readme.contains(code), "the README's exit-code table lacks the code");
    // Code 0 has to stand in the README without a kind, whatever kind the table gives it.
    QCOMPARE(readme.value(code), code == 0 ? QString() : kind);
    QVERIFY(manualCodes().contains(code));
}

void CliDocsTest::nothingElseIsDocumented()
{
    QList<int> codes;
    for (const CommandExitRow &row : kCommandExits)
        codes << int(row.code);
    // QMap sorts its keys and keeps one row for a repeated code, so this holds only while
    // kCommandExits is in ascending order. The manual's codes keep the page's order and repeats,
    // so there the order has to match too.
    QCOMPARE(readmeRows().keys(), codes);
    QCOMPARE(manualCodes(), codes);
}

QTEST_MAIN(CliDocsTest)
#include "tst_clidocs.moc"
