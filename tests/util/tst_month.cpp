/*
 * Tests TvxMonth, a value that holds a month number and a year. The tests cover building and
 * setting it from numbers or Portuguese names, the error for an invalid month, and the full,
 * upper-case and three-letter texts. They also cover the period texts, day counts with leap years,
 * the previous month and the first month of a twelve-month span, conversion to QDate and
 * SqlTimeStamp, and which initialisations compile. MessageOf runs a lambda and yields the message
 * of what it threw; it is compared with kNoException wherever nothing should be thrown. Each
 * data-driven test reads the rows of its paired _data slot through QFETCH.
 */
#include "Raised.h"
#include "rtl/Exceptions.h"
#include "util/Uvxmonth.h"

#include <QTest>

#include <limits>
#include <type_traits>

namespace {

// Expected messages, compared word for word. The first is raised by any operation on an invalid
// month, the second by the date encoder in toDate.
const QString InvalidMonth = QStringLiteral("Mês inválido.");
const QString DateError = QStringLiteral("Argumento inválido para codificação de data");

} // namespace

// Whether "T value = {A(), B()};" compiles.
template <typename T, typename A, typename B>
constexpr bool ListInitialisable = requires(void (*take)(T), A a, B b)
{
    // take({a, b}) copy-list-initialises a T parameter from the braced pair, so the concept holds
    // only for a non-explicit constructor taking those two types. The call is only checked for
    // validity, never run.
    take({a, b});
};

