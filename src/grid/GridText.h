#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QRect;

// Text measuring and drawing shared by the grid's parts.
namespace GridText {

// The height of a text broken into lines at a width (at word boundaries,
// inside a word only when it does not fit), line breaks kept.
int WrappedHeight(const QString& text, const QFont& font, int width);

// Draws a text broken into lines as WrappedHeight measures it, from the top
// of the rectangle, clipped to it.
void DrawWrapped(QPainter* painter, const QRect& rect, const QString& text, const QFont& font,
                 Qt::Alignment horizontal);

} // namespace GridText
