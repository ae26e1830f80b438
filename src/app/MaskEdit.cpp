/*
 * Turns an edit mask into a Qt input mask and keeps, for each display position, a slot kind and a
 * literal, so that the text can be read back and refilled position by position. SetEditMask
 * rebuilds slots_, literals_ and blank_, then refills the edit with the characters typed under the
 * old mask. MaskedText and TypedCharacters read displayText through Takes, while PlaceText and
 * FillInOrder write by inserting one character at a time at chosen positions. The focus and click
 * handlers bring the cursor back to the first empty position. Constructing an edit installs the
 * accessibility factory.
 */
#include "app/MaskEdit.h"

#include "app/MaskEditAccessible.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QStringList>

namespace {

// Characters with a meaning of their own in Qt's input masks.
bool IsQtMaskSpecial(QChar c)
{
    // A literal that is one of these characters gets a '\' before it in the Qt mask, so Qt shows
    // it as itself.
    static const QString special = QStringLiteral("AaNnXx90DdHhBb#><!;[]{}\\");
    return special.contains(c);
}

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent)
{
    MaskEditAccessible::Install();
}

void MaskEdit::SetEditMask(const QString& editMask)
{
    // The typed characters are read before slots_ changes, because TypedCharacters depends on the
    // old mask.
    const QString typed = TypedCharacters();
    editMask_ = editMask;
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString pattern = parts.value(0);
    const QString blank = parts.value(2);
    // The blank is the first character of the third part; a missing or empty part gives '_'. For
    // example, "99;1;_" splits into "99", "1" and "_".
    blank_ = blank.isEmpty() ? QLatin1Char('_') : blank.front();

    slots_.clear();
    literals_.clear();
    // With an empty pattern, the edit has no mask and simply holds the typed characters.
    if (pattern.isEmpty()) {
        setInputMask(QString());
        setText(typed);
        return;
    }
    QString qtMask;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // Case markers take no display position: they append nothing to slots_ or literals_, so
        // both stay indexed like the display. "<>" becomes Qt's '!', which turns case conversion
        // off.
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            if (c == QLatin1Char('<') && i + 1 < pattern.size() &&
                pattern[i + 1] == QLatin1Char('>')) {
                qtMask += QLatin1Char('!');
                ++i;
            } else {
                qtMask += c;
            }
            continue;
        }
        Slot slot = Slot::Literal;
        QChar qt;
        // Example: "99-9" gives the slots Digit, Digit, Literal, Digit, the Qt mask "00-0" and
        // literals_ "  - ". The Qt classes 0, N and a all allow an empty position.
        if (c == QLatin1Char('9') || c == QLatin1Char('0')) {
            slot = Slot::Digit;
            qt = QLatin1Char('0'); // a digit, not required
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            slot = Slot::LetterOrDigit;
            qt = QLatin1Char('N');
        } else if (c == QLatin1Char('l') || c == QLatin1Char('L')) {
            slot = Slot::Letter;
            qt = QLatin1Char('a');
        }
        if (slot == Slot::Literal) {
            QChar literal = c;
            // A backslash at the very end has no next character, so it stays a literal backslash
            // and is escaped below.
            if (c == QLatin1Char('\\') && i + 1 < pattern.size())
                literal = pattern[++i];
            if (IsQtMaskSpecial(literal))
                qtMask += QLatin1Char('\\');
            qtMask += literal;
            literals_ += literal;
        } else {
            qtMask += qt;
            literals_ += QLatin1Char(' ');
        }
        slots_.append(slot);
    }
    // Example: "99.999;1;_" gives the Qt mask "00.000;_".
    setInputMask(qtMask + QLatin1Char(';') + blank_);
    FillInOrder(typed);
}

bool MaskEdit::Takes(qsizetype position, QChar c) const
{
    // A position past the mask defaults to Literal, so nothing is taken there.
    switch (slots_.value(position, Slot::Literal)) {
    case Slot::Digit:
        return IsAsciiDigit(c);
    case Slot::LetterOrDigit:
        return IsAsciiDigit(c) || IsAsciiLetter(c);
    case Slot::Letter:
        return IsAsciiLetter(c);
    case Slot::Literal:
        break;
    }
    return false;
}

