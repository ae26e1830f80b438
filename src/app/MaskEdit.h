#pragma once

#include "app/MaskEditText.h"

#include <QLineEdit>

// A line edit driven by an edit mask of the form "pattern;keep literals;blank"
// ("99.999.999/9999-99;1;_"). Pattern characters: "9" or "0" a digit, "a" or
// "A" a letter or digit, "l" or "L" a letter, ">" upper-cases the letters of
// the positions after it and "<" lower-cases them ("<>" neither), "\" makes
// the next character a literal; any other character is a literal. Every
// position may stay empty. Its text reads as the mask edit's does: every
// literal in place and a space in each unfilled position.
class MaskEdit : public QLineEdit, public MaskEditText
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget* parent = nullptr);

    // Replaces the mask; the characters typed so far go, in order, into the
    // new mask's positions that take them, as many as fit.
    void SetEditMask(const QString& editMask);
    const QString& EditMask() const { return editMask_; }

    // The text in mask form; the plain text when there is no mask.
    QString MaskedText() const override;

    // Shows `text`: a text that sits on the mask (each literal in its place)
    // keeps every character at its own position, gaps included; any other
    // text fills the empty positions in order with the characters that fit.
    void PlaceText(const QString& text) override;

    // The characters of the filled positions, in order.
    QString TypedCharacters() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    enum class Slot : char
    {
        Literal,
        Digit,
        LetterOrDigit,
        Letter
    };

    bool Takes(qsizetype position, QChar c) const;
    bool SitsOnMask(const QString& text) const;
    void FillInOrder(const QString& characters);
    int FirstEmptyPosition() const;
    void MoveToFirstEmptyPosition();

    QString editMask_;
    QList<Slot> slots_;
    QString literals_; // the literal of each literal position, a space elsewhere
    QChar blank_ = QLatin1Char('_');
};
