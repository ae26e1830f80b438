#include "json/JsonDocument.h"
#include "json/JsonWriter.h"
#include <QTest>

namespace {

QString Nested(int depth, QChar open, QChar close)
{
    return QString(depth, open) + QString(depth, close);
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void grammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");

        QTest::newRow("empty object") << QStringLiteral("{}") << true;
        QTest::newRow("empty array") << QStringLiteral("[]") << true;
        QTest::newRow("number alone") << QStringLiteral("-0") << true;
        QTest::newRow("string alone") << QStringLiteral("\"\"") << true;
        QTest::newRow("words") << QStringLiteral("[true,false,null]") << true;
        QTest::newRow("numbers") << QStringLiteral("[0,-1,10,1.5,1e1,1E+2,-0.5e-3]") << true;
        QTest::newRow("blanks: space, tab, CR, LF")
            << QStringLiteral(" \t\r\n{ \"a\" :\t[ 1 ,\r\n2 ] } \r\n") << true;
        QTest::newRow("leading BOM") << QStringLiteral("\uFEFF{}") << true;
        QTest::newRow("raw control characters and line breaks in a string")
            << QStringLiteral("\"a\x01\tb\r\nc\rd\ne\"") << true;
        QTest::newRow("NUL in a string")
            << QString(QStringLiteral("\"a")) + QChar(0) + QStringLiteral("b\"") << true;
        QTest::newRow("every escape")
            << QStringLiteral("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e7\\uD83D\\uDE00\"") << true;
        QTest::newRow("nesting at the bound") << Nested(JsonDocument::MaxDepth, u'[', u']') << true;

        QTest::newRow("empty text") << QString() << false;
        QTest::newRow("blanks only") << QStringLiteral(" \r\n") << false;
        QTest::newRow("trailing text") << QStringLiteral("{}x") << false;
        QTest::newRow("two values") << QStringLiteral("{} {}") << false;
        QTest::newRow("trailing comma in object") << QStringLiteral("{\"a\":1,}") << false;
        QTest::newRow("trailing comma in array") << QStringLiteral("[1,]") << false;
        QTest::newRow("missing comma") << QStringLiteral("[1 2]") << false;
        QTest::newRow("missing colon") << QStringLiteral("{\"a\" 1}") << false;
        QTest::newRow("unquoted key") << QStringLiteral("{a:1}") << false;
        QTest::newRow("single quotes") << QStringLiteral("['a']") << false;
        QTest::newRow("unterminated string") << QStringLiteral("\"abc") << false;
        QTest::newRow("unknown escape") << QStringLiteral("\"\\x\"") << false;
        QTest::newRow("escaped apostrophe") << QStringLiteral("\"\\'\"") << false;
        QTest::newRow("short \\u escape") << QStringLiteral("\"\\u12\"") << false;
        QTest::newRow("bad hex digit") << QStringLiteral("\"\\u12G4\"") << false;
        QTest::newRow("leading zero") << QStringLiteral("01") << false;
        QTest::newRow("leading zero in array") << QStringLiteral("[-01]") << false;
        QTest::newRow("plus sign") << QStringLiteral("+1") << false;
        QTest::newRow("no integer part") << QStringLiteral(".5") << false;
        QTest::newRow("no fraction digits") << QStringLiteral("1.") << false;
        QTest::newRow("no exponent digits") << QStringLiteral("1e+") << false;
        QTest::newRow("minus alone") << QStringLiteral("-") << false;
        QTest::newRow("cut word") << QStringLiteral("tru") << false;
        QTest::newRow("capitalised word") << QStringLiteral("True") << false;
        QTest::newRow("NaN") << QStringLiteral("NaN") << false;
        QTest::newRow("comment") << QStringLiteral("/* x */{}") << false;
        QTest::newRow("form feed as blank") << QStringLiteral("\f{}") << false;
        QTest::newRow("no-break space as blank") << QStringLiteral("\u00A0{}") << false;
        QTest::newRow("BOM twice") << QStringLiteral("\uFEFF\uFEFF{}") << false;
        QTest::newRow("BOM after a blank") << QStringLiteral(" \uFEFF{}") << false;
        QTest::newRow("unbalanced") << QStringLiteral("{\"a\":[1}") << false;
        QTest::newRow("arrays beyond the bound")
            << Nested(JsonDocument::MaxDepth + 1, u'[', u']') << false;
        QTest::newRow("objects beyond the bound")
            << QStringLiteral("{\"a\":").repeated(JsonDocument::MaxDepth) + QStringLiteral("{}") +
                   QString(JsonDocument::MaxDepth, u'}')
            << false;
        QTest::newRow("hostile nesting") << QString(1000000, u'[') << false;
    }

