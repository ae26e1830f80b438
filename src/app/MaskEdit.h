#pragma once

#include <QLineEdit>

// A line edit driven by an edit mask of the form "pattern;keep literals;blank"
// ("99.999.999/9999-99;1;_"): each "9" is a digit position that may stay
// empty, other pattern characters are literals. Its text reads as the mask
// edit's does: every literal in place and a space in each unfilled position.
class MaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MaskEdit(QWidget* parent = nullptr);

    void SetEditMask(const QString& editMask);
    const QString& EditMask() const { return editMask_; }

    // The text in mask form; the plain text when there is no mask.
    QString Text() const;

    // Puts each character of `text` at its own position, gaps included: a
    // digit at a digit position is kept, anything else there leaves it empty.
    void SetText(const QString& text);

private:
    QString editMask_;
    QString pattern_;
    QChar blank_ = QLatin1Char('_');
};
