#include "ScriptedMessageBox.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "rtl/Exceptions.h"

#include <QRandomGenerator>
#include <QTest>
#include <array>
#include <limits>
#include <vector>

namespace {

using Digits = std::array<int, 14>;

// One CNPJ check digit by the published rule: the digits weighted 2, 3, ...
// 9, 2, 3... from the right, r = sum mod 11, 0 when r < 2, else 11 - r.
int CheckDigit(const std::vector<int>& digits)
{
    int sum = 0;
    int weight = 2;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += *it * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

QString Formatted(const std::vector<int>& base, int first, int second)
{
    QString text;
    for (int i = 0; i < 12; ++i) {
        if (i == 2 || i == 5)
            text += QLatin1Char('.');
        else if (i == 8)
            text += QLatin1Char('/');
        text += QString::number(base[i]);
    }
    return text + QLatin1Char('-') + QString::number(first) + QString::number(second);
}

// An alphanumeric CNPJ's text from the values of its characters (code minus
// that of "0").
QString FormattedAlphanumeric(const std::vector<int>& base, int first, int second)
{
    QString text;
    for (int i = 0; i < 12; ++i) {
        if (i == 2 || i == 5)
            text += QLatin1Char('.');
        else if (i == 8)
            text += QLatin1Char('/');
        text += QChar(u'0' + base[i]);
    }
    return text + QLatin1Char('-') + QString::number(first) + QString::number(second);
}

} // namespace

// Runs under LANG=C, en_US.UTF-8 and pt_BR.UTF-8 alike.
class TestValidacaoCnpj : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << QStringLiteral("11.222.333/0001-81") << true;
        QTest::newRow("second check digit wrong") << QStringLiteral("11.222.333/0001-80") << false;
        QTest::newRow("first check digit wrong") << QStringLiteral("11.222.333/0001-71") << false;
        QTest::newRow("other valid") << QStringLiteral("12.345.678/0001-95") << true;
        QTest::newRow("zeros put back") << QStringLiteral("00.000.000/0002-72") << true;
        QTest::newRow("all zeros") << QStringLiteral("00.000.000/0000-00") << false;
        QTest::newRow("no punctuation") << QStringLiteral("11222333000181") << false;
        QTest::newRow("signs swapped") << QStringLiteral("11.222.333-0001/81") << false;
        QTest::newRow("a cpf") << QStringLiteral("123.456.789-09") << false;
        QTest::newRow("point at 4") << QStringLiteral("112.22.333/0001-81") << false;
        QTest::newRow("19 characters") << QStringLiteral("11.222.333/0001-810") << false;
        QTest::newRow("17 characters") << QStringLiteral("11.222.333/0001-8") << false;
        QTest::newRow("empty") << QString() << false;
        // Trailing blanks of a partly filled field are ignored; the number
        // 112223330019 is split as 00.112.223/3300-19.
        QTest::newRow("partly filled") << QStringLiteral("11.222.333/0019-  ") << true;
        QTest::newRow("partly filled, wrong") << QStringLiteral("11.222.333/0001-  ") << false;
        QTest::newRow("leading blanks") << QStringLiteral("  .   .   /0002-72") << true;
        for (int d = 1; d <= 9; ++d) {
            const QString c = QString::number(d);
            const QString cnpj = c.repeated(2) + QLatin1Char('.') + c.repeated(3) +
                                 QLatin1Char('.') + c.repeated(3) + QLatin1Char('/') +
                                 c.repeated(4) + QLatin1Char('-') + c.repeated(2);
            QTest::newRow(qPrintable(QStringLiteral("repeated %1").arg(d))) << cnpj << false;
        }
    }
    void text()
    {
        QFETCH(QString, cnpj);
        QFETCH(bool, valid);
        TvxValidacaoCnpj check(false);
        QCOMPARE(check.Validar(cnpj), valid);
    }

    void textThatIsNotANumber_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("message");
        const QString notFloat = QStringLiteral("'%1' não é um valor de ponto flutuante válido");
        QTest::newRow("letter") << QStringLiteral("11.222.333/0001-8x")
                                << notFloat.arg(QStringLiteral("1122233300018x"));
        QTest::newRow("blank between digits") << QStringLiteral("11.222.3 3/0001-81")
                                              << notFloat.arg(QStringLiteral("112223 3000181"));
        QTest::newRow("only blanks")
            << QStringLiteral("  .   .   /    -  ") << notFloat.arg(QString(14, QLatin1Char(' ')));
        // A number, but its number text holds a comma among the 14 digits.
        QTest::newRow("comma") << QStringLiteral("11.222.333/000,-81")
                               << QStringLiteral("',' não é um valor inteiro válido");
    }
    void textThatIsNotANumber()
    {
        QFETCH(QString, cnpj);
        QFETCH(QString, message);
        ScriptedMessageBox boxes;
        TvxValidacaoCnpj check(true);
        try {
            check.Validar(cnpj);
            QFAIL("no EConvertError");
        } catch (const EConvertError& error) {
            QCOMPARE(error.Message(), message);
        }
        QCOMPARE(boxes.count(), 0);
    }

    void alphanumeric_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<bool>("valid");
        QTest::newRow("published example") << QStringLiteral("12.ABC.345/01DE-35") << true;
        QTest::newRow("first check digit wrong") << QStringLiteral("12.ABC.345/01DE-45") << false;
        QTest::newRow("second check digit wrong") << QStringLiteral("12.ABC.345/01DE-36") << false;
        QTest::newRow("letter among the check digits")
            << QStringLiteral("12.ABC.345/01DE-3A") << false;
        QTest::newRow("blank among the check digits")
            << QStringLiteral("12.ABC.345/01DE- 5") << false;
        QTest::newRow("letters only") << QStringLiteral("AB.CDE.FGH/IJKL-00") << false;
        QTest::newRow("wrong punctuation") << QStringLiteral("12.ABC.345-01DE/35") << false;
    }
    void alphanumeric()
    {
        QFETCH(QString, cnpj);
        QFETCH(bool, valid);
        ScriptedMessageBox boxes;
        TvxValidacaoCnpj check(true);
        QCOMPARE(check.Validar(cnpj), valid);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text,
                 valid ? QStringLiteral("CNPJ Válido !!!") : QStringLiteral("CNPJ Inválido !!!"));
    }

    // Only capital letters and digits make an alphanumeric base; anything
    // else in the base keeps the numeric reading and its conversion error.
    void baseWithOtherCharactersIsNotANumber_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::newRow("lower-case letters") << QStringLiteral("12.abc.345/01de-35");
        QTest::newRow("accented capital") << QStringLiteral("12.ÁBC.345/01DE-35");
        QTest::newRow("blank in the base") << QStringLiteral("12.A C.345/01DE-35");
    }
    void baseWithOtherCharactersIsNotANumber()
    {
        QFETCH(QString, cnpj);
        TvxValidacaoCnpj check(false);
        QVERIFY_THROWS_EXCEPTION(EConvertError, check.Validar(cnpj));
    }

    void alphanumericSplitGivesCharacterValues()
    {
        TvxValidacaoCnpj check(false);
        QVERIFY(check.ValidarCnpj(TvxString(QStringLiteral("12.ABC.345/01DE-35"))));
        QCOMPARE(check.Digitos, (Digits{1, 2, 17, 18, 19, 3, 4, 5, 0, 1, 20, 21, 3, 5}));
        QVERIFY(check.Calcular());
    }

    void alphanumericAcceptsExactlyItsCheckDigits()
    {
        QRandomGenerator random(2026);
        TvxValidacaoCnpj check(false);
        for (int n = 0; n < 3000; ++n) {
            std::vector<int> base(12);
            for (int& value : base) {
                const int pick = random.bounded(0, 36);
                value = pick < 10 ? pick : 17 + (pick - 10); // 0-9, A-Z
            }
            base[random.bounded(0, 12)] = 17 + random.bounded(0, 26); // one letter at least
            std::vector<int> withFirst = base;
            const int first = CheckDigit(base);
            withFirst.push_back(first);
            const int second = CheckDigit(withFirst);
            const QString right = FormattedAlphanumeric(base, first, second);
            QVERIFY2(check.Validar(right), qPrintable(right));
            const int otherFirst = (first + 1 + random.bounded(0, 9)) % 10;
            const int otherSecond = (second + 1 + random.bounded(0, 9)) % 10;
            const QString wrongFirst = FormattedAlphanumeric(base, otherFirst, second);
            const QString wrongSecond = FormattedAlphanumeric(base, first, otherSecond);
            QVERIFY2(!check.Validar(wrongFirst), qPrintable(wrongFirst));
            QVERIFY2(!check.Validar(wrongSecond), qPrintable(wrongSecond));
        }
    }

    void number_data()
    {
        QTest::addColumn<double>("cnpj");
        QTest::addColumn<bool>("valid");
        QTest::newRow("11222333000181") << 11222333000181.0 << true;
        QTest::newRow("272") << 272.0 << true;
        QTest::newRow("0") << 0.0 << false;
        QTest::newRow("11222333000180") << 11222333000180.0 << false;
        QTest::newRow("15 digits, first 14 judged") << 112223330001810.0 << true;
    }
    void number()
    {
        QFETCH(double, cnpj);
        QFETCH(bool, valid);
        TvxValidacaoCnpj check(false);
        QCOMPARE(check.Validar(cnpj), valid);
    }

    void numberWithOtherCharacters_data()
    {
        QTest::addColumn<double>("cnpj");
        QTest::newRow("negative") << -272.0;
        QTest::newRow("fraction") << 272.5;
        QTest::newRow("16 digits, exponent form") << 1122233300018100.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("-infinity") << -std::numeric_limits<double>::infinity();
    }
    void numberWithOtherCharacters()
    {
        QFETCH(double, cnpj);
        ScriptedMessageBox boxes;
        TvxValidacaoCnpj check(true);
        QVERIFY_THROWS_EXCEPTION(EConvertError, check.Validar(cnpj));
        QCOMPARE(boxes.count(), 0);
    }

    void splitPutsTheLeadingZerosBack()
    {
        TvxValidacaoCnpj check(false);
        QVERIFY(check.ValidarCnpj(TvxString(QStringLiteral("00.000.000/0002-72"))));
        QCOMPARE(check.Digitos, (Digits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 2}));
        QVERIFY(check.Calcular());
    }

    void formatRejectionLeavesTheDigits()
    {
        TvxValidacaoCnpj check(false);
        QVERIFY(check.ValidarCnpj(11222333000181.0));
        const Digits before = check.Digitos;
        QVERIFY(!check.ValidarCnpj(TvxString(QStringLiteral("11222333000181"))));
        QVERIFY(!check.ValidarCnpj(0.0));
        QCOMPARE(check.Digitos, before);
    }

    void digitChecks()
    {
        TvxValidacaoCnpj check(false);
        check.Digitos = {1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1, 8, 1};
        QVERIFY(check.CalcularPrimeiroDigito());
        QVERIFY(check.CalcularSegundoDigito());
        check.Digitos[13] = 0;
        QVERIFY(check.CalcularPrimeiroDigito());
        QVERIFY(!check.CalcularSegundoDigito());
        QVERIFY(!check.Calcular());
        check.Digitos[12] = 7;
        QVERIFY(!check.CalcularPrimeiroDigito());
        QVERIFY(!check.Calcular());
    }

    void messages_data()
    {
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << QStringLiteral("11.222.333/0001-81")
                               << QStringLiteral("CNPJ Válido !!!");
        QTest::newRow("wrong digits")
            << QStringLiteral("11.222.333/0001-80") << QStringLiteral("CNPJ Inválido !!!");
        QTest::newRow("wrong format")
            << QStringLiteral("123.456.789-09") << QStringLiteral("CNPJ Inválido !!!");
        QTest::newRow("zero") << QStringLiteral("00.000.000/0000-00")
                              << QStringLiteral("CNPJ Inválido !!!");
    }
    void messages()
    {
        QFETCH(QString, cnpj);
        QFETCH(QString, message);
        ScriptedMessageBox boxes;
        TvxValidacaoCnpj silent(false);
        silent.Validar(cnpj);
        QCOMPARE(boxes.count(), 0);

        TvxValidacaoCnpj reporting(true);
        reporting.Validar(cnpj);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().caption, QStringLiteral("Informação"));
        QCOMPARE(boxes.last().flags, 0x40u);
    }

    void numberFormReportsToo()
    {
        ScriptedMessageBox boxes;
        TvxValidacaoCnpj reporting(true);
        QVERIFY(reporting.Validar(272.0));
        QVERIFY(!reporting.Validar(0.0));
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes()[0].text, QStringLiteral("CNPJ Válido !!!"));
        QCOMPARE(boxes.boxes()[1].text, QStringLiteral("CNPJ Inválido !!!"));
    }

    void oneObjectForManyChecks()
    {
        const QStringList texts = {
            QStringLiteral("11.222.333/0001-81"), QStringLiteral("11.222.333/0001-80"),
            QStringLiteral("11222333000181"),     QStringLiteral("00.000.000/0002-72"),
            QStringLiteral("11.222.333/0001-8x"), QStringLiteral("00.000.000/0000-00"),
            QStringLiteral("12.345.678/0001-95"), QStringLiteral("11.111.111/1111-11"),
        };
        TvxValidacaoCnpj reused(false);
        for (int round = 0; round < 2; ++round) {
            for (const QString& text : texts) {
                TvxValidacaoCnpj fresh(false);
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
        QRandomGenerator random(4321);
        TvxValidacaoCnpj check(false);
        for (int n = 0; n < 400; ++n) {
            std::vector<int> base(12, 0);
            // Some bases with many leading zeros, as numbers lose them.
            const int leadingZeros = n % 4 == 0 ? random.bounded(0, 13) : 0;
            for (int i = leadingZeros; i < 12; ++i)
                base[i] = random.bounded(0, 10);
            std::vector<int> withFirst = base;
            const int rightFirst = CheckDigit(base);
            withFirst.push_back(rightFirst);
            const int rightSecond = CheckDigit(withFirst);
            bool allZero = true;
            for (int digit : base)
                allZero = allZero && digit == 0;
            for (int first = 0; first <= 9; ++first) {
                for (int second = 0; second <= 9; ++second) {
                    const bool expected = first == rightFirst && second == rightSecond &&
                                          !(allZero && first == 0 && second == 0);
                    const QString text = Formatted(base, first, second);
                    QVERIFY2(check.Validar(text) == expected, qPrintable(text));
                    QString digits = text;
                    digits.remove(QLatin1Char('.'))
                        .remove(QLatin1Char('/'))
                        .remove(QLatin1Char('-'));
                    QVERIFY2(check.Validar(digits.toDouble()) == expected, qPrintable(digits));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestValidacaoCnpj)
#include "tst_uvxvalidacaocnpj.moc"
