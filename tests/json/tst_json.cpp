/*
 * Unit tests for the JSON reader and writer, driven by Qt Test data tables. Each reading test
 * parses a text with JsonDocument::Parse and the same text as UTF-8 bytes with ParseUtf8, and
 * checks that both agree, or that the bytes read like their UTF-16 decoding. The tests cover the
 * grammar, depth and value limits, escape resolution, number text, member lookup and re-emission
 * through ToJson. The last tests check JsonWriter: it escapes only backslash and quote, and it
 * puts commas between items with no blanks.
 */
#include "json/JsonDocument.h"
#include "json/JsonWriter.h"

#include <QStringDecoder>
#include <QTest>

namespace {

// UTF-8 as the proposal file was read before the reader took bytes: as
// QString::fromUtf8, but a leading BOM kept as U+FEFF.
QString Decoded(const QByteArray& utf8)
{
    // Stateless keeps no state between calls, so a sequence cut at the end of the bytes is decoded
    // at once instead of being held back for more input.
    return QStringDecoder(QStringDecoder::Utf8,
                          QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless)
        .decode(utf8);
}

// Makes depth opening characters followed by depth closing ones, so 3 with '[' and ']' gives
// "[[[]]]".
QString Nested(int depth, QChar open, QChar close)
{
    return QString(depth, open) + QString(depth, close);
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a text with whether it must read, the valid rows first and then the rejected
    // ones.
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
        // A single leading BOM is accepted, but the rows further down refuse two of them or one
        // after a blank.
        QTest::newRow("leading BOM") << QStringLiteral("\uFEFF{}") << true;
        QTest::newRow("raw control characters and line breaks in a string")
            << QStringLiteral("\"a\x01\tb\r\nc\rd\ne\"") << true;
        // The string is built by joining pieces so that the NUL unit lies inside the quotes.
        QTest::newRow("NUL in a string")
            << QString(QStringLiteral("\"a")) + QChar(0) + QStringLiteral("b\"") << true;
        QTest::newRow("every escape")
            << QStringLiteral("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e7\\uD83D\\uDE00\"") << true;
        // Exactly MaxDepth nested arrays must still read, and one level more is refused further
        // down.
        QTest::newRow("nesting at the bound") << Nested(JsonDocument::MaxDepth, u'[', u']') << true;

        // An empty or blank-only text has no value, so it is invalid rather than an empty
        // document.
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
        // Repeating "{\"a\":" MaxDepth times and then adding "{}" nests MaxDepth + 1 objects,
        // closed by the one '}' in "{}" plus MaxDepth more.
        QTest::newRow("objects beyond the bound")
            << QStringLiteral("{\"a\":").repeated(JsonDocument::MaxDepth) + QStringLiteral("{}") +
                   QString(JsonDocument::MaxDepth, u'}')
            << false;
        // A million openers with no closers must be refused, which the depth bound does long
        // before the end of the text.
        QTest::newRow("hostile nesting") << QString(1000000, u'[') << false;
    }

