/*
 * Pins the behaviour of Formatar_CPF_CNPJ and Round_To with data-driven QTest slots: each *_data
 * slot builds a table of rows, and its twin slot fetches one row at a time and compares.
 * Formatting is checked for masked output, for texts passed through unchanged and for
 * EConvertError on malformed texts. Rounding is checked row by row against exact 17-digit text,
 * then for error cases and special values, and finally against an independent decimal-text
 * rounding over 20000 seeded random values. The number-text column ties each rounding row to the
 * FloatToStr text that the rounding is expected to follow.
 */
#include "brdocs/Uvxfuncoesproposta.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Doubles compared exactly, sign of zero included: 17 significant digits
// name one double.
QString Exact(long double value)
{
    // Narrowing to double means a long double result with extra precision would print the same as
    // its rounded double, so roundTo checks that case separately.
    return QString::number(static_cast<double>(value), 'g', 17);
}

constexpr double Nan = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

} // namespace

// Runs under LANG=C, en_US.UTF-8 and pt_BR.UTF-8 alike.
class TestDocumentFormatting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An 11-character text gets the 3.3.3-2 mask and a 14-character one the 2.3.3/4-2 mask. The
    // first twelve CNPJ characters may be capital letters, but the last two are digits. Texts of
    // any other length, blank texts and the number-like forms below come back unchanged.
    void formatar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("cpf") << QStringLiteral("12345678909") << QStringLiteral("123.456.789-09");
        QTest::newRow("cpf leading zero")
            << QStringLiteral("01234567890") << QStringLiteral("012.345.678-90");
        QTest::newRow("cpf zeros")
            << QStringLiteral("00000000000") << QStringLiteral("000.000.000-00");
        QTest::newRow("cnpj") << QStringLiteral("11222333000181")
                              << QStringLiteral("11.222.333/0001-81");
        QTest::newRow("cnpj leading zeros")
            << QStringLiteral("00000000000272") << QStringLiteral("00.000.000/0002-72");
        QTest::newRow("alphanumeric cnpj")
            << QStringLiteral("12ABC34501DE35") << QStringLiteral("12.ABC.345/01DE-35");
        QTest::newRow("cnpj with capital letters")
            << QStringLiteral("11222333ABCD81") << QStringLiteral("11.222.333/ABCD-81");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("three spaces") << QStringLiteral("   ") << QStringLiteral("   ");
        // Eleven characters, the CPF length, yet returned as they are because every character is
        // blank.
        QTest::newRow("eleven blanks")
            << QStringLiteral(" \t \t \t \t \t ") << QStringLiteral(" \t \t \t \t \t ");
        QTest::newRow("short") << QStringLiteral("1234") << QStringLiteral("1234");
        QTest::newRow("twelve digits")
            << QStringLiteral("123456789090") << QStringLiteral("123456789090");
        // Length 18 is neither 11 nor 14, so the masked text passes through. The 14-character
        // "formatted cpf" text in the next table is refused instead.
        QTest::newRow("formatted cnpj is 18 long")
            << QStringLiteral("11.222.333/0001-81") << QStringLiteral("11.222.333/0001-81");
        // Numbers in other forms are not document numbers: left as they are.
        QTest::newRow("sign") << QStringLiteral("+1234567890") << QStringLiteral("+1234567890");
        QTest::newRow("minus") << QStringLiteral("-1234567890") << QStringLiteral("-1234567890");
        // Each of these rows is 11 characters long, so length alone does not bring the mask. A
        // decimal comma passes here, while a decimal point in the same place is refused in the
        // next table.
        QTest::newRow("decimal comma")
            << QStringLiteral("123456789,0") << QStringLiteral("123456789,0");
        QTest::newRow("exponent") << QStringLiteral("12345678E+2") << QStringLiteral("12345678E+2");
        QTest::newRow("surrounding spaces")
            << QStringLiteral(" 1234567890") << QStringLiteral(" 1234567890");
    }
    void formatar()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(Formatar_CPF_CNPJ(text), result);
    }

    // Each text has length 11 or 14 but is neither a document number nor one of the passed-through
    // number forms, so the test expects EConvertError.
    void formatarRefusesTextsThatAreNotNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("formatted cpf") << QStringLiteral("123.456.789-09");
        QTest::newRow("letter") << QStringLiteral("1234567890a");
        QTest::newRow("inner space") << QStringLiteral("123 4567890");
        QTest::newRow("decimal point") << QStringLiteral("123456789.0");
        QTest::newRow("cnpj with lower-case letters") << QStringLiteral("11222333abcd81");
        QTest::newRow("alphanumeric cnpj, letter check digit") << QStringLiteral("12ABC34501DE3A");
    }
    void formatarRefusesTextsThatAreNotNumbers()
    {
        QFETCH(QString, text);
        try {
            Formatar_CPF_CNPJ(text);
            QFAIL("no EConvertError");
        } catch (const EConvertError& error) {
            // The message must quote the offending text, so a caller can show which value was
            // rejected.
            QVERIFY(error.Message().contains(text));
        }
    }

    // numberText is FloatToStr of the magnitude, with a comma separator and E notation. Rounding
    // follows those 15 significant digits, half away from zero, rather than the binary value.
    // Example: the double 1.005 lies just below 1.005, yet its text "1,005" rounds to 1.01. With 0
    // places the fraction is cut, not rounded.
    void roundTo_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("numberText");
        QTest::addColumn<double>("result");
        QTest::newRow("2.345, 2") << 2.345 << 2 << QStringLiteral("2,345") << 2.35;
        QTest::newRow("2.344, 2") << 2.344 << 2 << QStringLiteral("2,344") << 2.34;
        QTest::newRow("-2.345, 2") << -2.345 << 2 << QStringLiteral("2,345") << -2.35;
        QTest::newRow("1.005, 2") << 1.005 << 2 << QStringLiteral("1,005") << 1.01;
        QTest::newRow("9.996, 2 carries") << 9.996 << 2 << QStringLiteral("9,996") << 10.0;
        QTest::newRow("99.95, 1 carries") << 99.95 << 1 << QStringLiteral("99,95") << 100.0;
        QTest::newRow("-0.95, 1 carries") << -0.95 << 1 << QStringLiteral("0,95") << -1.0;
        QTest::newRow("123.456, 1") << 123.456 << 1 << QStringLiteral("123,456") << 123.5;
        QTest::newRow("2.7, 0 truncates") << 2.7 << 0 << QStringLiteral("2,7") << 2.0;
        QTest::newRow("-2.7, 0 truncates") << -2.7 << 0 << QStringLiteral("2,7") << -2.0;
        QTest::newRow("2.5, 3") << 2.5 << 3 << QStringLiteral("2,5") << 2.5;
        QTest::newRow("7, 2") << 7.0 << 2 << QStringLiteral("7") << 7.0;
        QTest::newRow("0.0001, 2") << 0.0001 << 2 << QStringLiteral("0,0001") << 0.0;
        // Magnitudes below 1E-4 take the E form and round to positive zero whatever their sign. In
        // contrast, -0.004 a few rows below keeps its sign as -0.0.
        QTest::newRow("0.00001, 2") << 0.00001 << 2 << QStringLiteral("1E-5") << 0.0;
        QTest::newRow("-0.00004, 2 is +0") << -0.00004 << 2 << QStringLiteral("4E-5") << 0.0;
        // "0,285" rounds up to 29 hundredths, but the result lands one unit in the last place
        // above the double nearest 0.29. The row pins that exact bit pattern.
        QTest::newRow("0.285, 2 last bit")
            << 0.285 << 2 << QStringLiteral("0,285") << 0.29000000000000004;
        QTest::newRow("-0.004, 2 keeps the sign") << -0.004 << 2 << QStringLiteral("0,004") << -0.0;
        QTest::newRow("-0.0, 2") << -0.0 << 2 << QStringLiteral("0") << -0.0;
        QTest::newRow("15 digits kept")
            << 0.123456789012345 << 20 << QStringLiteral("0,123456789012345") << 0.123456789012345;
        // The integer part may pass 32 bits, as the next row shows. A carry that leaves it above
        // 2147483647 raises EConvertError, as the carry test further down expects. Here
        // 2147483646.999 carries to exactly 2147483647.
        QTest::newRow("largest int part without carry")
            << 2147483647.994 << 2 << QStringLiteral("2147483647,994") << 2147483647.99;
        QTest::newRow("int part beyond 32 bits")
            << 3000000000.125 << 2 << QStringLiteral("3000000000,125") << 3000000000.13;
        QTest::newRow("carry below the limit")
            << 2147483646.999 << 2 << QStringLiteral("2147483646,999") << 2147483647.0;
        // From 1e15 up, the value is returned as it is, whatever the place count.
        QTest::newRow("1e15 unchanged") << 1e15 << 2 << QStringLiteral("1E15") << 1e15;
        QTest::newRow("2e20 unchanged") << 2e20 << 0 << QStringLiteral("2E20") << 2e20;
        QTest::newRow("1.25e15 unchanged") << 1.25e15 << 1 << QStringLiteral("1,25E15") << 1.25e15;
        QTest::newRow("-1.25e15 unchanged")
            << -1.25e15 << 0 << QStringLiteral("1,25E15") << -1.25e15;
        QTest::newRow("largest double unchanged")
            << std::numeric_limits<double>::max() << 3 << QStringLiteral("1,79769313486232E308")
            << std::numeric_limits<double>::max();
        // A value with no fraction comes back unchanged even for a negative place count, whereas
        // 2.345 with -1 places raises ERangeError in the test below.
        QTest::newRow("7, -1 unchanged") << 7.0 << -1 << QStringLiteral("7") << 7.0;
    }
    void roundTo()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(QString, numberText);
        QFETCH(double, result);
        // Checks the row's premise first: FloatToStr gives the same comma text under every locale
        // the test runs in.
        QCOMPARE(FloatToStr(std::fabs(value)), numberText);
        const long double rounded = Round_To(value, places);
        // Comparing 17-digit text also tells -0.0 from 0.0, which == would not.
        QCOMPARE(Exact(rounded), Exact(result));
        // Always a value that a double holds.
        QVERIFY(static_cast<long double>(static_cast<double>(rounded)) == rounded);
    }

    // The place counts include -1 to show that NaN, the infinities and values from 1e15 up come
    // back unchanged even then, unlike 2.345.
    void roundToKeepsNanAndInfinities()
    {
        for (int places : {0, 2, 15, -1}) {
            QVERIFY(std::isnan(Round_To(Nan, places)));
            QCOMPARE(Exact(Round_To(Inf, places)), Exact(Inf));
            QCOMPARE(Exact(Round_To(-Inf, places)), Exact(-Inf));
            QCOMPARE(Exact(Round_To(1e15, places)), Exact(1e15));
            QCOMPARE(Exact(Round_To(2e20, places)), Exact(2e20));
        }
    }

    void roundToWithNegativePlacesRaisesRangeError()
    {
        QVERIFY_THROWS_EXCEPTION(ERangeError, Round_To(2.345, -1));
        // The smallest int is refused as a place count too.
        QVERIFY_THROWS_EXCEPTION(ERangeError, Round_To(-0.5, std::numeric_limits<int>::min()));
    }

    // In each row the carry out of .999 pushes the integer part beyond 2147483647 in magnitude,
    // for both signs.
    void roundToCarryBeyond32BitsRaisesConvertError_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("2147483647.999") << 2147483647.999;
        QTest::newRow("3000000000.999") << 3000000000.999;
        QTest::newRow("negative") << -5000000000.999;
    }
    void roundToCarryBeyond32BitsRaisesConvertError()
    {
        QFETCH(double, value);
        QVERIFY_THROWS_EXCEPTION(EConvertError, Round_To(value, 2));
    }

    void roundToMatchesDecimalRoundingOfTheNumberText()
    {
        // Independent check: round the 15-digit decimal half away from zero
        // (or cut it for 0 places) as text, then take the nearest double. The
        // round-up case may differ from it in the last bit only.
        QRandomGenerator random(77);
        // The generator is seeded with 77, so a failing value can be reproduced from the printed
        // message.
        for (int i = 0; i < 20000; ++i) {
            // The exponent runs from -3 to 9, so magnitudes stay below 5e8 and reach tiny values,
            // giving both plain and E-form number texts.
            const double value =
                (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-3, 10));
            const int places = random.bounded(0, 8);
            // Like FloatToStr, this keeps 15 significant digits of the magnitude, in e-notation
            // such as "2.34500000000000e+00".
            const QString digits15 = QString::number(std::fabs(value), 'e', 14);
            const long double rounded = Round_To(value, places);
            // digits15 is "d.dddddddddddddde±xx": shift the decimal point.
            const QString mantissa = QString(digits15).left(16).remove(1, 1);
            // For "1.23456789012345e+02", the mantissa becomes "123456789012345" and mid(17) is
            // "+02", which gives exponent 2.
            const int exponent = digits15.mid(17).toInt();
            // Below 1e-4 the number text switches to E form, which the roundTo rows expect to
            // round to +0.
            if (exponent < -4) {
                // Number text in exponent form: a positive zero.
                QCOMPARE(Exact(rounded), Exact(0.0));
                continue;
            }
            QString integer;
            QString fraction;
            if (exponent >= 0) {
                // Exponent 2 splits "123456789012345" into integer "123" and fraction
                // "456789012345".
                integer = mantissa.left(exponent + 1);
                fraction = mantissa.mid(exponent + 1);
            } else {
                integer = QStringLiteral("0");
                // Exponent -3 means 0.00 followed by the digits, so two zeros are put before the
                // fraction.
                fraction = QString(-exponent - 1, QLatin1Char('0')) + mantissa;
            }
            // Pads short fractions, so left(places) always yields exactly places digits.
            fraction = fraction.leftJustified(places, QLatin1Char('0'));
            QString kept = integer + fraction.left(places);
            // With 0 places nothing rounds up, matching the truncation rows; otherwise the first
            // dropped digit decides. Example: -2.345 at 2 places keeps "234", sees '5' and rounds
            // up.
            bool up =
                places > 0 && fraction.size() > places && fraction[places] >= QLatin1Char('5');
            if (up) {
                // Carries through trailing nines: "0999" becomes "1000", and a run made only of
                // nines gains a leading 1.
                int k = kept.size() - 1;
                while (k >= 0 && kept[k] == QLatin1Char('9'))
                    kept[k--] = QLatin1Char('0');
                if (k < 0)
                    kept.prepend(QLatin1Char('1'));
                else
                    kept[k] = QChar(kept[k].unicode() + 1);
            }
            // Parsing kept with an exponent of -places gives the nearest double: "235e-2" is 2.35,
            // negated for -2.345. For -0.004, "000" times -1 gives -0.0.
            const double expected =
                (kept + QStringLiteral("e-") + QString::number(places)).toDouble() *
                (value < 0 ? -1 : 1);
            const double got = static_cast<double>(rounded);
            const bool same = got == expected;
            // Only a round-up may land one double away on either side, as 0.285 does in the table.
            const bool lastBit = up && (got == std::nextafter(expected, Inf) ||
                                        got == std::nextafter(expected, -Inf));
            QVERIFY2(same || lastBit, qPrintable(QStringLiteral("%1 to %2 places: %3, expected %4")
                                                     .arg(Exact(value))
                                                     .arg(places)
                                                     .arg(Exact(got), Exact(expected))));
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumentFormatting)
#include "tst_documentformatting.moc"
