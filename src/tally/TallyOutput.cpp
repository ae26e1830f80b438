/*
 * Turns a ranked tally into a CSV file and a plain-text report. Csv writes CsvHeadings and then
 * CsvCells for each row, passing every field through Field for quoting and formula escaping. Table
 * writes the apt rows as aligned columns, then the unfit rows with their reasons, then every
 * file's hash and signature. Both keep the order of Rows(), so Rank should be called first for the
 * ranking to appear in place order.
 */
#include "tally/TallyOutput.h"

#include <algorithm>

namespace TallyOutput {
namespace {

const QString kSeparator = QStringLiteral(";");

// Text beginning with "=", "+", "-", "@", a tab or a CR gets an apostrophe so a spreadsheet shows
// it as text. Numbers are exempt, so a total of "-3" stays as it is. A field is quoted when it
// holds the separator, a quote, a line break, or leading or trailing spaces; quotes inside are
// doubled, so a"b becomes "a""b".
QString Field(const QString& text, bool number = false)
{
    QString value = text;
    if (!number && !value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front()))
        value.prepend(QLatin1Char('\''));
    if (value.contains(kSeparator) || value.contains(QLatin1Char('"')) ||
        value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')) ||
        value != value.trimmed())
        value = QLatin1Char('"') + value.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                QLatin1Char('"');
    return value;
}

QString Number(qint64 value)
{
    return QString::number(value);
}

QString Padded(const QString& text, qsizetype width, bool right = false)
{
    // Right-justifies numbers. Text longer than the width is not cut.
    return right ? text.rightJustified(width) : text.leftJustified(width);
}

// One line: line breaks in a file's texts would break the table.
QString OneLine(QString text)
{
    // CR LF is replaced first, so that it becomes one space rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

QString TenderTitle(const TvxLicitacaoTecnicaProposta_Dados& data)
{
    QString title = QStringLiteral("Licitação nº %1/%2").arg(data.CodLicitacao).arg(data.Exercicio);
    // The type's description is left out when it is empty.
    if (!data.DescricaoTipoLicitacao.isEmpty())
        title += QStringLiteral(" - ") + OneLine(data.DescricaoTipoLicitacao);
    return title;
}

QString EntityLine(const TvxLicitacaoTecnicaProposta_Dados& data)
{
    return QStringLiteral("%1 (entidade %2, modalidade %3)")
        .arg(OneLine(data.DescricaoEntidade), QString::number(data.CodEntidade),
             QString::number(data.CodTipoLicitacao));
}

QString FactorHeading(const Questionnaire::Factor& factor)
{
    return QStringLiteral("%1 - %2").arg(factor.code).arg(OneLine(factor.description));
}

QString RankText(const TallyRow& row)
{
    // Rows that are not apt have rank 0 and show no place.
    if (row.rank == 0)
        return {};
    return row.tie ? QStringLiteral("%1 (empate)").arg(row.rank) : QString::number(row.rank);
}

QString AptText(const TallyRow& row)
{
    return row.Apt() ? QStringLiteral("Sim") : QStringLiteral("Não");
}

QStringList CsvHeadings(const Tally::Result& result)
{
    QStringList headings{QStringLiteral("Arquivo"),    QStringLiteral("SHA-256"),
                         QStringLiteral("Fornecedor"), QStringLiteral("CPF/CNPJ"),
                         QStringLiteral("Assinatura"), QStringLiteral("Signatário"),
                         QStringLiteral("Apta"),       QStringLiteral("Motivos")};
    for (const Questionnaire::Factor& factor : result.OriginalFile().factors)
        headings << FactorHeading(factor);
    headings << QStringLiteral("Total") << QStringLiteral("Classificação")
             << QStringLiteral("Empate");
    return headings;
}

QStringList CsvCells(const TallyRow& row)
{
    // The order must match CsvHeadings: eight text columns, then one per factor, then total, place
    // and tie. All reasons go in one cell, one per line, which Field then quotes.
    QStringList cells{row.fileName,  row.sha256, row.supplier, row.document,
                      row.signature, row.signer, AptText(row), row.reasons.join(QLatin1Char('\n'))};
    for (const qint64 sum : row.factorSums)
        cells << (row.opened ? Number(sum) : QString());
    cells << (row.opened ? Number(row.total) : QString())
          << (row.rank > 0 ? QString::number(row.rank) : QString())
          << (row.tie ? QStringLiteral("Sim") : QString());
    return cells;
}

QByteArray Csv(const Tally::Result& result)
{
    const auto record = [](const QStringList& cells, qsizetype numbersFrom) {
        QStringList fields;
        for (qsizetype i = 0; i < cells.size(); ++i)
            fields << Field(cells.at(i), i >= numbersFrom && i < cells.size() - 1);
        return fields.join(kSeparator) + QStringLiteral("\r\n");
    };
    // The index of the first factor column, after the eight text columns.
    const qsizetype numbersFrom = 8;
    // Passing the heading count treats every heading as text.
    QString text = record(CsvHeadings(result), CsvHeadings(result).size());
    for (const TallyRow& row : result.Rows())
        text += record(CsvCells(row), numbersFrom);
    // Starts with a UTF-8 byte-order mark.
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString Table(const Tally::Result& result)
{
    const Tally::Original& original = result.OriginalFile();
    QString text = QStringLiteral("Mapa de apuração - %1\n%2\nOriginal: %3 (SHA-256 %4)\n")
                       .arg(TenderTitle(original.data), EntityLine(original.data), original.path,
                            original.sha256);

    // The ranking: place, file, supplier, document, each factor, total.
    QList<QStringList> table;
    QStringList heading{QStringLiteral("Class."), QStringLiteral("Arquivo"),
                        QStringLiteral("Fornecedor"), QStringLiteral("CPF/CNPJ")};
    // Factor columns are labelled "F" plus the code, with a key printed under the table.
    for (const Questionnaire::Factor& factor : original.factors)
        heading << QStringLiteral("F%1").arg(factor.code);
    heading << QStringLiteral("Total");
    table << heading;
    int apt = 0;
    // Only apt rows are listed, in the order given by Rank.
    for (const TallyRow& row : result.Rows()) {
        if (!row.Apt())
            continue;
        ++apt;
        QStringList cells{RankText(row), row.fileName, OneLine(row.supplier), row.document};
        for (const qint64 sum : row.factorSums)
            cells << Number(sum);
        cells << Number(row.total);
        table << cells;
    }
    text += QStringLiteral("\nClassificação (%1 de %2 propostas aptas):\n")
                .arg(apt)
                .arg(result.Rows().size());
    if (apt > 0) {
        // Each column's width is its widest cell, heading included.
        QList<qsizetype> widths(heading.size(), 0);
        for (const QStringList& cells : table)
            for (qsizetype i = 0; i < cells.size(); ++i)
                widths[i] = std::max(widths.at(i), cells.at(i).size());
        for (const QStringList& cells : table) {
            QStringList line;
            for (qsizetype i = 0; i < cells.size(); ++i)
                line << Padded(cells.at(i), widths.at(i), i >= 4);
            text += QStringLiteral("  ") + line.join(QStringLiteral("  ")).trimmed() +
                    QLatin1Char('\n');
        }
        text += QStringLiteral("  Fatores:");
        for (const Questionnaire::Factor& factor : original.factors)
            text += QStringLiteral(" F%1 = %2 (máximo %3);")
                        .arg(QString::number(factor.code), OneLine(factor.description),
                             QString::number(factor.maximum));
        // Removes the semicolon after the last factor.
        text.chop(1);
        text += QLatin1Char('\n');
    } else {
        text += QStringLiteral("  nenhuma\n");
    }

    text += QStringLiteral("\nNão aptas:\n");
    bool any = false;
    for (const TallyRow& row : result.Rows()) {
        if (row.Apt())
            continue;
        any = true;
        text += QStringLiteral("  %1").arg(row.fileName);
        // The supplier and document are shown when either one is known.
        if (!row.supplier.isEmpty() || !row.document.isEmpty())
            text += QStringLiteral(" - %1 (%2)").arg(OneLine(row.supplier), row.document);
        text += QLatin1Char('\n');
        for (const QString& reason : row.reasons)
            text += QStringLiteral("    - %1\n").arg(OneLine(reason));
    }
    if (!any)
        text += QStringLiteral("  nenhuma\n");

    text += QStringLiteral("\nArquivos conferidos:\n");
    for (const TallyRow& row : result.Rows()) {
        text +=
            QStringLiteral("  %1\n    SHA-256: %2\n    Assinatura: %3\n")
                .arg(row.fileName, row.sha256.isEmpty() ? QStringLiteral("(ilegível)") : row.sha256,
                     row.signature.isEmpty() ? QStringLiteral("não conferida") : row.signature);
        if (!row.signer.isEmpty())
            text += QStringLiteral("    Signatário: %1\n").arg(row.signer);
    }
    return text;
}

} // namespace TallyOutput
