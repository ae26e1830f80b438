#pragma once

#include "report/ProposalReport.h"
#include "rtl/Exceptions.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;

// The document's pages: its texts laid out on a paged device's pages, each
// wrapped within the page and flowing over as many pages as it takes
// (ReportLayout.cpp, ReportPagination.cpp), then painted (ReportPainting.cpp).
namespace ProposalReport {

inline const QColor kRed(0xB0, 0x00, 0x00);
inline const QColor kRule(0x80, 0x80, 0x80);
inline const QColor kHeaderFill(0xE4, 0xE4, 0xE4);
inline const QColor kGroupFill(0xF2, 0xF2, 0xF2);
inline const QColor kGray(0x55, 0x55, 0x55);

// The most pages a document has: the layout of a longer one stops there and
// refuses it, so that its time and memory stay bounded.
inline constexpr int kMaxPages = 10000;

// A document that would pass the page limit, refused before any page is
// painted. Message() is the sentence for a box; Reason() the same without
// the capital and the final stop, to follow "could not write the PDF: ".
class ETooManyPages : public Exception
{
public:
    explicit ETooManyPages(int limit);

    int Limit() const { return limit_; }
    QString Reason() const;

private:
    int limit_;
};

// For tests: a smaller page limit (0: kMaxPages), and a function called with
// the page's index before each page is painted (memory running out is raised
// from it).
struct LayoutHooks
{
    int maxPages = 0;
    std::function<void(int page)> beforePage;
};
void SetLayoutHooks(LayoutHooks hooks);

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
    // Lays the document out; raises ETooManyPages past the page limit.
    Layout(const Document& document, QPagedPaintDevice& device);
    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    void Paint(QPainter& painter) const;

    // Where the parts lie, in device units from the top left of the
    // printable area: the footer's top (its rule), the body's top on a page
    // (below the running head and the draft notice), the left of the
    // numbers' columns.
    double FooterTop() const { return height_ - footerHeight_; }
    double BodyTop(int page) const { return Top(page); }
    double NumbersLeft() const { return questionWidth_; }

private:
    enum class Kind
    {
        Group,
        Question,
        TotalMaximum,
        TotalSupplier,
    };

    // A row of the table: a factor's, a question's or a total's. Its text
    // is made again when painted: only its lines are kept.
    struct Block
    {
        Kind kind = Kind::Question;
        int factor = 0;
        int question = 0;
        Text text;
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

    // Lines of one of the page's own texts (heading, signature, note); no
    // text: the signature's rule, `width` long.
    struct Lines
    {
        const Text* text = nullptr;
        int first = 0;
        int count = 0;
        double x = 0;
        double y = 0;
        double width = 0;
        bool centred = false;
    };

    struct Page
    {
        std::vector<Lines> top;
        double headerY = -1; // the table header's top, or -1 without it
        std::vector<Piece> pieces;
        std::vector<Lines> bottom;
    };

    // ReportLayout.cpp
    Text MakeText(const QString& text, const QFont& font, double width,
                  const QColor& color = Qt::black) const;
    QString BlockText(const Block& block) const;
    QString BlockNumber(const Block& block, bool supplier) const;
    Text TextToPaint(const Block& block) const;
    std::optional<Block> MakeBlock(size_t factor, int question) const;
    void MakeFooter();

    // ReportPagination.cpp
    double PieceHeight(const Block& block, int lines) const;
    double Top(int page) const;
    void Paginate();
    void NewPage(bool table);
    void PlaceText(std::vector<Lines> Page::*part, const Text& text, double x, double width,
                   bool centred, double after, double& paintY);
    void PlaceRows();
    void PlaceSignature();

    // ReportPainting.cpp
    void PaintPageTop(QPainter& painter, int page) const;
    void PaintTableHeader(QPainter& painter, double y) const;
    void PaintPiece(QPainter& painter, const Piece& piece, const Text& text) const;
    void PaintLines(QPainter& painter, const Lines& lines) const;
    void PaintFooter(QPainter& painter, int page) const;
    double PaintText(QPainter& painter, const Text& text, double x, double y, int first, int count,
                     Qt::Alignment align = Qt::AlignLeft, double width = 0) const;

    const Document& document_;
    QPagedPaintDevice& device_;
    QDateTime generatedAt_;
    int maxPages_ = kMaxPages;
    std::function<void(int page)> beforePage_;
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

    // The footer: the file's line (the page number at its right), the
    // fingerprint's or the draft's, the signature's.
    Text fileLine_;
    Text stateLine_;
    Text signatureLine_;
    double footerHeight_ = 0;
    double bottom_ = 0;

    std::vector<Text> signature_;
    double signatureHeight_ = 0;
    // The signature's line when too long for the footer: whole at the end.
    Text note_;

    std::vector<Block> blocks_;
    std::vector<Page> pages_;
    double y_ = 0;
    double pageTop_ = 0;
};

} // namespace ProposalReport