    void grammar()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        const JsonDocument document = JsonDocument::Parse(text);
        QCOMPARE(document.IsValid(), readable);
        QCOMPARE(!document.Root().IsNone(), readable);
    }

    void stringsResolveTheirEscapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("\"Tomada de Preços\"")
                               << QStringLiteral("Tomada de Preços");
        QTest::newRow("simple escapes") << QStringLiteral("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"")
                                        << QStringLiteral("\"\\/\b\f\n\r\t");
        QTest::newRow("\\u escapes")
            << QStringLiteral("\"\\u00e7\\u00C7\\uD83D\\uDE00\"") << QStringLiteral("çÇ\U0001F600");
        QTest::newRow("raw breaks and controls")
            << QStringLiteral("\"a\r\nb\x02\"") << QStringLiteral("a\r\nb\x02");
        QTest::newRow("escapes between runs")
            << QStringLiteral("\"ab\\ncd\\\\ef\"") << QStringLiteral("ab\ncd\\ef");
    }

    void stringsResolveTheirEscapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const JsonDocument document = JsonDocument::Parse(text);
        QCOMPARE(document.Root().Type(), JsonType::String);
        QCOMPARE(document.Root().String(), expected);
    }

    void numbersKeepTheirCharacters()
    {
        const JsonDocument document =
            JsonDocument::Parse(QStringLiteral("[1.50,-0,1E+02,123456789012345678901234567890]"));
        const std::vector<JsonValue> elements = document.Root().Elements();
        QCOMPARE(elements.size(), std::size_t(4));
        QCOMPARE(elements[0].NumberText(), QStringLiteral("1.50"));
        QCOMPARE(elements[1].NumberText(), QStringLiteral("-0"));
        QCOMPARE(elements[2].NumberText(), QStringLiteral("1E+02"));
        QCOMPARE(elements[3].NumberText(), QStringLiteral("123456789012345678901234567890"));
        QCOMPARE(elements[3].Type(), JsonType::Number);
    }

    void membersAreFoundByExactName()
    {
        const JsonDocument document = JsonDocument::Parse(QStringLiteral(
            "{\"a\":1,\"obj\":{\"a\":9},\"a\":2,\"\\u0062\":3,\"Case\":4,\"arr\":[{\"a\":8}]}"));
        const JsonValue root = document.Root();
        QVERIFY(root.IsObject());
        QCOMPARE(root.Member(u"a").NumberText(), QStringLiteral("1"));
        QCOMPARE(root.Member(u"b").NumberText(), QStringLiteral("3"));
        QCOMPARE(root.Member(u"Case").NumberText(), QStringLiteral("4"));
        QVERIFY(root.Member(u"case").IsNone());
        QVERIFY(root.Member(u"missing").IsNone());
        QCOMPARE(root.Member(u"obj").Member(u"a").NumberText(), QStringLiteral("9"));
        QVERIFY(root.Member(u"arr").Member(u"a").IsNone());
        QVERIFY(JsonValue().Member(u"a").IsNone());
    }

    void elementsInOrder()
    {
        const JsonDocument document =
            JsonDocument::Parse(QStringLiteral("[[1,[2]],{\"x\":[3]},\"s\",4]"));
        const std::vector<JsonValue> elements = document.Root().Elements();
        QCOMPARE(elements.size(), std::size_t(4));
        QCOMPARE(elements[0].ToJson(), QStringLiteral("[1,[2]]"));
        QCOMPARE(elements[1].ToJson(), QStringLiteral("{\"x\":[3]}"));
        QCOMPARE(elements[2].String(), QStringLiteral("s"));
        QCOMPARE(elements[3].NumberText(), QStringLiteral("4"));
        QVERIFY(elements[1].Elements().empty());
        QVERIFY(JsonValue().Elements().empty());
    }

    // The limit counts every value and key: a text at the limit reads, one
    // value more does not, and says why.
    void valueLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("values");
        QTest::newRow("array") << QStringLiteral("[0,0,0]") << 4;
        QTest::newRow("object") << QStringLiteral("{\"a\":{},\"b\":[]}") << 5;
        QTest::newRow("scalar") << QStringLiteral("7") << 1;
    }
    void valueLimit()
    {
        QFETCH(QString, text);
        QFETCH(int, values);
        const JsonDocument fits = JsonDocument::Parse(text, std::size_t(values));
        QVERIFY(fits.IsValid());
        QVERIFY(!fits.TooManyValues());
        const JsonDocument over = JsonDocument::Parse(text, std::size_t(values - 1));
        QVERIFY(!over.IsValid());
        QVERIFY(over.TooManyValues());
        QVERIFY(!JsonDocument::Parse(QStringLiteral("[0,"), 100).TooManyValues());
    }

    void toJson_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("words") << QStringLiteral(" true ") << QStringLiteral("true");
        QTest::newRow("number as written")
            << QStringLiteral("1.50e+3") << QStringLiteral("1.50e+3");
        QTest::newRow("string quoted, only \\ and \" escaped")
            << QStringLiteral("\"a\\\"b\\\\c\\/d\\ne\\u00e7\"")
            << QStringLiteral("\"a\\\"b\\\\c/d\ne\u00e7\"");
        QTest::newRow("containers without blanks")
            << QStringLiteral("{ \"k\" : [ 1 , true , null , { } , [ ] ] ,\r\n\"\\u006B2\":\"v\" }")
            << QStringLiteral("{\"k\":[1,true,null,{},[]],\"k2\":\"v\"}");
        QTest::newRow("duplicates kept")
            << QStringLiteral("{\"a\":1,\"a\":2}") << QStringLiteral("{\"a\":1,\"a\":2}");
    }

    void toJson()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(JsonDocument::Parse(text).Root().ToJson(), expected);
    }

    void writerEscapesOnlyBackslashAndQuote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing to escape")
            << QStringLiteral("Prefeitura") << QStringLiteral("Prefeitura");
        QTest::newRow("backslash and quote")
            << QStringLiteral("a\\b\"c\\\"") << QStringLiteral("a\\\\b\\\"c\\\\\\\"");
        QTest::newRow("controls and breaks as they are")
            << QStringLiteral("a\r\n\tb\x01") << QStringLiteral("a\r\n\tb\x01");
        QTest::newRow("beyond ASCII as it is")
            << QStringLiteral("ç€\U0001F600") << QStringLiteral("ç€\U0001F600");
        QTest::newRow("slash not escaped") << QStringLiteral("a/b") << QStringLiteral("a/b");
    }

    void writerEscapesOnlyBackslashAndQuote()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(JsonWriter::Escape(text), expected);
    }

    void writerSeparatesWithCommasOnly()
    {
        JsonWriter w;
        w.BeginObject();
        w.Key(QStringLiteral("n"));
        w.Int(-2147483647 - 1);
        w.Key(QStringLiteral("k\"ey"));
        w.String(QStringLiteral("v\\"));
        w.Key(QStringLiteral("a"));
        w.BeginArray();
        w.BeginObject();
        w.EndObject();
        w.BeginArray();
        w.EndArray();
        w.Int(0);
        w.EscapedString(u"\\n");
        w.EndArray();
        w.Key(QStringLiteral("e"));
        w.BeginArray();
        w.EndArray();
        w.EndObject();
        QCOMPARE(w.Take(),
                 QStringLiteral(
                     "{\"n\":-2147483648,\"k\\\"ey\":\"v\\\\\",\"a\":[{},[],0,\"\\n\"],\"e\":[]}"));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
