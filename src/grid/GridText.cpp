/*
 * Measures and draws word-wrapped text through QTextLayout. Both entry points pass the text
 * through ForLayout and then through the same Layout routine, so drawn text breaks into exactly
 * the lines whose height WrappedHeight reports.
 */
#include "grid/GridText.h"

#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QTextOption>

namespace {

// QTextLayout breaks lines only at the Unicode line separator.
QString ForLayout(const QString& text)
{
    // Carriage returns are dropped so that "\r\n" gives one break, not two; each remaining '\n'
    // then becomes the separator QTextLayout breaks at.
    QString result = text;
    result.remove(QLatin1Char('\r'));
    result.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return result;
}

int Layout(QTextLayout& layout, int width, Qt::Alignment horizontal)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(horizontal);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A zero or negative width is laid out as 1, so the loop still ends with one narrow line
        // per character or so.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    // Rounded up so a total such as 31.2 gives 32 and the last line is never cut off.
    return qCeil(height);
}

} // namespace

int GridText::WrappedHeight(const QString& text, const QFont& font, int width)
{
    QTextLayout layout(ForLayout(text), font);
    return Layout(layout, width, Qt::AlignLeft);
}

void GridText::DrawWrapped(QPainter* painter, const QRect& rect, const QString& text,
                           const QFont& font, Qt::Alignment horizontal)
{
    QTextLayout layout(ForLayout(text), font);
    // The height is not needed here; text below the rectangle's bottom is cut by the clip instead.
    Layout(layout, rect.width(), horizontal);
    // Saving and restoring keeps the narrowed clip from affecting later painting.
    painter->save();
    painter->setClipRect(rect, Qt::IntersectClip);
    layout.draw(painter, rect.topLeft());
    painter->restore();
}
