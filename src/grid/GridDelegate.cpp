/*
 * Sizes and paints the grid's rows for a QTreeView, and edits cells with a line edit. Whole rows
 * are painted by PaintRow, which sends group rows and data rows to their own painters; these walk
 * the header sections themselves and draw the row indicator, grid lines, sums and text. sizeHint
 * takes row heights from RowHeight, and data-row heights are measured lazily into a cache. That
 * cache is cleared per row by InvalidateHeight, or entirely when the record count changes. When
 * GroupRowsFixed is set, a copy of the current group row can be pinned to the top of the viewport.
 * Colors come from the view's GridStyles laid over the palette, with highlights blended in.
 */
#include "grid/GridDelegate.h"

#include "data/MemTable.h"
#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridStyle.h"
#include "grid/GridText.h"
#include "grid/GridViewState.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

#include <limits>

namespace {

constexpr int kIndent = 18;  // the group level's offset of the data rows
constexpr int kPaddingX = 4; // text inside a cell
constexpr int kPaddingY = 3;
constexpr int kButton = 9; // the group rows' expand button

const QColor kGridLine(0xD8, 0xD8, 0xD8);

// Interpolates each channel linearly: amountOfB 0 gives a, and 1 gives b. For example, white and
// black at 0.25 give a grey of 0.75. The result is fully opaque, whatever the alpha of a and b.
QColor Blend(const QColor& a, const QColor& b, qreal amountOfB)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amountOfB,
                            a.greenF() + (b.greenF() - a.greenF()) * amountOfB,
                            a.blueF() + (b.blueF() - a.blueF()) * amountOfB);
}

} // namespace

// Empty input is acceptable, so a cell can be cleared, and a lone "-" is Intermediate. Any other
// character than digits after an optional leading minus is Invalid, including '+' and spaces. A
// value outside the int range is also Invalid: "2147483648" parses as a long long but exceeds the
// int maximum.
QValidator::State IntegerValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Acceptable;
    const qsizetype start = input.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (start == input.size())
        return Intermediate;
    for (qsizetype i = start; i < input.size(); ++i)
        if (input[i] < QLatin1Char('0') || input[i] > QLatin1Char('9'))
            return Invalid;
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return Invalid;
    return Acceptable;
}

