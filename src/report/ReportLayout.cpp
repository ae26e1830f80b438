#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ProposalReport {
namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");

QFont MakeFont(double points, bool bold = false)
{
    QFont font(kFamily);
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    // Latin text needs no shaping: skipping it is faster, and leaves out
    // the ligatures, so that "fi" stays two letters that a PDF reader finds
    // and copies as typed.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Line breaks of the proposal's texts (CR LF, CR or LF) as the line
// separator that text layout breaks at.
QString ForLayout(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    result.replace(QLatin1Char('\r'), QChar::LineSeparator);
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    result.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return result;
}

// The longest text the document lays out, in UTF-16 code units: no proposal
// holds more in one value; a longer one is cut, and says so.
constexpr qsizetype kMaxText = 65536 + 64;
// Text is handed to the text layout this many code units at a time, so that
// the time it takes stays linear in the text however long a run without a
// break opportunity is.
constexpr qsizetype kChunk = 2048;

QString Bounded(const QString& text)
{
    if (text.size() <= kMaxText)
        return text;
    qsizetype cut = kMaxText;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) +
           QStringLiteral(" […] (texto cortado: passa de %1 caracteres)")
               .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(qlonglong(kMaxText)));
}

} // namespace

Layout::Layout(const Document& document, QPagedPaintDevice& device)
    : document_(document), device_(device),
      generatedAt_(document.generatedAt.isValid() ? document.generatedAt
                                                  : QDateTime::currentDateTime())
{
    mm_ = device.logicalDpiX() / 25.4;
    width_ = device.width();
    height_ = device.height();
    pad_ = 1.6 * mm_;
    cellPadY_ = 1.0 * mm_;
    gap_ = 3.0 * mm_;
    numberWidth_ = std::min(24.0 * mm_, width_ / 5);
    questionWidth_ = width_ - 2 * numberWidth_;

    body_ = MakeFont(9);
    bold_ = MakeFont(9, true);
    small_ = MakeFont(7);
    smallBold_ = MakeFont(7, true);
    header_ = MakeFont(8, true);
    title_ = MakeFont(14, true);
    heading_ = MakeFont(11, true);

    // Page 1's heading.
    const QString licitacao =
        QStringLiteral("Licitação nº %1/%2").arg(document.tenderNumber).arg(document.tenderYear);
    const QString nome = document.supplierName.trimmed().isEmpty()
                             ? QStringLiteral("(nome não informado)")
                             : document.supplierName.trimmed();
    titleBlock_.push_back(MakeText(QStringLiteral("Proposta técnica"), title_, width_));
    titleBlock_.push_back(MakeText(document.entity, heading_, width_));
    titleBlock_.push_back(MakeText(
        licitacao + QStringLiteral(" · Modalidade: ") + document.tenderKind, body_, width_));
    titleBlock_.push_back(MakeText(QStringLiteral("Fornecedor: ") + nome + QStringLiteral(" · ") +
                                       SupplierDocument(document.supplierDocument),
                                   body_, width_));
    if (!document.draft) {
        titleBlock_.push_back(
            MakeText(QString::fromUtf8(kFingerprintLabel) + QLatin1Char(' ') + document.sha256,
                     bold_, width_));
        titleBlock_.push_back(MakeText(
            QStringLiteral("Confira com o comando: sha256sum \"%1\"").arg(document.fileName),
            small_, width_, kGray));
    }

    // The draft notice, in a box at the top of every page.
    if (document.draft) {
        banner_ = MakeText(
            QString::fromUtf8(document.changedOnDisk ? kChangedOnDiskNotice : kDraftNotice),
            MakeFont(10, true), width_ - 2 * pad_, kRed);
        bannerHeight_ = banner_.Height() + 2 * pad_;
    }
    runningHead_ = MakeText(licitacao + QStringLiteral(" · ") + document.entity.left(kChunk) +
                                QStringLiteral(" · Fornecedor: ") + nome.left(kChunk),
                            small_, 1e9, kGray);
    runningHead_.lines.resize(1);

    headerHeight_ = 2 * QFontMetricsF(header_, &device_).lineSpacing() + 2 * cellPadY_;
    const int footerLines = document_.signature.isEmpty() ? 2 : 3;
    footerHeight_ = footerLines * QFontMetricsF(small_, &device_).lineSpacing() + 1.5 * mm_;
    bottom_ = height_ - footerHeight_ - gap_;

    // The table's rows.
    const double textWidth = questionWidth_ - 2 * pad_;
    for (size_t f = 0; f < document.factors.size(); ++f) {
        const Factor& fator = document.factors[f];
        Block group;
        group.kind = Kind::Group;
        group.text = MakeText(QStringLiteral("Fator %1) %2").arg(fator.code).arg(fator.description),
                              bold_, textWidth);
        group.maximum = QString::number(fator.maximum);
        group.supplier = QString::number(fator.supplier);
        group.keepWithNext = !fator.questions.empty();
        blocks_.push_back(std::move(group));
        for (const Question& q : fator.questions) {
            Block row;
            row.text = MakeText(QStringLiteral("%1.%2) ").arg(q.CodFator).arg(q.CodQuestao) +
                                    ForLayout(q.DescricaoQuestao),
                                body_, textWidth);
            row.maximum = QString::number(q.PontuacaoMaxima);
            row.supplier = q.scoreBlank ? QString() : QString::number(q.PontuacaoFornecedor);
            blocks_.push_back(std::move(row));
        }
    }
    Block maximumRow;
    maximumRow.kind = Kind::TotalMaximum;
    maximumRow.text = MakeText(QStringLiteral("Pontuação máxima total"), bold_, textWidth);
    maximumRow.maximum = QString::number(document.totalMaximum);
    maximumRow.keepWithNext = true;
    blocks_.push_back(std::move(maximumRow));
    Block supplierRow;
    supplierRow.kind = Kind::TotalSupplier;
    supplierRow.text = MakeText(QStringLiteral("Pontuação total do fornecedor"), bold_, textWidth);
    supplierRow.supplier = QString::number(document.totalSupplier);
    blocks_.push_back(std::move(supplierRow));

    // The signature, after the table.
    const double signatureWidth = std::min(width_, 110 * mm_);
    signature_.push_back(
        MakeText(QStringLiteral("Local e data: _________________________"), body_, width_));
    signature_.push_back(MakeText(nome, body_, signatureWidth));
    signature_.push_back(
        MakeText(SupplierDocument(document.supplierDocument), small_, signatureWidth, kGray));
    signatureHeight_ = 14 * mm_;
    for (const Text& text : signature_)
        signatureHeight_ += text.Height();

    Paginate();
}

