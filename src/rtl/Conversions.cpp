#include "rtl/Conversions.h"

#include "rtl/Exceptions.h"

#include <cstdint>
#include <limits>

int StrToInt(const QString& text)
{
    const auto fail = [&text]() -> int {
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == n)
        return fail();
    std::int64_t value = 0;
    const std::int64_t limit = negative
                                   ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return fail();
        value = value * 10 + (c.unicode() - u'0');
        if (value > limit)
            return fail();
    }
    return static_cast<int>(negative ? -value : value);
}

QString IntToStr(int value)
{
    return QString::number(value);
}