// The tree view is the delegate's QObject parent, so the delegate is destroyed with it.
GridDelegate::GridDelegate(GridViewState* view) : QStyledItemDelegate(view->TreeView()), view_(view)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    // Every column is edited with a QLineEdit. Integer columns also get the validator and the
    // right alignment they are painted with.
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(view_->TreeView()->objectName() + QStringLiteral("Editor"));
    editor->setFrame(false);
    editor->setFont(view_->ContentFont());
    if (view_->Model()->IsIntegerColumn(index.column())) {
        editor->setValidator(new IntegerValidator(editor));
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Named after its column, with its row's context, as the cell it edits.
    if (const GridLayout::Column* column = view_->Model()->ColumnAt(index.column()))
        editor->setAccessibleName(column->Caption);
    editor->setAccessibleDescription(index.data(Qt::AccessibleDescriptionRole).toString());
    // The hook runs after all setup, so it can override any of these settings.
    if (OnEditorCreated)
        OnEditorCreated(editor, index);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* lineEdit = static_cast<QLineEdit*>(editor);
    // What the user typed is never replaced by a refresh of the row.
    if (lineEdit->isModified())
        return;
    lineEdit->setText(index.data(Qt::EditRole).toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    // The text is passed on unconverted; the model's setData decides how to convert it or whether
    // to reject it.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    // The editor is inset by 1 pixel at the top and left and 2 pixels at the right and bottom.
    // This leaves the right and bottom grid lines drawn by PaintDataRow uncovered.
    editor->setGeometry(option.rect.adjusted(1, 1, -2, -2));
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(option.rect.width(), RowHeight(index));
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    // There is no fallback to QStyledItemDelegate::eventFilter, so the editor's key handling for
    // commit and close is whatever OnEditorEvent does. Without that hook, no event is filtered.
    return editor && OnEditorEvent && OnEditorEvent(editor, event);
}

// Sizes

void GridDelegate::InvalidateHeight(int row) const
{
    // A row outside the cache is ignored. A height of 0 marks a row as unmeasured.
    if (row >= 0 && row < static_cast<int>(rowHeights_.size()))
        rowHeights_[static_cast<size_t>(row)] = 0;
}

int GridDelegate::GroupRowHeight() const
{
    // One line of the group font plus padding above and below, plus 4 pixels. With a font height
    // of 16, the row is 16 + 6 + 4 = 26.
    return QFontMetrics(view_->GroupFont()).height() + 2 * kPaddingY + 4;
}

int GridDelegate::MeasureRow(int row, const QFont& font) const
{
    const GridModel* model = view_->Model();
    const QHeaderView* header = view_->TreeView()->header();
    // The base height is one line plus padding, plus 1 pixel for the grid line; a font height of
    // 16 gives 23. Without CellAutoHeight, every data row gets this height.
    int height = QFontMetrics(font).height() + 2 * kPaddingY + 1;
    if (!view_->CellAutoHeight())
        return height;
    const int firstVisible = view_->FirstVisibleColumn();
    for (const GridColumn* column : view_->Columns()) {
        const int modelColumn = column->ModelColumn();
        // Integer columns are painted on one line, so they never add height, and hidden columns do
        // not count.
        if (!column->Visible() || model->IsIntegerColumn(modelColumn))
            continue;
        // This width matches the text rectangle of PaintDataRow: the section minus both paddings
        // minus 1 pixel. The first visible column also loses the indent strip. For example, a
        // section 100 pixels wide leaves 91 pixels, or 73 in the first visible column.
        int width = header->sectionSize(modelColumn) - 2 * kPaddingX - 1;
        if (modelColumn == firstVisible)
            width -= kIndent;
        height =
            qMax(height, GridText::WrappedHeight(model->CellText(row, modelColumn), font, width) +
                             2 * kPaddingY + 1);
    }
    return height;
}

int GridDelegate::DataRowHeight(int row) const
{
    const GridModel* model = view_->Model();
    const GridStyles& styles = view_->Styles();
    const MemTable* table = view_->DataSet();
    // An inactive table has no rows, so every data row then measures 0.
    const int rows = table && table->Active() ? table->RecordCount() : 0;
    if (row < 0 || row >= rows)
        return 0;
    // The selected row is measured in its own font, which may be bolder.
    const QModelIndex current = view_->TreeView()->currentIndex();
    // The current row in the selection font is measured on each call and never cached. The cache
    // therefore holds only content-font heights, which stay right as the selection moves.
    if (styles.Selection && styles.Selection->HasFont() && current.isValid() &&
        model->TableRow(current) == row)
        return MeasureRow(row, styles.Selection->Font(view_->TreeView()->font()));
    // Only the record count is checked here. A cell whose text changes while the count stays the
    // same needs InvalidateHeight for its row.
    if (static_cast<int>(rowHeights_.size()) != rows)
        rowHeights_.assign(static_cast<size_t>(rows), 0);
    int& height = rowHeights_[static_cast<size_t>(row)];
    if (height == 0)
        height = MeasureRow(row, view_->ContentFont());
    return height;
}

int GridDelegate::RowHeight(const QModelIndex& index) const
{
    const GridModel* model = view_->Model();
    if (!index.isValid())
        return 0;
    return model->IsGroup(index) ? GroupRowHeight() : DataRowHeight(model->TableRow(index));
}

// Painting

QRect GridDelegate::CellRect(int logical, int top, int height) const
{
    // The section's x position is in viewport coordinates, including scrolling, and the row
    // supplies the top and height.
    const QHeaderView* header = view_->TreeView()->header();
    return QRect(header->sectionViewportPosition(logical), top, header->sectionSize(logical),
                 height);
}

QRect GridDelegate::ExpandButtonRect(const QRect& row) const
{
    const QHeaderView* header = view_->TreeView()->header();
    const int first = view_->FirstVisibleColumn();
    // The button sits centered in the indent strip of the first visible column. With an indent of
    // 18 and a button of 9, it starts 4 pixels in.
    const int left = first >= 0 ? header->sectionViewportPosition(first) : row.left();
    return QRect(left + (kIndent - kButton) / 2, row.top() + (row.height() - kButton) / 2, kButton,
                 kButton);
}

void GridDelegate::PaintIndicator(QPainter* painter, const QRect& cell, bool current,
                                  bool editing) const
{
    // The indicator cell is drawn as a raised button: a light top edge and mid-toned right and
    // bottom edges. A glyph is added only for the current or edited row, and the pencil takes
    // precedence over the arrow.
    const QPalette& pal = view_->TreeView()->palette();
    painter->fillRect(cell, pal.color(QPalette::Button));
    painter->setPen(pal.color(QPalette::Light));
    painter->drawLine(cell.topLeft(), cell.topRight());
    painter->setPen(pal.color(QPalette::Mid));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (!current && !editing)
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The glyphs below are drawn in coordinates centered on the cell.
    painter->translate(QRectF(cell).center());
    painter->setPen(Qt::NoPen);
    painter->setBrush(pal.color(QPalette::ButtonText));
    if (editing) {
        // A pencil, point down to the left.
        painter->rotate(-45);
        painter->drawRect(QRectF(-3.0, -2.0, 9.0, 4.0));
        QPainterPath point;
        point.moveTo(-4.0, -2.0);
        point.lineTo(-7.5, 0.0);
        point.lineTo(-4.0, 2.0);
        point.closeSubpath();
        painter->drawPath(point);
    } else {
        // A triangle 5 pixels wide and 9 pixels tall, pointing right.
        QPainterPath arrow;
        arrow.moveTo(-2.5, -4.5);
        arrow.lineTo(2.5, 0.0);
        arrow.lineTo(-2.5, 4.5);
        arrow.closeSubpath();
        painter->drawPath(arrow);
    }
    painter->restore();
}

void GridDelegate::PaintGroupRow(QPainter* painter, const QRect& row,
                                 const QModelIndex& index) const
{
    const GridModel* model = view_->Model();
    const QHeaderView* header = view_->TreeView()->header();
    const GridStyles& styles = view_->Styles();
    const QPalette& pal = view_->TreeView()->palette();
    // A group row's model row is its group number, the same number that GroupIndex and GroupText
    // take.
    const int group = index.row();
    const QModelIndex current = view_->TreeView()->currentIndex();
    const bool focused = current.isValid() && model->IsGroup(current) && current.row() == group;
    const GridStyle* style = styles.Group;
    const QColor text =
        style ? style->TextColor(pal, pal.color(QPalette::Text)) : pal.color(QPalette::Text);
    QColor back =
        style ? style->Color(pal, pal.color(QPalette::Window)) : pal.color(QPalette::Window);
    // The blend is stronger while the tree has focus: 30% of the highlight, against 15% without
    // focus.
    if (focused)
        back = Blend(back, pal.color(QPalette::Highlight),
                     view_->TreeView()->hasFocus() ? 0.30 : 0.15);

    const int first = view_->FirstVisibleColumn();
    const int left = first >= 0 ? header->sectionViewportPosition(first) : row.left();
    // The band starts at the first visible column, leaving the indicator column to PaintIndicator.
    const QRect band(left, row.top(), row.right() - left + 1, row.height());
    painter->fillRect(band, back);
    painter->setPen(kGridLine.darker(115));
    painter->drawLine(band.bottomLeft(), band.bottomRight());
    // A group row shows at most the arrow, never the pencil.
    PaintIndicator(painter, CellRect(GridModel::IndicatorColumn, row.top(), row.height()), focused,
                   false);

    // The expand button.
    const QRect button = ExpandButtonRect(row);
    painter->setPen(pal.color(QPalette::Dark));
    painter->setBrush(pal.color(QPalette::Base));
    // The rectangle is shrunk by 1 pixel because drawRect with a 1-pixel pen covers one more pixel
    // each way.
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    painter->setPen(pal.color(QPalette::ButtonText));
    const QPoint center = button.center();
    painter->drawLine(center.x() - 2, center.y(), center.x() + 2, center.y());
    // The horizontal stroke is always drawn, and the vertical stroke is added while the group is
    // collapsed, making a plus. Expansion is read from the column-0 sibling.
    if (!view_->TreeView()->isExpanded(index.siblingAtColumn(0)))
        painter->drawLine(center.x(), center.y() - 2, center.x(), center.y() + 2);

    // The sums, each under its column; the text stops where they start.
    int textRight = band.right() - kPaddingX;
    // The sum style falls back to the group style, and then to the plain group font and text
    // color.
    const GridStyle* summaryStyle = styles.GroupSummary ? styles.GroupSummary : style;
    painter->setFont(summaryStyle ? summaryStyle->Font(view_->GroupFont()) : view_->GroupFont());
    painter->setPen(summaryStyle ? summaryStyle->TextColor(pal, text) : text);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || !model->HasGroupSummary(logical))
            continue;
        const QRect cell = CellRect(logical, row.top(), row.height());
        // textRight keeps the leftmost sum's left edge minus padding. For example, with the band's
        // right edge at 500 and a sum section starting at 300, the group text stops at 296.
        textRight = qMin(textRight, cell.left() - kPaddingX);
        painter->drawText(cell.adjusted(kPaddingX, 0, -kPaddingX - 1, 0),
                          Qt::AlignRight | Qt::AlignVCenter,
                          model->GroupSummaryText(group, logical));
    }

    const QFont font = view_->GroupFont();
    painter->setFont(font);
    painter->setPen(text);
    const int textLeft = left + kIndent + 2;
    // The width is clamped at 0 when sums reach into the text area, and the text is elided to fit.
    const QRect textRect(textLeft, row.top(), qMax(0, textRight - textLeft), row.height());
    painter->drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(model->GroupText(group), Qt::ElideRight, textRect.width()));
}

