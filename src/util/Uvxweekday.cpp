/*
 * Holds a weekday number from 1 (Domingo) to 7 (Sábado) and gives its Portuguese name in full, in
 * upper case or in three letters. The setters validate before assigning; ToStr raises the weekday
 * error on day 0.
 */
#include "util/Uvxweekday.h"

#include "rtl/Exceptions.h"

TvxWeekday::TvxWeekday(int day)
{
    Set(day);
}

TvxWeekday::TvxWeekday(const QString& name)
{
    Set(name);
}

void TvxWeekday::Set(int day)
{
    if (!IsValid(day))
        Error();
    Day = day;
}

void TvxWeekday::Set(const TvxWeekday& other)
{
    Day = other.Day;
}

void TvxWeekday::Set(const QString& name)
{
    const QString upper = name.toUpper();
    // Three letters are matched against each day's ToDDD, e.g. "ter" gives 3; other lengths are
    // matched against the upper-cased full names.
    if (upper.size() == 3) {
        for (int i = 1; i <= 7; ++i) {
            if (upper == TvxWeekday(i).ToDDD()) {
                Day = i;
                return;
            }
        }
    } else {
        for (int i = 1; i <= 7; ++i) {
            if (upper == Weekdays[i].toString().toUpper()) {
                Day = i;
                return;
            }
        }
    }
    // No match leaves Day unchanged and raises the weekday error.
    Error();
}

TvxWeekday& TvxWeekday::operator=(int day)
{
    Set(day);
    return *this;
}

TvxWeekday& TvxWeekday::operator=(const QString& name)
{
    Set(name);
    return *this;
}

QString TvxWeekday::ToStr() const
{
    if (Day == 0)
        Error();
    return Weekdays[Day].toString();
}

QString TvxWeekday::ToTitle() const
{
    return ToStr().toUpper();
}

QString TvxWeekday::ToDdd() const
{
    return ToStr().left(3);
}

QString TvxWeekday::ToDDD() const
{
    return ToDdd().toUpper();
}

void TvxWeekday::Error()
{
    throw Exception(QStringLiteral("Dia da Semana inválido."));
}
