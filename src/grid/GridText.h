#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRect;

// Text measuring, drawing and formatting shared by the grid's parts.
namespace GridText {

// Formats a sum with a display format of '#' (an optional digit) and '0' (a
// digit always shown): digits only, no separators. With no '0' in the
// format a zero shows as an empty text.
QString FormatNumber(qint64 value, const QString& format);

// The height of a text broken into lines at a width (at word boundaries,
// inside a word only when it does not fit), line breaks kept.
int WrappedHeight(const QString& text, const QFont& font, int width);

// Draws a text broken into lines as WrappedHeight measures it, from the top
// of the rectangle, clipped to it.
void DrawWrapped(QPainter* painter, const QRect& rect, const QString& text, const QFont& font,
                 Qt::Alignment horizontal);

} // namespace GridText
