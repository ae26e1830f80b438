#pragma once

#include "report/ProposalReport.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// The document's pages: its rows laid out on a paged device's pages
// (ReportLayout.cpp), then painted (ReportPainting.cpp).
namespace ProposalReport {

inline const QColor kRed(0xB0, 0x00, 0x00);
inline const QColor kRule(0x80, 0x80, 0x80);
inline const QColor kHeaderFill(0xE4, 0xE4, 0xE4);
inline const QColor kGroupFill(0xF2, 0xF2, 0xF2);
inline const QColor kGray(0x55, 0x55, 0x55);

// A text in one font, broken into lines no wider than a width.
struct Text
{
    QFont font;
    QColor color = Qt::black;
    QString text;
    std::vector<std::pair<int, int>> lines; // start, length
    double lineHeight = 0;
    double ascent = 0;

    double Height() const { return lineHeight * static_cast<double>(lines.size()); }

    QString Line(size_t i) const
    {
        QString line = text.mid(lines[i].first, lines[i].second);
        while (!line.isEmpty() && (line.back() == QChar::LineSeparator || line.back().isSpace()))
            line.chop(1);
        return line;
    }
};

class Layout
{
public:
    Layout(const Document& document, QPagedPaintDevice& device);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    void Paint(QPainter& painter) const;

private:
    enum class Kind
    {
        Group,
        Question,
        TotalMaximum,
        TotalSupplier,
    };

    // A row of the table: its text in the question column, its numbers.
    struct Block
    {
        Kind kind = Kind::Question;
        Text text;
        QString maximum;
        QString supplier;
        bool keepWithNext = false;
    };

    // The part of a block on one page: `count` lines from `first`.
    struct Piece
    {
        int block = 0;
        int first = 0;
        int count = 0;
        double y = 0;
    };

    struct Page
    {
        std::vector<Piece> pieces;
        double headerY = -1; // the table header's top, or -1 without it
        double signatureY = -1;
    };

    Text MakeText(const QString& text, const QFont& font, double width,
                  const QColor& color = Qt::black) const;
    double PieceHeight(const Block& block, int lines) const;
    double Top(int page) const;
    void Paginate();
    void NewPage(bool table);

    void PaintPageTop(QPainter& painter, int page) const;
    void PaintTableHeader(QPainter& painter, double y) const;
    void PaintPiece(QPainter& painter, const Piece& piece) const;
    void PaintSignature(QPainter& painter, double y) const;
    void PaintFooter(QPainter& painter, int page) const;
    double PaintText(QPainter& painter, const Text& text, double x, double y, int first, int count,
                     Qt::Alignment align = Qt::AlignLeft, double width = 0) const;

    const Document& document_;
    QPagedPaintDevice& device_;
    QDateTime generatedAt_;
    double mm_ = 1; // device pixels per millimetre
    double width_ = 0;
    double height_ = 0;

    // Columns: question, maximum, supplier.
    double numberWidth_ = 0;
    double questionWidth_ = 0;
    double pad_ = 0;
    double cellPadY_ = 0;
    double gap_ = 0;

    QFont body_, bold_, small_, smallBold_, header_, title_, heading_;

    std::vector<Text> titleBlock_;
    Text banner_;
    double bannerHeight_ = 0;
    Text runningHead_;
    double headerHeight_ = 0;
    double footerHeight_ = 0;
    double bottom_ = 0;
    std::vector<Text> signature_;
    double signatureHeight_ = 0;

    std::vector<Block> blocks_;
    std::vector<Page> pages_;
    double y_ = 0;
    double tableTop_ = 0;
};

} // namespace ProposalReport
