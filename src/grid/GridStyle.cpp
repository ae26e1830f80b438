/*
 * Resolves a style's optional font and colours against the values a caller passes as fallbacks. A
 * colour is stored either as a fixed colour or as a palette role. GridStyles picks each grid
 * part's font from its style, or else from the base font.
 */
#include "grid/GridStyle.h"

GridStyle::GridStyle(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

QColor GridStyle::Resolve(const std::optional<StyleColor>& color, const QPalette& palette,
                          const QColor& fallback)
{
    if (!color)
        return fallback;
    // A role takes precedence over the stored colour; setting a role stores an invalid QColor
    // beside it.
    if (color->role != QPalette::NoRole)
        return palette.color(color->role);
    return color->color;
}

QColor GridStyle::TextColor(const QPalette& palette, const QColor& fallback) const
{
    return Resolve(text_, palette, fallback);
}

QColor GridStyle::Color(const QPalette& palette, const QColor& fallback) const
{
    return Resolve(background_, palette, fallback);
}

StyleRepository::StyleRepository(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
}

GridStyle* StyleRepository::CreateStyle(const QString& name)
{
    // The repository is the style's QObject parent, so the style is deleted with it.
    return new GridStyle(name, this);
}

QFont GridStyles::ContentFont(const QFont& base) const
{
    return Content ? Content->Font(base) : base;
}

QFont GridStyles::HeaderFont(const QFont& base) const
{
    return Header ? Header->Font(base) : base;
}

QFont GridStyles::FooterFont(const QFont& base) const
{
    return Footer ? Footer->Font(base) : base;
}

QFont GridStyles::GroupFont(const QFont& base) const
{
    if (Group && Group->HasFont())
        return Group->Font(base);
    // A group style without its own font gets the content font, which is the content style's font
    // if set, made bold.
    QFont bold = ContentFont(base);
    bold.setBold(true);
    return bold;
}
