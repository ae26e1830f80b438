/*
 * Tests TvxValidacaoCpf through the text and number forms of Validar, its split into Digitos, its
 * two digit checks and its message boxes. A local computation of the check digits drives a seeded
 * sweep that tries all 100 check-digit pairs on each base, once as text and once as a double.
 * Other cases pin down the punctuation rules for the text and the conversion errors that escape
 * before any box is shown. One more case checks that a single object reused across calls gives the
 * same verdicts as fresh objects.
 */
#include "ScriptedMessageBox.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "rtl/Exceptions.h"

#include <QRandomGenerator>
#include <QTest>
#include <array>
#include <limits>

namespace {

using Digits = std::array<int, 11>;

// The CPF check digits by the published rule in its other common form: each
// digit is (sum of the digits weighted 1, 2, 3... from the left) mod 11, with
// 10 written as 0.
std::array<int, 2> CheckDigits(const std::array<int, 9>& base)
{
    int first = 0;
    for (int i = 0; i < 9; ++i)
        first += (i + 1) * base[i];
    // % 11 % 10 turns a remainder of 10 into 0 and leaves 0 to 9 as they are; for base 123456789
    // the weighted sum is 285, and 285 % 11 gives 10, so the first digit is 0.
    first = first % 11 % 10;
    int second = 0;
    for (int i = 0; i < 9; ++i)
        second += i * base[i];
    // In the second sum the base weights shift to 0 to 8 and the first check digit takes weight 9;
    // for 123456789 that is 240 + 0, and 240 % 11 gives 9, so the result is "-09".
    second += 9 * first;
    second = second % 11 % 10;
    return {first, second};
}

QString Formatted(const std::array<int, 9>& base, int first, int second)
{
    QString text;
    // Dots go in front of indexes 3 and 6, which gives the 000.000.000-00 shape.
    for (int i = 0; i < 9; ++i) {
        if (i == 3 || i == 6)
            text += QLatin1Char('.');
        text += QString::number(base[i]);
    }
    return text + QLatin1Char('-') + QString::number(first) + QString::number(second);
}

} // namespace