void GridDelegate::PaintDataRow(QPainter* painter, const QRect& row, const QModelIndex& index) const
{
    const GridModel* model = view_->Model();
    const QHeaderView* header = view_->TreeView()->header();
    const GridStyles& styles = view_->Styles();
    const QPalette& pal = view_->TreeView()->palette();
    const int tableRow = model->TableRow(index);
    const MemTable* table = view_->DataSet();
    const QModelIndex current = view_->TreeView()->currentIndex();
    // The row is selected when the current index is a data row of the same table row, whatever its
    // column.
    const bool selected =
        current.isValid() && !model->IsGroup(current) && model->TableRow(current) == tableRow;
    // The pencil shows only while the table is in Edit state with its current row on this row.
    const bool editing =
        table && table->State() == DataSetState::Edit && table->CurrentRow() == tableRow;

    // Row parity is taken from the table row, not from the screen position: table row 3 uses
    // ContentOdd when that style is set.
    const GridStyle* plain =
        (tableRow % 2 == 1 && styles.ContentOdd) ? styles.ContentOdd : styles.Content;
    // The selection style supplies the font. Its colors are laid over the plain ones: text goes
    // from plain to selection, and the background is the plain color blended 22% (12% without
    // focus) with the highlight, unless the selection style's color replaces it.
    const GridStyle* style = selected && styles.Selection ? styles.Selection : plain;
    QFont font = style ? style->Font(view_->ContentFont()) : view_->ContentFont();
    const QColor defaultText = pal.color(QPalette::Text);
    QColor text = plain ? plain->TextColor(pal, defaultText) : defaultText;
    QColor back = plain ? plain->Color(pal, pal.color(QPalette::Base)) : pal.color(QPalette::Base);
    if (selected) {
        if (style)
            text = style->TextColor(pal, text);
        const QColor highlight = Blend(back, pal.color(QPalette::Highlight),
                                       view_->TreeView()->hasFocus() ? 0.22 : 0.12);
        back = style ? style->Color(pal, highlight) : highlight;
    }
    // The first visible column's indent strip takes the group background, so data rows read as
    // nested under the group band.
    const QColor groupBack = styles.Group ? styles.Group->Color(pal, pal.color(QPalette::Window))
                                          : pal.color(QPalette::Window);

    const int firstVisible = view_->FirstVisibleColumn();
    const int focusColumn = view_->FocusColumn();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QRect cell = CellRect(logical, row.top(), row.height());
        if (logical == GridModel::IndicatorColumn) {
            PaintIndicator(painter, cell, selected, editing);
            continue;
        }
        QRect content = cell;
        if (logical == firstVisible) {
            painter->fillRect(QRect(cell.left(), cell.top(), kIndent, cell.height()), groupBack);
            content.setLeft(cell.left() + kIndent);
        }
        painter->fillRect(content, back);
        painter->setPen(kGridLine);
        // Only the right and bottom lines are drawn; the neighbors above and to the left supply
        // the others.
        painter->drawLine(content.topRight(), content.bottomRight());
        painter->drawLine(content.bottomLeft(), content.bottomRight());

        const QRect textRect =
            content.adjusted(kPaddingX, kPaddingY, -kPaddingX - 1, -kPaddingY - 1);
        const QString value = model->CellText(tableRow, logical);
        painter->setPen(text);
        painter->setFont(font);
        // These three cases match MeasureRow: integers go right-aligned on one line,
        // CellAutoHeight wraps the text, and otherwise the text is elided on one line.
        if (model->IsIntegerColumn(logical)) {
            painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, value);
        } else if (view_->CellAutoHeight()) {
            GridText::DrawWrapped(painter, textRect, value, font, Qt::AlignLeft);
        } else {
            painter->drawText(
                textRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(value, Qt::ElideRight, textRect.width()));
        }
        // The focus frame is drawn only in the column FocusColumn reports, on the selected row,
        // and while the tree has focus.
        if (selected && logical == focusColumn && view_->TreeView()->hasFocus()) {
            painter->setPen(QPen(pal.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(content.adjusted(0, 0, -2, -2));
        }
    }
}

