/*
 * Exercises TvxString, a value type wrapping the public QString Texto that converts to and from
 * QString and 8-bit text. Eight-bit bytes are read and written in the cp1252 code page, and
 * characters with no byte there become '?'. Positions are 1-based throughout: indexing raises
 * ERangeError outside 1..Length, while Delete, Insert, searching and the substring helpers clamp
 * or give empty results instead. Mutators change the object and return a reference to it; Trim,
 * the case changes, Capitalize and the substring helpers return a new value, and the tests check
 * that the source is left as it was. CString hands out a NUL-terminated 8-bit buffer whose address
 * stays the same while the text is unchanged.
 */
#include "brdocs/Uvxstring.h"
#include "rtl/Exceptions.h"

#include <QTest>

#include <cstring>
#include <type_traits>

namespace {

// Reads literals as UTF-8. A char pointer passed to TvxString directly is instead decoded as 8-bit
// cp1252, which the byte-escaped rows rely on.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

class TestUvxString : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void constructionAssignmentAndComparison()
    {
        TvxString empty;
        QCOMPARE(empty.Length(), 0);
        // A default TvxString compares equal to a null QString.
        QVERIFY(empty == QString());

        TvxString text(S("Licitação"));
        QCOMPARE(text.Length(), 9);
        QVERIFY(text == S("Licitação"));
        QVERIFY(text != S("licitação"));

        // Copies are independent: appending to copy leaves text as it was.
        TvxString copy = text;
        QVERIFY(copy == text);
        copy += QStringLiteral("!");
        QVERIFY(copy != text);
        QCOMPARE(QString(copy), S("Licitação!"));
        QCOMPARE(QString(text), S("Licitação"));

        text = QStringLiteral("x");
        QCOMPARE(text.Texto, QStringLiteral("x"));
        // operator+ yields a new value, and text itself stays "x".
        QCOMPARE(QString(text + QStringLiteral("yz")), QStringLiteral("xyz"));
        QCOMPARE(QString(text), QStringLiteral("x"));

        // A QString reference bound to a TvxString writes straight through to Texto.
        QString& held = text;
        held = QStringLiteral("held");
        QCOMPARE(text.Texto, QStringLiteral("held"));
    }

    // A string or an 8-bit text converts to a TvxString wherever one is
    // wanted ("TvxString text = name;").
    void stringsConvert()
    {
        // The extra parentheses keep the template's comma from splitting the QVERIFY macro
        // arguments.
        QVERIFY((std::is_convertible_v<const QString&, TvxString>));
        QVERIFY((std::is_convertible_v<const char*, TvxString>));
        QVERIFY((std::is_convertible_v<char*, TvxString>));
        const auto length = [](const TvxString& text) {
            return text.Length();
        };
        // Both calls rely on the implicit conversion into the const TvxString& parameter.
        QCOMPARE(length(S("Licitação")), 9);
        // As 8-bit text each byte is one character, so the two escaped bytes count once each and
        // the length is 9.
        QCOMPARE(length("Licita\xE7\xE3o"), 9);
    }

