/*
 * Qt tests for TvxWeekday. Days are the numbers 1 to 7, starting with Domingo. Each day has a full
 * name, an upper-case name and three-letter forms, and any other number or name is refused with
 * the message InvalidDay. Each refusal is checked by comparing MessageOf's result for a lambda
 * with InvalidDay, or with kNoException when the call must succeed. A refused Set or assignment
 * must leave the previous value in place, which the tests see by starting from a known valid day.
 * CopyInitialised shows whether ints and QStrings convert implicitly to a weekday.
 */
#include "Raised.h"
#include "rtl/Exceptions.h"
#include "util/Uvxweekday.h"

#include <QTest>

#include <optional>
#include <type_traits>

namespace {

// The exact text that every refusal in these tests must carry: construction, Set, assignment and
// each text conversion of an invalid day.
const QString InvalidDay = QStringLiteral("Dia da Semana inválido.");

// Copy-initialisation, as in "TvxWeekday day = 3;"; nothing when the type
// does not allow it.
template <typename To, typename From> std::optional<To> CopyInitialised(const From& from)
{
    // is_convertible is false when the only matching constructor is explicit, so such a type gives
    // nullopt instead of failing to compile, and numbersAndNamesConvert then fails on QVERIFY.
    if constexpr (std::is_convertible_v<const From&, To>) {
        // Copy-initialisation, not direct: it calls the converting constructor implicitly, so a
        // constructor that throws throws out of this function too.
        To value = from;
        return value;
    } else {
        return std::nullopt;
    }
}

} // namespace

