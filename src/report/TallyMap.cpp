/*
 * Builds the tally map as one HTML string and prints it through QTextDocument into a PDF. Html
 * walks the result's rows three times: the apt ones for the ranking, the others with their
 * reasons, then every row's hash and signature, and ends with a fixed grid of blank signing
 * blocks. PdfBytes lays that HTML out on A4 landscape pages at 300 dpi into a buffer in memory;
 * WritePdf catches memory running out while doing so, then hands the bytes to
 * SafeFile::WriteWhole, reporting either failure through the optional error string.
 */
#include "report/TallyMap.h"

#include "file/SafeFile.h"
#include "tally/TallyOutput.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>

#include <new>

namespace TallyMap {
namespace {

QString E(const QString& text)
{
    // Escapes first, so the <br> tags added after are the only markup; CRLF is replaced before a
    // lone LF or CR, so "a<b\r\nc" gives "a&lt;b<br>c", with one break, not two.
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return html;
}

QString Cell(const QString& html, const char* attributes = "")
{
    // Neither part is escaped here: the attributes are literals and the content comes already
    // escaped or built as markup. Cell("5", "align=\"right\"") gives <td align="right">5</td>.
    return QStringLiteral("<td %1>%2</td>").arg(QLatin1String(attributes), html);
}

QString HeadingRow(const QStringList& headings)
{
    QString row = QStringLiteral("<tr>");
    // Each heading is escaped here, so callers pass plain text.
    for (const QString& heading : headings)
        row += QStringLiteral("<th bgcolor=\"#e4e4e4\">%1</th>").arg(E(heading));
    return row + QStringLiteral("</tr>");
}

// Shared by the three tables; border 1 with no cell spacing draws one grid.
const char* kTable = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">";

} // namespace

QString Html(const Tally::Result& result)
{
    const Tally::Original& original = result.OriginalFile();
    QString html = QStringLiteral("<html><body>");
    html += QStringLiteral("<h2>Mapa de apuração</h2>");
    html +=
        QStringLiteral("<p><b>%1</b><br>%2<br>Arquivo original: %3<br>"
                       "<span style=\"font-size:7pt\">SHA-256 %4</span></p>")
            .arg(E(TallyOutput::TenderTitle(original.data)),
                 E(TallyOutput::EntityLine(original.data)), E(original.path), E(original.sha256));
    // Counts every row, apt or not.
    html += QStringLiteral("<p>Gerado pelo Ofertis em %1. Propostas conferidas: %2.</p>")
                .arg(result.madeAt.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss")))
                .arg(result.Rows().size());

    // The ranking.
    QStringList headings{QStringLiteral("Classificação"), QStringLiteral("Arquivo"),
                         QStringLiteral("Fornecedor"), QStringLiteral("CPF/CNPJ")};
    // One column per factor, in the original's order; each row's factorSums must have the same
    // count in the same order, or its cells fall under the wrong headings.
    for (const Questionnaire::Factor& factor : original.factors)
        headings << TallyOutput::FactorHeading(factor);
    headings << QStringLiteral("Total");
    html += QStringLiteral("<h3>Classificação das propostas aptas</h3>");
    QString rows;
    // Gathered over the apt rows only, so the note below appears once, after the table, when any
    // apt row tied.
    bool tie = false;
    for (const TallyRow& row : result.Rows()) {
        if (!row.Apt())
            continue;
        tie = tie || row.tie;
        rows += QStringLiteral("<tr>") + Cell(E(TallyOutput::RankText(row)), "align=\"center\"") +
                Cell(E(row.fileName)) + Cell(E(row.supplier)) + Cell(E(row.document));
        for (const qint64 sum : row.factorSums)
            rows += Cell(QString::number(sum), "align=\"right\"");
        // The total is bolded, in the last column after the factor sums.
        rows += Cell(QStringLiteral("<b>%1</b>").arg(row.total), "align=\"right\"") +
                QStringLiteral("</tr>");
    }
    // No apt row: the heading stays, with a sentence in place of the table.
    if (rows.isEmpty())
        html += QStringLiteral("<p>Nenhuma proposta apta.</p>");
    else
        html += QLatin1String(kTable) + HeadingRow(headings) + rows + QStringLiteral("</table>");
    if (tie)
        html += QStringLiteral("<p>Propostas empatadas têm a mesma classificação: o desempate "
                               "(Lei nº 14.133/2021, art. 60) cabe à comissão.</p>");

    // The files not apt, with every reason.
    html += QStringLiteral("<h3>Propostas não aptas</h3>");
    // The same string is reused for the next table, so it must start empty.
    rows.clear();
    for (const TallyRow& row : result.Rows()) {
        if (row.Apt())
            continue;
        QString reasons;
        // One escaped reason per bulleted line; a row with no reasons gets an empty cell.
        for (const QString& reason : row.reasons)
            reasons += QStringLiteral("&#8226; ") + E(reason) + QStringLiteral("<br>");
        rows += QStringLiteral("<tr>") + Cell(E(row.fileName)) + Cell(E(row.supplier)) +
                Cell(E(row.document)) + Cell(reasons) + QStringLiteral("</tr>");
    }
    if (rows.isEmpty())
        html += QStringLiteral("<p>Nenhuma.</p>");
    else
        html += QLatin1String(kTable) +
                HeadingRow({QStringLiteral("Arquivo"), QStringLiteral("Fornecedor"),
                            QStringLiteral("CPF/CNPJ"), QStringLiteral("Motivos")}) +
                rows + QStringLiteral("</table>");

    // Each file's fingerprint and signature.
    html += QStringLiteral("<h3>Arquivos conferidos</h3>");
    rows.clear();
    // Every row, apt or not.
    for (const TallyRow& row : result.Rows()) {
        // An empty signature reads as not checked; the signer line is added only when there is
        // one.
        QString signature =
            E(row.signature.isEmpty() ? QStringLiteral("não conferida") : row.signature);
        if (!row.signer.isEmpty())
            signature += QStringLiteral("<br>Signatário: ") + E(row.signer);
        rows +=
            QStringLiteral("<tr>") + Cell(E(row.fileName)) +
            Cell(QStringLiteral("<span style=\"font-family:monospace; font-size:7pt\">%1"
                                "</span>")
                     .arg(E(row.sha256.isEmpty() ? QStringLiteral("(ilegível)") : row.sha256))) +
            Cell(signature) + QStringLiteral("</tr>");
    }
    // No rows leaves the heading with nothing under it, unlike the two tables above.
    if (!rows.isEmpty())
        html += QLatin1String(kTable) +
                HeadingRow({QStringLiteral("Arquivo"), QStringLiteral("SHA-256"),
                            QStringLiteral("Assinatura")}) +
                rows + QStringLiteral("</table>");

    // The committee's signatures.
    html += QStringLiteral("<h3>Comissão de contratação</h3><table width=\"100%\" "
                           "cellpadding=\"12\">");
    // Two rows of two cells: four blank blocks for name and post.
    for (int line = 0; line < 2; ++line) {
        html += QStringLiteral("<tr>");
        for (int column = 0; column < 2; ++column)
            html += QStringLiteral("<td><br><br>________________________________________<br>"
                                   "Nome:<br>Cargo:</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

QByteArray PdfBytes(const Tally::Result& result)
{
    // The buffer writes into `bytes`; the writer and the text document live in the inner block, so
    // both are destroyed before `bytes` is returned.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Dots per inch of the PDF's paint device, which the text layout is scaled to.
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Ofertis"));
        writer.setTitle(QStringLiteral("Mapa de apuração - ") +
                        TallyOutput::TenderTitle(result.OriginalFile().data));
        // 12 mm margins on every side.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        QTextDocument document;
        // No ligatures: the map's words read back as they were written.
        QFont font(QStringLiteral("DejaVu Sans"), 8);
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        document.setHtml(Html(result));
        // Without a page size of its own the document takes the writer's
        // and numbers its pages at their foot.
        document.print(&writer);
    }
    return bytes;
}

bool WritePdf(const Tally::Result& result, const QString& path, QString* error)
{
    QByteArray bytes;
    try {
        // Only running out of memory is caught; any other exception leaves this function.
        bytes = PdfBytes(result);
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("falta memória para gerar o PDF");
        return false;
    }
    FileError failure;
    // On failure the sentence comes from the FileError that WriteWhole filled.
    if (SafeFile::WriteWhole(path, bytes, &failure))
        return true;
    if (error)
        *error = failure.Message();
    return false;
}

} // namespace TallyMap
