#include "report/ReportLayout.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>

#include <algorithm>
#include <cmath>

namespace ProposalReport {
namespace {

// Where text drawn line by line from y ends, added up as painting adds it.
double Advance(double y, double lineHeight, int lines)
{
    for (int i = 0; i < lines; ++i)
        y += lineHeight;
    return y;
}

} // namespace

double Layout::PieceHeight(const Block& block, int lines) const
{
    return 2 * cellPadY_ + block.text.lineHeight * lines;
}

// The top of a page's body: below the running head (after the first page)
// and the draft notice.
double Layout::Top(int page) const
{
    double y = 0;
    if (page > 0)
        y += runningHead_.lineHeight + 1.5 * mm_;
    if (document_.draft)
        y += bannerHeight_ + gap_;
    return y;
}

void Layout::NewPage(bool table)
{
    if (PageCount() >= maxPages_)
        throw ETooManyPages(maxPages_);
    Page& page = pages_.emplace_back();
    y_ = Top(PageCount() - 1);
    if (table) {
        page.headerY = y_;
        y_ += headerHeight_;
    }
    pageTop_ = y_;
}

// Puts the text's lines in `part` of the pages from y_ on: whole where it
// fits, else as many lines a page as fit, on new pages without the table;
// then leaves `after` below it. `paintY` follows y_ as painting adds it up.
void Layout::PlaceText(std::vector<Lines> Page::*part, const Text& text, double x, double width,
                       bool centred, double after, double& paintY)
{
    const int lines = static_cast<int>(text.lines.size());
    if (y_ + text.Height() <= bottom_) {
        (pages_.back().*part).push_back(Lines{&text, 0, lines, x, paintY, width, centred});
        paintY = Advance(paintY, text.lineHeight, lines) + after;
        y_ += text.Height() + after;
        return;
    }
    int first = 0;
    while (first < lines) {
        int fit = static_cast<int>(std::floor((bottom_ - y_) / text.lineHeight + 1e-9));
        if (fit <= 0) {
            if (y_ > pageTop_) {
                NewPage(false);
                paintY = y_;
                continue;
            }
            fit = 1; // a page too small for one line: one line anyway
        }
        const int count = std::min(fit, lines - first);
        (pages_.back().*part).push_back(Lines{&text, first, count, x, paintY, width, centred});
        paintY = Advance(paintY, text.lineHeight, count);
        y_ = paintY;
        first += count;
        if (first < lines) {
            NewPage(false);
            paintY = y_;
        }
    }
    paintY += after;
    y_ = paintY;
}

void Layout::Paginate()
{
    NewPage(false);
    // The heading, over more pages when its texts are that long.
    double paintY = y_;
    for (const Text& text : titleBlock_)
        PlaceText(&Page::top, text, 0, width_, false, 0.8 * mm_, paintY);
    y_ += gap_;
    // The table's header and first line, on the next page when they do not
    // fit below the heading.
    const double firstLine = QFontMetricsF(bold_, &device_).lineSpacing();
    if (y_ + headerHeight_ + 2 * cellPadY_ + firstLine > bottom_ && y_ > pageTop_) {
        NewPage(true);
    } else {
        pages_.back().headerY = y_;
        y_ += headerHeight_;
        pageTop_ = y_;
    }
    PlaceRows();
    PlaceSignature();
}

void Layout::PlaceRows()
{
    // A full page after the first: what a block that fits no page must share.
    const double capacity = bottom_ - (Top(1) + headerHeight_);
    // Rows are made one ahead of the one placed: a group needs its first
    // question's height. A row placed keeps its lines only.
    std::optional<Block> next = MakeBlock(0, -1);
    size_t factor = 0;
    int question = -1;
    // The row after a group (or the first total): its room was found with
    // the group's, so that a group never ends a page.
    bool keptWithLast = false;
    while (next) {
        Block block = std::move(*next);
        if (factor < document_.factors.size() &&
            question + 1 >= static_cast<int>(document_.factors[factor].questions.size())) {
            ++factor;
            question = -1;
        } else {
            ++question;
        }
        next = MakeBlock(factor, question);

        const int lines = static_cast<int>(block.text.lines.size());
        const double full = PieceHeight(block, lines);
        double need = full;
        if (block.keepWithNext && next) {
            // A group starts a page with its first question, at least its
            // first line when the question is longer than a page.
            const double whole = PieceHeight(*next, static_cast<int>(next->text.lines.size()));
            need += full + whole <= capacity ? whole : PieceHeight(*next, 1);
        }
        if (!keptWithLast && y_ + std::min(need, capacity) > bottom_ && y_ > pageTop_)
            NewPage(true);
        keptWithLast = block.keepWithNext;
        const int index = static_cast<int>(blocks_.size());
        int first = 0;
        while (first < lines) {
            const double room = bottom_ - y_ - 2 * cellPadY_;
            int fit = static_cast<int>(std::floor(room / block.text.lineHeight + 1e-9));
            if (fit <= 0) {
                if (y_ > pageTop_) {
                    NewPage(true);
                    continue;
                }
                fit = 1; // a page too small for one line: one line anyway
            }
            const int count = std::min(fit, lines - first);
            pages_.back().pieces.push_back(Piece{index, first, count, y_});
            y_ += PieceHeight(block, count);
            first += count;
            if (first < lines)
                NewPage(true);
        }
        block.text.text = QString();
        blocks_.push_back(std::move(block));
    }
}

void Layout::PlaceSignature()
{
    y_ += 2 * gap_;
    const double width = std::min(width_, 110 * mm_);
    const double left = (width_ - width) / 2;
    const Text& place = signature_[0];
    const Text& name = signature_[1];
    // Kept together when it fits a page; else its first lines together, the
    // rest flowing over the pages.
    if (signatureHeight_ <= bottom_ - Top(1)) {
        if (y_ + signatureHeight_ > bottom_)
            NewPage(false);
    } else if (y_ + place.Height() + 13 * mm_ + name.lineHeight > bottom_ && y_ > pageTop_) {
        NewPage(false);
    }
    double paintY = y_;
    PlaceText(&Page::bottom, place, 0, width_, false, 0, paintY);
    paintY += 12 * mm_;
    pages_.back().bottom.push_back(Lines{nullptr, 0, 0, left, paintY, width, false});
    paintY += 1 * mm_;
    y_ = paintY;
    for (size_t i = 1; i < signature_.size(); ++i)
        PlaceText(&Page::bottom, signature_[i], left, width, true, 0, paintY);
    if (!note_.lines.empty()) {
        y_ += 2 * gap_;
        paintY = y_;
        PlaceText(&Page::bottom, note_, 0, width_, false, 0, paintY);
    }
}

} // namespace ProposalReport