QString MaskEdit::MaskedText() const
{
    if (slots_.isEmpty())
        return text();
    // displayText shows the blank in unfilled positions, and padding covers a shorter display. Any
    // character its slot does not take, such as '_', becomes a space. For example, "12.3__"
    // becomes "12.3  ", and literal positions keep what is shown.
    QString shown = displayText();
    shown.resize(slots_.size(), QLatin1Char(' '));
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        if (slots_[i] != Slot::Literal && !Takes(i, shown[i]))
            shown[i] = QLatin1Char(' ');
    }
    return shown;
}

QString MaskEdit::TypedCharacters() const
{
    if (slots_.isEmpty())
        return text();
    // Example: "12.3  " under "99.999" gives "123".
    const QString shown = MaskedText();
    QString typed;
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        if (slots_[i] != Slot::Literal && shown[i] != QLatin1Char(' '))
            typed += shown[i];
    }
    return typed;
}

bool MaskEdit::SitsOnMask(const QString& text) const
{
    // A text longer than the mask never sits on it, while a shorter one is checked only over its
    // own length. For example, "12.3" sits on "99.999", but "123" fails at position 2.
    if (text.size() > slots_.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (slots_[i] == Slot::Literal && text[i] != literals_[i])
            return false;
    }
    return true;
}

void MaskEdit::PlaceText(const QString& text)
{
    if (slots_.isEmpty()) {
        setText(text);
        return;
    }
    if (!SitsOnMask(text)) {
        FillInOrder(text);
        return;
    }
    // setText() would close the gaps up: place the characters one by one.
    setText(QString());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (slots_[i] != Slot::Literal && Takes(i, text[i])) {
            setCursorPosition(static_cast<int>(i));
            insert(QString(text[i]));
        }
    }
    setCursorPosition(0);
}

void MaskEdit::FillInOrder(const QString& characters)
{
    setText(QString());
    qsizetype position = 0;
    // Literal positions are skipped. A character the next free slot rejects is dropped without
    // moving on, and filling stops at the mask's end. For example, "a12" into "99.99" drops 'a',
    // puts 1 at position 0 and 2 at position 1.
    for (const QChar c : characters) {
        while (position < slots_.size() && slots_[position] == Slot::Literal)
            ++position;
        if (position == slots_.size())
            break;
        if (!Takes(position, c))
            continue;
        setCursorPosition(static_cast<int>(position));
        insert(QString(c));
        ++position;
    }
    setCursorPosition(0);
}

int MaskEdit::FirstEmptyPosition() const
{
    // The result is -1 with no mask, or when every slot is filled.
    if (slots_.isEmpty())
        return -1;
    const QString shown = MaskedText();
    for (qsizetype i = 0; i < slots_.size(); ++i) {
        if (slots_[i] != Slot::Literal && shown[i] == QLatin1Char(' '))
            return static_cast<int>(i);
    }
    return -1;
}

void MaskEdit::MoveToFirstEmptyPosition()
{
    const int empty = FirstEmptyPosition();
    // The cursor only moves back, never forward, and not while text is selected.
    if (empty >= 0 && !hasSelectedText() && cursorPosition() > empty)
        setCursorPosition(empty);
}

void MaskEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A click places the cursor itself; a window coming back keeps it.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason ||
        reason == Qt::PopupFocusReason)
        return;
    // Tab, Backtab, shortcuts and other focus reasons put the cursor on the first empty position.
    const int empty = FirstEmptyPosition();
    if (empty >= 0) {
        deselect();
        setCursorPosition(empty);
    }
}

void MaskEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // The base handler has already placed the cursor at the click; a click past the first empty
    // position snaps back to it.
    if (event->button() == Qt::LeftButton)
        MoveToFirstEmptyPosition();
}
