/*
 * Tests two things from the rtl date code: building a QDate from year, month and day, and
 * splitting one into SQL time-stamp fields. EncodeDate must accept exactly the real calendar days
 * from year 1 to year 9999, and throw EConvertError with one fixed Portuguese message for anything
 * else. DateTimeToSQLTimeStamp must give the date's fields with every time part zero, and throw
 * for an invalid QDate or a year outside that range.
 */
#include "rtl/Dates.h"
#include "rtl/Exceptions.h"

#include <QTest>

class TestDates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeDate_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("valid");
        QTest::newRow("15 March 2019") << 2019 << 3 << 15 << true;
        QTest::newRow("29 February 2020") << 2020 << 2 << 29 << true;
        QTest::newRow("29 February 2019") << 2019 << 2 << 29 << false;
        // 1900 is divisible by 100 but not by 400, so it has no leap day. 2000 is divisible by 400
        // and does.
        QTest::newRow("29 February 1900") << 1900 << 2 << 29 << false;
        QTest::newRow("29 February 2000") << 2000 << 2 << 29 << true;
        QTest::newRow("31 April") << 2019 << 4 << 31 << false;
        QTest::newRow("day 0") << 2019 << 4 << 0 << false;
        QTest::newRow("month 0") << 2019 << 0 << 1 << false;
        QTest::newRow("month 13") << 2019 << 13 << 1 << false;
        QTest::newRow("first day") << 1 << 1 << 1 << true;
        QTest::newRow("last day") << 9999 << 12 << 31 << true;
        QTest::newRow("year 0") << 0 << 1 << 1 << false;
        QTest::newRow("year 10000") << 10000 << 1 << 1 << false;
        QTest::newRow("negative year") << -2019 << 1 << 1 << false;
        // 67555 is 2019 + 65536: the year must not wrap round to 16 bits.
        QTest::newRow("year past 16 bits") << 67555 << 3 << 15 << false;
        // 65536 + 15 would become 15 if narrowed to 16 bits, so this row passes only when the full
        // value is checked.
        QTest::newRow("day past 16 bits") << 2019 << 3 << 65536 + 15 << false;
    }

    void encodeDate()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(bool, valid);
        if (valid) {
            // A valid result must equal the QDate built from the same fields.
            QCOMPARE(EncodeDate(year, month, day), QDate(year, month, day));
        } else {
            try {
                EncodeDate(year, month, day);
                QFAIL("no error");
            } catch (const EConvertError& error) {
                QCOMPARE(error.Message(),
                         QStringLiteral("Argumento inválido para codificação de data"));
            }
        }
    }

    void timeStampAtMidnight()
    {
        const SqlTimeStamp stamp = DateTimeToSQLTimeStamp(QDate(2019, 3, 15));
        QCOMPARE(stamp.year, 2019);
        QCOMPARE(stamp.month, 3);
        QCOMPARE(stamp.day, 15);
        QCOMPARE(stamp.hour, 0);
        QCOMPARE(stamp.minute, 0);
        QCOMPARE(stamp.second, 0);
        // Compared with 0u because fractions is unsigned, and QCOMPARE needs both sides of the
        // same type.
        QCOMPARE(stamp.fractions, 0u);
        QCOMPARE(DateTimeToSQLTimeStamp(QDate(9999, 12, 31)).year, 9999);
    }

    void timeStampOfAnImpossibleDate()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateTimeToSQLTimeStamp(QDate()));
        // QDate accepts year 40000 and year -5, so these refusals come from the 1 to 9999 limit.
        // QDate() fails as an invalid date.
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateTimeToSQLTimeStamp(QDate(40000, 1, 1)));
        QVERIFY_THROWS_EXCEPTION(EConvertError, DateTimeToSQLTimeStamp(QDate(-5, 1, 1)));
    }
};

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
