/*
 * Tests how the proposal model writes itself as JSON with GetJSON and reads JSON back with
 * CarregarClasseJSON. Written output is compared as exact text and then per member to show
 * escaping, and the write-then-read round trips are compared through Describe. Read tests cover
 * integer and string values, whole documents that are accepted, and the malformed ones that throw
 * Exception. Load fills the model with stale values before each read, so a member the read left
 * alone stands out. Defaults gives the Describe text that a failed read should leave behind.
 */
#include "Proposals.h"
#include "json/JsonDocument.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Exceptions.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

using Model = TvxLicitacaoTecnicaProposta;

namespace {

// A model whose every member differs from what a read assigns, so that each
// assignment shows.
void FillStale(Model& model)
{
    model.Versao = 91;
    model.SubVersao = 92;
    model.CodEntidade = 93;
    model.Exercicio = 94;
    model.CodLicitacao = 95;
    model.CodTipoLicitacao = 96;
    model.DescricaoEntidade = QStringLiteral("velho");
    model.DescricaoTipoLicitacao = QStringLiteral("velho");
    model.DocumentoFornecedor = QStringLiteral("velho");
    model.NomeFornecedor = QStringLiteral("velho");
    // Clearing first leaves exactly one stale record. Rows that then expect a count of zero show
    // that a read empties the list before it fills it.
    model.Respostas.Clear();
    model.Respostas.Add(MakeQuestao(9, 9, QStringLiteral("velho"), QStringLiteral("velho"), 9, 9));
}

// Reads text into a stale model; returns whether the read returned true.
bool Load(Model& model, const QString& text)
{
    // After this fill, each member a test compares was either assigned or reset by the read. A
    // member the read skipped would still hold 91 to 96 or the stale text.
    FillStale(model);
    try {
        return model.CarregarClasseJSON(text);
    } catch (const Exception&) {
        // A throw counts as a failed read, so QVERIFY(Load(...)) fails the row rather than
        // aborting the run. Tests that need the throw itself call CarregarClasseJSON directly.
        return false;
    }
}

// Describe text of the model that a failed read leaves. It matches a new model except that Versao
// is 0, where a new model has 1.
QString Defaults()
{
    Model model;
    model.Versao = 0;
    model.SubVersao = 0;
    return Describe(model);
}

} // namespace

class TestProposalJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Compares the whole written text, so any change in member order, spacing or number format
    // fails here.
    void exampleDocumentByteForByte()
    {
        Model model;
        FillExample(model);
        QCOMPARE(model.GetJSON(), ExampleDocument());
    }

    void newModelDocument()
    {
        // A new model writes Versao 1 and zeros elsewhere, and empty strings as "" rather than
        // null. The list is written as an empty array under the lower-case key respostas, unlike
        // the capitalised header keys.
        const Model model;
        QCOMPARE(model.GetJSON(),
                 QStringLiteral("{\"Versao\":1,\"SubVersao\":0,\"CodEntidade\":0,\"Exercicio\":0,"
                                "\"CodLicitacao\":0,\"CodTipoLicitacao\":0,\"DescricaoEntidade\":"
                                "\"\",\"DescricaoTipoLicitacao\":\"\",\"DocumentoFornecedor\":\"\","
                                "\"NomeFornecedor\":\"\",\"respostas\":[]}"));
    }

    void numbersWritten()
    {
        Model model;
        model.Versao = -1;
        model.SubVersao = 2147483647;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in int before
        // negation.
        model.CodEntidade = -2147483647 - 1;
        model.Respostas.Add(MakeQuestao(0, -7, QString(), QString(), 100, -3));
        const QString json = model.GetJSON();
        // Numbers must be written as plain decimal integers, including both ends of the int range.
        QVERIFY(json.startsWith(QStringLiteral(
            "{\"Versao\":-1,\"SubVersao\":2147483647,\"CodEntidade\":-2147483648,")));
        // Record members are written in this fixed order.
        QVERIFY(json.contains(QStringLiteral(
            "{\"CodFator\":0,\"CodQuestao\":-7,\"DescricaoFator\":\"\",\"DescricaoQuestao\":\"\","
            "\"PontuacaoMaxima\":100,\"PontuacaoFornecedor\":-3}")));
    }

    void textsEscaped_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");

        const QString q = QStringLiteral("DescricaoQuestao");
        const QString f = QStringLiteral("DescricaoFator");
        const QString n = QStringLiteral("NomeFornecedor");
        // Only the two question-record texts get their line breaks escaped. CR LF becomes
        // backslash-r backslash-n, a lone LF becomes backslash-n, and a CR not followed by LF
        // stays raw.
        QTest::newRow("question CR LF")
            << q << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
        QTest::newRow("question lone LF") << q << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        QTest::newRow("question lone CR stays raw")
            << q << QStringLiteral("a\rb") << QStringLiteral("a\rb");
        // In a CR CR LF sequence the first CR is lone and stays raw, and only the CR LF pair after
        // it is escaped.
        QTest::newRow("question CR CR LF")
            << q << QStringLiteral("a\r\r\nb") << QStringLiteral("a\r\\r\\nb");
        // In LF CR, the LF is escaped on its own and the CR after it stays raw, because no LF
        // follows it.
        QTest::newRow("question LF CR")
            << q << QStringLiteral("a\n\rb") << QStringLiteral("a\\n\rb");
        QTest::newRow("factor CR LF")
            << f << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
        // Quote and backslash are escaped in every text member, unlike line breaks.
        QTest::newRow("quote and backslash")
            << q << QStringLiteral("a\"b\\c") << QStringLiteral("a\\\"b\\\\c");
        // A literal backslash followed by n is plain text: the backslash is doubled, so the reader
        // gets the two characters back.
        QTest::newRow("backslash and n are not a break")
            << q << QStringLiteral("a\\nb") << QStringLiteral("a\\\\nb");
        // The backslash becomes two and the CR LF pair becomes its escape. The backslashes written
        // for the break are not doubled again.
        QTest::newRow("backslash before CR LF")
            << q << QStringLiteral("\\\r\n") << QStringLiteral("\\\\\\r\\n");
        // NomeFornecedor keeps LF and CR LF raw in the output; only its quote is escaped.
        QTest::newRow("name LF raw") << n << QStringLiteral("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("name CR LF raw")
            << n << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
        QTest::newRow("name quote") << n << QStringLiteral("a\"b") << QStringLiteral("a\\\"b");
        // Tab and other control characters in header texts are written raw, not as u escapes.
        QTest::newRow("entity controls raw")
            << QStringLiteral("DescricaoEntidade") << QStringLiteral("a\tb\x01\x7F")
            << QStringLiteral("a\tb\x01\x7F");
        // Characters beyond ASCII are written raw, including one outside the 16-bit range that a
        // QString holds as a surrogate pair.
        QTest::newRow("modality beyond ASCII raw")
            << QStringLiteral("DescricaoTipoLicitacao") << QStringLiteral("Preços € \U0001F600")
            << QStringLiteral("Preços € \U0001F600");
        // Slash is not escaped.
        QTest::newRow("document slash not escaped")
            << QStringLiteral("DocumentoFornecedor") << QStringLiteral("12.345.678/0001-95")
            << QStringLiteral("12.345.678/0001-95");
    }

    void textsEscaped()
    {
        QFETCH(QString, member);
        QFETCH(QString, text);
        QFETCH(QString, written);
        Model model;
        TvxLicitacaoTecnicaProposta_Questao question;
        // Question texts go into the record and the other members into the header. Any member name
        // not listed here falls through to DocumentoFornecedor.
        if (member == QLatin1String("DescricaoQuestao"))
            question.DescricaoQuestao = text;
        else if (member == QLatin1String("DescricaoFator"))
            question.DescricaoFator = text;
        else if (member == QLatin1String("NomeFornecedor"))
            model.NomeFornecedor = text;
        else if (member == QLatin1String("DescricaoEntidade"))
            model.DescricaoEntidade = text;
        else if (member == QLatin1String("DescricaoTipoLicitacao"))
            model.DescricaoTipoLicitacao = text;
        else
            model.DocumentoFornecedor = text;
        // The record is added after its text is set, because the list stores a copy; a later
        // change to question would not show.
        model.Respostas.Add(question);
        const QString json = model.GetJSON();
        // Expected text is the key and value as written; for the quote row it is
        // "NomeFornecedor":"a\"b".
        const QString expected =
            QLatin1Char('"') + member + QStringLiteral("\":\"") + written + QLatin1Char('"');
        QVERIFY2(json.contains(expected), qPrintable(json));
        // And back: the reader gives the text again.
        Model read;
        // The written text can hold raw CR, LF and control characters, so this read also checks
        // that the reader accepts them inside strings.
        QVERIFY(read.CarregarClasseJSON(json));
        QCOMPARE(Describe(read), Describe(model));
    }

    void roundTripThroughText()
    {
        Model model;
        // Write then read must restore every member that Describe shows.
        FillTricky(model);
        Model read;
        QVERIFY(read.CarregarClasseJSON(model.GetJSON()));
        QCOMPARE(Describe(read), Describe(model));
    }

    void intValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("5") << QStringLiteral("5") << 5;
        QTest::newRow("negative") << QStringLiteral("-3") << -3;
        QTest::newRow("zero") << QStringLiteral("0") << 0;
        // Minus zero reads as 0.
        QTest::newRow("minus zero") << QStringLiteral("-0") << 0;
        QTest::newRow("largest") << QStringLiteral("2147483647") << 2147483647;
        QTest::newRow("smallest") << QStringLiteral("-2147483648") << -2147483647 - 1;
        // Integers outside the int range read as -1 in CodFator. So does any value that is not a
        // plain integer: strings, fractions, exponents, booleans, null, objects and arrays.
        QTest::newRow("one past the largest") << QStringLiteral("2147483648") << -1;
        QTest::newRow("one past the smallest") << QStringLiteral("-2147483649") << -1;
        QTest::newRow("3000000000") << QStringLiteral("3000000000") << -1;
        QTest::newRow("many digits") << QStringLiteral("123456789012345678901") << -1;
        QTest::newRow("string holding 5") << QStringLiteral("\"5\"") << -1;
        QTest::newRow("5.0") << QStringLiteral("5.0") << -1;
        QTest::newRow("1e1") << QStringLiteral("1e1") << -1;
        QTest::newRow("true") << QStringLiteral("true") << -1;
        QTest::newRow("false") << QStringLiteral("false") << -1;
        QTest::newRow("null") << QStringLiteral("null") << -1;
        QTest::newRow("object") << QStringLiteral("{}") << -1;
        QTest::newRow("array holding 5") << QStringLiteral("[5]") << -1;
        // An empty value leaves both keys out, and absent members read as 0.
        QTest::newRow("missing") << QString() << 0;
    }

    void intValues()
    {
        QFETCH(QString, value);
        QFETCH(int, expected);
        // Each value goes both into Versao and into CodFator of the single record. Value 5 gives
        // {"Versao":5,"respostas":[{"CodFator":5}]}.
        const QString header =
            value.isEmpty() ? QString() : QStringLiteral("\"Versao\":") + value + QLatin1Char(',');
        const QString member =
            value.isEmpty() ? QString() : QStringLiteral("\"CodFator\":") + value;
        Model model;
        QVERIFY(Load(model, QLatin1Char('{') + header + QStringLiteral("\"respostas\":[{") +
                                member + QStringLiteral("}]}")));
        // An integer beyond the range in the version is one newer than any.
        static const QRegularExpression integer(QStringLiteral("^-?[0-9]+$"));
        // Versao differs from CodFator only for integers out of range, such as 3000000000 or
        // -2147483649, where Versao becomes INT_MAX. Non-integers such as 5.0 give -1 in both.
        const bool beyond = expected == -1 && integer.match(value).hasMatch();
        QCOMPARE(model.Versao, beyond ? std::numeric_limits<int>::max() : expected);
        // The record exists even when it has no members.
        QCOMPARE(model.Respostas.Count(), 1);
        QCOMPARE(model.Respostas.Items(0).CodFator, expected);
    }

    void stringValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << QStringLiteral("\"Empresa\"") << QStringLiteral("Empresa");
        // Escapes are resolved, including the escaped slash and a u escape that gives a non-ASCII
        // letter.
        QTest::newRow("escapes resolved") << QStringLiteral("\"a\\r\\nb\\n\\\"c\\\\\\/\\u00e7\"")
                                          << QStringLiteral("a\r\nb\n\"c\\/ç");
        QTest::newRow("raw line breaks")
            << QStringLiteral("\"a\r\nb\nc\"") << QStringLiteral("a\r\nb\nc");
        // Values that are not strings read as their JSON text. Numbers keep their form exactly, so
        // -1.50e3 keeps its zeros and exponent, and true, false and null come back as words.
        QTest::newRow("number 123") << QStringLiteral("123") << QStringLiteral("123");
        QTest::newRow("number as written")
            << QStringLiteral("-1.50e3") << QStringLiteral("-1.50e3");
        QTest::newRow("true") << QStringLiteral("true") << QStringLiteral("true");
        QTest::newRow("false") << QStringLiteral("false") << QStringLiteral("false");
        QTest::newRow("null") << QStringLiteral("null") << QStringLiteral("null");
        // Arrays and objects come back with blanks between tokens dropped and quotes removed: [
        // "a" , 1 ] gives [a,1].
        QTest::newRow("array") << QStringLiteral("[ \"a\" , 1 ]") << QStringLiteral("[a,1]");
        QTest::newRow("object") << QStringLiteral("{ \"k\" : \"v\" }") << QStringLiteral("{k:v}");
        // Inside an array an escaped quote loses the quote but keeps its backslash, so ["a\"b"]
        // gives [a\b]. This is the same rule that removerAspas checks.
        QTest::newRow("quote inside an array")
            << QStringLiteral("[\"a\\\"b\"]") << QStringLiteral("[a\\b]");
        // A missing member reads as an empty string.
        QTest::newRow("missing") << QString() << QString();
    }

    void stringValues()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The value goes into NomeFornecedor in the header and DescricaoQuestao in the record, and
        // both must read the same.
        const QString name = value.isEmpty()
                                 ? QString()
                                 : QStringLiteral("\"NomeFornecedor\":") + value + QLatin1Char(',');
        const QString text =
            value.isEmpty() ? QString() : QStringLiteral("\"DescricaoQuestao\":") + value;
        Model model;
        QVERIFY(Load(model, QLatin1Char('{') + name + QStringLiteral("\"respostas\":[{") + text +
                                QStringLiteral("}]}")));
        QCOMPARE(model.NomeFornecedor, expected);
        QCOMPARE(model.Respostas.Items(0).DescricaoQuestao, expected);
    }

    void documentsAccepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        Model example;
        FillExample(example);
        const QString exampleModel = Describe(example);
        const QString& doc = ExampleDocument();
        QTest::newRow("example") << doc << exampleModel;
        // One leading BOM and a trailing CR LF are accepted. Two BOMs are rejected, as
        // documentsUnreadable shows.
        QTest::newRow("leading BOM and final CR LF")
            << QStringLiteral("\uFEFF") + doc + QStringLiteral("\r\n") << exampleModel;
        QString blanks = doc;
        // Adds space and tab after colons, and space, CR LF and space around commas before keys.
        blanks.replace(QStringLiteral("\":"), QStringLiteral("\" :\t"));
        blanks.replace(QStringLiteral(",\""), QStringLiteral(" ,\r\n \""));
        QTest::newRow("blanks between tokens") << blanks << exampleModel;

        // Member order does not matter, and unknown members of any type are skipped at both
        // levels. Absent members take defaults, giving Versao 3, NomeFornecedor N and one record
        // with CodFator 4 and PontuacaoFornecedor 2.
        QTest::newRow("members in another order, unknown ones ignored")
            << QStringLiteral("{\"respostas\":[{\"PontuacaoFornecedor\":2,\"Extra\":[1,{}],"
                              "\"CodFator\":4}],\"Outro\":null,\"NomeFornecedor\":\"N\","
                              "\"Versao\":3}")
            << QStringLiteral(
                   "Versao=3 SubVersao=0 CodEntidade=0 Exercicio=0 CodLicitacao=0 "
                   "CodTipoLicitacao=0\nDescricaoEntidade=[]\nDescricaoTipoLicitacao=[]\n"
                   "DocumentoFornecedor=[]\nNomeFornecedor=[N]\n"
                   "4/0 [] [] max=0 fornecedor=2");
        // With duplicate keys the first one counts, so Versao is 3, NomeFornecedor is A and
        // CodFator is 1. The later empty respostas does not replace the one-record list.
        QTest::newRow("first of duplicates counts")
            << QStringLiteral("{\"Versao\":3,\"Versao\":4,\"NomeFornecedor\":\"A\","
                              "\"NomeFornecedor\":\"B\",\"respostas\":[{\"CodFator\":1,"
                              "\"CodFator\":2}],\"respostas\":[]}")
            << QStringLiteral(
                   "Versao=3 SubVersao=0 CodEntidade=0 Exercicio=0 CodLicitacao=0 "
                   "CodTipoLicitacao=0\nDescricaoEntidade=[]\nDescricaoTipoLicitacao=[]\n"
                   "DocumentoFornecedor=[]\nNomeFornecedor=[A]\n"
                   "1/0 [] [] max=0 fornecedor=0");
        // Keys match case-sensitively, so versao is unknown and Versao reads as 0 while SubVersao
        // 1 is read. An empty list adds no record line to Describe.
        QTest::newRow("lower-case versao is another key")
            << QStringLiteral("{\"versao\":5,\"SubVersao\":1,\"respostas\":[]}")
            << QStringLiteral(
                   "Versao=0 SubVersao=1 CodEntidade=0 Exercicio=0 CodLicitacao=0 "
                   "CodTipoLicitacao=0\nDescricaoEntidade=[]\nDescricaoTipoLicitacao=[]\n"
                   "DocumentoFornecedor=[]\nNomeFornecedor=[]");
        // Keys are compared after their escapes are resolved, so this key spells Versao and reads
        // 7.
        QTest::newRow("escaped key")
            << QStringLiteral("{\"Vers\\u0061o\":7,\"respostas\":[]}")
            << QStringLiteral("Versao=7 SubVersao=0 CodEntidade=0 Exercicio=0 "
                              "CodLicitacao=0 CodTipoLicitacao=0\nDescricaoEntidade=[]"
                              "\nDescricaoTipoLicitacao=[]\nDocumentoFornecedor=[]\n"
                              "NomeFornecedor=[]");
        // The outer object plus MaxDepth - 1 arrays make MaxDepth levels, which is still accepted.
        // One more level fails, as the unreadable rows show. With Versao absent the result equals
        // Defaults.
        QTest::newRow("nesting at the bound in an ignored member")
            << QStringLiteral("{\"x\":") + QString(JsonDocument::MaxDepth - 1, u'[') +
                   QString(JsonDocument::MaxDepth - 1, u']') + QStringLiteral(",\"respostas\":[]}")
            << Defaults();
    }

    void documentsAccepted()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        Model model;
        QVERIFY(Load(model, text));
        QCOMPARE(Describe(model), expected);
    }

    // Text that is not one JSON object: the header members take their
    // defaults, the list is empty and the read fails.
    void documentsUnreadable_data()
    {
        QTest::addColumn<QString>("text");
        // This document reads on its own; each row breaks it in a single way.
        const QString good = QStringLiteral("{\"Versao\":2,\"respostas\":[{\"CodFator\":1}]}");
        QTest::newRow("empty") << QString();
        QTest::newRow("not JSON") << QStringLiteral("não é JSON");
        // An empty object throws like a document without respostas. With no header members, either
        // outcome leaves Defaults.
        QTest::newRow("empty object") << QStringLiteral("{}");
        QTest::newRow("top-level array") << QStringLiteral("[") + good + QStringLiteral("]");
        QTest::newRow("top-level string") << QStringLiteral("\"texto\"");
        QTest::newRow("top-level number") << QStringLiteral("12");
        QTest::newRow("trailing text") << good + QStringLiteral("x");
        QTest::newRow("trailing comma")
            << QStringLiteral("{\"Versao\":2,\"respostas\":[{\"CodFator\":1},]}");
        // A leading zero in a number is rejected.
        QTest::newRow("leading zero")
            << QStringLiteral("{\"Versao\":02,\"respostas\":[{\"CodFator\":1}]}");
        // An unknown escape is rejected even in a member that the model never reads.
        QTest::newRow("unknown escape")
            << QStringLiteral("{\"Versao\":2,\"Nome\":\"\\x\",\"respostas\":[]}");
        QTest::newRow("BOM twice") << QStringLiteral("\uFEFF\uFEFF") + good;
        // One level past the bound in the ignored member makes the whole document fail.
        QTest::newRow("nesting beyond the bound")
            << QStringLiteral("{\"Versao\":2,\"x\":") + QString(JsonDocument::MaxDepth, u'[') +
                   QString(JsonDocument::MaxDepth, u']') + QStringLiteral(",\"respostas\":[]}");
    }

    void documentsUnreadable()
    {
        QFETCH(QString, text);
        Model model;
        // The stale fill shows that a failed read resets every header member, including Versao to
        // 0, and empties the list.
        FillStale(model);
        QVERIFY_THROWS_EXCEPTION(Exception, model.CarregarClasseJSON(text));
        QCOMPARE(Describe(model), Defaults());
    }

    // A readable document without a usable "respostas": the header is read,
    // and the records before the first bad element stay.
    void respostasUnusable_data()
    {
        QTest::addColumn<QString>("respostas");
        QTest::addColumn<int>("kept");
        QTest::newRow("missing") << QString() << 0;
        // The respostas key matches case-sensitively, so a capitalised key counts as missing.
        QTest::newRow("capitalised key") << QStringLiteral(",\"Respostas\":[]") << 0;
        QTest::newRow("object") << QStringLiteral(",\"respostas\":{}") << 0;
        QTest::newRow("string") << QStringLiteral(",\"respostas\":\"[]\"") << 0;
        QTest::newRow("null") << QStringLiteral(",\"respostas\":null") << 0;
        // Records are read in order, and reading stops at the first element that is not an object.
        // The record before 5 stays, and the one after it is never read.
        QTest::newRow("number element after one record")
            << QStringLiteral(",\"respostas\":[{\"CodFator\":1},5,{\"CodFator\":3}]") << 1;
        // An empty object is still a record, with every member at its default.
        QTest::newRow("array element after two records")
            << QStringLiteral(",\"respostas\":[{},{\"CodFator\":2},[]]") << 2;
        QTest::newRow("null element first") << QStringLiteral(",\"respostas\":[null]") << 0;
    }

    void respostasUnusable()
    {
        QFETCH(QString, respostas);
        QFETCH(int, kept);
        Model model;
        FillStale(model);
        // The header is always Versao 4 plus NomeFornecedor, and the row's respostas text goes
        // before the closing brace. The missing row therefore gives a header-only document.
        QVERIFY_THROWS_EXCEPTION(
            Exception, model.CarregarClasseJSON(QStringLiteral("{\"Versao\":4,\"NomeFornecedor\":"
                                                               "\"Empresa\"") +
                                                respostas + QLatin1Char('}')));
        QCOMPARE(model.Versao, 4);
        // Header members absent from the document are reset, not left at the stale values.
        QCOMPARE(model.SubVersao, 0);
        QCOMPARE(model.NomeFornecedor, QStringLiteral("Empresa"));
        QCOMPARE(model.DescricaoEntidade, QString());
        QCOMPARE(model.Respostas.Count(), kept);
    }

    void valuesWithoutAnObject()
    {
        // Array root to show that a non-object container is treated like no value.
        const JsonDocument array = JsonDocument::Parse(QStringLiteral("[{\"a\":1}]"));
        // Both getters return 0 or an empty string for a default JsonValue or an array, instead of
        // throwing.
        QCOMPARE(Model::GetIntValue(u"a", JsonValue()), 0);
        QCOMPARE(Model::GetStringValue(u"a", JsonValue()), QString());
        QCOMPARE(Model::GetIntValue(u"a", array.Root()), 0);
        QCOMPARE(Model::GetStringValue(u"a", array.Root()), QString());
    }

    void retirarEnter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no break") << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
        QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        // A CR not followed by LF stays raw.
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\rb");
        // Traced from the start: CR LF is escaped, LF is escaped, the lone CR stays, and the final
        // CR LF is escaped. This matches the line-break rows of textsEscaped.
        QTest::newRow("mixed") << QStringLiteral("\r\n\n\r\r\n")
                               << QStringLiteral("\\r\\n\\n\r\\r\\n");
    }

    void retirarEnter()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Model::RetirarEnter(text), expected);
    }

    void removerAspas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("none") << QStringLiteral("sem aspas") << QStringLiteral("sem aspas");
        // Every double quote is removed wherever it stands, including adjacent pairs.
        QTest::newRow("all kinds of places")
            << QStringLiteral("\"a\"b\"\"c\"") << QStringLiteral("abc");
        // Only the quote goes, so the backslash before it stays: a\"b becomes a\b.
        QTest::newRow("escaped quote keeps its backslash")
            << QStringLiteral("a\\\"b") << QStringLiteral("a\\b");
        // Only the ASCII double quote is removed; apostrophes and typographic quotes stay.
        QTest::newRow("other quotes stay")
            << QStringLiteral("'a' “b”") << QStringLiteral("'a' “b”");
    }

    void removerAspas()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Model::RemoverAspas(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestProposalJson)
#include "tst_proposaljson.moc"