    // Bytes decode as cp1252: 0x80 becomes the euro sign rather than a C1 control, as the euro row
    // shows.
    void fromAnsi_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
        QTest::newRow("accents") << QByteArray("Jo\xe3o Ara\xfajo") << S("João Araújo");
        QTest::newRow("euro") << QByteArray("\x80 10") << S("€ 10");
        QTest::newRow("empty") << QByteArray("") << QString();
    }
    void fromAnsi()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The constructor path is checked first, then assignment onto a TvxString that held other
        // text.
        QCOMPARE(QString(TvxString(bytes.constData())), text);
        TvxString assigned(QStringLiteral("old"));
        // Assigning 8-bit text must decode the same way as construction and replace the old
        // content entirely.
        assigned = bytes.constData();
        QCOMPARE(QString(assigned), text);
    }

    void nullPointerIsTheEmptyText()
    {
        const char* none = nullptr;
        // A null char pointer is accepted and gives length 0.
        QCOMPARE(TvxString(none).Length(), 0);
    }

    // bytes is the expected CString output. roundTrip says whether decoding it gives the input
    // back, which fails once '?' has replaced a character.
    void cString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("roundTrip");
        QTest::newRow("ascii") << QStringLiteral("CPF 123") << QByteArray("CPF 123") << true;
        QTest::newRow("accents") << S("AÇÃO ação é") << QByteArray("A\xc7\xc3O a\xe7\xe3o \xe9")
                                 << true;
        QTest::newRow("cp1252 punctuation")
            << S("“€” – …") << QByteArray("\x93\x80\x94 \x96 \x85") << true;
        QTest::newRow("empty") << QString() << QByteArray() << true;
        // Each character with no cp1252 byte becomes one '?', while ó, which has a byte, keeps it.
        QTest::newRow("unmappable") << S("Łódź 中")
                                    << QByteArray("?\xf3"
                                                  "d? ?")
                                    << false;
        // The emoji is two UTF-16 units but becomes a single '?', so four units give three bytes.
        QTest::newRow("outside the BMP") << S("a😀b") << QByteArray("a?b") << false;
    }
    void cString()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, roundTrip);
        TvxString value(text);
        char* converted = value.CString();
        QVERIFY(converted);
        QCOMPARE(QByteArray(converted), bytes);
        // Confirms the terminator sits right after the expected bytes.
        QCOMPARE(std::strlen(converted), static_cast<std::size_t>(bytes.size()));
        // Only lossless rows are fed back through the 8-bit constructor.
        if (roundTrip)
            QCOMPARE(QString(TvxString(converted)), text);
    }

    void cStringStaysValidUntilTheTextChanges()
    {
        TvxString value(S("José"));
        // Copying the object and calling CString again on the same text must return the same
        // address, and first still reads the same bytes afterwards.
        const char* first = value.CString();
        const TvxString copy = value;
        QCOMPARE(value.CString(), first);
        QCOMPARE(QByteArray(first), QByteArray("Jos\xe9"));
        // Writing through the 1-based index changes the text, and the next CString reflects it;
        // assigning Texto directly does the same.
        value[1] = QLatin1Char('j');
        QCOMPARE(QByteArray(value.CString()), QByteArray("jos\xe9"));
        value.Texto = QStringLiteral("Ana");
        QCOMPARE(QByteArray(value.CString()), QByteArray("Ana"));
        // A copy taken before the edits keeps its own text and converts to the original bytes.
        TvxString other = copy;
        QCOMPARE(QByteArray(other.CString()), QByteArray("Jos\xe9"));
    }

    void characterAccess()
    {
        TvxString value(S("ação"));
        // Indexing is 1-based: [1] is the first character and [3] is the ã of "ação".
        QCOMPARE(value[1], QLatin1Char('a'));
        QCOMPARE(value[3], QChar(0xE3));
        // The non-const operator returns an assignable reference; here the final o becomes a.
        value[4] = QLatin1Char('a');
        QCOMPARE(QString(value), S("açãa"));
        const TvxString constant(QStringLiteral("xy"));
        QCOMPARE(constant[2], QLatin1Char('y'));
    }

    // Every row lies outside 1..Length, including 0 and any index on an empty text. Both overloads
    // must raise ERangeError and leave the text as it was.
    void characterAccessOutsideTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("zero") << QStringLiteral("abc") << 0;
        QTest::newRow("past the end") << QStringLiteral("abc") << 4;
        QTest::newRow("negative") << QStringLiteral("abc") << -1;
        QTest::newRow("empty text") << QString() << 1;
        QTest::newRow("smallest int") << QStringLiteral("abc") << std::numeric_limits<int>::min();
    }
    void characterAccessOutsideTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        TvxString value(text);
        const TvxString& constant = value;
        QVERIFY_THROWS_EXCEPTION(ERangeError, value[index]);
        QVERIFY_THROWS_EXCEPTION(ERangeError, constant[index]);
        // Confirms the failed non-const access did not alter the text.
        QCOMPARE(QString(value), text);
    }

    // index is 1-based. Index 0 or beyond the end changes nothing, a count running past the end
    // stops there, and a count of 0 or less is ignored. Example: Delete(3, 2) on "abcdef" drops c
    // and d, giving "abef".
    void deleteCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("result");
        const QString abcdef = QStringLiteral("abcdef");
        QTest::newRow("middle") << abcdef << 3 << 2 << QStringLiteral("abef");
        QTest::newRow("index 0") << abcdef << 0 << 2 << abcdef;
        QTest::newRow("past the end") << abcdef << 7 << 1 << abcdef;
        QTest::newRow("runs past the end") << abcdef << 5 << 10 << QStringLiteral("abcd");
        QTest::newRow("count 0") << abcdef << 2 << 0 << abcdef;
        QTest::newRow("negative count") << abcdef << 2 << -3 << abcdef;
        QTest::newRow("all") << abcdef << 1 << 6 << QString();
        // The largest int count from index 2 still removes only up to the end, leaving "a".
        QTest::newRow("largest count")
            << abcdef << 2 << std::numeric_limits<int>::max() << QStringLiteral("a");
        // An empty text has no valid index, so nothing is removed.
        QTest::newRow("empty text") << QString() << 1 << 1 << QString();
    }
    void deleteCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, result);
        TvxString value(text);
        TvxString& returned = value.Delete(index, count);
        // Delete returns the object itself, so calls can be chained.
        QCOMPARE(&returned, &value);
        QCOMPARE(QString(value), result);
    }

    // The inserted text goes in before the 1-based index. Indexes 0, 1 and negatives put it at the
    // front, Length puts it before the last character, and anything past Length appends. Example:
    // at 3 in "abcdef", XY lands before c.
    void insert_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("result");
        const QString abcdef = QStringLiteral("abcdef");
        const QString xy = QStringLiteral("XY");
        QTest::newRow("at 3") << abcdef << xy << 3 << QStringLiteral("abXYcdef");
        QTest::newRow("at 0") << abcdef << xy << 0 << QStringLiteral("XYabcdef");
        QTest::newRow("at 1") << abcdef << xy << 1 << QStringLiteral("XYabcdef");
        QTest::newRow("at the last") << abcdef << xy << 6 << QStringLiteral("abcdeXYf");
        QTest::newRow("just past the end") << abcdef << xy << 7 << QStringLiteral("abcdefXY");
        QTest::newRow("at 99") << abcdef << xy << 99 << QStringLiteral("abcdefXY");
        QTest::newRow("negative") << abcdef << xy << -5 << QStringLiteral("XYabcdef");
        QTest::newRow("nothing inserted") << abcdef << QString() << 3 << abcdef;
        // Inserting into an empty text at any index gives just the inserted text.
        QTest::newRow("into empty") << QString() << xy << 5 << xy;
    }
    void insert()
    {
        QFETCH(QString, text);
        QFETCH(QString, inserted);
        QFETCH(int, index);
        QFETCH(QString, result);
        TvxString value(text);
        TvxString& returned = value.Insert(inserted, index);
        QCOMPARE(&returned, &value);
        QCOMPARE(QString(value), result);
    }

    // Matching is case-sensitive, and an empty oldText changes nothing. ReplaceAll scans left to
    // right past each replacement, so matches never overlap and inserted text is not searched
    // again.
    void replace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("all");
        const QString banana = QStringLiteral("banana");
        QTest::newRow("a by o") << banana << QStringLiteral("a") << QStringLiteral("o")
                                << QStringLiteral("bonana") << QStringLiteral("bonono");
        // In "aaaa" the first "aa" becomes "a", then the scan resumes at the second pair, giving
        // "aa" rather than collapsing to "a".
        QTest::newRow("no overlap")
            << QStringLiteral("aaaa") << QStringLiteral("aa") << QStringLiteral("a")
            << QStringLiteral("aaa") << QStringLiteral("aa");
        // Replacing a with aa does not loop: each original a is doubled once, giving "baanaanaa".
        QTest::newRow("inserted text not searched")
            << banana << QStringLiteral("a") << QStringLiteral("aa") << QStringLiteral("baanana")
            << QStringLiteral("baanaanaa");
        QTest::newRow("removal") << QStringLiteral("123.456.789-09") << QStringLiteral(".")
                                 << QString() << QStringLiteral("123456.789-09")
                                 << QStringLiteral("123456789-09");
        QTest::newRow("case counts")
            << banana << QStringLiteral("A") << QStringLiteral("o") << banana << banana;
        QTest::newRow("not found")
            << banana << QStringLiteral("x") << QStringLiteral("o") << banana << banana;
        QTest::newRow("empty old text")
            << banana << QString() << QStringLiteral("o") << banana << banana;
        QTest::newRow("empty text")
            << QString() << QStringLiteral("a") << QStringLiteral("o") << QString() << QString();
    }
    void replace()
    {
        QFETCH(QString, text);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, first);
        QFETCH(QString, all);
        TvxString once(text);
        once.Replace(oldText, newText);
        QCOMPARE(QString(once), first);
        TvxString every(text);
        every.ReplaceAll(oldText, newText);
        QCOMPARE(QString(every), all);
    }

    void fill_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("fill");
        QTest::addColumn<char>("side");
        QTest::addColumn<QString>("filled");
        QTest::addColumn<QString>("exact");
        const QString n42 = QStringLiteral("42");
        QTest::newRow("zeros in front")
            << n42 << 5 << int('0') << 'I' << QStringLiteral("00042") << QStringLiteral("00042");
        QTest::newRow("lower case side")
            << n42 << 4 << int('0') << 'i' << QStringLiteral("0042") << QStringLiteral("0042");
        QTest::newRow("stars at the end")
            << n42 << 5 << int('*') << 'F' << QStringLiteral("42***") << QStringLiteral("42***");
        QTest::newRow("lower case end")
            << n42 << 3 << int('*') << 'f' << QStringLiteral("42*") << QStringLiteral("42*");
        QTest::newRow("other side") << n42 << 5 << int('0') << 'X' << n42 << n42;
        QTest::newRow("already longer")
            << n42 << 1 << int('0') << 'I' << n42 << QStringLiteral("4");
        QTest::newRow("exact length") << n42 << 2 << int('0') << 'I' << n42 << n42;
        QTest::newRow("cut at the end, side I")
            << QStringLiteral("abcdef") << 3 << int(' ') << 'I' << QStringLiteral("abcdef")
            << QStringLiteral("abc");
        QTest::newRow("cut abcdef") << QStringLiteral("abcdef") << 3 << int(' ') << 'F'
                                    << QStringLiteral("abcdef") << QStringLiteral("abc");
        QTest::newRow("ab to 3") << QStringLiteral("ab") << 3 << int(' ') << 'F'
                                 << QStringLiteral("ab ") << QStringLiteral("ab ");
        QTest::newRow("size 0") << n42 << 0 << int('0') << 'I' << n42 << QString();
        QTest::newRow("negative size") << n42 << -4 << int('0') << 'F' << n42 << QString();
        // Only the low 8 bits of fill count, read as a cp1252 byte: 0x1230 pads with '0', 0xE7
        // with ç, and -128 (byte 0x80) with €.
        QTest::newRow("low 8 bits only")
            << n42 << 3 << (0x1200 | '0') << 'I' << QStringLiteral("042") << QStringLiteral("042");
        QTest::newRow("ansi fill") << n42 << 4 << 0xE7 << 'F' << S("42çç") << S("42çç");
        QTest::newRow("negative fill") << n42 << 3 << -128 << 'I' << S("€42") << S("€42");
        // An empty text padded to 2 gives two fill characters on both paths.
        QTest::newRow("empty text")
            << QString() << 2 << int('-') << 'F' << QStringLiteral("--") << QStringLiteral("--");
    }
    void fill()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(int, fill);
        QFETCH(char, side);
        QFETCH(QString, filled);
        QFETCH(QString, exact);
        TvxString value(text);
        value.Enche(size, fill, side);
        QCOMPARE(QString(value), filled);
        TvxString cut(text);
        cut.EncheExato(size, fill, side);
        QCOMPARE(QString(cut), exact);
    }

    // Positions are 1-based, and 0 means not found. A match must start at or after start, a start
    // below 1 searches the whole text, and a start past the end finds nothing. Example: "ana" from
    // 3 skips the match at 2 and finds 4.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("position");
        const QString banana = QStringLiteral("banana");
        const QString a = QStringLiteral("a");
        QTest::newRow("a from 2") << banana << a << 2 << 2;
        QTest::newRow("a from 3") << banana << a << 3 << 4;
        QTest::newRow("a from 6") << banana << a << 6 << 6;
        // 7 is one past the last position of "banana", so nothing is found.
        QTest::newRow("a from 7") << banana << a << 7 << 0;
        QTest::newRow("a from far") << banana << a << std::numeric_limits<int>::max() << 0;
        QTest::newRow("nan from 1") << banana << QStringLiteral("nan") << 1 << 3;
        QTest::newRow("nan from 4") << banana << QStringLiteral("nan") << 4 << 0;
        QTest::newRow("ana from 3") << banana << QStringLiteral("ana") << 3 << 4;
        // Below 1 the whole text is searched.
        QTest::newRow("a from 0") << banana << a << 0 << 2;
        QTest::newRow("b from -5") << banana << QStringLiteral("b") << -5 << 1;
        QTest::newRow("smallest int") << banana << a << std::numeric_limits<int>::min() << 2;
        QTest::newRow("case counts") << banana << QStringLiteral("B") << 1 << 0;
        // An empty sub is reported as not found.
        QTest::newRow("empty sub") << banana << QString() << 1 << 0;
        QTest::newRow("empty text") << QString() << a << 1 << 0;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, sub);
        QFETCH(int, start);
        QFETCH(int, position);
        const TvxString value(text);
        QCOMPARE(value.ProcuraPartirDe(sub, start), position);
        // Pos must agree with a search from 1.
        if (start == 1)
            QCOMPARE(value.Pos(sub), position);
        QCOMPARE(QString(value), text);
    }

    // eInteiro accepts ASCII digits with a minus only in the first or last place, and also accepts
    // the empty text and a lone minus. eNumero additionally accepts any number of points, but
    // still no comma, plus or space. eInteiroOuNumero('I') behaves as eInteiro, and other letters
    // make it behave as eNumero.
    void integerOrNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("number");
        QTest::newRow("123") << QStringLiteral("123") << true << true;
        QTest::newRow("-123") << QStringLiteral("-123") << true << true;
        QTest::newRow("123-") << QStringLiteral("123-") << true << true;
        QTest::newRow("empty") << QString() << true << true;
        QTest::newRow("lone minus") << QStringLiteral("-") << true << true;
        QTest::newRow("12-3") << QStringLiteral("12-3") << false << false;
        QTest::newRow("1.5") << QStringLiteral("1.5") << false << true;
        QTest::newRow("1.2.3") << QStringLiteral("1.2.3") << false << true;
        QTest::newRow("1,5") << QStringLiteral("1,5") << false << false;
        QTest::newRow("1 2") << QStringLiteral("1 2") << false << false;
        QTest::newRow("+1") << QStringLiteral("+1") << false << false;
        QTest::newRow("letter") << QStringLiteral("12a") << false << false;
        QTest::newRow("-1.5-") << QStringLiteral("-1.5-") << false << true;
        // A fullwidth digit is a digit in Unicode but is refused here; only ASCII digits count.
        QTest::newRow("fullwidth digit") << S("１") << false << false;
    }
    void integerOrNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, integer);
        QFETCH(bool, number);
        const TvxString value(text);
        QCOMPARE(value.eInteiro(), integer);
        QCOMPARE(value.eInteiroOuNumero('I'), integer);
        QCOMPARE(value.eNumero(), number);
        QCOMPARE(value.eInteiroOuNumero('x'), number);
    }

    // Trim drops spaces and control characters such as tab, CR, LF, NUL and 0x1F at both ends, but
    // keeps the no-break space.
    void trim_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("spaces") << QStringLiteral("  a b  ") << QStringLiteral("a b");
        QTest::newRow("controls") << QStringLiteral("\t\r\n\x01x\x1f") << QStringLiteral("x");
        QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x") << QStringLiteral("x");
        QTest::newRow("only blanks") << QStringLiteral(" \t ") << QString();
        QTest::newRow("no-break space stays") << S("\u00a0x\u00a0") << S("\u00a0x\u00a0");
        QTest::newRow("nothing to trim") << QStringLiteral("abc") << QStringLiteral("abc");
    }
    void trim()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        const TvxString value(text);
        // Trim returns a new value, and the const source must stay as it was.
        QCOMPARE(QString(value.Trim()), trimmed);
        QCOMPARE(QString(value), text);
    }

    // Case mapping is one unit for one unit: ß stays ß in upper case where QString::toUpper would
    // give SS, and a surrogate pair outside the BMP is mapped as one character.
    void letterCase_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::newRow("ascii") << QStringLiteral("Maria da Silva")
                               << QStringLiteral("maria da silva")
                               << QStringLiteral("MARIA DA SILVA");
        QTest::newRow("accents") << S("Ação Órgão Ênio Ü ñ") << S("ação órgão ênio ü ñ")
                                 << S("AÇÃO ÓRGÃO ÊNIO Ü Ñ");
        QTest::newRow("digits and signs")
            << QStringLiteral("123.456/0001-81") << QStringLiteral("123.456/0001-81")
            << QStringLiteral("123.456/0001-81");
        QTest::newRow("sharp s keeps its length") << S("straße") << S("straße") << S("STRAßE");
        QTest::newRow("greek") << S("Σοφία") << S("σοφία") << S("ΣΟΦΊΑ");
        QTest::newRow("outside the BMP") << S("𐐀𐐨") << S("𐐨𐐨") << S("𐐀𐐀");
        QTest::newRow("empty") << QString() << QString() << QString();
    }
    void letterCase()
    {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        const TvxString value(text);
        QCOMPARE(QString(value.LowerCase()), lower);
        QCOMPARE(QString(value.UpperCase()), upper);
        // Upper case must keep the length, which the sharp s and non-BMP rows would expose.
        QCOMPARE(value.UpperCase().Length(), value.Length());
        QCOMPARE(QString(value), text);
    }

    // Words split at spaces only. Each word is lowered and its first letter raised, except the
    // particles seen here (da, de, do, ao, para), which stay lower between other words; "dos" is
    // not among them. The rows also pin that a particle as first or last word is raised, that a
    // one-letter word stays lower, that an accented initial is not raised, and that a word
    // starting with a digit is only lowered.
    void capitalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("particle da")
            << QStringLiteral("MARIA DA SILVA") << QStringLiteral("Maria da Silva");
        QTest::newRow("dos is no particle") << S("JOSÉ DOS SANTOS") << S("José Dos Santos");
        QTest::newRow("one-letter word") << S("ANA E JOÃO") << S("Ana e João");
        QTest::newRow("accented initial") << S("ÁLVARO DE SOUZA") << S("álvaro de Souza");
        QTest::newRow("particle at the start")
            << QStringLiteral("DA SILVA") << QStringLiteral("Da Silva");
        QTest::newRow("particle at the end")
            << QStringLiteral("casa da") << QStringLiteral("Casa Da");
        QTest::newRow("one letter") << QStringLiteral("A") << QStringLiteral("a");
        QTest::newRow("all particles") << QStringLiteral("ir do rio ao mar para ver de perto")
                                       << QStringLiteral("Ir do Rio ao Mar para Ver de Perto");
        QTest::newRow("double spaces")
            << QStringLiteral("JOAO  DA  SILVA") << QStringLiteral("Joao  da  Silva");
        QTest::newRow("repeated particle")
            << QStringLiteral("a da da b") << QStringLiteral("a da Da b");
        QTest::newRow("digit starts a word")
            << QStringLiteral("3M do brasil") << QStringLiteral("3m do Brasil");
        QTest::newRow("tab does not separate")
            << QStringLiteral("ana\tmaria") << QStringLiteral("Ana\tmaria");
        QTest::newRow("leading space") << QStringLiteral(" rio") << QStringLiteral(" Rio");
        QTest::newRow("empty") << QString() << QString();
    }
    void capitalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        const TvxString value(text);
        QCOMPARE(QString(value.Capitalize()), result);
        QCOMPARE(QString(value), text);
    }

    // SubString(index, count) is 1-based: an index below 1 starts at the first character without
    // shortening count, and the count stops at the end, so SubString(-2, 3) still gives "abc".
    // Left and Right give empty text for a length of 0 or less and the whole text for more than
    // Length.
    void substrings_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("result");
        const QString sub = QStringLiteral("SubString");
        const QString left = QStringLiteral("Left");
        const QString right = QStringLiteral("Right");
        const int maxInt = std::numeric_limits<int>::max();
        const int minInt = std::numeric_limits<int>::min();
        QTest::newRow("sub 0,3") << sub << 0 << 3 << QStringLiteral("abc");
        QTest::newRow("sub -2,3") << sub << -2 << 3 << QStringLiteral("abc");
        QTest::newRow("sub 5,10") << sub << 5 << 10 << QStringLiteral("ef");
        QTest::newRow("sub 7,1") << sub << 7 << 1 << QString();
        QTest::newRow("sub 2,0") << sub << 2 << 0 << QString();
        QTest::newRow("sub 2,3") << sub << 2 << 3 << QStringLiteral("bcd");
        QTest::newRow("sub 6,1") << sub << 6 << 1 << QStringLiteral("f");
        QTest::newRow("sub 1,max") << sub << 1 << maxInt << QStringLiteral("abcdef");
        QTest::newRow("sub min,2") << sub << minInt << 2 << QStringLiteral("ab");
        QTest::newRow("left 0") << left << 0 << 0 << QString();
        QTest::newRow("left 2") << left << 2 << 0 << QStringLiteral("ab");
        QTest::newRow("left 10") << left << 10 << 0 << QStringLiteral("abcdef");
        QTest::newRow("left -1") << left << -1 << 0 << QString();
        QTest::newRow("right 3") << right << 3 << 0 << QStringLiteral("def");
        QTest::newRow("right 6") << right << 6 << 0 << QStringLiteral("abcdef");
        QTest::newRow("right 10") << right << 10 << 0 << QStringLiteral("abcdef");
        QTest::newRow("right 0") << right << 0 << 0 << QString();
        QTest::newRow("right max") << right << maxInt << 0 << QStringLiteral("abcdef");
        // Right with the smallest int gives the empty text, as any non-positive length does.
        QTest::newRow("right min") << right << minInt << 0 << QString();
    }
    void substrings()
    {
        QFETCH(QString, operation);
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(QString, result);
        const TvxString value(QStringLiteral("abcdef"));
        // got starts empty and receives each returned value, so assignment between TvxString
        // values is exercised as well.
        TvxString got;
        if (operation == QLatin1String("SubString"))
            got = value.SubString(a, b);
        else if (operation == QLatin1String("Left"))
            got = value.Left(a);
        else
            got = value.Right(a);
        QCOMPARE(QString(got), result);
        QCOMPARE(QString(value), QStringLiteral("abcdef"));
    }
};

QTEST_GUILESS_MAIN(TestUvxString)
#include "tst_uvxstring.moc"
