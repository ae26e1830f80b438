/*
 * Tests the CPF and CNPJ validators (TvxValidacaoCpf, TvxValidacaoCnpj) through one wrapper, so
 * each data-driven case runs for either document. Check holds one validator in a std::variant and
 * forwards each call through std::visit; Row tags every data row with its document, which is
 * always the first column. The cases cover punctuated text, plain numbers, conversion errors,
 * message boxes, the split into digits, the single check-digit steps and reuse of one object. A
 * last test compares every possible pair of check digits against the reference rules in
 * CheckDigits.h.
 */
#include "CheckDigits.h"
#include "ScriptedMessageBox.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "rtl/Exceptions.h"

#include <QList>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

// What the CPF and the CNPJ checks share, run over both documents: each row
// names its document first.
enum class Document
{
    Cpf,
    Cnpj
};
// Registering Document with the meta-type system is what lets QTest::addColumn<Document> and
// QFETCH(Document, ...) store and read it.
Q_DECLARE_METATYPE(Document)

namespace {

// Either check, driven through the members both have.
class Check
{
    // Overload resolution on the held validator's type picks the matching member, so the generic
    // lambdas below can reach ValidarCpf or ValidarCnpj without naming either.
    template <typename Value> static bool Split(TvxValidacaoCpf& c, const Value& value)
    {
        return c.ValidarCpf(value);
    }
    template <typename Value> static bool Split(TvxValidacaoCnpj& c, const Value& value)
    {
        return c.ValidarCnpj(value);
    }

    using Either = std::variant<TvxValidacaoCpf, TvxValidacaoCnpj>;
    Either check_;

    // The enum picks which alternative the variant is built with; any value other than Cpf yields
    // the CNPJ validator.
    static Either Make(Document document, bool mostrarMensagem)
    {
        if (document == Document::Cpf)
            return TvxValidacaoCpf(mostrarMensagem);
        return TvxValidacaoCnpj(mostrarMensagem);
    }

    // Each caller passes a generic lambda, so the same body is instantiated once for each
    // validator type; both types must therefore have every member the lambdas use.
    template <typename F> auto Visit(F&& f) { return std::visit(std::forward<F>(f), check_); }

public:
    Check(Document document, bool mostrarMensagem) : check_(Make(document, mostrarMensagem)) {}

    // Value is either QString or double here, so both the text and the number overloads of each
    // validator's Validar are exercised.
    template <typename Value> bool Validar(const Value& value)
    {
        return Visit([&](auto& c) { return c.Validar(value); });
    }

    // The format test and split (ValidarCpf, ValidarCnpj).
    bool ValidarForma(const TvxString& text)
    {
        return Visit([&](auto& c) { return Split(c, text); });
    }
    bool ValidarForma(double number)
    {
        return Visit([&](auto& c) { return Split(c, number); });
    }

    bool Calcular()
    {
        return Visit([](auto& c) { return c.Calcular(); });
    }
    bool CalcularPrimeiroDigito()
    {
        return Visit([](auto& c) { return c.CalcularPrimeiroDigito(); });
    }
    bool CalcularSegundoDigito()
    {
        return Visit([](auto& c) { return c.CalcularSegundoDigito(); });
    }

