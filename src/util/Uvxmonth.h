#pragma once

#include "rtl/Dates.h"

#include <QDate>
#include <QString>
#include <QStringView>

#include <array>

// A month of a year, with Brazilian Portuguese names. Month 0 only in a
// default-constructed value; the year is never checked. Invalid months raise
// Exception "Mês inválido.".
class TvxMonth
{
public:
    // Indexed by month number; index 0 is never returned.
    static constexpr std::array<QStringView, 13> Months{u"Erro - Mês Inválido",
                                                        u"Janeiro",
                                                        u"Fevereiro",
                                                        u"Março",
                                                        u"Abril",
                                                        u"Maio",
                                                        u"Junho",
                                                        u"Julho",
                                                        u"Agosto",
                                                        u"Setembro",
                                                        u"Outubro",
                                                        u"Novembro",
                                                        u"Dezembro"};
    // February as 28: GetDays adds the leap day.
    static constexpr std::array<int, 13> MonthDays{0,  31, 28, 31, 30, 31, 30,
                                                   31, 31, 30, 31, 30, 31};

    TvxMonth() = default;
    TvxMonth(int month, int year);
    // By full name or three-letter abbreviation, in any case.
    TvxMonth(const QString& name, int year);

    int Get() const { return Month; }
    void Set(int month);
    // Copies the other value's month, not its year.
    void Set(const TvxMonth& other);
    void Set(const QString& name);

    static bool IsValid(int month) { return month >= 1 && month <= 12; }
    bool IsValid() const { return IsValid(Month); }

    operator int() const { return Get(); }
    TvxMonth& operator=(int month);
    TvxMonth& operator=(const QString& name);
    operator QString() const { return ToStr(); }

    void SetYear(int year) { Year = year; }
    int GetYear() const { return Year; }

    [[noreturn]] static void Error();

    QString ToStr() const;   // Março
    QString ToTitle() const; // MARÇO
    QString ToMmm() const;   // Mar
    QString ToMMM() const;   // MAR

    QString DeJaneiro() const;        // Janeiro a Março / 2019
    QString DeJANEIRO() const;        // JANEIRO A MARÇO / 2019
    QString DeJan() const;            // Jan a Mar / 2019
    QString DeJAN() const;            // JAN a MAR / 2019
    QString ToLast12() const;         // Abril de 2018 a Março de 2019
    QString ToLAST12() const;         // ABRIL DE 2018 A MARÇO DE 2019
    QString ToShortLast12() const;    // Abr / 2018 a Mar / 2019
    QString ToSHORTLAST12() const;    // ABR / 2018 a MAR / 2019
    QString GetEmData(int day) const; // Em 5 Mar 2019
    QString GetEmData() const;        // Em 31 Mar 2019

    int GetDays() const;
    // The year of the first month of the twelve that end with this one.
    int GetPrevYear() const;
    // The first month of the twelve that end with this one, with year 0.
    TvxMonth GetMesInicialPrevYear() const;
    TvxMonth GetMesAnterior() const;

    // The date on this month's day; day 0 is the month's last day. A day the
    // month lacks, or a year outside 1 to 9999, raises EConvertError.
    QDate ToDate(int day) const;
    SqlTimeStamp ToSqlDate(int day) const;

private:
    int Month = 0;
    int Year = 0;
};
