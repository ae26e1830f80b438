#include "app/MaskEdit.h"

#include <QStringList>

namespace {

// Characters with a meaning of their own in Qt's input masks.
bool IsQtMaskSpecial(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx90DdHhBb#><!;[]{}\\");
    return special.contains(c);
}

} // namespace

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {}

void MaskEdit::SetEditMask(const QString& editMask)
{
    editMask_ = editMask;
    const QStringList parts = editMask.split(QLatin1Char(';'));
    pattern_ = parts.value(0);
    const QString blank = parts.value(2);
    blank_ = blank.isEmpty() ? QLatin1Char('_') : blank.front();

    if (pattern_.isEmpty()) {
        setInputMask(QString());
        return;
    }
    QString qtMask;
    for (const QChar c : std::as_const(pattern_)) {
        if (c == QLatin1Char('9')) {
            qtMask += QLatin1Char('0'); // a digit, not required
        } else {
            if (IsQtMaskSpecial(c))
                qtMask += QLatin1Char('\\');
            qtMask += c;
        }
    }
    setInputMask(qtMask + QLatin1Char(';') + blank_);
}

QString MaskEdit::Text() const
{
    if (pattern_.isEmpty())
        return text();
    QString shown = displayText();
    shown.resize(pattern_.size(), QLatin1Char(' '));
    for (qsizetype i = 0; i < pattern_.size(); ++i) {
        if (pattern_[i] == QLatin1Char('9') && !shown[i].isDigit())
            shown[i] = QLatin1Char(' ');
    }
    return shown;
}

void MaskEdit::SetText(const QString& text)
{
    if (pattern_.isEmpty()) {
        setText(text);
        return;
    }
    // setText() would close the gaps up: place the digits one by one instead.
    setText(QString());
    const qsizetype n = qMin(text.size(), pattern_.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (pattern_[i] == QLatin1Char('9') && text[i].isDigit() && text[i].unicode() < 128) {
            setCursorPosition(static_cast<int>(i));
            insert(QString(text[i]));
        }
    }
    setCursorPosition(0);
}
