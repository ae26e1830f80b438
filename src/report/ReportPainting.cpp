#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace ProposalReport {

double Layout::PaintText(QPainter& painter, const Text& text, double x, double y, int first,
                         int count, Qt::Alignment align, double width) const
{
    painter.setFont(text.font);
    painter.setPen(text.color);
    for (int i = first; i < first + count; ++i) {
        const QString line = text.Line(static_cast<size_t>(i));
        double left = x;
        if (align & Qt::AlignHCenter)
            left = x + (width - painter.fontMetrics().horizontalAdvance(line)) / 2;
        painter.drawText(QPointF(left, y + text.ascent), line);
        y += text.lineHeight;
    }
    return y;
}

void Layout::PaintPageTop(QPainter& painter, int page) const
{
    double y = 0;
    if (page > 0) {
        painter.setFont(runningHead_.font);
        painter.setPen(runningHead_.color);
        const QString head = QFontMetricsF(runningHead_.font, &device_)
                                 .elidedText(runningHead_.text, Qt::ElideRight, width_);
        painter.drawText(QPointF(0, y + runningHead_.ascent), head);
        y += runningHead_.lineHeight + 0.5 * mm_;
        painter.setPen(QPen(kRule, 0.2 * mm_));
        painter.drawLine(QPointF(0, y), QPointF(width_, y));
        y += 1.0 * mm_;
    }
    if (document_.draft) {
        const QRectF box(0, y, width_, bannerHeight_);
        painter.setPen(QPen(kRed, 0.6 * mm_));
        painter.setBrush(QColor(0xFF, 0xEE, 0xEE));
        painter.drawRect(box);
        painter.setBrush(Qt::NoBrush);
        PaintText(painter, banner_, pad_, y + pad_, 0, static_cast<int>(banner_.lines.size()));
        y += bannerHeight_ + gap_;
    }
    if (page == 0) {
        for (const Text& text : titleBlock_)
            y = PaintText(painter, text, 0, y, 0, static_cast<int>(text.lines.size())) + 0.8 * mm_;
    }
}

