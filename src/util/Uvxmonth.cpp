/*
 * Holds a month number and a year and turns them into Portuguese names, period labels and dates.
 * Set validates the month from a number or a name; every text method goes through ToStr, which
 * raises the month error on month 0, and ToDate builds a QDate in which day 0 means the month's
 * last day.
 */
#include "util/Uvxmonth.h"

#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <limits>

namespace {

// The year before, where one exists: the year is never checked, so its
// lowest value has none.
int YearBefore(int year)
{
    // Subtracting 1 from the lowest int would overflow, so that year raises ERangeError instead.
    if (year == std::numeric_limits<int>::min())
        throw ERangeError(QStringLiteral("Ano fora do intervalo: ") + IntToStr(year));
    return year - 1;
}

bool IsLeapYear(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

TvxMonth::TvxMonth(int month, int year)
{
    Set(month);
    SetYear(year);
}

TvxMonth::TvxMonth(const QString& name, int year)
{
    Set(name);
    SetYear(year);
}

void TvxMonth::Set(int month)
{
    if (!IsValid(month))
        Error();
    Month = month;
}

void TvxMonth::Set(const TvxMonth& other)
{
    Month = other.Month;
}

void TvxMonth::Set(const QString& name)
{
    const QString upper = name.toUpper();
    // Three letters are compared with each month's ToMMM, e.g. "mar" becomes "MAR" and matches
    // month 3; any other length is compared with the upper-cased full names.
    if (upper.size() == 3) {
        for (int i = 1; i <= 12; ++i) {
            if (upper == TvxMonth(i, 0).ToMMM()) {
                Month = i;
                return;
            }
        }
    } else {
        for (int i = 1; i <= 12; ++i) {
            if (upper == Months[i].toString().toUpper()) {
                Month = i;
                return;
            }
        }
    }
    Error();
}

TvxMonth& TvxMonth::operator=(int month)
{
    Set(month);
    return *this;
}

TvxMonth& TvxMonth::operator=(const QString& name)
{
    Set(name);
    return *this;
}

void TvxMonth::Error()
{
    throw Exception(QStringLiteral("Mês inválido."));
}

QString TvxMonth::ToStr() const
{
    if (Month == 0)
        Error();
    return Months[Month].toString();
}

QString TvxMonth::ToTitle() const
{
    return ToStr().toUpper();
}

QString TvxMonth::ToMmm() const
{
    return ToStr().left(3);
}

QString TvxMonth::ToMMM() const
{
    return ToMmm().toUpper();
}

QString TvxMonth::DeJaneiro() const
{
    return Months[1].toString() + QStringLiteral(" a ") + ToStr() + QStringLiteral(" / ") +
           IntToStr(Year);
}

QString TvxMonth::DeJANEIRO() const
{
    return DeJaneiro().toUpper();
}

QString TvxMonth::DeJan() const
{
    return TvxMonth(1, 0).ToMmm() + QStringLiteral(" a ") + ToMmm() + QStringLiteral(" / ") +
           IntToStr(Year);
}

QString TvxMonth::DeJAN() const
{
    return TvxMonth(1, 0).ToMMM() + QStringLiteral(" a ") + ToMMM() + QStringLiteral(" / ") +
           IntToStr(Year);
}

QString TvxMonth::ToLast12() const
{
    // For Março 2019 the first month is Abril and its year 2018, giving "Abril de 2018 a Março de
    // 2019".
    return GetMesInicialPrevYear().ToStr() + QStringLiteral(" de ") + IntToStr(GetPrevYear()) +
           QStringLiteral(" a ") + ToStr() + QStringLiteral(" de ") + IntToStr(Year);
}

QString TvxMonth::ToLAST12() const
{
    return ToLast12().toUpper();
}

QString TvxMonth::ToShortLast12() const
{
    return GetMesInicialPrevYear().ToMmm() + QStringLiteral(" / ") + IntToStr(GetPrevYear()) +
           QStringLiteral(" a ") + ToMmm() + QStringLiteral(" / ") + IntToStr(Year);
}

QString TvxMonth::ToSHORTLAST12() const
{
    return GetMesInicialPrevYear().ToMMM() + QStringLiteral(" / ") + IntToStr(GetPrevYear()) +
           QStringLiteral(" a ") + ToMMM() + QStringLiteral(" / ") + IntToStr(Year);
}

QString TvxMonth::GetEmData(int day) const
{
    return QStringLiteral("Em ") + IntToStr(day) + QLatin1Char(' ') + ToMmm() + QLatin1Char(' ') +
           IntToStr(Year);
}

QString TvxMonth::GetEmData() const
{
    return GetEmData(GetDays());
}

int TvxMonth::GetDays() const
{
    if (Month == 0)
        Error();
    // Only February depends on the year: Fevereiro 2024 gives 29, Fevereiro 2023 gives 28.
    if (Month == 2 && IsLeapYear(Year))
        return 29;
    return MonthDays[Month];
}

int TvxMonth::GetPrevYear() const
{
    // Twelve months ending in Dezembro start in Janeiro of the same year; any other end month
    // starts in the year before.
    return Month == 12 ? Year : YearBefore(Year);
}

TvxMonth TvxMonth::GetMesInicialPrevYear() const
{
    // Month % 12 + 1 is the month after this one, wrapping 12 to 1: Março gives Abril, Dezembro
    // gives Janeiro.
    return TvxMonth(Month % 12 + 1, 0);
}

TvxMonth TvxMonth::GetMesAnterior() const
{
    // Janeiro steps back to Dezembro of the previous year.
    if (Month == 1)
        return TvxMonth(12, YearBefore(Year));
    return TvxMonth(Month - 1, Year);
}

QDate TvxMonth::ToDate(int day) const
{
    // Day 0 becomes the month's length, so Fevereiro 2024 with day 0 gives 29 February 2024.
    return EncodeDate(Year, Month, day == 0 ? GetDays() : day);
}

SqlTimeStamp TvxMonth::ToSqlDate(int day) const
{
    return DateTimeToSQLTimeStamp(ToDate(day));
}