class TestMonth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultValueHasNoMonth()
    {
        // A default month has number 0 and year 0, and every text, day-count, period and date
        // operation below throws the invalid-month message instead of giving a value.
        const TvxMonth month;
        QCOMPARE(month.Get(), 0);
        QCOMPARE(month.GetYear(), 0);
        QVERIFY(!month.IsValid());
        QCOMPARE(MessageOf([&] { month.ToStr(); }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.ToMMM(); }), InvalidMonth);
        // The implicit conversion to QString is checked the same way.
        QCOMPARE(MessageOf([&] { QString name = month; }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.GetDays(); }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.GetEmData(); }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.DeJaneiro(); }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.ToLast12(); }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.GetMesAnterior(); }), InvalidMonth);
        QCOMPARE(MessageOf([&] { month.ToDate(0); }), InvalidMonth);
    }

    void numbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("valid");
        // Rows on both sides of each edge of the range 1 to 12.
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("12") << 12 << true;
        QTest::newRow("13") << 13 << false;
        QTest::newRow("-1") << -1 << false;
    }

    // Constructor, Set and operator= check the number; a refused one leaves
    // the value as it was.
    void numbers()
    {
        QFETCH(int, number);
        QFETCH(bool, valid);
        QCOMPARE(TvxMonth::IsValid(number), valid);
        // Constructing a temporary checks only the number; 2019 is a year that is never checked.
        QCOMPARE(MessageOf([&] { TvxMonth(number, 2019); }), valid ? kNoException : InvalidMonth);

        TvxMonth month(5, 2019);
        QCOMPARE(MessageOf([&] { month.Set(number); }), valid ? kNoException : InvalidMonth);
        // A refused Set keeps the old value: for example, number 13 throws and Get still gives 5.
        QCOMPARE(month.Get(), valid ? number : 5);
        // Reset, so the operator= check starts from the same value as the Set check.
        month.Set(5);
        QCOMPARE(MessageOf([&] { month = number; }), valid ? kNoException : InvalidMonth);
        QCOMPARE(int(month), valid ? number : 5);
        // Neither Set nor assignment touches the year.
        QCOMPARE(month.GetYear(), 2019);
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number"); // 0: refused
        // Names match in any letter case, either in full or as the three-letter abbreviation. They
        // must match exactly: no trimming, no missing cedilla, no period, no other length and no
        // English name.
        QTest::newRow("março") << QStringLiteral("março") << 3;
        QTest::newRow("MARÇO") << QStringLiteral("MARÇO") << 3;
        QTest::newRow("Março") << QStringLiteral("Março") << 3;
        QTest::newRow("mar") << QStringLiteral("mar") << 3;
        QTest::newRow("MAR") << QStringLiteral("MAR") << 3;
        QTest::newRow("dezembro") << QStringLiteral("dezembro") << 12;
        QTest::newRow("DeZeMbRo") << QStringLiteral("DeZeMbRo") << 12;
        QTest::newRow("DEZ") << QStringLiteral("DEZ") << 12;
        QTest::newRow("fev") << QStringLiteral("fev") << 2;
        QTest::newRow("Ago") << QStringLiteral("Ago") << 8;
        QTest::newRow("maio") << QStringLiteral("maio") << 5;
        QTest::newRow("Marco without cedilla") << QStringLiteral("Marco") << 0;
        QTest::newRow("leading space") << QStringLiteral(" Março") << 0;
        QTest::newRow("trailing space") << QStringLiteral("Dezembro ") << 0;
        QTest::newRow("Mar.") << QStringLiteral("Mar.") << 0;
        QTest::newRow("two letters") << QStringLiteral("ma") << 0;
        QTest::newRow("three letters of no month") << QStringLiteral("xyz") << 0;
        QTest::newRow("four letters") << QStringLiteral("Janu") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("English") << QStringLiteral("March") << 0;
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        // Valid rows expect no exception and also run the checks inside the lambda. Refused rows
        // expect the message to be thrown before those checks can run.
        const QString expectedError = number ? kNoException : InvalidMonth;
        QCOMPARE(MessageOf([&] {
                     const TvxMonth month(name, 2019);
                     QCOMPARE(month.Get(), number);
                     QCOMPARE(month.GetYear(), 2019);
                 }),
                 expectedError);

        TvxMonth month(7, 2019);
        QCOMPARE(MessageOf([&] { month.Set(name); }), expectedError);
        // After a refused name the month is still 7.
        QCOMPARE(month.Get(), number ? number : 7);
        month.Set(7);
        QCOMPARE(MessageOf([&] { month = name; }), expectedError);
        QCOMPARE(month.Get(), number ? number : 7);
    }

    void texts_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("mmm");
        QTest::addColumn<QString>("MMM");
        // These are UTF-8 source strings, so fromUtf8 is needed to keep the cedilla in Março.
        const char* names[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                               "Maio",     "Junho",     "Julho",    "Agosto",
                               "Setembro", "Outubro",   "Novembro", "Dezembro"};
        const char* titles[] = {"JANEIRO",  "FEVEREIRO", "MARÇO",    "ABRIL",
                                "MAIO",     "JUNHO",     "JULHO",    "AGOSTO",
                                "SETEMBRO", "OUTUBRO",   "NOVEMBRO", "DEZEMBRO"};
        const char* abbreviations[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                       "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
        for (int i = 0; i < 12; ++i) {
            const QString mmm = QString::fromUtf8(abbreviations[i]);
            // Each row is named after its abbreviation, and the all-caps form is derived from it:
            // for example, Mar gives MAR.
            QTest::newRow(abbreviations[i]) << i + 1 << QString::fromUtf8(names[i])
                                            << QString::fromUtf8(titles[i]) << mmm << mmm.toUpper();
        }
    }

    void texts()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, mmm);
        QFETCH(QString, MMM);
        const TvxMonth month(number, 2019);
        QCOMPARE(month.ToStr(), name);
        QCOMPARE(QString(month), name);
        QCOMPARE(month.ToTitle(), title);
        QCOMPARE(month.ToMmm(), mmm);
        QCOMPARE(month.ToMMM(), MMM);
        // Round trip: the upper-case name and the lower-case abbreviation parse back to the same
        // number, here with year 0.
        QCOMPARE(TvxMonth(title, 0).Get(), number);
        QCOMPARE(TvxMonth(mmm.toLower(), 0).Get(), number);
    }

    void periods_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("year");
        QTest::addColumn<QStringList>("texts");
        // Nine texts per row, in the order the test lists them. First comes the span from January
        // to this month in four forms. Then come the twelve months ending with this one, in four
        // forms. Last is the last day of the month. For March 2019 the twelve months start at
        // April 2018, while the short forms keep a lower-case connecting word.
        QTest::newRow("March 2019") << 3 << 2019
                                    << QStringList{QStringLiteral("Janeiro a Março / 2019"),
                                                   QStringLiteral("JANEIRO A MARÇO / 2019"),
                                                   QStringLiteral("Jan a Mar / 2019"),
                                                   QStringLiteral("JAN a MAR / 2019"),
                                                   QStringLiteral("Abril de 2018 a Março de 2019"),
                                                   QStringLiteral("ABRIL DE 2018 A MARÇO DE 2019"),
                                                   QStringLiteral("Abr / 2018 a Mar / 2019"),
                                                   QStringLiteral("ABR / 2018 a MAR / 2019"),
                                                   QStringLiteral("Em 31 Mar 2019")};
        QTest::newRow("December 2019")
            << 12 << 2019
            << QStringList{QStringLiteral("Janeiro a Dezembro / 2019"),
                           QStringLiteral("JANEIRO A DEZEMBRO / 2019"),
                           QStringLiteral("Jan a Dez / 2019"),
                           QStringLiteral("JAN a DEZ / 2019"),
                           QStringLiteral("Janeiro de 2019 a Dezembro de 2019"),
                           QStringLiteral("JANEIRO DE 2019 A DEZEMBRO DE 2019"),
                           QStringLiteral("Jan / 2019 a Dez / 2019"),
                           QStringLiteral("JAN / 2019 a DEZ / 2019"),
                           QStringLiteral("Em 31 Dez 2019")};
        QTest::newRow("January 2020")
            << 1 << 2020
            << QStringList{QStringLiteral("Janeiro a Janeiro / 2020"),
                           QStringLiteral("JANEIRO A JANEIRO / 2020"),
                           QStringLiteral("Jan a Jan / 2020"),
                           QStringLiteral("JAN a JAN / 2020"),
                           QStringLiteral("Fevereiro de 2019 a Janeiro de 2020"),
                           QStringLiteral("FEVEREIRO DE 2019 A JANEIRO DE 2020"),
                           QStringLiteral("Fev / 2019 a Jan / 2020"),
                           QStringLiteral("FEV / 2019 a JAN / 2020"),
                           QStringLiteral("Em 31 Jan 2020")};
        // February 2020 ends on the 29th because 2020 is a leap year.
        QTest::newRow("February 2020")
            << 2 << 2020
            << QStringList{QStringLiteral("Janeiro a Fevereiro / 2020"),
                           QStringLiteral("JANEIRO A FEVEREIRO / 2020"),
                           QStringLiteral("Jan a Fev / 2020"),
                           QStringLiteral("JAN a FEV / 2020"),
                           QStringLiteral("Março de 2019 a Fevereiro de 2020"),
                           QStringLiteral("MARÇO DE 2019 A FEVEREIRO DE 2020"),
                           QStringLiteral("Mar / 2019 a Fev / 2020"),
                           QStringLiteral("MAR / 2019 a FEV / 2020"),
                           QStringLiteral("Em 29 Fev 2020")};
        // Year 0 is printed as 0 and the year before it as -1, so no year is skipped around zero.
        QTest::newRow("year 0 and negative years")
            << 1 << 0
            << QStringList{QStringLiteral("Janeiro a Janeiro / 0"),
                           QStringLiteral("JANEIRO A JANEIRO / 0"),
                           QStringLiteral("Jan a Jan / 0"),
                           QStringLiteral("JAN a JAN / 0"),
                           QStringLiteral("Fevereiro de -1 a Janeiro de 0"),
                           QStringLiteral("FEVEREIRO DE -1 A JANEIRO DE 0"),
                           QStringLiteral("Fev / -1 a Jan / 0"),
                           QStringLiteral("FEV / -1 a JAN / 0"),
                           QStringLiteral("Em 31 Jan 0")};
    }

    void periods()
    {
        QFETCH(int, number);
        QFETCH(int, year);
        QFETCH(QStringList, texts);
        const TvxMonth month(number, year);
        const QStringList made{month.DeJaneiro(),     month.DeJANEIRO(),     month.DeJan(),
                               month.DeJAN(),         month.ToLast12(),      month.ToLAST12(),
                               month.ToShortLast12(), month.ToSHORTLAST12(), month.GetEmData()};
        QCOMPARE(made, texts);
    }

    void emDataOnAGivenDay()
    {
        // The day is printed as given and not checked, so -1 appears in the text.
        QCOMPARE(TvxMonth(3, 2019).GetEmData(5), QStringLiteral("Em 5 Mar 2019"));
        QCOMPARE(TvxMonth(3, 2019).GetEmData(-1), QStringLiteral("Em -1 Mar 2019"));
    }

    void februaryDays_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("days");
        // Leap years follow the Gregorian rule: divisible by 4 is a leap year, by 100 is not, and
        // by 400 is again. For example, 1900 has 28 days and 2000 has 29. The negative year -4
        // follows the same rule.
        QTest::newRow("2019") << 2019 << 28;
        QTest::newRow("2020") << 2020 << 29;
        QTest::newRow("2100") << 2100 << 28;
        QTest::newRow("2000") << 2000 << 29;
        QTest::newRow("1900") << 1900 << 28;
        QTest::newRow("2400") << 2400 << 29;
        QTest::newRow("-4") << -4 << 29;
    }

    void februaryDays()
    {
        QFETCH(int, year);
        QFETCH(int, days);
        QCOMPARE(TvxMonth(2, year).GetDays(), days);
        QCOMPARE(TvxMonth(1, year).GetDays(), 31);
        QCOMPARE(TvxMonth(4, year).GetDays(), 30);
    }

    void calendar_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("prevYear");
        QTest::addColumn<int>("firstOfTwelve");
        QTest::addColumn<int>("previousMonth");
        QTest::addColumn<int>("previousYear");
        QTest::newRow("March 2019") << 3 << 2019 << 2018 << 4 << 2 << 2019;
        QTest::newRow("December 2019") << 12 << 2019 << 2019 << 1 << 11 << 2019;
        QTest::newRow("January 2020") << 1 << 2020 << 2019 << 2 << 12 << 2019;
    }

    void calendar()
    {
        QFETCH(int, number);
        QFETCH(int, year);
        QFETCH(int, prevYear);
        QFETCH(int, firstOfTwelve);
        QFETCH(int, previousMonth);
        QFETCH(int, previousYear);
        const TvxMonth month(number, year);
        // The previous year is the year of the first of the twelve months ending here. March 2019
        // starts at April 2018, giving 2018. December 2019 starts at January 2019, giving 2019.
        // January 2020 starts at February 2019, giving 2019.
        QCOMPARE(month.GetPrevYear(), prevYear);
        QCOMPARE(month.GetMesInicialPrevYear().Get(), firstOfTwelve);
        // In every row the first month of the twelve carries year 0, not the previous year;
        // toDateOnTheFirstOfTwelveFails relies on this.
        QCOMPARE(month.GetMesInicialPrevYear().GetYear(), 0);
        QCOMPARE(month.GetMesAnterior().Get(), previousMonth);
        QCOMPARE(month.GetMesAnterior().GetYear(), previousYear);
    }

    // The year is never checked, but the year before the lowest one does not exist.
    void yearBeforeTheLowest()
    {
        constexpr int lowest = std::numeric_limits<int>::min();
        // January needs December of lowest minus one, and March's twelve months need April of
        // lowest minus one. Both years lie outside int, so ERangeError is thrown. December's
        // twelve months start in January of the same year, and March's previous month is in the
        // same year, so those two succeed.
        QVERIFY_THROWS_EXCEPTION(ERangeError, TvxMonth(1, lowest).GetMesAnterior());
        QVERIFY_THROWS_EXCEPTION(ERangeError, TvxMonth(3, lowest).ToLast12());
        QCOMPARE(TvxMonth(12, lowest).GetPrevYear(), lowest);
        QCOMPARE(TvxMonth(3, lowest).GetMesAnterior().GetYear(), lowest);
    }

    void toDate_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("date"); // invalid: the date encoder refuses it
        // Day 0 stands for the last day of the month, for example 30 for April and 29 for February
        // 2020.
        QTest::newRow("March 2019, last day") << 3 << 2019 << 0 << QDate(2019, 3, 31);
        QTest::newRow("March 2019, day 15") << 3 << 2019 << 15 << QDate(2019, 3, 15);
        QTest::newRow("April 2019, last day") << 4 << 2019 << 0 << QDate(2019, 4, 30);
        QTest::newRow("February 2020, last day") << 2 << 2020 << 0 << QDate(2020, 2, 29);
        QTest::newRow("February 2019, last day") << 2 << 2019 << 0 << QDate(2019, 2, 28);
        // Days past the end of the month, negative days and year 0 are refused. So is 67555, which
        // does not fit the 16-bit signed year of SqlTimeStamp.
        QTest::newRow("April 31") << 4 << 2019 << 31 << QDate();
        QTest::newRow("February 29, 2019") << 2 << 2019 << 29 << QDate();
        QTest::newRow("negative day") << 4 << 2019 << -1 << QDate();
        QTest::newRow("year 0") << 4 << 0 << 1 << QDate();
        QTest::newRow("year 0, last day") << 4 << 0 << 0 << QDate();
        QTest::newRow("year past 16 bits") << 3 << 2019 + 65536 << 15 << QDate();
    }

    void toDate()
    {
        QFETCH(int, number);
        QFETCH(int, year);
        QFETCH(int, day);
        QFETCH(QDate, date);
        const TvxMonth month(number, year);
        if (date.isValid()) {
            QCOMPARE(month.ToDate(day), date);
            // The expected stamp is built from the same date, so ToSqlDate must agree with ToDate
            // for every valid row.
            SqlTimeStamp stamp;
            stamp.year = static_cast<std::int16_t>(date.year());
            stamp.month = static_cast<std::uint16_t>(date.month());
            stamp.day = static_cast<std::uint16_t>(date.day());
            QVERIFY(month.ToSqlDate(day) == stamp);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, month.ToDate(day));
            QVERIFY_THROWS_EXCEPTION(EConvertError, month.ToSqlDate(day));
            // Besides the exception type, the message must be the date encoder's own.
            QCOMPARE(MessageOf([&] { month.ToDate(day); }), DateError);
        }
    }

    void toDateOnTheFirstOfTwelveFails()
    {
        // The first of the twelve months carries year 0, which the date encoder refuses, as in the
        // year 0 rows.
        const TvxMonth first = TvxMonth(3, 2019).GetMesInicialPrevYear();
        QVERIFY_THROWS_EXCEPTION(EConvertError, first.ToDate(0));
    }

    void setFromAnotherValueKeepsTheYear()
    {
        TvxMonth month(3, 2019);
        // Setting from another month copies only its number, so the year stays 2019. Setting from
        // a default month gives 0 without throwing, unlike Set(0) with an int.
        month.Set(TvxMonth(11, 1999));
        QCOMPARE(month.Get(), 11);
        QCOMPARE(month.GetYear(), 2019);
        month.Set(TvxMonth());
        QCOMPARE(month.Get(), 0);
        QVERIFY(!month.IsValid());
    }

    void isAPlainValue()
    {
        // The copy is independent: changing month afterwards leaves copy at April 2019.
        TvxMonth month(QStringLiteral("abr"), 2019);
        const TvxMonth copy = month;
        month = 5;
        month.SetYear(2020);
        QCOMPARE(copy.Get(), 4);
        QCOMPARE(copy.GetYear(), 2019);
        QCOMPARE(month.ToStr(), QStringLiteral("Maio"));
        QCOMPARE(month.GetYear(), 2020);
    }

    // A month number or name with its year converts to a month wherever a
    // month is wanted ("TvxMonth month = {3, 2019};"); a number alone does not.
    void numberOrNameWithYearConverts()
    {
        QVERIFY((ListInitialisable<TvxMonth, int, int>));
        QVERIFY((ListInitialisable<TvxMonth, QString, int>));
        // A number alone does not convert implicitly, while the two-argument forms above may be
        // used in braced initialisation.
        QVERIFY((!std::is_convertible_v<int, TvxMonth>));
        const TvxMonth month = {QStringLiteral("mar"), 2019};
        QCOMPARE(month.DeJaneiro(), QStringLiteral("Janeiro a Março / 2019"));
    }
};

// Generates a main that runs TestMonth with a QCoreApplication, since no GUI is needed.
QTEST_GUILESS_MAIN(TestMonth)
#include "tst_month.moc"