// Runs under LANG=C, en_US.UTF-8 and pt_BR.UTF-8 alike.
class TestValidacaoCpf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << QStringLiteral("123.456.789-09") << true;
        QTest::newRow("first check digit wrong") << QStringLiteral("123.456.789-00") << false;
        QTest::newRow("both wrong") << QStringLiteral("123.456.789-10") << false;
        QTest::newRow("second check digit wrong") << QStringLiteral("123.456.789-08") << false;
        QTest::newRow("zeros put back") << QStringLiteral("000.000.001-91") << true;
        // The check digits do fit (every sum is 0), so this rejection comes from a rule of its own
        // against the all-zero CPF.
        QTest::newRow("all zeros") << QStringLiteral("000.000.000-00") << false;
        QTest::newRow("no punctuation") << QStringLiteral("12345678909") << false;
        QTest::newRow("slash at 12") << QStringLiteral("123.456.789/09") << false;
        QTest::newRow("comma at 4") << QStringLiteral("123,456.789-09") << false;
        QTest::newRow("hyphen at 8") << QStringLiteral("123.456-789.09") << false;
        QTest::newRow("15 characters") << QStringLiteral("123.456.789-090") << false;
        QTest::newRow("13 characters") << QStringLiteral("123.456.789-0") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("a cnpj") << QStringLiteral("11.222.333/0001-81") << false;
        // Expected valid: the digits 12345601 match 000.123.456-01, the digits the split test
        // expects for the number 12345601.
        QTest::newRow("partly filled") << QStringLiteral("123.456.01 -  ") << true;
        QTest::newRow("leading blanks") << QStringLiteral("   .   .001-91") << true;
        QTest::newRow("other valid") << QStringLiteral("529.982.247-25") << true;
        QTest::newRow("other valid, last digit off") << QStringLiteral("529.982.247-26") << false;
        // Each repeated-digit CPF is expected valid: 45 ≡ 1 (mod 11), so both weighted sums of
        // nine copies of d leave d, and only all zeros is refused.
        for (int d = 1; d <= 9; ++d) {
            const QString c = QString::number(d);
            const QString cpf = c.repeated(3) + QLatin1Char('.') + c.repeated(3) +
                                QLatin1Char('.') + c.repeated(3) + QLatin1Char('-') + c.repeated(2);
            QTest::newRow(qPrintable(QStringLiteral("repeated %1").arg(d))) << cpf << true;
        }
    }
    void text()
    {
        QFETCH(QString, cpf);
        QFETCH(bool, valid);
        TvxValidacaoCpf check(false);
        // Validar returns the verdict without raising for any of these rows, including the empty
        // text and the wrong formats.
        QCOMPARE(check.Validar(cpf), valid);
    }

    void textThatIsNotANumber_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("message");
        // The expected message quotes the number text, which is the 11 characters left once the
        // dot, dot and hyphen positions are dropped: "123.456.789-0a" gives "1234567890a".
        const QString notFloat = QStringLiteral("'%1' não é um valor de ponto flutuante válido");
        QTest::newRow("letter") << QStringLiteral("123.456.789-0a")
                                << notFloat.arg(QStringLiteral("1234567890a"));
        QTest::newRow("blank between digits")
            << QStringLiteral("123.4 6.789-09") << notFloat.arg(QStringLiteral("1234 678909"));
        QTest::newRow("blank in the check digits")
            << QStringLiteral("123.456.789- 9") << notFloat.arg(QStringLiteral("123456789 9"));
        QTest::newRow("only blanks")
            << QStringLiteral("   .   .   -  ") << notFloat.arg(QString(11, QLatin1Char(' ')));
        // A number, but its number text holds a comma among the 11 digits.
        QTest::newRow("comma") << QStringLiteral("123.456.7,9-09")
                               << QStringLiteral("',' não é um valor inteiro válido");
    }
    void textThatIsNotANumber()
    {
        QFETCH(QString, cpf);
        QFETCH(QString, message);
        ScriptedMessageBox boxes;
        TvxValidacaoCpf check(true);
        try {
            check.Validar(cpf);
            QFAIL("no EConvertError");
        } catch (const EConvertError& error) {
            // The exact message matters, not just the type, because it shows which text was handed
            // to the conversion.
            QCOMPARE(error.Message(), message);
        }
        // The conversion error escapes before any box, even though reporting is on.
        QCOMPARE(boxes.count(), 0);
    }

    void number_data()
    {
        QTest::addColumn<double>("cpf");
        QTest::addColumn<bool>("valid");
        QTest::newRow("12345678909") << 12345678909.0 << true;
        QTest::newRow("191") << 191.0 << true;
        // From a 12-digit number only the first 11 digits are judged: 123456789090 is read as
        // 12345678909, and 123456789000 as 12345678900.
        QTest::newRow("12 digits, first 11 judged") << 123456789090.0 << true;
        QTest::newRow("12 digits, first 11 wrong") << 123456789000.0 << false;
        QTest::newRow("0") << 0.0 << false;
        // Negative zero is refused like zero.
        QTest::newRow("-0") << -0.0 << false;
        QTest::newRow("12345678900") << 12345678900.0 << false;
        // A fraction after the 11th digit leaves the verdict on the first 11 digits.
        QTest::newRow("fraction after the 11th") << 12345678909.5 << true;
    }
    void number()
    {
        QFETCH(double, cpf);
        QFETCH(bool, valid);
        TvxValidacaoCpf check(false);
        QCOMPARE(check.Validar(cpf), valid);
    }

    void numberWithOtherCharacters_data()
    {
        QTest::addColumn<double>("cpf");
        QTest::newRow("negative") << -191.0;
        QTest::newRow("fraction") << 191.5;
        QTest::newRow("exponent") << 1e20;
        QTest::newRow("small") << 1e-7;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void numberWithOtherCharacters()
    {
        QFETCH(double, cpf);
        ScriptedMessageBox boxes;
        TvxValidacaoCpf check(true);
        // Each of these values is expected to raise EConvertError rather than give a verdict, and
        // no box is shown.
        QVERIFY_THROWS_EXCEPTION(EConvertError, check.Validar(cpf));
        QCOMPARE(boxes.count(), 0);
    }

    void splitPutsTheLeadingZerosBack()
    {
        TvxValidacaoCpf check(false);
        QVERIFY(check.ValidarCpf(TvxString(QStringLiteral("000.000.001-91"))));
        // Leading zeros in the text are kept digit for digit.
        QCOMPARE(check.Digitos, (Digits{0, 0, 0, 0, 0, 0, 0, 0, 1, 9, 1}));
        // The number 12345601 has only eight digits, so three zeros are put in front to fill the
        // 11 places.
        QVERIFY(check.ValidarCpf(12345601.0));
        QCOMPARE(check.Digitos, (Digits{0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 1}));
        QVERIFY(check.Calcular());
    }

    void formatRejectionLeavesTheDigits()
    {
        TvxValidacaoCpf check(false);
        QVERIFY(check.ValidarCpf(12345678909.0));
        const Digits before = check.Digitos;
        // Rejections for format or for zero return false before the split, so Digitos still holds
        // the previous call's digits.
        QVERIFY(!check.ValidarCpf(TvxString(QStringLiteral("12345678909"))));
        QVERIFY(!check.ValidarCpf(0.0));
        QCOMPARE(check.Digitos, before);
    }

    void theCallersTextIsNotChanged()
    {
        TvxString cpf(QStringLiteral("123.456.789-09"));
        TvxValidacaoCpf check(false);
        QVERIFY(check.ValidarCpf(cpf));
        // ValidarCpf strips the punctuation without altering the text the caller passed.
        QCOMPARE(QString(cpf), QStringLiteral("123.456.789-09"));
    }

    void digitChecks()
    {
        TvxValidacaoCpf check(false);
        // Digitos is set directly, so the digit checks run without any split.
        check.Digitos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9};
        QVERIFY(check.CalcularPrimeiroDigito());
        QVERIFY(check.CalcularSegundoDigito());
        // Changing only the 11th digit breaks the second check but not the first.
        check.Digitos[10] = 8;
        QVERIFY(check.CalcularPrimeiroDigito());
        QVERIFY(!check.CalcularSegundoDigito());
        QVERIFY(!check.Calcular());
        // A wrong 10th digit breaks the first check, and Calcular needs both checks to pass.
        check.Digitos[9] = 1;
        QVERIFY(!check.CalcularPrimeiroDigito());
        QVERIFY(!check.Calcular());
    }

    void messages_data()
    {
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << QStringLiteral("123.456.789-09")
                               << QStringLiteral("CPF Válido !!!");
        QTest::newRow("wrong digits")
            << QStringLiteral("123.456.789-00") << QStringLiteral("CPF Inválido !!!");
        QTest::newRow("wrong format")
            << QStringLiteral("12345678909") << QStringLiteral("CPF Inválido !!!");
        QTest::newRow("zero") << QStringLiteral("000.000.000-00")
                              << QStringLiteral("CPF Inválido !!!");
    }
    void messages()
    {
        QFETCH(QString, cpf);
        QFETCH(QString, message);
        ScriptedMessageBox boxes;
        TvxValidacaoCpf silent(false);
        // A silent checker shows no box for any verdict, including wrong formats.
        silent.Validar(cpf);
        QCOMPARE(boxes.count(), 0);

        TvxValidacaoCpf reporting(true);
        reporting.Validar(cpf);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().caption, QStringLiteral("Informação"));
        // The caption and the flag value are compared exactly as recorded by ScriptedMessageBox.
        QCOMPARE(boxes.last().flags, 0x40u);
    }

    void numberFormReportsToo()
    {
        ScriptedMessageBox boxes;
        TvxValidacaoCpf reporting(true);
        // The number form shows one box per call as well, in call order.
        QVERIFY(reporting.Validar(191.0));
        QVERIFY(!reporting.Validar(0.0));
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("CPF Válido !!!"));
        QCOMPARE(boxes.boxes()[1].text, QStringLiteral("CPF Inválido !!!"));
    }

    void oneObjectForManyChecks()
    {
        const QStringList texts = {
            QStringLiteral("123.456.789-09"), QStringLiteral("123.456.789-00"),
            QStringLiteral("12345678909"),    QStringLiteral("000.000.001-91"),
            QStringLiteral("123.456.789-0a"), QStringLiteral("000.000.000-00"),
            QStringLiteral("111.111.111-11"), QStringLiteral("123.456.789-10"),
        };
        TvxValidacaoCpf reused(false);
        // Two rounds over texts that pass, fail and raise check that nothing one call leaves in
        // the reused object changes a later verdict or exception.
        for (int round = 0; round < 2; ++round) {
            for (const QString& text : texts) {
                TvxValidacaoCpf fresh(false);
                bool freshVerdict = false;
                bool freshRaised = false;
                try {
                    freshVerdict = fresh.Validar(text);
                } catch (const EConvertError&) {
                    freshRaised = true;
                }
                bool reusedVerdict = false;
                bool reusedRaised = false;
                try {
                    reusedVerdict = reused.Validar(text);
                } catch (const EConvertError&) {
                    reusedRaised = true;
                }
                QCOMPARE(reusedRaised, freshRaised);
                QCOMPARE(reusedVerdict, freshVerdict);
            }
        }
    }

    void acceptsExactlyThePublishedCheckDigits()
    {
        // A fixed seed makes each run try the same 400 bases.
        QRandomGenerator random(1234);
        TvxValidacaoCpf check(false);
        for (int n = 0; n < 400; ++n) {
            std::array<int, 9> base{};
            // Some bases with many leading zeros, as numbers lose them.
            const int leadingZeros = n % 4 == 0 ? random.bounded(0, 10) : 0;
            for (int i = leadingZeros; i < 9; ++i)
                base[i] = random.bounded(0, 10);
            const std::array<int, 2> right = CheckDigits(base);
            bool allZero = true;
            for (int digit : base)
                allZero = allZero && digit == 0;
            for (int first = 0; first <= 9; ++first) {
                for (int second = 0; second <= 9; ++second) {
                    // Only the pair from CheckDigits is accepted, except "00" on an all-zero base,
                    // which is refused.
                    const bool expected = first == right[0] && second == right[1] &&
                                          !(allZero && first == 0 && second == 0);
                    const QString text = Formatted(base, first, second);
                    QVERIFY2(check.Validar(text) == expected, qPrintable(text));
                    QString digits = text;
                    digits.remove(QLatin1Char('.')).remove(QLatin1Char('-'));
                    QVERIFY2(check.Validar(digits.toDouble()) == expected, qPrintable(digits));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestValidacaoCpf)
#include "tst_uvxvalidacaocpf.moc"