void Layout::PaintTableHeader(QPainter& painter, double y) const
{
    const QRectF row(0, y, width_, headerHeight_);
    painter.setPen(QPen(kRule, 0.25 * mm_));
    painter.setBrush(kHeaderFill);
    painter.drawRect(row);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(questionWidth_, y), QPointF(questionWidth_, y + headerHeight_));
    painter.drawLine(QPointF(questionWidth_ + numberWidth_, y),
                     QPointF(questionWidth_ + numberWidth_, y + headerHeight_));
    painter.setFont(header_);
    painter.setPen(Qt::black);
    const QRectF inner = row.adjusted(pad_, cellPadY_, -pad_, -cellPadY_);
    painter.drawText(QRectF(inner.left(), inner.top(), questionWidth_ - 2 * pad_, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Questão"));
    painter.drawText(QRectF(questionWidth_, inner.top(), numberWidth_, inner.height()),
                     Qt::AlignCenter, QStringLiteral("Pontuação\nmáxima"));
    painter.drawText(
        QRectF(questionWidth_ + numberWidth_, inner.top(), numberWidth_, inner.height()),
        Qt::AlignCenter, QStringLiteral("Pontuação\nfornecedor"));
}

void Layout::PaintPiece(QPainter& painter, const Piece& piece) const
{
    const Block& block = blocks_[static_cast<size_t>(piece.block)];
    const double height = PieceHeight(block, piece.count);
    const QRectF row(0, piece.y, width_, height);
    const bool total = block.kind == Kind::TotalMaximum || block.kind == Kind::TotalSupplier;
    if (block.kind == Kind::Group || total)
        painter.fillRect(row, kGroupFill);
    painter.setPen(QPen(kRule, 0.25 * mm_));
    painter.drawLine(row.topLeft(), row.bottomLeft());
    painter.drawLine(row.topRight(), row.bottomRight());
    painter.drawLine(QPointF(questionWidth_, row.top()), QPointF(questionWidth_, row.bottom()));
    painter.drawLine(QPointF(questionWidth_ + numberWidth_, row.top()),
                     QPointF(questionWidth_ + numberWidth_, row.bottom()));
    painter.drawLine(row.bottomLeft(), row.bottomRight());
    // A filled row covers half of the rule above it: drawn again.
    if (block.kind == Kind::Group || total)
        painter.drawLine(row.topLeft(), row.topRight());

    const double top = piece.y + cellPadY_;
    PaintText(painter, block.text, pad_, top, piece.first, piece.count);
    if (piece.first == 0) {
        painter.setFont(block.kind == Kind::Question ? body_ : bold_);
        painter.setPen(Qt::black);
        const double baseline = top + block.text.ascent;
        const QFontMetricsF metrics(painter.font(), &device_);
        const auto number = [&](const QString& text, double left) {
            if (text.isEmpty())
                return;
            const double advance = metrics.horizontalAdvance(text);
            painter.drawText(QPointF(left + (numberWidth_ - advance) / 2, baseline), text);
        };
        number(block.maximum, questionWidth_);
        number(block.supplier, questionWidth_ + numberWidth_);
    }
}

void Layout::PaintSignature(QPainter& painter, double y) const
{
    y = PaintText(painter, signature_[0], 0, y, 0, static_cast<int>(signature_[0].lines.size()));
    y += 12 * mm_;
    const double width = std::min(width_, 110 * mm_);
    const double left = (width_ - width) / 2;
    painter.setPen(QPen(Qt::black, 0.25 * mm_));
    painter.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += 1 * mm_;
    for (size_t i = 1; i < signature_.size(); ++i)
        y = PaintText(painter, signature_[i], left, y, 0,
                      static_cast<int>(signature_[i].lines.size()), Qt::AlignHCenter, width);
}

void Layout::PaintFooter(QPainter& painter, int page) const
{
    const QFontMetricsF metrics(small_, &device_);
    double y = height_ - footerHeight_;
    painter.setPen(QPen(kRule, 0.2 * mm_));
    painter.drawLine(QPointF(0, y), QPointF(width_, y));
    y += 1.2 * mm_;

    const QString pagina = QStringLiteral("Página %1 de %2").arg(page + 1).arg(PageCount());
    const double paginaWidth = metrics.horizontalAdvance(pagina);
    const QString arquivo =
        QStringLiteral("Arquivo: %1 · Gerado em %2")
            .arg(document_.fileName,
                 generatedAt_.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm")));
    painter.setFont(small_);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, y + metrics.ascent()),
                     metrics.elidedText(arquivo, Qt::ElideMiddle, width_ - paginaWidth - 4 * mm_));
    painter.drawText(QPointF(width_ - paginaWidth, y + metrics.ascent()), pagina);
    y += metrics.lineSpacing();
    if (document_.draft) {
        painter.setFont(smallBold_);
        painter.setPen(kRed);
        painter.drawText(QPointF(0, y + metrics.ascent()),
                         QStringLiteral("RASCUNHO: difere do arquivo salvo"));
    } else {
        painter.drawText(QPointF(0, y + metrics.ascent()), QString::fromUtf8(kFingerprintLabel) +
                                                               QLatin1Char(' ') + document_.sha256);
    }
    if (!document_.signature.isEmpty()) {
        y += metrics.lineSpacing();
        painter.setFont(document_.signatureValid ? small_ : smallBold_);
        painter.setPen(document_.signatureValid ? QColor(Qt::black) : kRed);
        painter.drawText(QPointF(0, y + metrics.ascent()),
                         metrics.elidedText(document_.signature, Qt::ElideRight, width_));
    }
}

void Layout::Paint(QPainter& painter) const
{
    // The pages the printer's dialog chose (all when it chose none).
    const QPageRanges ranges = device_.pageRanges();
    bool painted = false;
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(static_cast<int>(p) + 1))
            continue;
        if (painted)
            device_.newPage();
        painted = true;
        const Page& page = pages_[p];
        PaintPageTop(painter, static_cast<int>(p));
        if (page.headerY >= 0)
            PaintTableHeader(painter, page.headerY);
        for (const Piece& piece : page.pieces)
            PaintPiece(painter, piece);
        if (page.signatureY >= 0)
            PaintSignature(painter, page.signatureY);
        PaintFooter(painter, static_cast<int>(p));
    }
}

} // namespace ProposalReport
