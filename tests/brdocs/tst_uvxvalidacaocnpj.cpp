/*
 * Tests TvxValidacaoCnpj on CNPJs whose twelve-character base mixes capital letters and digits.
 * Fixed cases check each verdict and the one message box a reporting checker shows. Other cases
 * check that a base with any other character raises EConvertError, and that the split stores
 * character values in Digitos. A seeded random sweep then builds bases with CnpjCheckDigit,
 * applied once to the base and again to the base with its first digit appended, and checks that
 * only that pair of check digits is accepted.
 */
#include "CheckDigits.h"
#include "ScriptedMessageBox.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "rtl/Exceptions.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <vector>

namespace {

using Digits = std::array<int, 14>;

// An alphanumeric CNPJ's text from the values of its characters (code minus
// that of "0").
QString FormattedAlphanumeric(const std::vector<int>& base, int first, int second)
{
    QString text;
    // Separators go in front of indexes 2, 5 and 8, which gives the XX.XXX.XXX/XXXX shape; values
    // 1, 2, 17, 18, 19 start the text as "12.ABC", because 17 past "0" is "A".
    for (int i = 0; i < 12; ++i) {
        if (i == 2 || i == 5)
            text += QLatin1Char('.');
        else if (i == 8)
            text += QLatin1Char('/');
        text += QChar(u'0' + base[i]);
    }
    // Check digits are always 0 to 9, so each one adds a single character after the hyphen.
    return text + QLatin1Char('-') + QString::number(first) + QString::number(second);
}

} // namespace

// Runs under LANG=C, en_US.UTF-8 and pt_BR.UTF-8 alike.
class TestValidacaoCnpj : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        // With true, every Validar call shows one box, so the count and text below come from this
        // call alone.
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
        // Constructed with false, so no box is shown; only the exception is expected.
        TvxValidacaoCnpj check(false);
        QVERIFY_THROWS_EXCEPTION(EConvertError, check.Validar(cnpj));
    }

    void alphanumericSplitGivesCharacterValues()
    {
        TvxValidacaoCnpj check(false);
        QVERIFY(check.ValidarCnpj(TvxString(QStringLiteral("12.ABC.345/01DE-35"))));
        // Letters keep their code distance from "0": "A" gives 17, "B" 18, "C" 19, "D" 20 and "E"
        // 21, while the digits keep their own values.
        QCOMPARE(check.Digitos, (Digits{1, 2, 17, 18, 19, 3, 4, 5, 0, 1, 20, 21, 3, 5}));
        // Calcular judges the Digitos left by the split, so the two calls must come in this order.
        QVERIFY(check.Calcular());
    }

    void alphanumericAcceptsExactlyItsCheckDigits()
    {
        // A fixed seed makes each run try the same 3000 bases.
        QRandomGenerator random(2026);
        TvxValidacaoCnpj check(false);
        for (int n = 0; n < 3000; ++n) {
            std::vector<int> base(12);
            for (int& value : base) {
                const int pick = random.bounded(0, 36);
                // Picks 0 to 35 map to 0 to 9, then to 17 to 42: pick 10 gives 17 ("A") and pick
                // 35 gives 42 ("Z").
                value = pick < 10 ? pick : 17 + (pick - 10); // 0-9, A-Z
            }
            // Forcing one random position to a letter keeps every base alphanumeric, so no case
            // falls back to the numeric reading.
            base[random.bounded(0, 12)] = 17 + random.bounded(0, 26); // one letter at least
            std::vector<int> withFirst = base;
            const int first = CnpjCheckDigit(base);
            withFirst.push_back(first);
            // The second digit is computed over 13 values: the base followed by the first digit.
            const int second = CnpjCheckDigit(withFirst);
            const QString right = FormattedAlphanumeric(base, first, second);
            QVERIFY2(check.Validar(right), qPrintable(right));
            // The offset is 1 to 9, never 0 or 10, so the wrong digit always differs: with first 3
            // and offset 9, (3 + 9) % 10 gives 2.
            const int otherFirst = (first + 1 + random.bounded(0, 9)) % 10;
            const int otherSecond = (second + 1 + random.bounded(0, 9)) % 10;
            const QString wrongFirst = FormattedAlphanumeric(base, otherFirst, second);
            const QString wrongSecond = FormattedAlphanumeric(base, first, otherSecond);
            QVERIFY2(!check.Validar(wrongFirst), qPrintable(wrongFirst));
            QVERIFY2(!check.Validar(wrongSecond), qPrintable(wrongSecond));
        }
    }
};

QTEST_GUILESS_MAIN(TestValidacaoCnpj)
#include "tst_uvxvalidacaocnpj.moc"