    // The copy is taken through begin and end, so it works whatever container type Digitos has,
    // and the result compares directly with the QList<int> columns.
    QList<int> Digitos()
    {
        return Visit([](auto& c) { return QList<int>(c.Digitos.begin(), c.Digitos.end()); });
    }
    void SetDigitos(const QList<int>& digits)
    {
        Visit([&](auto& c) {
            // The given list must have exactly as many digits as the validator holds (11 for CPF,
            // 14 for CNPJ).
            QCOMPARE_EQ(std::size(c.Digitos), std::size_t(digits.size()));
            std::copy(digits.begin(), digits.end(), c.Digitos.begin());
        });
    }
    void SetDigito(int index, int value)
    {
        // at() throws std::out_of_range for an index past the validator's digits rather than
        // writing outside them.
        Visit([&](auto& c) { c.Digitos.at(std::size_t(index)) = value; });
    }
};

void AddDocumentColumn()
{
    QTest::addColumn<Document>("document");
}

QTestData& Row(Document document, const char* name)
{
    // The tag reads like "CPF valid" and must be unique within a slot; rows with an empty name
    // become just "CPF " or "CNPJ ".
    return QTest::addRow("%s %s", document == Document::Cpf ? "CPF" : "CNPJ", name) << document;
}

// The exact message texts the reporting checks are expected to show; see messages and
// numberFormReportsToo.
QString Valido(Document document)
{
    return document == Document::Cpf ? QStringLiteral("CPF Válido !!!")
                                     : QStringLiteral("CNPJ Válido !!!");
}

QString Invalido(Document document)
{
    return document == Document::Cpf ? QStringLiteral("CPF Inválido !!!")
                                     : QStringLiteral("CNPJ Inválido !!!");
}

// The digits written into a picture, one for each "#".
QString Formatted(const QString& picture, const std::vector<int>& digits)
{
    // Digits fill the "#" marks left to right and every other character stays as written; extra
    // digits are ignored, while too few make at() throw. For example "###.###.###-##" with
    // 1..9,0,9 gives "123.456.789-09".
    QString text = picture;
    std::size_t next = 0;
    for (QChar& c : text)
        if (c == QLatin1Char('#'))
            c = QLatin1Char(char('0' + digits.at(next++)));
    return text;
}

} // namespace

