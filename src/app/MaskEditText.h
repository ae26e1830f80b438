#pragma once

#include <QString>

// The text of a mask edit in mask form, as its accessible interface reads and
// writes it: the interface knows the edit by this and by its line edit only.
class MaskEditText
{
public:
    // The text in mask form; the plain text when there is no mask.
    virtual QString MaskedText() const = 0;
    // Shows `text` as the mask edit places a text.
    virtual void PlaceText(const QString& text) = 0;

protected:
    ~MaskEditText() = default;
};
