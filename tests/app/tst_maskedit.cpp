/*
 * Tests MaskEdit, a line edit that places typed characters into the fixed positions of an edit
 * mask. A mask is the pattern followed by ";1", and optionally a blank character: '9' positions
 * take digits only, 'a' positions take letters or digits, and '>' upper-cases what follows.
 * MaskedText reads the full masked form with empty positions as spaces. PlaceText loads stored
 * text. SetEditMask on a filled edit moves the typed characters into the new mask. Cursor
 * placement on click and on keyboard focus, and the text offered to assistive technology, are
 * checked against the same masked offsets.
 */
#include "GuiTestMain.h"
#include "app/MaskEdit.h"

#include <QAccessible>
#include <QTest>

namespace {
const QString kCnpj = QStringLiteral("99.999.999/9999-99;1");
const QString kCpf = QStringLiteral("999.999.999-99;1;_");
const QString kCnpjAlfanumerico = QStringLiteral(">aa.aaa.aaa/aaaa-99;1");
} // namespace

class TestMaskEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void untouchedEditReadsBlanks()
    {
        MaskEdit edit;
        edit.SetEditMask(kCnpj);
        // The CNPJ mask has 14 empty positions among its four literals, and the CPF mask reads its
        // empty positions as spaces even though it names '_' as its blank.
        QCOMPARE(edit.MaskedText(), QStringLiteral("  .   .   /    -  "));
        edit.SetEditMask(kCpf);
        QCOMPARE(edit.MaskedText(), QStringLiteral("   .   .   -  "));
    }

    void typedDigitsFillThePositions_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cnpj whole")
            << kCnpj << QStringLiteral("11222333000181") << QStringLiteral("11.222.333/0001-81");
        QTest::newRow("cpf whole")
            << kCpf << QStringLiteral("12345678909") << QStringLiteral("123.456.789-09");
        // Eight digits fill positions left to right across the literals, leaving one blank at the
        // end of the third group and two after the dash.
        QTest::newRow("cpf partial")
            << kCpf << QStringLiteral("12345601") << QStringLiteral("123.456.01 -  ");
        // A refused letter does not move the cursor, so 1, 2 and 3 land in three consecutive
        // positions.
        QTest::newRow("letters refused")
            << kCpf << QStringLiteral("1a2b3") << QStringLiteral("123.   .   -  ");
        QTest::newRow("alphanumeric, upper-cased")
            << kCnpjAlfanumerico << QStringLiteral("12abc34501de35")
            << QStringLiteral("12.ABC.345/01DE-35");
        // "xy" falls on the two '9' check-digit positions and is refused, so they stay blank.
        QTest::newRow("alphanumeric, letters refused in the check digits")
            << kCnpjAlfanumerico << QStringLiteral("12abc34501dexy")
            << QStringLiteral("12.ABC.345/01DE-  ");
    }

    void typedDigitsFillThePositions()
    {
        QFETCH(QString, mask);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        MaskEdit edit;
        edit.SetEditMask(mask);
        edit.setFocus();
        // Typing starts at position 0, so the expected text depends only on the keys.
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, keys);
        QCOMPARE(edit.MaskedText(), expected);
    }

    void storedTextKeepsItsPositions_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("cpf") << kCpf << QStringLiteral("123.456.789-09")
                             << QStringLiteral("123.456.789-09");
        // Stored text whose literals already sit in the mask's places is taken position by
        // position, so an inner space stays a gap.
        QTest::newRow("cpf with a gap")
            << kCpf << QStringLiteral("123.4 6.789-09") << QStringLiteral("123.4 6.789-09");
        QTest::newRow("cnpj with gaps") << kCnpj << QStringLiteral("1 .222.3 3/0001- 1")
                                        << QStringLiteral("1 .222.3 3/0001- 1");
        QTest::newRow("empty") << kCnpj << QString() << QStringLiteral("  .   .   /    -  ");
        // Text without literals is read in order: 11 digits fill the first 11 of the CNPJ's 14
        // positions as 12.345.678/909, and the last three stay blank.
        QTest::newRow("digits only, in order")
            << kCnpj << QStringLiteral("12345678909") << QStringLiteral("12.345.678/909 -  ");
        QTest::newRow("cpf digits, in order")
            << kCnpj << QStringLiteral("52998224725") << QStringLiteral("52.998.224/725 -  ");
        // Characters beyond the last position are dropped: 14 digits into a CPF keep only the
        // first 11, 11222333000.
        QTest::newRow("too many digits, in order")
            << kCpf << QStringLiteral("11222333000181") << QStringLiteral("112.223.330-00");
        QTest::newRow("alphanumeric") << kCnpjAlfanumerico << QStringLiteral("12.ABC.345/01DE-35")
                                      << QStringLiteral("12.ABC.345/01DE-35");
        QTest::newRow("alphanumeric, in order")
            << kCnpjAlfanumerico << QStringLiteral("12ABC34501DE35")
            << QStringLiteral("12.ABC.345/01DE-35");
    }

    void storedTextKeepsItsPositions()
    {
        QFETCH(QString, mask);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        MaskEdit edit;
        edit.SetEditMask(mask);
        edit.PlaceText(stored);
        QCOMPARE(edit.MaskedText(), expected);
    }

    // Switching masks keeps what was typed, in order, as far as it fits.
    void newMaskCarriesTheTypedCharacters_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");
        // The 14 CNPJ digits shrink to the CPF's 11, as 112.223.330-00.
        QTest::newRow("cnpj to cpf") << kCnpjAlfanumerico << QStringLiteral("11.222.333/0001-82")
                                     << kCpf << QStringLiteral("112.223.330-00");
        QTest::newRow("cpf to cnpj") << kCpf << QStringLiteral("529.982.247-25")
                                     << kCnpjAlfanumerico << QStringLiteral("52.998.224/725 -  ");
        // The blank after "12" is not carried over: 1, 2 and 4 take the first three positions,
        // giving "12.4", and everything after stays blank.
        QTest::newRow("partial, with a gap")
            << kCpf << QStringLiteral("12 .4  .   -  ") << kCnpjAlfanumerico
            << QStringLiteral("12.4  .   /    -  ");
        // Only characters the new positions accept move across. A, B, C, D and E are skipped, so
        // the nine digits 123450135 fill the CPF and its last two positions stay blank.
        QTest::newRow("letters do not fit digits")
            << kCnpjAlfanumerico << QStringLiteral("12.ABC.345/01DE-35") << kCpf
            << QStringLiteral("123.450.135-  ");
        QTest::newRow("empty") << kCpf << QString() << kCnpjAlfanumerico
                               << QStringLiteral("  .   .   /    -  ");
    }
    void newMaskCarriesTheTypedCharacters()
    {
        QFETCH(QString, from);
        QFETCH(QString, stored);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        MaskEdit edit;
        edit.SetEditMask(from);
        edit.PlaceText(stored);
        edit.SetEditMask(to);
        QCOMPARE(edit.MaskedText(), expected);
    }

    // A click past the typed characters, or focus from the keyboard, puts the
    // cursor on the first empty position, where typing goes on.
    void cursorGoesToTheFirstEmptyPosition_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        // The expected position is the first blank in the masked text: 0 when it is empty, 7 after
        // "11.222" (the index after the second dot), and 3 for the gap just after the first dot.
        QTest::newRow("empty") << QString() << QStringLiteral("11222333000181") << 0
                               << QStringLiteral("11.222.333/0001-81");
        QTest::newRow("partly typed") << QStringLiteral("11.222") << QStringLiteral("333000181")
                                      << 7 << QStringLiteral("11.222.333/0001-81");
        QTest::newRow("with a gap") << QStringLiteral("11. 22.333/0001-81") << QStringLiteral("2")
                                    << 3 << QStringLiteral("11.222.333/0001-81");
    }
    void cursorGoesToTheFirstEmptyPosition()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(int, position);
        QFETCH(QString, expected);
        QWidget window;
        MaskEdit edit(&window);
        edit.setGeometry(0, 0, 300, 21);
        QLineEdit other(&window);
        other.setGeometry(0, 30, 300, 21);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit.SetEditMask(kCnpjAlfanumerico);
        edit.PlaceText(stored);

        // Far right of the edit, beyond the mask's text.
        QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(290, 10));
        QCOMPARE(edit.cursorPosition(), position);
        QTest::keyClicks(&edit, typed);
        QCOMPARE(edit.MaskedText(), expected);

        // The typing above filled every position, so the stored text is placed again before
        // testing focus.
        edit.PlaceText(stored);
        other.setFocus();
        // Tab from the other edit gives this edit keyboard focus, which must move the cursor to
        // the same first empty position as the click.
        QTest::keyClick(&other, Qt::Key_Tab);
        QVERIFY(edit.hasFocus());
        QCOMPARE(edit.cursorPosition(), position);

        // A click on a typed character stays where it was.
        edit.PlaceText(QStringLiteral("11.222.333/0001-81"));
        // x=2 falls on the first character, so the cursor stays at the clicked spot instead of
        // jumping.
        QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
        QCOMPARE(edit.cursorPosition(), 0);
    }

    // Assistive technology reads the text in mask form: one set of offsets
    // for the text, the caret and what is typed.
    void accessibleTextIsTheMaskForm()
    {
        MaskEdit edit;
        edit.SetEditMask(kCnpjAlfanumerico);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&edit);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().editable);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        // 18 characters, which are 14 positions plus 4 literals, the same length as MaskedText.
        QCOMPARE(text->characterCount(), 18);
        QCOMPARE(text->text(0, 18), QStringLiteral("  .   .   /    -  "));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("  .   .   /    -  "));

        edit.setFocus();
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QStringLiteral("112"));
        QCOMPARE(text->text(0, 18), QStringLiteral("11.2  .   /    -  "));
        // The two typed 1s take offsets 0 and 1, and the dot is at offset 2, so the 2 lands at
        // offset 3 and the caret sits after it at 4.
        QCOMPARE(text->cursorPosition(), 4);
        // Offsets 3 to 4 select exactly the third typed character, which shows that text and caret
        // use the same masked offsets.
        QCOMPARE(text->text(3, 4), QStringLiteral("2"));
        QVERIFY(accessible->editableTextInterface());
    }

    void withoutMaskItIsAPlainEdit()
    {
        MaskEdit edit;
        edit.PlaceText(QStringLiteral("  abc "));
        // With no mask set, PlaceText and MaskedText pass the text through unchanged, leading and
        // trailing spaces included.
        QCOMPARE(edit.MaskedText(), QStringLiteral("  abc "));
    }
};

OFERTIS_GUI_TEST_MAIN(TestMaskEdit)
#include "tst_maskedit.moc"