    void grammar()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        // Validity and a non-None root must go together, since an invalid document has no root.
        const JsonDocument document = JsonDocument::Parse(text);
        QCOMPARE(document.IsValid(), readable);
        QCOMPARE(!document.Root().IsNone(), readable);
        // The same text in UTF-8 follows the same grammar.
        const JsonDocument utf8 = JsonDocument::ParseUtf8(text.toUtf8());
        QCOMPARE(utf8.IsValid(), readable);
        // ToJson is compared only for valid texts, because rejected texts have no tree to print.
        if (readable)
            QCOMPARE(utf8.Root().ToJson(), document.Root().ToJson());
    }

    // Read from UTF-8 bytes, a document gives what reading the bytes decoded
    // to UTF-16 gives: strings (keys included) with invalid sequences
    // as U+FFFD, and the same errors where the bytes break the grammar.
    void utf8ReadsAsFromUtf8_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("BOM once") << QByteArray("\xEF\xBB\xBF{\"a\":\"\xC3\xA7\"}");
        QTest::newRow("BOM twice") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}");
        QTest::newRow("BOM inside strings")
            << QByteArray("[\"\xEF\xBB\xBF\",\"\xEF\xBB\xBF\\n\",\"a\xEF\xBB\xBF\"]");
        QTest::newRow("cut BOM") << QByteArray("\xEF\xBB{}");
        QTest::newRow("non-BMP") << QByteArray("[\"\xF0\x9F\x98\x80\",\"\\uD83D\\uDE00\"]");
        QTest::newRow("sequence cut by the closing quote") << QByteArray("[\"a\xE2\x82\",1]");
        QTest::newRow("sequence cut by an escape") << QByteArray("[\"a\xE2\x82\\n\xE2\"]");
        QTest::newRow("lone continuation bytes") << QByteArray("\"\x80\xBF\x80\"");
        QTest::newRow("overlong forms") << QByteArray("\"\xC0\xAF\xE0\x80\xAF\"");
        QTest::newRow("encoded surrogate") << QByteArray("\"\xED\xA0\x80\xED\xBF\xBF\"");
        QTest::newRow("beyond U+10FFFF") << QByteArray("\"\xF4\x90\x80\x80\xF5\xFF\"");
        QTest::newRow("invalid key") << QByteArray("{\"k\xFF\":1,\"k\":2}");
        QTest::newRow("escaped key beyond ASCII") << QByteArray("{\"\xC3\xA7\\\"\":3}");
        QTest::newRow("invalid byte outside a string") << QByteArray("[1,\xFF]");
        QTest::newRow("no-break space as blank") << QByteArray("\xC2\xA0{}");
        // The explicit length keeps the NUL and the bytes after it, where the char-pointer
        // constructor alone would stop at the NUL.
        QTest::newRow("NUL outside a string") << QByteArray("[1,\0 2]", 7);
        // The text ends in the middle of a sequence, before any closing quote.
        QTest::newRow("sequence cut at the end") << QByteArray("\"a\xF0\x9F");
    }

    void utf8ReadsAsFromUtf8()
    {
        QFETCH(QByteArray, text);
        // The reference reads the bytes after decoding them to UTF-16 with the BOM kept, so the
        // UTF-8 path must match both its errors and its strings.
        const JsonDocument expected = JsonDocument::Parse(Decoded(text));
        const JsonDocument document = JsonDocument::ParseUtf8(text);
        QCOMPARE(document.IsValid(), expected.IsValid());
        QCOMPARE(document.Root().ToJson(), expected.Root().ToJson());
        QCOMPARE(document.Root().String(), expected.Root().String());
        // Gives the first element's string, or an empty string when the root has no elements, so
        // array rows and other rows can share one check.
        const auto first = [](const JsonDocument& d) {
            const std::vector<JsonValue> e = d.Root().Elements();
            return e.empty() ? QString() : e.front().String();
        };
        QCOMPARE(first(document), first(expected));
        for (const QString& key : {QStringLiteral("a"), QStringLiteral("k"),
                                   QStringLiteral("k\uFFFD"), QStringLiteral("\u00E7\"")})
            QCOMPARE(document.Root().Member(key).ToJson(), expected.Root().Member(key).ToJson());
    }

    // Random bytes inside strings, between escapes and quotes: every string
    // reads as in the whole text decoded to UTF-16.
    void utf8RandomStringsReadAsFromUtf8()
    {
        // A fixed seed with a linear congruential step makes every run build the same 2000 texts,
        // and the top eight bits give r in 0..255.
        std::uint32_t seed = 12345;
        const auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 24;
        };
        const char* const pieces[] = {
            "\\n", "\\\"", "\\u00e7", "\\uD800", "\xC3\xA7", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF"};
        for (int round = 0; round < 2000; ++round) {
            QByteArray text("[");
            const int strings = 1 + int(next() % 4);
            for (int s = 0; s < strings; ++s) {
                if (s > 0)
                    text += ',';
                text += '"';
                const int length = int(next() % 12);
                for (int i = 0; i < length; ++i) {
                    const std::uint32_t r = next();
                    // About 40 of the 256 values insert a piece, which mixes escapes, a lone high
                    // surrogate escape, multi-byte characters and an inner BOM into the raw bytes.
                    if (r < 40)
                        text += pieces[r % 7];
                    else if (r != '"' && r != '\\')
                        text += char(r < 128 ? r + 128 : r);
                    else
                        text += 'x';
                }
                text += '"';
            }
            text += ']';
            const JsonDocument expected = JsonDocument::Parse(Decoded(text));
            const JsonDocument document = JsonDocument::ParseUtf8(text);
            // The hex dump of the text names the failing input, since the texts are generated.
            QVERIFY2(expected.IsValid() && document.IsValid(), text.toHex().constData());
            const std::vector<JsonValue> a = document.Root().Elements();
            const std::vector<JsonValue> b = expected.Root().Elements();
            QCOMPARE(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i)
                QVERIFY2(a[i].String() == b[i].String(), text.toHex().constData());
        }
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
        // Each row is a single string, so the root must be a String whose escapes are resolved,
        // and the UTF-8 path must give the same text.
        QCOMPARE(document.Root().Type(), JsonType::String);
        QCOMPARE(document.Root().String(), expected);
        QCOMPARE(JsonDocument::ParseUtf8(text.toUtf8()).Root().String(), expected);
    }

    // Numbers keep their written characters: trailing zeros, a negative zero, the exponent's case
    // and sign, and 30 digits that no 64-bit integer holds, which still has type Number.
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

    // Long strings are scanned eight bytes at a time: an escape, a quote or a
    // byte beyond ASCII at any offset is seen where it lies, in values and
    // in keys alike.
    void longStringsAtEveryOffset()
    {
        // Raw is 20 'a' bytes with a piece of two bytes at offsets 0 to 19. The 22-byte names put
        // each piece at many places relative to any eight-byte window, across window edges too.
        for (int at = 0; at < 20; ++at) {
            for (const QByteArray& piece : {QByteArray("\\\""), QByteArray("\\\\"),
                                            QByteArray("\\n"), QByteArray("\xC3\xA7")}) {
                QByteArray raw(20, 'a');
                raw.insert(at, piece);
                // The same raw bytes serve as key and as value, and the trailing "z" member checks
                // that reading goes on correctly past them.
                const QByteArray text = "{\"" + raw + "\":\"" + raw + "\",\"z\":1}";
                const JsonDocument expected = JsonDocument::Parse(Decoded(text));
                const JsonDocument document = JsonDocument::ParseUtf8(text);
                const QByteArray row = text.toHex();
                QVERIFY2(document.IsValid() && expected.IsValid(), row.constData());
                // The expected key comes from reading raw alone as a string, so it does not depend
                // on how the object was read.
                const QString name =
                    JsonDocument::Parse(Decoded("\"" + raw + "\"")).Root().String();
                // A non-empty name is needed, because its last unit is changed below.
                QVERIFY2(!name.isEmpty(), row.constData());
                QCOMPARE(document.Root().Member(name).String(), name);
                QCOMPARE(document.Root().Member(name).String(),
                         expected.Root().Member(name).String());
                // A name that differs in the last unit only is another key.
                QString other = name;
                // Insertion is at offset 19 at most, so raw always ends in 'a', and putting 'b'
                // there always gives a different key.
                other[other.size() - 1] = QLatin1Char('b');
                QVERIFY2(document.Root().Member(other).IsNone(), row.constData());
                QCOMPARE(document.Root().Member(u"z").NumberText(), QStringLiteral("1"));
            }
        }
    }

    void membersAreFoundByExactName()
    {
        const JsonDocument document = JsonDocument::Parse(QStringLiteral(
            "{\"a\":1,\"obj\":{\"a\":9},\"a\":2,\"\\u0062\":3,\"Case\":4,\"arr\":[{\"a\":8}]}"));
        const JsonValue root = document.Root();
        QVERIFY(root.IsObject());
        // With duplicate keys, the first one found gives the value: 1, not 2.
        QCOMPARE(root.Member(u"a").NumberText(), QStringLiteral("1"));
        QCOMPARE(root.Member(u"b").NumberText(), QStringLiteral("3"));
        QCOMPARE(root.Member(u"Case").NumberText(), QStringLiteral("4"));
        QVERIFY(root.Member(u"case").IsNone());
        QVERIFY(root.Member(u"missing").IsNone());
        QCOMPARE(root.Member(u"obj").Member(u"a").NumberText(), QStringLiteral("9"));
        // Member on an array finds nothing, even when the array's elements hold that key, and a
        // default JsonValue gives None.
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
        // Elements gives nothing for an object or a default value, only for arrays.
        QVERIFY(elements[1].Elements().empty());
        QVERIFY(JsonValue().Elements().empty());
    }

    // The limit counts every value and key: a text at the limit reads, one
    // value more does not, and says why.
    void valueLimit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("values");
        // Each value and each key counts once: the array row is 1 + 3 = 4, and the object row is
        // the object plus 2 keys plus 2 values = 5.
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
        // One below the count fails, and TooManyValues tells this apart from a grammar error.
        const JsonDocument over = JsonDocument::Parse(text, std::size_t(values - 1));
        QVERIFY(!over.IsValid());
        QVERIFY(over.TooManyValues());
        // A cut text far under the limit fails on the grammar, so TooManyValues stays false.
        QVERIFY(!JsonDocument::Parse(QStringLiteral("[0,"), 100).TooManyValues());
        const JsonDocument utf8Fits = JsonDocument::ParseUtf8(text.toUtf8(), std::size_t(values));
        QVERIFY(utf8Fits.IsValid());
        QVERIFY(!utf8Fits.TooManyValues());
        const JsonDocument utf8Over =
            JsonDocument::ParseUtf8(text.toUtf8(), std::size_t(values - 1));
        QVERIFY(!utf8Over.IsValid());
        QVERIFY(utf8Over.TooManyValues());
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
        // Duplicate keys are printed in their order, not merged.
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
        // The minimum int is written as an expression, because the literal 2147483648 does not fit
        // an int, and the test checks it prints as -2147483648.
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
        // EscapedString writes its text as given, so the backslash in "\n" stays single, while Key
        // and String above escape theirs.
        w.EscapedString(u"\\n");
        w.EndArray();
        w.Key(QStringLiteral("e"));
        w.BeginArray();
        w.EndArray();
        w.EndObject();
        // Commas appear only between items, empty containers included, with no blanks anywhere.
        QCOMPARE(w.Take(),
                 QStringLiteral(
                     "{\"n\":-2147483648,\"k\\\"ey\":\"v\\\\\",\"a\":[{},[],0,\"\\n\"],\"e\":[]}"));
    }
};

// The moc output is included because the Q_OBJECT test class is declared in this source file.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
