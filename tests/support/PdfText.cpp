/*
 * Reads PDFs back by running poppler's command-line tools through Run and parsing what they print.
 * Small text helpers then let tests compare that output: they collapse white space, count a needle
 * and pick out hexadecimal fingerprints.
 */
#include "PdfText.h"

#include "TestFiles.h"

#include <QRegularExpression>
#include <QTest>

QString PdfText(const QString& pdf, int first, int last, bool layout)
{
    QStringList arguments{QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (layout)
        arguments << QStringLiteral("-layout");
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first);
    if (last > 0)
        arguments << QStringLiteral("-l") << QString::number(last);
    // A lone "-" as the output file makes pdftotext print to standard output, which Run returns in
    // result.out.
    arguments << pdf << QStringLiteral("-");
    const ProgramResult result = Run(QStringLiteral("pdftotext"), arguments);
    if (!result.ok) {
        QTest::qFail(qPrintable(QStringLiteral("pdftotext: ") + result.error), __FILE__, __LINE__);
        return QString();
    }
    return QString::fromUtf8(result.out);
}

int PdfPages(const QString& pdf)
{
    const ProgramResult result = Run(QStringLiteral("pdfinfo"), {pdf});
    if (!result.ok)
        return 0;
    // With MultilineOption, ^ matches at every line start, so a line "Pages:  12" anywhere in
    // pdfinfo's output gives 12; output with no such line gives 0.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(result.out));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString Squeezed(const QString& text)
{
    return text.simplified();
}

int Occurrences(const QString& text, const QString& needle)
{
    return static_cast<int>(text.count(needle));
}

QStringList Fingerprints(const QString& text)
{
    QStringList found;
    // Only lowercase digits and a-f match, and \b keeps a 64-digit run inside a longer hexadecimal
    // word from counting.
    static const QRegularExpression word(QStringLiteral("\\b[0-9a-f]{64}\\b"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    return found;
}
