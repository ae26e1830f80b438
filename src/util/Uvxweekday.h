#pragma once

#include <QString>
#include <QStringView>

#include <array>

// A day of the week, 1 = Domingo ... 7 = Sábado, with Brazilian Portuguese
// names. Day 0 only in a default-constructed value. Invalid days raise
// Exception "Dia da Semana inválido.".
class TvxWeekday
{
public:
    // Indexed by weekday number; index 0 is never returned.
    static constexpr std::array<QStringView, 8> Weekdays{u"Erro - Dia da Semana inválido",
                                                         u"Domingo",
                                                         u"Segunda",
                                                         u"Terça",
                                                         u"Quarta",
                                                         u"Quinta",
                                                         u"Sexta",
                                                         u"Sábado"};

    TvxWeekday() = default;
    TvxWeekday(int day);
    // By full name or three-letter abbreviation, in any case.
    TvxWeekday(const QString& name);

    int Get() const { return Day; }
    void Set(int day);
    void Set(const TvxWeekday& other);
    void Set(const QString& name);

    static bool IsValid(int day) { return day >= 1 && day <= 7; }
    bool IsValid() const { return IsValid(Day); }

    operator int() const { return Get(); }
    TvxWeekday& operator=(int day);
    TvxWeekday& operator=(const QString& name);
    operator QString() const { return ToStr(); }

    QString ToStr() const;   // Terça
    QString ToTitle() const; // TERÇA
    QString ToDdd() const;   // Ter
    QString ToDDD() const;   // TER

    [[noreturn]] static void Error();

private:
    int Day = 0;
};
