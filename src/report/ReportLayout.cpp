#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QTextLayout>

#include <algorithm>

namespace ProposalReport {
namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");

LayoutHooks& Hooks()
{
    static LayoutHooks hooks;
    return hooks;
}

QString Number(qlonglong number)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(number);
}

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
           QStringLiteral(" […] (texto cortado: passa de %1 caracteres)").arg(Number(kMaxText));
}

// What is laid out and painted of a text: bounded, accents composed (one
// glyph each, drawn whole without shaping).
QString Prepared(const QString& text)
{
    return Bounded(text).normalized(QString::NormalizationForm_C);
}

} // namespace

ETooManyPages::ETooManyPages(int limit)
    : Exception(QStringLiteral("A proposta é grande demais para ser impressa (o documento passaria "
                               "de %1 páginas, o máximo que o Ofertis imprime).")
                    .arg(Number(limit))),
      limit_(limit)
{
}

QString ETooManyPages::Reason() const
{
    QString reason = Message();
    reason[0] = reason[0].toLower();
    reason.chop(1);
    return reason;
}

void SetLayoutHooks(LayoutHooks hooks)
{
    Hooks() = std::move(hooks);
}

Layout::Layout(const Document& document, QPagedPaintDevice& device)
    : document_(document), device_(device),
      generatedAt_(document.generatedAt.isValid() ? document.generatedAt
                                                  : QDateTime::currentDateTime())
{
    if (Hooks().maxPages > 0)
        maxPages_ = Hooks().maxPages;
    beforePage_ = Hooks().beforePage;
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
    // A reminder of the heading on the other pages, cut to one line: the
    // heading itself has the whole texts.
    runningHead_ = MakeText(licitacao + QStringLiteral(" · ") + document.entity.left(kChunk) +
                                QStringLiteral(" · Fornecedor: ") + nome.left(kChunk),
                            small_, 1e9, kGray);
    runningHead_.lines.resize(1);

    headerHeight_ = 2 * QFontMetricsF(header_, &device_).lineSpacing() + 2 * cellPadY_;
    MakeFooter();
    bottom_ = height_ - footerHeight_ - gap_;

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

void Layout::MakeFooter()
{
    const QFontMetricsF metrics(small_, &device_);
    // Room for the widest page number at the file's line's right.
    const double pagina =
        metrics.horizontalAdvance(QStringLiteral("Página %1 de %1").arg(maxPages_));
    fileLine_ = MakeText(QStringLiteral("Arquivo: %1 · Gerado em %2")
                             .arg(document_.fileName,
                                  generatedAt_.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm"))),
                         small_, width_ - pagina - 4 * mm_);
    if (document_.draft)
        stateLine_ =
            MakeText(QStringLiteral("RASCUNHO: difere do arquivo salvo"), smallBold_, width_, kRed);
    else
        stateLine_ =
            MakeText(QString::fromUtf8(kFingerprintLabel) + QLatin1Char(' ') + document_.sha256,
                     small_, width_);
    const bool valid = document_.signatureValid;
    const auto signatureText = [&](const QString& text) {
        return MakeText(text, valid ? small_ : smallBold_, width_,
                        valid ? QColor(Qt::black) : kRed);
    };
    if (!document_.signature.isEmpty())
        signatureLine_ = signatureText(ForLayout(document_.signature));

    // A signature's line too long for a footer goes whole after the
    // signature, the footer saying where.
    const auto height = [&] {
        double lines = 0;
        for (const Text* text : {&fileLine_, &stateLine_, &signatureLine_})
            lines += static_cast<double>(text->lines.size());
        return lines * metrics.lineSpacing() + 1.5 * mm_;
    };
    if (height() > height_ / 4) {
        note_ = std::move(signatureLine_);
        signatureLine_ =
            signatureText(QStringLiteral("Assinatura digital: veja o texto inteiro no fim do "
                                         "documento."));
    }
    // The footer's lines are spaced alike, bold or not.
    for (Text* text : {&fileLine_, &stateLine_, &signatureLine_}) {
        text->lineHeight = metrics.lineSpacing();
        text->ascent = metrics.ascent();
    }
    footerHeight_ = height();
}

Text Layout::MakeText(const QString& text, const QFont& font, double width,
                      const QColor& color) const
{
    Text result;
    result.font = font;
    result.color = color;
    result.text = Prepared(text);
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

QString Layout::BlockText(const Block& block) const
{
    switch (block.kind) {
    case Kind::Group: {
        const Factor& fator = document_.factors[size_t(block.factor)];
        return QStringLiteral("Fator %1) %2").arg(fator.code).arg(fator.description);
    }
    case Kind::Question: {
        const Question& q =
            document_.factors[size_t(block.factor)].questions[size_t(block.question)];
        return QStringLiteral("%1.%2) ").arg(q.CodFator).arg(q.CodQuestao) +
               ForLayout(q.DescricaoQuestao);
    }
    case Kind::TotalMaximum:
        return QStringLiteral("Pontuação máxima total");
    case Kind::TotalSupplier:
        return QStringLiteral("Pontuação total do fornecedor");
    }
    return QString();
}

QString Layout::BlockNumber(const Block& block, bool supplier) const
{
    switch (block.kind) {
    case Kind::Group: {
        const Factor& fator = document_.factors[size_t(block.factor)];
        return QString::number(supplier ? fator.supplier : fator.maximum);
    }
    case Kind::Question: {
        const Question& q =
            document_.factors[size_t(block.factor)].questions[size_t(block.question)];
        if (!supplier)
            return QString::number(q.PontuacaoMaxima);
        return q.scoreBlank ? QString() : QString::number(q.PontuacaoFornecedor);
    }
    case Kind::TotalMaximum:
        return supplier ? QString() : QString::number(document_.totalMaximum);
    case Kind::TotalSupplier:
        return supplier ? QString::number(document_.totalSupplier) : QString();
    }
    return QString();
}

Text Layout::TextToPaint(const Block& block) const
{
    Text text = block.text;
    text.text = Prepared(BlockText(block));
    return text;
}

// The table's rows in order: each factor's row (question -1) and its
// questions', then the two totals (past the last factor, questions -1 and 0).
std::optional<Layout::Block> Layout::MakeBlock(size_t factor, int question) const
{
    Block block;
    block.factor = static_cast<int>(factor);
    block.question = question;
    const QFont* font = &bold_;
    if (factor < document_.factors.size()) {
        block.kind = question < 0 ? Kind::Group : Kind::Question;
        if (question < 0)
            block.keepWithNext = !document_.factors[factor].questions.empty();
        else
            font = &body_;
    } else if (factor == document_.factors.size() && question <= 0) {
        block.kind = question < 0 ? Kind::TotalMaximum : Kind::TotalSupplier;
        block.keepWithNext = question < 0;
    } else {
        return std::nullopt;
    }
    block.text = MakeText(BlockText(block), *font, questionWidth_ - 2 * pad_);
    return block;
}

} // namespace ProposalReport
