/*
 * Decides what keys mean to a grid: which ones leave it and in which direction, which ones an open
 * editor passes back, and whether typed text begins a number.
 */
#include "grid/GridKeys.h"

#include <QKeyEvent>

namespace GridKeys {

int LeaveKey(const QKeyEvent* key)
{
    // Keypad and Shift are masked out so that Shift only picks the direction; e.g. Shift+F6 gives
    // -1.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_F6 && modifiers == Qt::NoModifier)
        return shift ? -1 : 1;
    if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Tab)
        return shift ? -1 : 1;
    if (modifiers == Qt::ControlModifier && key->key() == Qt::Key_Backtab)
        return -1;
    return 0;
}

bool IsEditorKey(const QKeyEvent* key)
{
    if (LeaveKey(key) != 0)
        return true;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Any other Ctrl, Alt or Meta combination stays with the editor.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool StartsNumber(const QString& text)
{
    if (text.size() != 1)
        return false;
    const QChar c = text.front();
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

} // namespace GridKeys