void GridDelegate::PaintRow(QPainter* painter, const QRect& row, const QModelIndex& index) const
{
    // Saving and restoring keeps the pens, brushes and fonts set by one row from reaching the
    // next.
    painter->save();
    if (view_->Model()->IsGroup(index))
        PaintGroupRow(painter, row, index);
    else
        PaintDataRow(painter, row, index);
    painter->restore();
}

int GridDelegate::PinnedGroup() const
{
    const GridModel* model = view_->Model();
    // Nothing is pinned unless GroupRowsFixed is set and groups exist. Nothing is pinned either
    // when no row is at the top, or when the top row is itself a group row.
    if (!view_->GroupRowsFixed() || model->GroupCount() == 0)
        return -1;
    const QModelIndex top = view_->TreeView()->indexAt(QPoint(0, 0));
    if (!top.isValid() || model->IsGroup(top))
        return -1;
    return model->GroupOf(top);
}

QRect GridDelegate::PinnedGroupRect() const
{
    if (PinnedGroup() < 0)
        return QRect();
    const QTreeView* tree = view_->TreeView();
    const int height = GroupRowHeight();
    // The pinned row starts at the viewport's top by default.
    int top = 0;
    // The next group's row pushes it up as it comes near.
    QModelIndex item = tree->indexAt(QPoint(0, 0));
    // This walks the rows below the top one until a row starts at or below the pinned height,
    // checking at most 64 rows. When a group row is found first, the pinned row's top becomes
    // negative. For example, with a height of 26 and the next group at y 10, the top is -16.
    for (int guard = 0; guard < 64; ++guard) {
        item = tree->indexBelow(item);
        if (!item.isValid())
            break;
        const QRect rect = tree->visualRect(item.siblingAtColumn(0));
        if (rect.top() >= height)
            break;
        if (view_->Model()->IsGroup(item)) {
            top = rect.top() - height;
            break;
        }
    }
    return QRect(0, top, tree->viewport()->width(), height);
}

void GridDelegate::PaintPinnedGroup(QPainter* painter) const
{
    const int group = PinnedGroup();
    if (group < 0)
        return;
    const QRect rect = PinnedGroupRect();
    // PaintRow is given the group's own index, so the pinned copy looks like that group's row,
    // with a dark line added under it.
    PaintRow(painter, rect, view_->Model()->GroupIndex(group));
    painter->setPen(view_->TreeView()->palette().color(QPalette::Dark));
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}