Text Layout::MakeText(const QString& text, const QFont& font, double width,
                      const QColor& color) const
{
    Text result;
    result.font = font;
    result.color = color;
    // Composed accents: one glyph each, drawn whole without shaping.
    result.text = Bounded(text).normalized(QString::NormalizationForm_C);
    const QFontMetricsF metrics(font, &device_);
    result.lineHeight = metrics.lineSpacing();
    result.ascent = metrics.ascent();

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A chunk at a time: the lines of each but the last line, which starts
    // the next chunk (all of them at the text's end).
    const qsizetype size = result.text.size();
    qsizetype from = 0;
    while (from < size) {
        qsizetype to = std::min(size, from + kChunk);
        if (to < size && result.text[to - 1].isHighSurrogate())
            --to;
        QTextLayout layout(result.text.mid(from, to - from), font, &device_);
        layout.setCacheEnabled(false);
        layout.setTextOption(option);
        std::vector<std::pair<int, int>> lines;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            lines.emplace_back(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (to < size && lines.size() > 1 && lines.back().first > 0)
            lines.pop_back();
        qsizetype next = to;
        for (const auto& [start, length] : lines) {
            result.lines.emplace_back(int(from + start), length);
            next = from + start + length;
        }
        from = to == size ? size : std::max(next, from + 1);
    }
    if (result.lines.empty())
        result.lines.emplace_back(0, 0);
    return result;
}

double Layout::PieceHeight(const Block& block, int lines) const
{
    return 2 * cellPadY_ + block.text.lineHeight * lines;
}

double Layout::Top(int page) const
{
    double y = 0;
    if (page > 0)
        y += runningHead_.lineHeight + 1.5 * mm_;
    if (document_.draft)
        y += bannerHeight_ + gap_;
    if (page == 0) {
        for (const Text& text : titleBlock_)
            y += text.Height() + 0.8 * mm_;
        y += gap_;
    }
    return y;
}

void Layout::NewPage(bool table)
{
    Page& page = pages_.emplace_back();
    y_ = Top(static_cast<int>(pages_.size()) - 1);
    if (table) {
        page.headerY = y_;
        y_ += headerHeight_;
    }
    tableTop_ = y_;
}

void Layout::Paginate()
{
    NewPage(true);
    // A full page after the first: what a block that fits no page must share.
    const double capacity = bottom_ - (Top(1) + headerHeight_);
    for (size_t b = 0; b < blocks_.size(); ++b) {
        const Block& block = blocks_[b];
        const int lines = static_cast<int>(block.text.lines.size());
        const double full = PieceHeight(block, lines);
        double need = full;
        if (block.keepWithNext && b + 1 < blocks_.size()) {
            // A group starts a page with its first question, at least its
            // first line when the question is longer than a page.
            const Block& next = blocks_[b + 1];
            const double whole = PieceHeight(next, static_cast<int>(next.text.lines.size()));
            need += full + whole <= capacity ? whole : PieceHeight(next, 1);
        }
        if (y_ + std::min(need, capacity) > bottom_ && y_ > tableTop_)
            NewPage(true);
        int first = 0;
        while (first < lines) {
            const double room = bottom_ - y_ - 2 * cellPadY_;
            int fit = static_cast<int>(std::floor(room / block.text.lineHeight + 1e-9));
            if (fit <= 0) {
                if (y_ > tableTop_) {
                    NewPage(true);
                    continue;
                }
                fit = 1; // a page too small for one line: one line anyway
            }
            const int count = std::min(fit, lines - first);
            pages_.back().pieces.push_back(Piece{static_cast<int>(b), first, count, y_});
            y_ += PieceHeight(block, count);
            first += count;
            if (first < lines)
                NewPage(true);
        }
    }
    y_ += 2 * gap_;
    if (y_ + signatureHeight_ > bottom_)
        NewPage(false);
    pages_.back().signatureY = y_;
}

} // namespace ProposalReport
