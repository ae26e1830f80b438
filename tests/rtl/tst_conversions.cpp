/*
 * Tests the rtl conversions between text, numbers and single-byte ANSI text under Brazilian rules:
 * a decimal comma, Portuguese error messages and one byte per character. Each `_data` slot builds
 * rows that QTest feeds, one run per row, to the slot of the same name without the suffix. QFETCH
 * looks columns up by name and type, so the two must match the addColumn calls. Refusal tests
 * check that EConvertError is thrown and that its message embeds the input text. Floating results
 * go through Exact, so only the very same double passes.
 */
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Doubles compared exactly, sign of zero included: 17 significant digits
// name one double.
QString Exact(double value)
{
    // With 17 significant digits, neighbouring doubles print differently: 0.1 gives
    // "0.10000000000000001". A negative zero keeps its "-", so a lost sign fails the comparison.
    return QString::number(value, 'g', 17);
}

} // namespace

// Every conversion works under Brazilian settings (decimal comma) whatever
// the machine's locale: CTest runs this program under LANG=C, en_US.UTF-8 and
// pt_BR.UTF-8.
class TestConversions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theMachinesLocaleIsInEffect()
    {
        // The runs under other locales only prove something if the locale
        // really reaches Qt and the C library.
        const QByteArray lang =
            qEnvironmentVariableIsEmpty("LC_ALL") ? qgetenv("LANG") : qgetenv("LC_ALL");
        // LC_ALL overrides LANG, so it is read first. "pt_BR.UTF-8" gives the name "pt_BR". A
        // value with no dot, such as "C", makes indexOf return -1, and the empty-name branch below
        // covers that case.
        const QByteArray name = lang.left(lang.indexOf('.'));
        // Passing nullptr only queries the current LC_NUMERIC setting. If the requested locale is
        // not installed, the C library keeps another one, the name no longer matches and the test
        // skips instead of failing.
        const QByteArray numeric = std::setlocale(LC_NUMERIC, nullptr);
        if (!name.isEmpty() && name != "C" && name != "POSIX" && !numeric.startsWith(name))
            QSKIP(qPrintable(QStringLiteral("%1 is not generated on this machine: the C library "
                                            "runs under %2")
                                 .arg(QString::fromLatin1(lang), QString::fromLatin1(numeric))));
        // localeconv gives the C library's view of the decimal separator, and QLocale::system
        // gives Qt's. Both must agree before the locale-dependent runs count.
        const QString point = QString::fromLatin1(std::localeconv()->decimal_point);
        QCOMPARE(QLocale::system().decimalPoint(), point);
        if (name == "pt_BR")
            QCOMPARE(point, QStringLiteral(","));
        else if (name == "en_US" || name == "C" || name.isEmpty())
            QCOMPARE(point, QStringLiteral("."));
    }

    // The accepted forms are one optional sign, leading spaces, ASCII digits and the whole int
    // range.
    void strToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("digits") << QStringLiteral("42") << 42;
        QTest::newRow("leading zeros") << QStringLiteral("001000") << 1000;
        QTest::newRow("plus") << QStringLiteral("+7") << 7;
        QTest::newRow("minus") << QStringLiteral("-7") << -7;
        QTest::newRow("leading spaces") << QStringLiteral("  12") << 12;
        QTest::newRow("minus zero") << QStringLiteral("-0") << 0;
        QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647;
        // Written through numeric_limits because the literal -2147483648 is unary minus applied to
        // 2147483648, which does not fit in an int.
        QTest::newRow("smallest") << QStringLiteral("-2147483648")
                                  << std::numeric_limits<int>::min();
        // Leading zeros must not count toward overflow: 13 characters, yet the value is exactly
        // INT_MAX.
        QTest::newRow("zeros before largest") << QStringLiteral("0002147483647") << 2147483647;
    }
    void strToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        // StrToInt and TryStrToInt must agree on every accepted row.
        QCOMPARE(StrToInt(text), value);
        int parsed = 0;
        QVERIFY(TryStrToInt(text, parsed));
        QCOMPARE(parsed, value);
    }

    // Leading spaces are accepted above but trailing ones are refused here. Only the space
    // character counts as blank, not a tab. Only ASCII digits count. Both range rows overflow by
    // exactly one.
    void strToIntRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("sign only") << QStringLiteral("-");
        QTest::newRow("trailing space") << QStringLiteral("12 ");
        QTest::newRow("inner space") << QStringLiteral("1 2");
        QTest::newRow("space after sign") << QStringLiteral("- 1");
        QTest::newRow("two signs") << QStringLiteral("--1");
        QTest::newRow("comma") << QStringLiteral(",");
        QTest::newRow("decimal") << QStringLiteral("1,5");
        QTest::newRow("exponent") << QStringLiteral("E");
        QTest::newRow("letter") << QStringLiteral("a");
        QTest::newRow("tab") << QStringLiteral("\t1");
        QTest::newRow("arabic-indic digit") << QStringLiteral("\u0661");
        QTest::newRow("above range") << QStringLiteral("2147483648");
        QTest::newRow("below range") << QStringLiteral("-2147483649");
        QTest::newRow("far above range") << QStringLiteral("99999999999999999999");
    }
    void strToIntRefuses()
    {
        QFETCH(QString, text);
        // Starting at 7 rather than 0 catches a failed TryStrToInt that writes zero into its
        // output.
        int untouched = 7;
        QVERIFY(!TryStrToInt(text, untouched));
        QCOMPARE(untouched, 7);
        try {
            StrToInt(text);
            QFAIL("no EConvertError");
        } catch (const EConvertError& error) {
            // The input is quoted as given, so an empty text yields "''" at the start of the
            // message.
            QCOMPARE(error.Message(),
                     QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
        }
    }

    // Unlike StrToInt, spaces are allowed on both sides. The fraction uses a comma, and an
    // optional E or e exponent may carry a sign.
    void strToFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QStringLiteral("12345678909") << 12345678909.0;
        QTest::newRow("decimal comma") << QStringLiteral("2,345") << 2.345;
        QTest::newRow("spaces around") << QStringLiteral("  12345601  ") << 12345601.0;
        QTest::newRow("minus") << QStringLiteral("-0,95") << -0.95;
        QTest::newRow("plus") << QStringLiteral("+3") << 3.0;
        QTest::newRow("no integer part") << QStringLiteral(",5") << 0.5;
        QTest::newRow("no fraction digits") << QStringLiteral("5,") << 5.0;
        QTest::newRow("exponent") << QStringLiteral("1,5E20") << 1.5e20;
        QTest::newRow("small exponent") << QStringLiteral("5e-5") << 5e-5;
        QTest::newRow("exponent plus") << QStringLiteral("2E+3") << 2000.0;
        QTest::newRow("leading zeros") << QStringLiteral("000191") << 191.0;
        QTest::newRow("largest double")
            << QStringLiteral("1,7976931348623157E308") << std::numeric_limits<double>::max();
        QTest::newRow("smallest subnormal") << QStringLiteral("4,9406564584124654E-324")
                                            << std::numeric_limits<double>::denorm_min();
        // Underflow quietly gives zero, while overflow (1E309) is refused below.
        QTest::newRow("underflow to zero") << QStringLiteral("1E-400") << 0.0;
        QTest::newRow("many zeros then exponent")
            << QStringLiteral("0,000000000000000000000000000001E30") << 1.0;
        // A zero mantissa must win over an exponent far beyond any double range.
        QTest::newRow("huge exponent of zero") << QStringLiteral("0E999999999999") << 0.0;
        // Correct rounding: the nearest double, not an approximation.
        QTest::newRow("0,1") << QStringLiteral("0,1") << 0.1;
        // 9007199254740993 is 2^53 + 1, halfway between the doubles 2^53 and 2^53 + 2. Ties go to
        // the even mantissa, which is 2^53.
        QTest::newRow("halfway digits") << QStringLiteral("9007199254740993") << 9007199254740992.0;
    }
    void strToFloat()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // Exactly the nearest double (QCOMPARE on doubles would be fuzzy).
        QCOMPARE(Exact(StrToFloat(text)), Exact(value));
    }

    void strToFloatKeepsTheSignOfZero()
    {
        // "-0" must parse to a negative zero, not a plain 0.
        QVERIFY(std::signbit(StrToFloat(QStringLiteral("-0"))));
        QVERIFY(!std::signbit(StrToFloat(QStringLiteral("0,0"))));
        // The value underflows, yet it must still come out as negative zero.
        QVERIFY(std::signbit(StrToFloat(QStringLiteral("-1E-999"))));
    }

    // The full stop is neither a decimal point nor a thousands separator here. INF, NAN and
    // hexadecimal text are refused, and so is overflow.
    void strToFloatRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("  ");
        QTest::newRow("decimal point") << QStringLiteral("1.5");
        QTest::newRow("thousands") << QStringLiteral("1.000,5");
        QTest::newRow("two commas") << QStringLiteral("1,2,3");
        QTest::newRow("comma only") << QStringLiteral(",");
        QTest::newRow("sign only") << QStringLiteral("-");
        QTest::newRow("inner space") << QStringLiteral("123 45");
        QTest::newRow("letter") << QStringLiteral("1234567890a");
        QTest::newRow("exponent without digits") << QStringLiteral("1E");
        QTest::newRow("exponent sign only") << QStringLiteral("1E-");
        QTest::newRow("exponent alone") << QStringLiteral("E5");
        QTest::newRow("tab") << QStringLiteral("\t1");
        QTest::newRow("inf") << QStringLiteral("INF");
        QTest::newRow("nan") << QStringLiteral("NAN");
        QTest::newRow("hex") << QStringLiteral("0x10");
        QTest::newRow("overflow") << QStringLiteral("1E309");
        QTest::newRow("huge exponent") << QStringLiteral("1E99999999999999999999");
        // A NUL in the middle must not cut the text short to "12", which would parse.
        QTest::newRow("nul inside")
            << QString(QStringLiteral("12") + QChar(0) + QStringLiteral("3"));
    }
    void strToFloatRefuses()
    {
        QFETCH(QString, text);
        try {
            StrToFloat(text);
            QFAIL("no EConvertError");
        } catch (const EConvertError& error) {
            QCOMPARE(error.Message(),
                     QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(text));
        }
    }

    // Output has at most 15 significant digits and no trailing zeros. Plain notation covers
    // magnitudes from 1E-4 up to, but not including, 1E15, after rounding. Outside that range an E
    // form appears, with no plus sign and no padded exponent.
    void floatToStr_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.345") << 2.345 << QStringLiteral("2,345");
        QTest::newRow("7") << 7.0 << QStringLiteral("7");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0");
        // Negative zero prints without a sign.
        QTest::newRow("minus zero") << -0.0 << QStringLiteral("0");
        QTest::newRow("0.0001") << 0.0001 << QStringLiteral("0,0001");
        QTest::newRow("0.00005") << 0.00005 << QStringLiteral("5E-5");
        QTest::newRow("1.5e20") << 1.5e20 << QStringLiteral("1,5E20");
        QTest::newRow("negative") << -2.5 << QStringLiteral("-2,5");
        QTest::newRow("cpf number") << 12345678909.0 << QStringLiteral("12345678909");
        QTest::newRow("15 digits") << 999999999999999.0 << QStringLiteral("999999999999999");
        QTest::newRow("1e15") << 1e15 << QStringLiteral("1E15");
        // Sixteen digits round to fifteen: ...3456 becomes ...346, and the value then needs the E
        // form.
        QTest::newRow("16 digits") << 1234567890123456.0 << QStringLiteral("1,23456789012346E15");
        // Rounding to 15 digits gives 1000000000000000, which reaches 1E15, so the notation is
        // chosen after rounding.
        QTest::newRow("rounds into 1e15") << 999999999999999.9 << QStringLiteral("1E15");
        QTest::newRow("1.005") << 1.005 << QStringLiteral("1,005");
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QStringLiteral("0,3");
        QTest::newRow("third") << 1.0 / 3 << QStringLiteral("0,333333333333333");
        QTest::newRow("two thirds") << 2.0 / 3 << QStringLiteral("0,666666666666667");
        QTest::newRow("100") << 100.0 << QStringLiteral("100");
        QTest::newRow("10.5") << 10.5 << QStringLiteral("10,5");
        QTest::newRow("0.001234") << 0.001234 << QStringLiteral("0,001234");
        QTest::newRow("0.0009999999999999999") << 0.0009999999999999999 << QStringLiteral("0,001");
        // The unrounded value is below 1E-4, but it rounds to 0,0001 and so stays plain.
        QTest::newRow("0.00009999999999999999")
            << 0.00009999999999999999 << QStringLiteral("0,0001");
        // 1000000000000005 is exact in a double and its 16th digit is a true 5, so the tie rounds
        // away from zero to ...01.
        QTest::newRow("exact tie rounds away")
            << 1000000000000005.0 << QStringLiteral("1,00000000000001E15");
        QTest::newRow("largest") << std::numeric_limits<double>::max()
                                 << QStringLiteral("1,79769313486232E308");
        QTest::newRow("subnormal")
            << std::numeric_limits<double>::denorm_min() << QStringLiteral("4,94065645841247E-324");
        QTest::newRow("negative exponent form") << -1.25e-7 << QStringLiteral("-1,25E-7");
        // NaN and the infinities are spelled in capitals, and only negative infinity gets a sign.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("NAN");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QStringLiteral("INF");
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << QStringLiteral("-INF");
    }
    void floatToStr()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToStr(value), text);
    }

    void floatToStrAgreesWithAnIndependent15DigitRounding()
    {
        // Qt's own locale-free conversion rounds to 15 digits as well (ties
        // apart, which random values do not hit): both texts must name the
        // same decimal number.
        QRandomGenerator random(20240605);
        for (int i = 0; i < 40000; ++i) {
            double value;
            if (i % 2 == 0) {
                // Any bit pattern: mostly very large or very small magnitudes.
                do {
                    const quint64 bits = random.generate64();
                    // memcpy reinterprets the random bits as a double. The loop redraws until the
                    // value is finite.
                    std::memcpy(&value, &bits, sizeof value);
                } while (!std::isfinite(value));
            } else {
                // Magnitudes around both ends of the plain notation.
                value = random.generateDouble() * std::pow(10.0, random.bounded(-7, 19));
            }
            const QString ours = FloatToStr(value);
            // 'e' with 14 digits after the point is 15 significant digits, and that rounded value
            // is the reference.
            const double expected = QString::number(value, 'e', 14).toDouble();
            // The comparison goes through StrToFloat, so the two texts may differ in form as long
            // as they name the same number.
            QCOMPARE(Exact(StrToFloat(ours)), Exact(expected));
            const bool exponentForm = ours.contains(QLatin1Char('E'));
            const double magnitude = std::fabs(expected);
            // The E form must appear exactly when the rounded value is nonzero and outside the
            // plain range. Zero always prints plain.
            QCOMPARE(exponentForm, expected != 0 && (magnitude < 1e-4 || magnitude >= 1e15));
        }
    }

    // In a mask, 0 forces a digit and # shows one only when needed. Quoted text in single or
    // double quotes is copied literally. The mask's '.' marks the fraction and prints as a comma.
    // A ',' turns on grouping with '.' between thousands. Values round half away from zero.
    void formatFloat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QString cpf = QStringLiteral("000'.'000'.'000'-'00");
        const QString cnpj = QStringLiteral("00'.'000'.'000'/'0000'-'00");
        QTest::newRow("000 pads") << QStringLiteral("000") << 1.0 << QStringLiteral("001");
        QTest::newRow("000 keeps longer")
            << QStringLiteral("000") << 1000.0 << QStringLiteral("1000");
        QTest::newRow("000 negative") << QStringLiteral("000") << -1.0 << QStringLiteral("-001");
        QTest::newRow("000 rounds half away")
            << QStringLiteral("000") << 2.5 << QStringLiteral("003");
        // -0.4 rounds to zero, and the result shows no minus sign.
        QTest::newRow("000 negative rounds to zero")
            << QStringLiteral("000") << -0.4 << QStringLiteral("000");
        QTest::newRow("cpf") << cpf << 12345678909.0 << QStringLiteral("123.456.789-09");
        QTest::newRow("cpf leading zero")
            << cpf << 1234567890.0 << QStringLiteral("012.345.678-90");
        QTest::newRow("cpf small") << cpf << 191.0 << QStringLiteral("000.000.001-91");
        QTest::newRow("cpf more digits")
            << cpf << 123456789090.0 << QStringLiteral("1234.567.890-90");
        QTest::newRow("cnpj") << cnpj << 11222333000181.0 << QStringLiteral("11.222.333/0001-81");
        QTest::newRow("cnpj small") << cnpj << 272.0 << QStringLiteral("00.000.000/0002-72");
        QTest::newRow("double-quoted literal")
            << QStringLiteral("0\"x\"0") << 12.0 << QStringLiteral("1x2");
        QTest::newRow("point is the decimal comma")
            << QStringLiteral("0.00") << 2.5 << QStringLiteral("2,50");
        // The double 1.005 is slightly below 1.005, yet the expected result is still 1,01.
        QTest::newRow("decimals round half away")
            << QStringLiteral("0.00") << 1.005 << QStringLiteral("1,01");
        QTest::newRow("optional decimals")
            << QStringLiteral("0.##") << 2.5 << QStringLiteral("2,5");
        QTest::newRow("no decimals shown") << QStringLiteral("0.##") << 2.0 << QStringLiteral("2");
        QTest::newRow("grouping") << QStringLiteral("#,##0.00") << 1234567.891
                                  << QStringLiteral("1.234.567,89");
        // A mask made only of # prints zero as an empty string.
        QTest::newRow("hash zero") << QStringLiteral("#") << 0.0 << QString();
        QTest::newRow("hash") << QStringLiteral("##0") << 5.0 << QStringLiteral("5");
        // NaN ignores the mask entirely.
        QTest::newRow("nan") << QStringLiteral("000") << std::numeric_limits<double>::quiet_NaN()
                             << QStringLiteral("NAN");
    }
    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatFloat(format, value), text);
    }

    void formatFloatRefusesUnsupportedMasks_data()
    {
        QTest::addColumn<QString>("format");
        // A ';' section separator and an E exponent mask must throw rather than be misread.
        QTest::newRow("sections") << QStringLiteral("0;(0)");
        QTest::newRow("exponent") << QStringLiteral("0.00E+00");
    }
    void formatFloatRefusesUnsupportedMasks()
    {
        QFETCH(QString, format);
        QVERIFY_THROWS_EXCEPTION(EConvertError, FormatFloat(format, 1.0));
    }

    // Each character in these rows maps to exactly one byte, and the bytes decode back to the same
    // text.
    void ansiCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("abc") << QByteArray("abc");
        QTest::newRow("accents") << QStringLiteral("Ação Ñ ü")
                                 << QByteArray("A\xe7\xe3o \xd1 \xfc");
        QTest::newRow("euro and quotes")
            << QStringLiteral("€ “x” –") << QByteArray("\x80 \x93x\x94 \x96");
    }
    void ansiCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(StringToAnsi(text), bytes);
        QCOMPARE(AnsiToString(bytes), text);
    }

    void ansiCodePageReplacesWhatItCannotHold()
    {
        // Every character outside the code page becomes one '?'. That includes the character
        // outside the BMP, though it is a surrogate pair of two QChars.
        QCOMPARE(StringToAnsi(QStringLiteral("a\u015b\u4e2d\U0001F600b")), QByteArray("a???b"));
        // A real SUB control character is kept.
        QCOMPARE(StringToAnsi(QStringLiteral("\x1a\u015b")), QByteArray("\x1a?"));
        // A lone high surrogate is not a character, and it too becomes a single '?'.
        QCOMPARE(StringToAnsi(QString(QChar(0xD800))), QByteArray("?"));
    }

    void ansiCodePageDecodesEveryByte()
    {
        QByteArray all;
        // Starting at 1 keeps NUL out of the array. Each remaining byte must decode to one QChar
        // and encode back unchanged.
        for (int b = 1; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = AnsiToString(all);
        QCOMPARE(text.size(), all.size());
        QCOMPARE(StringToAnsi(text), all);
    }
};

// The generated main creates a QCoreApplication without a GUI, and then runs every private slot in
// declaration order.
QTEST_GUILESS_MAIN(TestConversions)
#include "tst_conversions.moc"
