#include "rtl/Dates.h"

#include "rtl/Exceptions.h"

namespace {

constexpr int FirstYear = 1;
constexpr int LastYear = 9999;

} // namespace

QDate EncodeDate(int year, int month, int day)
{
    // The whole int is checked: a year such as 67555 must not wrap round to
    // another valid year.
    if (year >= FirstYear && year <= LastYear && QDate::isValid(year, month, day))
        return QDate(year, month, day);
    throw EConvertError(QStringLiteral("Argumento inválido para codificação de data"));
}

SqlTimeStamp DateTimeToSQLTimeStamp(const QDate& date)
{
    if (!date.isValid() || date.year() < FirstYear || date.year() > LastYear)
        throw EConvertError(QStringLiteral("Data inválida"));
    SqlTimeStamp stamp;
    stamp.year = static_cast<std::int16_t>(date.year());
    stamp.month = static_cast<std::uint16_t>(date.month());
    stamp.day = static_cast<std::uint16_t>(date.day());
    return stamp;
}
