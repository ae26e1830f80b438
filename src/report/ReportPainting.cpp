/*
 * Paints the pages a Layout has already placed, one device page per laid-out page, skipping those
 * outside the device's chosen page ranges. Each page is painted in a fixed order: the page top
 * (running head, draft banner), the page's own top texts, the table header when it has one, the
 * row pieces, the bottom texts (signature, note), then the footer. Row texts are not kept after
 * layout, so Paint makes each block's text again with TextToPaint and reuses it for the block's
 * following pieces, even on the next page. Every y comes from the Page records; painting adds line
 * heights one by one, as pagination did.
 */
#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPageRanges>
#include <QPagedPaintDevice>
#include <QPainter>

namespace ProposalReport {

double Layout::PaintText(QPainter& painter, const Text& text, double x, double y, int first,
                         int count, Qt::Alignment align, double width) const
{
    painter.setFont(text.font);
    painter.setPen(text.color);
    for (int i = first; i < first + count; ++i) {
        // Line drops trailing spaces and line separators, so a centred line is measured by its
        // visible characters only.
        const QString line = text.Line(static_cast<size_t>(i));
        double left = x;
        if (align & Qt::AlignHCenter)
            left = x + (width - painter.fontMetrics().horizontalAdvance(line)) / 2;
        painter.drawText(QPointF(left, y + text.ascent), line);
        y += text.lineHeight;
    }
    return y;
}

// Matches Top(page): the running head's line, 0.5 mm, the rule, then 1.0 mm make the 1.5 mm Top
// adds below the head; the banner's box then takes bannerHeight_, and Top leaves the gap below it.
void Layout::PaintPageTop(QPainter& painter, int page) const
{
    double y = 0;
    if (page > 0) {
        painter.setFont(runningHead_.font);
        painter.setPen(runningHead_.color);
        // The running head is one line, cut with an ellipsis at the printable width, because Top
        // leaves room for one line only.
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
        // The banner's text is inset by pad_ from the box's left and top.
        PaintText(painter, banner_, pad_, y + pad_, 0, static_cast<int>(banner_.lines.size()));
    }
}

void Layout::PaintTableHeader(QPainter& painter, double y) const
{
    const QRectF row(0, y, width_, headerHeight_);
    painter.setPen(QPen(kRule, 0.25 * mm_));
    painter.setBrush(kHeaderFill);
    painter.drawRect(row);
    painter.setBrush(Qt::NoBrush);
    // The column rules fall at the same x as in PaintPiece, so the header's columns line up with
    // the rows below them.
    painter.drawLine(QPointF(questionWidth_, y), QPointF(questionWidth_, y + headerHeight_));
    painter.drawLine(QPointF(questionWidth_ + numberWidth_, y),
                     QPointF(questionWidth_ + numberWidth_, y + headerHeight_));
    painter.setFont(header_);
    painter.setPen(Qt::black);
    const QRectF inner = row.adjusted(pad_, cellPadY_, -pad_, -cellPadY_);
    painter.drawText(QRectF(inner.left(), inner.top(), questionWidth_ - 2 * pad_, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Questão"));
    // The two number headings are broken over two lines and centred in their columns.
    painter.drawText(QRectF(questionWidth_, inner.top(), numberWidth_, inner.height()),
                     Qt::AlignCenter, QStringLiteral("Pontuação\nmáxima"));
    painter.drawText(
        QRectF(questionWidth_ + numberWidth_, inner.top(), numberWidth_, inner.height()),
        Qt::AlignCenter, QStringLiteral("Pontuação\nfornecedor"));
}

// `text`: the block's text, made again for painting.
void Layout::PaintPiece(QPainter& painter, const Piece& piece, const Text& text) const
{
    const Block& block = blocks_[static_cast<size_t>(piece.block)];
    // The height comes from the piece's line count by PieceHeight, as when it was placed, so each
    // row ends where the next piece starts.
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
    PaintText(painter, text, pad_, top, piece.first, piece.count);
    // The numbers are drawn only on a block's first piece, on the baseline of its first line; the
    // block's pieces on later pages carry text only.
    if (piece.first == 0) {
        // Question rows show their numbers in the body font; groups and totals in bold.
        const QFont font = block.kind == Kind::Question ? body_ : bold_;
        painter.setPen(Qt::black);
        const double baseline = top + text.ascent;
        const auto number = [&](const QString& number, double left) {
            // BlockNumber may give an empty string, and that column is then left blank.
            if (number.isEmpty())
                return;
            // A number wider than its column is drawn smaller.
            painter.setFont(font);
            double advance = QFontMetricsF(font, &device_).horizontalAdvance(number);
            if (advance > numberWidth_ - 2 * pad_) {
                QFont smaller = font;
                // The point size is scaled by the inner width over the advance: an inner width of
                // 200 and an advance of 250 give 0.8 of the size; the number is measured again so
                // that its centring uses the width actually drawn.
                smaller.setPointSizeF(font.pointSizeF() * (numberWidth_ - 2 * pad_) / advance);
                painter.setFont(smaller);
                advance = QFontMetricsF(smaller, &device_).horizontalAdvance(number);
            }
            painter.drawText(QPointF(left + (numberWidth_ - advance) / 2, baseline), number);
        };
        number(BlockNumber(block, false), questionWidth_);
        number(BlockNumber(block, true), questionWidth_ + numberWidth_);
    }
}

void Layout::PaintLines(QPainter& painter, const Lines& lines) const
{
    // Lines without a text stand for the signature's rule: a black line `width` long at its y.
    if (!lines.text) {
        painter.setPen(QPen(Qt::black, 0.25 * mm_));
        painter.drawLine(QPointF(lines.x, lines.y), QPointF(lines.x + lines.width, lines.y));
        return;
    }
    PaintText(painter, *lines.text, lines.x, lines.y, lines.first, lines.count,
              lines.centred ? Qt::AlignHCenter : Qt::AlignLeft, lines.width);
}

void Layout::PaintFooter(QPainter& painter, int page) const
{
    // Starts at FooterTop(), the same value Geometry reports as the footer's top.
    double y = height_ - footerHeight_;
    painter.setPen(QPen(kRule, 0.2 * mm_));
    painter.drawLine(QPointF(0, y), QPointF(width_, y));
    y += 1.2 * mm_;

    // The file's first line, the page number at its right, then the rest.
    const QString pagina = QStringLiteral("Página %1 de %2").arg(page + 1).arg(PageCount());
    const double paginaWidth = QFontMetricsF(small_, &device_).horizontalAdvance(pagina);
    PaintText(painter, fileLine_, 0, y, 0, 1);
    painter.setFont(small_);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(width_ - paginaWidth, y + fileLine_.ascent), pagina);
    y += fileLine_.lineHeight;
    // The file's remaining lines, then the state and signature lines, are stacked on the y each
    // PaintText returns.
    y = PaintText(painter, fileLine_, 0, y, 1, static_cast<int>(fileLine_.lines.size()) - 1);
    y = PaintText(painter, stateLine_, 0, y, 0, static_cast<int>(stateLine_.lines.size()));
    PaintText(painter, signatureLine_, 0, y, 0, static_cast<int>(signatureLine_.lines.size()));
}

void Layout::Paint(QPainter& painter) const
{
    // The pages the printer's dialog chose (all when it chose none).
    const QPageRanges ranges = device_.pageRanges();
    bool painted = false;
    // The text of the block being painted, made again from the document.
    int atHand = -1;
    Text text;
    for (size_t p = 0; p < pages_.size(); ++p) {
        if (!ranges.isEmpty() && !ranges.contains(static_cast<int>(p) + 1))
            continue;
        // The device starts on a page already, so a new page is opened only between painted pages.
        if (painted)
            device_.newPage();
        painted = true;
        // The test hook set by SetLayoutHooks runs before anything is drawn on the page.
        if (beforePage_)
            beforePage_(static_cast<int>(p));
        const Page& page = pages_[p];
        PaintPageTop(painter, static_cast<int>(p));
        for (const Lines& lines : page.top)
            PaintLines(painter, lines);
        if (page.headerY >= 0)
            PaintTableHeader(painter, page.headerY);
        for (const Piece& piece : page.pieces) {
            // Consecutive pieces of the same block share one rebuilt text.
            if (piece.block != atHand) {
                atHand = piece.block;
                text = TextToPaint(blocks_[static_cast<size_t>(piece.block)]);
            }
            PaintPiece(painter, piece, text);
        }
        for (const Lines& lines : page.bottom)
            PaintLines(painter, lines);
        PaintFooter(painter, static_cast<int>(p));
    }
}

} // namespace ProposalReport
