#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>

#include <optional>

// A look for one part of a grid: font, text colour and background colour.
// What a style leaves unset is the grid's own.
class GridStyle : public QObject
{
    Q_OBJECT
public:
    explicit GridStyle(const QString& name, QObject* parent = nullptr);

    bool HasFont() const { return font_.has_value(); }
    QFont Font(const QFont& fallback) const { return font_.value_or(fallback); }
    void SetFont(const QFont& font) { font_ = font; }

    // A colour is fixed, or taken from a role of the widget's palette (the
    // system colours, such as the window text colour).
    void SetTextColor(const QColor& color) { text_ = StyleColor{color, QPalette::NoRole}; }
    void SetTextColor(QPalette::ColorRole role) { text_ = StyleColor{QColor(), role}; }

    bool HasColor() const { return background_.has_value(); }
    QColor TextColor(const QPalette& palette, const QColor& fallback) const;
    QColor Color(const QPalette& palette, const QColor& fallback) const;

private:
    struct StyleColor
    {
        QColor color;
        QPalette::ColorRole role = QPalette::NoRole;
    };
    static QColor Resolve(const std::optional<StyleColor>& color, const QPalette& palette,
                          const QColor& fallback);

    std::optional<QFont> font_;
    std::optional<StyleColor> text_;
    std::optional<StyleColor> background_;
};

// Owns a set of styles, each found by its name.
class StyleRepository : public QObject
{
    Q_OBJECT
public:
    explicit StyleRepository(const QString& name, QObject* parent = nullptr);

    GridStyle* CreateStyle(const QString& name);
};

// The styles a grid view uses; any of them may be left unset.
struct GridStyles
{
    GridStyle* Content = nullptr;      // every cell
    GridStyle* ContentOdd = nullptr;   // cells of odd rows
    GridStyle* Header = nullptr;       // column headers
    GridStyle* Footer = nullptr;       // the footer
    GridStyle* Group = nullptr;        // group rows
    GridStyle* GroupSummary = nullptr; // sums in the group rows
    GridStyle* Selection = nullptr;    // the selected row

    // The fonts of the grid's parts, where unset the grid's own font `base`
    // (for the group rows a bold content font).
    QFont ContentFont(const QFont& base) const;
    QFont HeaderFont(const QFont& base) const;
    QFont FooterFont(const QFont& base) const;
    QFont GroupFont(const QFont& base) const;
};