class TestWeekday : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultValueHasNoDay()
    {
        // A default-constructed day holds 0, which lies outside 1 to 7, so it is not valid and
        // every conversion to text refuses it.
        const TvxWeekday day;
        QCOMPARE(day.Get(), 0);
        QVERIFY(!day.IsValid());
        QCOMPARE(MessageOf([&] { day.ToStr(); }), InvalidDay);
        QCOMPARE(MessageOf([&] { day.ToTitle(); }), InvalidDay);
        QCOMPARE(MessageOf([&] { day.ToDdd(); }), InvalidDay);
        QCOMPARE(MessageOf([&] { day.ToDDD(); }), InvalidDay);
        // The implicit conversion to QString refuses the invalid day just as ToStr does.
        QCOMPARE(MessageOf([&] { QString name = day; }), InvalidDay);
    }

    void numbers_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("valid");
        // 0 and 8 sit just outside the valid range 1 to 7 on each side, and -1 checks that
        // negatives are refused too.
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("7") << 7 << true;
        QTest::newRow("8") << 8 << false;
        QTest::newRow("-1") << -1 << false;
    }

    void numbers()
    {
        QFETCH(int, number);
        QFETCH(bool, valid);
        QCOMPARE(TvxWeekday::IsValid(number), valid);
        // Construction from an invalid number throws rather than making an invalid object.
        QCOMPARE(MessageOf([&] { TvxWeekday{number}; }), valid ? kNoException : InvalidDay);

        // Starting from 3 makes a refused Set visible: for number 8, Set throws and Get still
        // returns 3.
        TvxWeekday day(3);
        QCOMPARE(MessageOf([&] { day.Set(number); }), valid ? kNoException : InvalidDay);
        QCOMPARE(day.Get(), valid ? number : 3);
        // Resetting to 3 makes the assignment check below independent of whatever Set did in the
        // row before.
        day.Set(3);
        QCOMPARE(MessageOf([&] { day = number; }), valid ? kNoException : InvalidDay);
        QCOMPARE(int(day), valid ? number : 3);
    }

    void texts_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ddd");
        QTest::addColumn<QString>("DDD");
        // Day 1 is Domingo. The "title" column holds the full name in upper case, and "DDD" holds
        // the upper-case three-letter form.
        QTest::newRow("1") << 1 << QStringLiteral("Domingo") << QStringLiteral("DOMINGO")
                           << QStringLiteral("Dom") << QStringLiteral("DOM");
        QTest::newRow("2") << 2 << QStringLiteral("Segunda") << QStringLiteral("SEGUNDA")
                           << QStringLiteral("Seg") << QStringLiteral("SEG");
        QTest::newRow("3") << 3 << QStringLiteral("Terça") << QStringLiteral("TERÇA")
                           << QStringLiteral("Ter") << QStringLiteral("TER");
        QTest::newRow("4") << 4 << QStringLiteral("Quarta") << QStringLiteral("QUARTA")
                           << QStringLiteral("Qua") << QStringLiteral("QUA");
        QTest::newRow("5") << 5 << QStringLiteral("Quinta") << QStringLiteral("QUINTA")
                           << QStringLiteral("Qui") << QStringLiteral("QUI");
        QTest::newRow("6") << 6 << QStringLiteral("Sexta") << QStringLiteral("SEXTA")
                           << QStringLiteral("Sex") << QStringLiteral("SEX");
        QTest::newRow("7") << 7 << QStringLiteral("Sábado") << QStringLiteral("SÁBADO")
                           << QStringLiteral("Sáb") << QStringLiteral("SÁB");
    }

    void texts()
    {
        QFETCH(int, number);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, ddd);
        QFETCH(QString, DDD);
        const TvxWeekday day(number);
        QCOMPARE(day.ToStr(), name);
        // The implicit QString conversion gives the same text as ToStr.
        QCOMPARE(QString(day), name);
        QCOMPARE(day.ToTitle(), title);
        QCOMPARE(day.ToDdd(), ddd);
        QCOMPARE(day.ToDDD(), DDD);
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number"); // 0: refused
        // Both full names and three-letter forms are accepted in any mix of case, but only with
        // their accents; any surrounding space, suffix, dot or two-letter prefix is refused.
        QTest::newRow("sábado") << QStringLiteral("sábado") << 7;
        QTest::newRow("SÁBADO") << QStringLiteral("SÁBADO") << 7;
        QTest::newRow("sáb") << QStringLiteral("sáb") << 7;
        QTest::newRow("qua") << QStringLiteral("qua") << 4;
        QTest::newRow("qui") << QStringLiteral("qui") << 5;
        QTest::newRow("quarta") << QStringLiteral("quarta") << 4;
        QTest::newRow("QUARTA") << QStringLiteral("QUARTA") << 4;
        QTest::newRow("QuArTa") << QStringLiteral("QuArTa") << 4;
        QTest::newRow("terça") << QStringLiteral("terça") << 3;
        QTest::newRow("DOM") << QStringLiteral("DOM") << 1;
        QTest::newRow("Sabado without accent") << QStringLiteral("Sabado") << 0;
        QTest::newRow("sab without accent") << QStringLiteral("sab") << 0;
        QTest::newRow("leading space") << QStringLiteral(" Sábado") << 0;
        QTest::newRow("trailing space") << QStringLiteral("Sábado ") << 0;
        QTest::newRow("Segunda-feira") << QStringLiteral("Segunda-feira") << 0;
        QTest::newRow("Seg.") << QStringLiteral("Seg.") << 0;
        QTest::newRow("two letters") << QStringLiteral("qu") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    // A refused name leaves the value as it was.
    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        // A row number of 0 marks a name that must be refused.
        const QString expectedError = number ? kNoException : InvalidDay;
        // The QCOMPARE sits inside the lambda, so when construction throws the comparison never
        // runs and only the message is checked.
        QCOMPARE(MessageOf([&] { QCOMPARE(TvxWeekday(name).Get(), number); }), expectedError);

        TvxWeekday day(2);
        QCOMPARE(MessageOf([&] { day.Set(name); }), expectedError);
        // For a refused name the day keeps 2; for an accepted one it takes the parsed number, e.g.
        // "QuArTa" gives 4.
        QCOMPARE(day.Get(), number ? number : 2);
        day.Set(2);
        QCOMPARE(MessageOf([&] { day = name; }), expectedError);
        QCOMPARE(day.Get(), number ? number : 2);
    }

    void setFromAnotherValue()
    {
        TvxWeekday day(2);
        day.Set(TvxWeekday(6));
        QCOMPARE(day.Get(), 6);
        // Setting from a default weekday is accepted and copies its 0, unlike Set(0) with an int,
        // which throws.
        day.Set(TvxWeekday());
        QCOMPARE(day.Get(), 0);
        const TvxWeekday copy = TvxWeekday(QStringLiteral("dom"));
        QCOMPARE(copy.ToStr(), QStringLiteral("Domingo"));
    }

    // A number or a name converts to a weekday wherever a weekday is wanted.
    void numbersAndNamesConvert()
    {
        // Compiles to a value only if int converts implicitly to TvxWeekday; 3 gives Terça.
        const auto fromNumber = CopyInitialised<TvxWeekday>(3);
        QVERIFY(fromNumber);
        QCOMPARE(fromNumber->ToStr(), QStringLiteral("Terça"));
        const auto fromName = CopyInitialised<TvxWeekday>(QStringLiteral("sáb"));
        QVERIFY(fromName);
        QCOMPARE(fromName->Get(), 7);
        // The conversion exists, so the invalid 8 reaches the constructor and its exception
        // escapes CopyInitialised.
        QCOMPARE(MessageOf([] { CopyInitialised<TvxWeekday>(8); }), InvalidDay);
    }
};

// QTEST_GUILESS_MAIN builds main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestWeekday)
#include "tst_weekday.moc"