// Runs under LANG=C, en_US.UTF-8 and pt_BR.UTF-8 alike.
class TestDocumentChecks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const auto cpf = [](const char* name) -> QTestData& {
            return Row(Document::Cpf, name);
        };
        // Worked against CpfCheckDigits: the weighted sum 1·1+2·2+…+9·9 = 285, 285 mod 11 = 10,
        // written as 0; then 0·1+1·2+…+8·9 = 240, plus 9·0, 240 mod 11 = 9, so "-09".
        cpf("valid") << QStringLiteral("123.456.789-09") << true;
        cpf("first check digit wrong") << QStringLiteral("123.456.789-00") << false;
        cpf("both wrong") << QStringLiteral("123.456.789-10") << false;
        cpf("second check digit wrong") << QStringLiteral("123.456.789-08") << false;
        // Base 000000001: first digit 9·1 = 9; second 8·1 + 9·9 = 89, 89 mod 11 = 1, giving "91".
        cpf("zeros put back") << QStringLiteral("000.000.001-91") << true;
        // The computed check digits of an all-zero base are 0 and 0, so this text is rejected
        // although its digits match the rule.
        cpf("all zeros") << QStringLiteral("000.000.000-00") << false;
        // Only the punctuated picture is accepted as text; the same digits pass as a number in
        // number_data.
        cpf("no punctuation") << QStringLiteral("12345678909") << false;
        cpf("slash at 12") << QStringLiteral("123.456.789/09") << false;
        cpf("comma at 4") << QStringLiteral("123,456.789-09") << false;
        cpf("hyphen at 8") << QStringLiteral("123.456-789.09") << false;
        cpf("15 characters") << QStringLiteral("123.456.789-090") << false;
        cpf("13 characters") << QStringLiteral("123.456.789-0") << false;
        cpf("empty") << QString() << false;
        cpf("a cnpj") << QStringLiteral("11.222.333/0001-81") << false;
        // Trailing blanks are dropped, leaving 12345601, which is split as 000.123.456-01; its
        // check digits work out as 154 mod 11 = 0 and 133 mod 11 = 1.
        cpf("partly filled") << QStringLiteral("123.456.01 -  ") << true;
        // Leading blanks stand in for zeros: the text is judged as 000.000.001-91.
        cpf("leading blanks") << QStringLiteral("   .   .001-91") << true;
        cpf("other valid") << QStringLiteral("529.982.247-25") << true;
        cpf("other valid, last digit off") << QStringLiteral("529.982.247-26") << false;

        const auto cnpj = [](const char* name) -> QTestData& {
            return Row(Document::Cnpj, name);
        };
        // By CnpjCheckDigit, base 112223330001 weighted from the right gives 102, r = 3, so 8;
        // with the 8 appended the sum is 120, r = 10, so 1.
        cnpj("valid") << QStringLiteral("11.222.333/0001-81") << true;
        cnpj("second check digit wrong") << QStringLiteral("11.222.333/0001-80") << false;
        cnpj("first check digit wrong") << QStringLiteral("11.222.333/0001-71") << false;
        cnpj("other valid") << QStringLiteral("12.345.678/0001-95") << true;
        // Base zeros then 2: 2·2 = 4 gives 11 - 4 = 7; then 7·2 + 2·3 = 20, r = 9, gives 2.
        cnpj("zeros put back") << QStringLiteral("00.000.000/0002-72") << true;
        cnpj("all zeros") << QStringLiteral("00.000.000/0000-00") << false;
        cnpj("no punctuation") << QStringLiteral("11222333000181") << false;
        cnpj("signs swapped") << QStringLiteral("11.222.333-0001/81") << false;
        cnpj("a cpf") << QStringLiteral("123.456.789-09") << false;
        cnpj("point at 4") << QStringLiteral("112.22.333/0001-81") << false;
        cnpj("19 characters") << QStringLiteral("11.222.333/0001-810") << false;
        cnpj("17 characters") << QStringLiteral("11.222.333/0001-8") << false;
        cnpj("empty") << QString() << false;
        // Trailing blanks of a partly filled field are ignored; the number
        // 112223330019 is split as 00.112.223/3300-19.
        cnpj("partly filled") << QStringLiteral("11.222.333/0019-  ") << true;
        cnpj("partly filled, wrong") << QStringLiteral("11.222.333/0001-  ") << false;
        cnpj("leading blanks") << QStringLiteral("  .   .   /0002-72") << true;

        // Every digit the same: the CPF takes them, the CNPJ does not.
        for (int d = 1; d <= 9; ++d) {
            // Fourteen digits fill both pictures, the CPF picture using only the first eleven. For
            // the CPF the weights 1..9 sum to 45, and 45 mod 11 is 1, so both check digits equal
            // d.
            const std::vector<int> digits(14, d);
            const QByteArray name = "repeated " + QByteArray::number(d);
            cpf(name.constData()) << Formatted(QStringLiteral("###.###.###-##"), digits) << true;
            cnpj(name.constData())
                << Formatted(QStringLiteral("##.###.###/####-##"), digits) << false;
        }
    }
    void text()
    {
        QFETCH(Document, document);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // With mostrarMensagem false no message box is expected; messages checks that.
        Check check(document, false);
        QCOMPARE(check.Validar(text), valid);
    }

    void textThatIsNotANumber_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each message quotes the number text, the input with its points, slashes and hyphen taken
        // out, as in "1234567890a" from "123.456.789-0a".
        const QString notFloat = QStringLiteral("'%1' não é um valor de ponto flutuante válido");
        const QString comma = QStringLiteral("',' não é um valor inteiro válido");
        Row(Document::Cpf, "letter")
            << QStringLiteral("123.456.789-0a") << notFloat.arg(QStringLiteral("1234567890a"));
        Row(Document::Cpf, "blank between digits")
            << QStringLiteral("123.4 6.789-09") << notFloat.arg(QStringLiteral("1234 678909"));
        Row(Document::Cpf, "blank in the check digits")
            << QStringLiteral("123.456.789- 9") << notFloat.arg(QStringLiteral("123456789 9"));
        // An all-blank field is not trimmed: the quoted number text holds all 11 blanks.
        Row(Document::Cpf, "only blanks")
            << QStringLiteral("   .   .   -  ") << notFloat.arg(QString(11, QLatin1Char(' ')));
        // A number, but its number text holds a comma among the digits.
        Row(Document::Cpf, "comma") << QStringLiteral("123.456.7,9-09") << comma;

        Row(Document::Cnpj, "letter") << QStringLiteral("11.222.333/0001-8x")
                                      << notFloat.arg(QStringLiteral("1122233300018x"));
        Row(Document::Cnpj, "blank between digits")
            << QStringLiteral("11.222.3 3/0001-81")
            << notFloat.arg(QStringLiteral("112223 3000181"));
        Row(Document::Cnpj, "only blanks")
            << QStringLiteral("  .   .   /    -  ") << notFloat.arg(QString(14, QLatin1Char(' ')));
        Row(Document::Cnpj, "comma") << QStringLiteral("11.222.333/000,-81") << comma;
    }
    void textThatIsNotANumber()
    {
        QFETCH(Document, document);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ScriptedMessageBox boxes;
        Check check(document, true);
        // The conversion error must escape Validar; QFAIL marks the row failed if the call returns
        // instead.
        try {
            check.Validar(text);
            QFAIL("no EConvertError");
        } catch (const EConvertError& error) {
            QCOMPARE(error.Message(), message);
        }
        // Even with reporting on, a check that raised shows no box.
        QCOMPARE(boxes.count(), 0);
    }

    void number_data()
    {
        AddDocumentColumn();
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("valid");
        Row(Document::Cpf, "12345678909") << 12345678909.0 << true;
        Row(Document::Cpf, "191") << 191.0 << true;
        // Only the first 11 digits are judged, so the trailing 0 does not matter; the next row
        // keeps that 0 but has wrong check digits.
        Row(Document::Cpf, "12 digits, first 11 judged") << 123456789090.0 << true;
        Row(Document::Cpf, "12 digits, first 11 wrong") << 123456789000.0 << false;
        Row(Document::Cpf, "0") << 0.0 << false;
        // Negative zero is rejected like zero rather than raising, unlike the negative numbers in
        // numberWithOtherCharacters.
        Row(Document::Cpf, "-0") << -0.0 << false;
        Row(Document::Cpf, "12345678900") << 12345678900.0 << false;
        // The fraction comes after the eleventh digit, so it is not judged.
        Row(Document::Cpf, "fraction after the 11th") << 12345678909.5 << true;

        Row(Document::Cnpj, "11222333000181") << 11222333000181.0 << true;
        // 272 stands for 00.000.000/0002-72 once the leading zeros are put back.
        Row(Document::Cnpj, "272") << 272.0 << true;
        Row(Document::Cnpj, "0") << 0.0 << false;
        Row(Document::Cnpj, "11222333000180") << 11222333000180.0 << false;
        Row(Document::Cnpj, "15 digits, first 14 judged") << 112223330001810.0 << true;
    }
    void number()
    {
        QFETCH(Document, document);
        QFETCH(double, number);
        QFETCH(bool, valid);
        Check check(document, false);
        QCOMPARE(check.Validar(number), valid);
    }

    void numberWithOtherCharacters_data()
    {
        AddDocumentColumn();
        QTest::addColumn<double>("number");
        Row(Document::Cpf, "negative") << -191.0;
        Row(Document::Cpf, "fraction") << 191.5;
        Row(Document::Cpf, "exponent") << 1e20;
        Row(Document::Cpf, "small") << 1e-7;
        Row(Document::Cpf, "nan") << std::numeric_limits<double>::quiet_NaN();
        Row(Document::Cpf, "infinity") << std::numeric_limits<double>::infinity();

        Row(Document::Cnpj, "negative") << -272.0;
        Row(Document::Cnpj, "fraction") << 272.5;
        // A value this large is expected to raise, as the row name says its number text takes the
        // exponent form.
        Row(Document::Cnpj, "16 digits, exponent form") << 1122233300018100.0;
        Row(Document::Cnpj, "nan") << std::numeric_limits<double>::quiet_NaN();
        Row(Document::Cnpj, "-infinity") << -std::numeric_limits<double>::infinity();
    }
    void numberWithOtherCharacters()
    {
        QFETCH(Document, document);
        QFETCH(double, number);
        ScriptedMessageBox boxes;
        Check check(document, true);
        // Each of these numbers must raise EConvertError, and no box may appear even with
        // reporting on.
        QVERIFY_THROWS_EXCEPTION(EConvertError, check.Validar(number));
        QCOMPARE(boxes.count(), 0);
    }

    // The split of a text or a number (nothing in `text`), leading zeros put
    // back.
    void splitPutsTheLeadingZerosBack_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<QList<int>>("digits");
        Row(Document::Cpf, "text") << QStringLiteral("000.000.001-91") << 0.0
                                   << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 9, 1};
        Row(Document::Cpf, "number")
            << QString() << 12345601.0 << QList<int>{0, 0, 0, 1, 2, 3, 4, 5, 6, 0, 1};
        Row(Document::Cnpj, "text") << QStringLiteral("00.000.000/0002-72") << 0.0
                                    << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 7, 2};
    }
    void splitPutsTheLeadingZerosBack()
    {
        QFETCH(Document, document);
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(QList<int>, digits);
        Check check(document, false);
        // An empty text selects the number column instead; the 0.0 in text rows is never read.
        QVERIFY(text.isEmpty() ? check.ValidarForma(number) : check.ValidarForma(TvxString(text)));
        // 12345601 comes back as 000.123.456-01: three zeros put back in front to make 11 digits.
        QCOMPARE(check.Digitos(), digits);
        // The digits from the split must pass the full check, so the split order matches what
        // Calcular expects.
        QVERIFY(check.Calcular());
    }

    void formatRejectionLeavesTheDigits_data()
    {
        AddDocumentColumn();
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("unpunctuated");
        Row(Document::Cpf, "") << 12345678909.0 << QStringLiteral("12345678909");
        Row(Document::Cnpj, "") << 11222333000181.0 << QStringLiteral("11222333000181");
    }
    void formatRejectionLeavesTheDigits()
    {
        QFETCH(Document, document);
        QFETCH(double, number);
        QFETCH(QString, unpunctuated);
        Check check(document, false);
        // A successful number split fills the digits that the rejected inputs below must leave
        // alone.
        QVERIFY(check.ValidarForma(number));
        const QList<int> before = check.Digitos();
        QVERIFY(!check.ValidarForma(TvxString(unpunctuated)));
        // Zero is rejected by the form test itself, and it too must not overwrite the held digits.
        QVERIFY(!check.ValidarForma(0.0));
        QCOMPARE(check.Digitos(), before);
    }

    void theCallersTextIsNotChanged_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QString>("text");
        Row(Document::Cpf, "") << QStringLiteral("123.456.789-09");
        Row(Document::Cnpj, "") << QStringLiteral("11.222.333/0001-81");
    }
    void theCallersTextIsNotChanged()
    {
        QFETCH(Document, document);
        QFETCH(QString, text);
        TvxString caller(text);
        Check check(document, false);
        QVERIFY(check.ValidarForma(caller));
        // Validating the caller's string must leave it exactly as given, punctuation included.
        QCOMPARE(QString(caller), text);
    }

    // Valid digits, then the second check digit changed, then the first.
    void digitChecks_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QList<int>>("digits");
        QTest::addColumn<int>("otherSecond");
        QTest::addColumn<int>("otherFirst");
        Row(Document::Cpf, "") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9} << 8 << 1;
        Row(Document::Cnpj, "") << QList<int>{1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1, 8, 1} << 0 << 7;
    }
    void digitChecks()
    {
        QFETCH(Document, document);
        QFETCH(QList<int>, digits);
        QFETCH(int, otherSecond);
        QFETCH(int, otherFirst);
        Check check(document, false);
        check.SetDigitos(digits);
        QVERIFY(check.CalcularPrimeiroDigito());
        QVERIFY(check.CalcularSegundoDigito());
        // The last digit is the second check digit: CPF 9 becomes 8, CNPJ 1 becomes 0. The first
        // digit still passes on its own while the second and the full check fail.
        check.SetDigito(digits.size() - 1, otherSecond);
        QVERIFY(check.CalcularPrimeiroDigito());
        QVERIFY(!check.CalcularSegundoDigito());
        QVERIFY(!check.Calcular());
        // Now the first check digit is changed too (CPF 0 to 1, CNPJ 8 to 7), so its own check
        // fails.
        check.SetDigito(digits.size() - 2, otherFirst);
        QVERIFY(!check.CalcularPrimeiroDigito());
        QVERIFY(!check.Calcular());
    }

    void messages_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        Row(Document::Cpf, "valid") << QStringLiteral("123.456.789-09") << true;
        Row(Document::Cpf, "wrong digits") << QStringLiteral("123.456.789-00") << false;
        Row(Document::Cpf, "wrong format") << QStringLiteral("12345678909") << false;
        Row(Document::Cpf, "zero") << QStringLiteral("000.000.000-00") << false;
        Row(Document::Cnpj, "valid") << QStringLiteral("11.222.333/0001-81") << true;
        Row(Document::Cnpj, "wrong digits") << QStringLiteral("11.222.333/0001-80") << false;
        Row(Document::Cnpj, "wrong format") << QStringLiteral("123.456.789-09") << false;
        Row(Document::Cnpj, "zero") << QStringLiteral("00.000.000/0000-00") << false;
    }
    void messages()
    {
        QFETCH(Document, document);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        ScriptedMessageBox boxes;
        // The silent check must show no box for any of these inputs, valid or not.
        Check silent(document, false);
        silent.Validar(text);
        QCOMPARE(boxes.count(), 0);

        Check reporting(document, true);
        reporting.Validar(text);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, valid ? Valido(document) : Invalido(document));
        QCOMPARE(boxes.last().caption, QStringLiteral("Informação"));
        // The reporting check shows exactly one box, whose text depends only on the verdict; the
        // caption and flag value are pinned as passed.
        QCOMPARE(boxes.last().flags, 0x40u);
    }

    void numberFormReportsToo_data()
    {
        AddDocumentColumn();
        QTest::addColumn<double>("valid");
        Row(Document::Cpf, "") << 191.0;
        Row(Document::Cnpj, "") << 272.0;
    }
    void numberFormReportsToo()
    {
        QFETCH(Document, document);
        QFETCH(double, valid);
        ScriptedMessageBox boxes;
        Check reporting(document, true);
        QVERIFY(reporting.Validar(valid));
        QVERIFY(!reporting.Validar(0.0));
        // The number overload reports too: one box for the valid number, then one for the rejected
        // zero, in that order.
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(boxes.boxes()[0].text, Valido(document));
        QCOMPARE(boxes.boxes()[1].text, Invalido(document));
    }

    void oneObjectForManyChecks_data()
    {
        AddDocumentColumn();
        QTest::addColumn<QStringList>("texts");
        Row(Document::Cpf, "") << QStringList{
            QStringLiteral("123.456.789-09"), QStringLiteral("123.456.789-00"),
            QStringLiteral("12345678909"),    QStringLiteral("000.000.001-91"),
            QStringLiteral("123.456.789-0a"), QStringLiteral("000.000.000-00"),
            QStringLiteral("111.111.111-11"), QStringLiteral("123.456.789-10"),
        };
        Row(Document::Cnpj, "") << QStringList{
            QStringLiteral("11.222.333/0001-81"), QStringLiteral("11.222.333/0001-80"),
            QStringLiteral("11222333000181"),     QStringLiteral("00.000.000/0002-72"),
            QStringLiteral("11.222.333/0001-8x"), QStringLiteral("00.000.000/0000-00"),
            QStringLiteral("12.345.678/0001-95"), QStringLiteral("11.111.111/1111-11"),
        };
    }
    void oneObjectForManyChecks()
    {
        QFETCH(Document, document);
        QFETCH(QStringList, texts);
        // A verdict, or nothing when the check raised.
        const auto verdict = [](Check& check, const QString& text) -> std::optional<bool> {
            try {
                return check.Validar(text);
            } catch (const EConvertError&) {
                return std::nullopt;
            }
        };
        Check reused(document, false);
        // Two rounds make every text, including those that raise, run after every other, so any
        // state one call leaves behind would show as a different verdict from the fresh object's.
        for (int round = 0; round < 2; ++round) {
            for (const QString& text : texts) {
                Check fresh(document, false);
                QCOMPARE(verdict(reused, text), verdict(fresh, text));
            }
        }
    }

    void acceptsExactlyThePublishedCheckDigits_data()
    {
        AddDocumentColumn();
        QTest::addColumn<quint32>("seed");
        Row(Document::Cpf, "") << quint32(1234);
        Row(Document::Cnpj, "") << quint32(4321);
    }
    void acceptsExactlyThePublishedCheckDigits()
    {
        QFETCH(Document, document);
        QFETCH(quint32, seed);
        const bool cpf = document == Document::Cpf;
        // Base sizes exclude the two check digits: 9 + 2 for CPF, 12 + 2 for CNPJ.
        const std::size_t baseSize = cpf ? 9 : 12;
        const QString picture =
            cpf ? QStringLiteral("###.###.###-##") : QStringLiteral("##.###.###/####-##");
        QRandomGenerator random(seed);
        Check check(document, false);
        for (int n = 0; n < 400; ++n) {
            std::vector<int> base(baseSize, 0);
            // Some bases with many leading zeros, as numbers lose them.
            const int leadingZeros = n % 4 == 0 ? random.bounded(0, int(baseSize) + 1) : 0;
            // Every fourth base keeps 0 to baseSize leading zeros, so some bases are all zeros and
            // hit the rejected 00 case.
            for (std::size_t i = std::size_t(leadingZeros); i < baseSize; ++i)
                base[i] = random.bounded(0, 10);
            // The fixed seed makes the 400 bases the same on each run; every base is tried with
            // all 100 pairs of check digits.
            const std::array<int, 2> right = cpf ? CpfCheckDigits(base) : CnpjCheckDigits(base);
            bool allZero = true;
            for (int digit : base)
                allZero = allZero && digit == 0;
            for (int first = 0; first <= 9; ++first) {
                for (int second = 0; second <= 9; ++second) {
                    // Exactly one pair per base is accepted, except that an all-zero base accepts
                    // none, as in the "all zeros" rows.
                    const bool expected = first == right[0] && second == right[1] &&
                                          !(allZero && first == 0 && second == 0);
                    std::vector<int> digits = base;
                    digits.push_back(first);
                    digits.push_back(second);
                    const QString text = Formatted(picture, digits);
                    QVERIFY2(check.Validar(text) == expected, qPrintable(text));
                    QString plain = text;
                    plain.remove(QLatin1Char('.'))
                        .remove(QLatin1Char('/'))
                        .remove(QLatin1Char('-'));
                    QVERIFY2(check.Validar(plain.toDouble()) == expected, qPrintable(plain));
                }
            }
        }
    }
};

// Builds a main for a non-GUI Qt application that runs every private slot of TestDocumentChecks.
QTEST_GUILESS_MAIN(TestDocumentChecks)
#include "tst_documentchecks.moc"
