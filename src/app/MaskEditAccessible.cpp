/*
 * Gives mask edits an accessibility interface that reports the masked text and lets assistive
 * tools set it through PlaceText. Install registers a factory once per process. The factory builds
 * the interface for any QLineEdit that is also a MaskEditText and returns nullptr otherwise, so
 * other objects get their usual interface. Text queries read MaskedText, while selection, cursor
 * and insertion calls go straight to the edit.
 */
#include "app/MaskEditAccessible.h"

#include "app/MaskEditText.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace {

// Any line edit that is also a MaskEditText, whatever its class.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* edit = qobject_cast<QLineEdit*>(object);
    auto* text = dynamic_cast<MaskEditText*>(object);
    // Both casts must succeed; nullptr leaves the object to the other factories and Qt's own
    // interfaces.
    return edit && text ? new MaskEditAccessible(edit, text) : nullptr;
}

} // namespace

MaskEditAccessible::MaskEditAccessible(QLineEdit* edit, MaskEditText* text)
    : QAccessibleWidget(edit, QAccessible::EditableText), text_(text)
{
}

void MaskEditAccessible::Install()
{
    // A function-local static is initialised once, so the first MaskEdit registers the factory and
    // later constructors do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

QLineEdit* MaskEditAccessible::edit() const
{
    // widget() is the edit passed to the constructor.
    return static_cast<QLineEdit*>(widget());
}

QString MaskEditAccessible::Shown() const
{
    return text_->MaskedText();
}

void* MaskEditAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString MaskEditAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return Shown();
    return QAccessibleWidget::text(type);
}

void MaskEditAccessible::setText(QAccessible::Text type, const QString& text)
{
    // A read-only edit, or any text type other than Value, goes to the base class.
    if (type == QAccessible::Value && !edit()->isReadOnly())
        text_->PlaceText(text);
    else
        QAccessibleWidget::setText(type, text);
}

QAccessible::State MaskEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit()->isReadOnly();
    state.readOnly = edit()->isReadOnly();
    state.selectableText = true;
    state.focusable = true;
    return state;
}

void MaskEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // Both offsets are 0 when there is no selection or for any index other than 0, since a line
    // edit has at most one selection.
    if (selectionIndex != 0 || !edit()->hasSelectedText())
        return;
    *startOffset = edit()->selectionStart();
    *endOffset = *startOffset + edit()->selectionLength();
}

int MaskEditAccessible::selectionCount() const
{
    return edit()->hasSelectedText() ? 1 : 0;
}

void MaskEditAccessible::addSelection(int startOffset, int endOffset)
{
    // With only one selection possible, adding a selection replaces the current one.
    setSelection(0, startOffset, endOffset);
}

void MaskEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        edit()->deselect();
}

void MaskEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        edit()->setSelection(startOffset, endOffset - startOffset);
}

int MaskEditAccessible::cursorPosition() const
{
    return edit()->cursorPosition();
}

void MaskEditAccessible::setCursorPosition(int position)
{
    edit()->setCursorPosition(position);
}

QString MaskEditAccessible::text(int startOffset, int endOffset) const
{
    const QString shown = Shown();
    // A negative end, or one past the end, becomes the length; a negative start, or one not before
    // the end, gives an empty text. For example, with "12.3  " shown, text(2, -1) gives ".3  ".
    if (endOffset < 0 || endOffset > shown.size())
        endOffset = static_cast<int>(shown.size());
    if (startOffset < 0 || startOffset >= endOffset)
        return QString();
    return shown.mid(startOffset, endOffset - startOffset);
}

int MaskEditAccessible::characterCount() const
{
    return static_cast<int>(Shown().size());
}

QRect MaskEditAccessible::characterRect(int offset) const
{
    // Measured from the caret, whose place the edit knows, scrolling included.
    const QString shown = edit()->displayText();
    if (offset < 0 || offset >= shown.size())
        return QRect();
    const QFontMetrics metrics = edit()->fontMetrics();
    const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretX = caret.center().x();
    // Example: with the caret centre at x 50, offset 3 and the cursor at 1, x is 50 plus the width
    // of "12." less the width of "1".
    const int x = caretX + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(edit()->cursorPosition()));
    const QRect local(x, caret.top(), metrics.horizontalAdvance(shown.at(offset)), caret.height());
    return QRect(edit()->mapToGlobal(local.topLeft()), local.size());
}

int MaskEditAccessible::offsetAtPoint(const QPoint& point) const
{
    // The global point is mapped into the edit's coordinates before asking for the position there.
    return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
}

void MaskEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    // endIndex is ignored; QLineEdit scrolls to keep its cursor visible, which brings the start
    // into view.
    edit()->setCursorPosition(startIndex);
}

QString MaskEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

void MaskEditAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void MaskEditAccessible::insertText(int offset, const QString& text)
{
    if (edit()->isReadOnly())
        return;
    // insert applies the input mask as typing does, unlike PlaceText.
    edit()->setCursorPosition(offset);
    edit()->insert(text);
}

void MaskEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    if (edit()->isReadOnly())
        return;
    // Selecting the range and inserting replaces it; an empty text, as from deleteText, just
    // removes the range.
    edit()->setSelection(startOffset, endOffset - startOffset);
    edit()->insert(text);
}
