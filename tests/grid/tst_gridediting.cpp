/*
 * Tests the editing behaviour of the answers grid: typing opens an editor, keys and clicks post
 * the row and move to the next score, Escape cancels, and a refused or failing post keeps the row
 * in editing. Each test builds its own GridFixture, fills it from ThreeFactors, shows it and moves
 * the table to a starting row before sending keys to the focus widget. Checks compare the table
 * state, the stored score of a row, the score the model shows and the view's current index, which
 * tell apart a value still in the edit buffer from a posted one. Other tests cover the score
 * editor's integer validator, group rows, the ban on inserting and deleting, and the row
 * indicator.
 */
#include "GridFixture.h"
#include "GuiTestMain.h"
#include "ScriptedMessageBox.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "grid/GridDelegate.h"

#include <QHeaderView>
#include <QImage>

namespace {

// The warning CheckLimits shows; the tests compare the scripted message boxes' text against it.
const QString kAbove =
    QStringLiteral("Pontuação fornecedor, não pode ser maior que a pontuação máxima.");

// The limit check of the main window: a score above the row's maximum is
// refused with a warning and the silent abort.
void CheckLimits(MemTable* table)
{
    // Fields are read from the current record, so the check sees the score being posted, not the
    // stored one. A score equal to the maximum passes, as row 4 posting 5 shows.
    const int score = table->FieldByName(QStringLiteral("PONTOFORNECEDOR")).AsInteger();
    if (score > table->FieldByName(QStringLiteral("PONTUACAOMAXIMA")).AsInteger())
        Avisar(kAbove);
}

QString ShownScore(GridFixture& f, int row)
{
    // Reads the score cell through the model, which shows a pending edit: after a value is written
    // but not posted this differs from Score.
    return f.Model()->data(f.Model()->RowIndex(row, f.ScoreColumn())).toString();
}

QString EditorText(GridFixture& f)
{
    auto* editor = qobject_cast<QLineEdit*>(f.view->Editor());
    // A marker text lets a failed comparison show that no line edit is open, unlike an empty
    // editor.
    return editor ? editor->text() : QStringLiteral("<no editor>");
}

} // namespace

class TestGridEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingEditsTheRowWithoutPosting()
    {
        GridFixture f;
        QList<Question> questions = ThreeFactors();
        // Row 0 gets a stored score of 1, so the test can tell the typed value from the posted
        // one.
        questions[0].fornecedor = 1;
        f.Fill(questions);
        QVERIFY(f.Show());
        QCOMPARE(f.CurrentRow(), 0);
        // Fill's First and Show leave row 0's score cell current.
        QCOMPARE(f.view->currentIndex().column(), f.ScoreColumn());

        f.Type(QStringLiteral("7"));
        QVERIFY(f.view->IsEditorOpen());
        QCOMPARE(EditorText(f), QStringLiteral("7")); // typing replaces the value
        QCOMPARE(f.table.State(), DataSetState::Edit);
        QCOMPARE(f.Score(0), std::optional<int>(1));
        f.Type(QStringLiteral("5"));
        QCOMPARE(EditorText(f), QStringLiteral("75"));
        // Group 2 holds rows 0 and 1 (fator 2); its summary still shows the posted 1, not the
        // typed 75.
        QCOMPARE(f.Model()->GroupSummaryText(2, f.ScoreColumn()), QStringLiteral("1"));
    }

    void keysMoveToTheNextScore_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        // Visual order of the rows: 4 5 | 2 3 | 0 1 (factors 1, 10, 2).
        QTest::newRow("Tab") << int(Qt::Key_Tab) << 5 << 2;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 5 << 2;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 3 << 0;
        QTest::newRow("Down") << int(Qt::Key_Down) << 4 << 5;
        // Shift+Tab and Up walk the same order backwards, 2 back to 5 and 5 to 4.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << 2 << 5;
        QTest::newRow("Up") << int(Qt::Key_Up) << 5 << 4;
    }

    void keysMoveToTheNextScore()
    {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        // A move of the table moves the view's current row with it.
        f.table.MoveTo(from);
        QCOMPARE(f.CurrentRow(), from);

        // Typed, then the key: the row is posted and the next score is current.
        f.Type(QStringLiteral("1"));
        f.Press(Qt::Key(key));
        QVERIFY(!f.view->IsEditorOpen());
        QCOMPARE(f.Score(from), std::optional<int>(1));
        QCOMPARE(f.table.State(), DataSetState::Browse);
        QCOMPARE(f.CurrentRow(), to);
        QCOMPARE(f.table.CurrentRow(), to);
        QCOMPARE(f.view->currentIndex().column(), f.ScoreColumn());
        // After the post the focus stays in the view, ready for the next key.
        QVERIFY(f.view->hasFocus());

        // Without typing, the key moves all the same.
        f.table.MoveTo(from);
        // The row at from now holds a posted 1 and nothing is typed, so the key only moves and no
        // edit starts.
        f.Press(Qt::Key(key));
        QCOMPARE(f.CurrentRow(), to);
        QCOMPARE(f.table.State(), DataSetState::Browse);
    }

    void lastScoreOfTheGrid()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(1); // the last row on screen
        // Return on the last row on screen has nowhere to go and leaves the current row unchanged.
        f.Press(Qt::Key_Return);
        QCOMPARE(f.CurrentRow(), 1);
        QVERIFY(f.view->hasFocus());

        // Tab goes on to the next control; the typed score is written, not yet posted.
        f.Type(QStringLiteral("2"));
        // Tab out of the last row hands the focus to other, the next widget in the layout. The
        // value reaches the record buffer, as Field shows, but Score is still empty because
        // nothing was posted.
        f.Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f.other);
        QCOMPARE(f.table.State(), DataSetState::Edit);
        QCOMPARE(f.Field(AnswersTable::PONTOFORNECEDOR).AsInteger(), 2);
        QCOMPARE(f.Score(1), std::nullopt);
    }

    void escapeCancels()
    {
        GridFixture f;
        QList<Question> questions = ThreeFactors();
        questions[4].fornecedor = 2;
        f.Fill(questions);
        QVERIFY(f.Show());
        f.table.MoveTo(4);

        f.Type(QStringLiteral("9"));
        // The first Escape closes the editor and cancels the edit in one step, so the shown score
        // returns to the stored 2.
        f.Press(Qt::Key_Escape);
        QVERIFY(!f.view->IsEditorOpen());
        QCOMPARE(f.table.State(), DataSetState::Browse);
        QCOMPARE(ShownScore(f, 4), QStringLiteral("2"));

        // The value already written into the row is cancelled too.
        f.Type(QStringLiteral("3"));
        // Leaving the grid writes the typed 3 into the record and leaves the table in Edit; the
        // later Escape in the view cancels that record edit too.
        f.other->setFocus();
        QCOMPARE(f.table.State(), DataSetState::Edit);
        QCOMPARE(ShownScore(f, 4), QStringLiteral("3"));
        f.view->setFocus();
        f.Press(Qt::Key_Escape);
        QCOMPARE(f.table.State(), DataSetState::Browse);
        QCOMPARE(ShownScore(f, 4), QStringLiteral("2"));
        QCOMPARE(f.Score(4), std::optional<int>(2));
    }

    void refusedPostKeepsTheRowInEditing()
    {
        GridFixture f;
        ScriptedMessageBox boxes;
        f.Fill(ThreeFactors());
        // CheckLimits runs before each post; row 4's maximum is 5, so a typed 6 is refused.
        f.table.BeforePost = CheckLimits;
        QVERIFY(f.Show());
        f.table.MoveTo(4); // maximum 5

        f.Type(QStringLiteral("6"));
        f.Press(Qt::Key_Tab);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, kAbove);
        QCOMPARE(boxes.last().caption, QStringLiteral("Aviso"));
        // The refusal shows its box but adds nothing to errors, unlike the thrown Exception in
        // otherErrorsGoToTheErrorHandler.
        QVERIFY(f.errors.isEmpty()); // the silent abort stays silent
        QCOMPARE(f.CurrentRow(), 4);
        QCOMPARE(f.table.CurrentRow(), 4);
        QCOMPARE(f.table.State(), DataSetState::Edit);
        QCOMPARE(ShownScore(f, 4), QStringLiteral("6")); // the typed value stays visible
        QCOMPARE(f.Score(4), std::nullopt);
        // Group 0 holds rows 4 and 5, neither with a posted score, so its summary is empty.
        QCOMPARE(f.Model()->GroupSummaryText(0, f.ScoreColumn()), QString());

        // A click elsewhere is refused the same way.
        f.Click(2, f.ScoreColumn());
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(f.CurrentRow(), 4);
        QCOMPARE(f.table.State(), DataSetState::Edit);

        // Corrected, the row posts and the move goes on.
        f.Type(QStringLiteral("5"));
        QCOMPARE(EditorText(f), QStringLiteral("5"));
        f.Press(Qt::Key_Tab);
        QCOMPARE(boxes.count(), 2);
        QCOMPARE(f.Score(4), std::optional<int>(5));
        QCOMPARE(f.CurrentRow(), 5);

        // Or Escape gives the row back its posted value.
        f.Type(QStringLiteral("8"));
        f.Press(Qt::Key_Return);
        QCOMPARE(boxes.count(), 3);
        f.Press(Qt::Key_Escape);
        QCOMPARE(f.table.State(), DataSetState::Browse);
        QCOMPARE(ShownScore(f, 5), QString());
        f.Press(Qt::Key_Return);
        QCOMPARE(f.CurrentRow(), 2);
    }

    // An editor opened and confirmed posts its row, changed or not;
    // one left with Escape posts nothing.
    void confirmedEditorPostsAnUnchangedValue()
    {
        GridFixture f;
        ScriptedMessageBox boxes;
        QList<Question> questions = ThreeFactors();
        questions[4].fornecedor = 7; // above its maximum of 5, as stored
        questions[5].fornecedor = 3;
        f.Fill(questions);
        int posts = 0;
        f.table.BeforePost = CheckLimits;
        f.table.AfterPost = [&posts](MemTable*) {
            ++posts;
        };
        QVERIFY(f.Show());
        f.table.MoveTo(4);

        // The same value typed again and confirmed: the post is refused.
        f.Type(QStringLiteral("7"));
        f.Press(Qt::Key_Return);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, kAbove);
        QCOMPARE(posts, 0);
        QCOMPARE(f.CurrentRow(), 4);
        QCOMPARE(f.table.State(), DataSetState::Edit);
        f.Press(Qt::Key_Escape);
        QCOMPARE(f.table.State(), DataSetState::Browse);

        // Opened without typing and confirmed: the row is posted all the same.
        f.table.MoveTo(5);
        // F2 opens the editor on the current value instead of replacing it.
        f.Press(Qt::Key_F2);
        QCOMPARE(EditorText(f), QStringLiteral("3"));
        f.Press(Qt::Key_Return);
        QCOMPARE(boxes.count(), 1);
        // Confirming the unchanged 3 posts once and moves from 5 to 2.
        QCOMPARE(posts, 1);
        QCOMPARE(f.Score(5), std::optional<int>(3));
        QCOMPARE(f.CurrentRow(), 2);

        // Opened and left with Escape: nothing is posted.
        f.table.MoveTo(5);
        f.Press(Qt::Key_F2);
        QVERIFY(f.view->IsEditorOpen());
        f.Press(Qt::Key_Escape);
        QVERIFY(!f.view->IsEditorOpen());
        QCOMPARE(f.table.State(), DataSetState::Browse);
        // With no edit pending, Return only moves.
        f.Press(Qt::Key_Return);
        QCOMPARE(f.CurrentRow(), 2);
        QCOMPARE(posts, 1);
        QCOMPARE(boxes.count(), 1);
    }

    void otherErrorsGoToTheErrorHandler()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        // Unlike CheckLimits, this hook throws an Exception, whose Message the view passes to
        // OnError while the row stays current and in Edit.
        f.table.BeforePost = [](MemTable*) {
            throw Exception(QStringLiteral("Falha ao gravar."));
        };
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        f.Type(QStringLiteral("1"));
        f.Press(Qt::Key_Tab);
        QCOMPARE(f.errors, QStringList{QStringLiteral("Falha ao gravar.")});
        QCOMPARE(f.CurrentRow(), 4);
        QCOMPARE(f.table.State(), DataSetState::Edit);
    }

    void leavingTheGridKeepsTheEditPending()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        f.Type(QStringLiteral("4"));
        // A valid value is written when the focus leaves, closing the editor without posting.
        f.other->setFocus();
        QVERIFY(!f.view->IsEditorOpen());
        QCOMPARE(f.table.State(), DataSetState::Edit);
        QCOMPARE(f.Field(AnswersTable::PONTOFORNECEDOR).AsInteger(), 4);
        QCOMPARE(f.Score(4), std::nullopt);

        // The save flow's move to the first row posts it.
        f.table.First();
        QCOMPARE(f.Score(4), std::optional<int>(4));
    }

    void aPostWritesTheOpenEditorFirst()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        f.Type(QStringLiteral("3"));
        QVERIFY(f.view->IsEditorOpen());
        // As a menu action does, with the grid detached.
        f.table.DisableControls();
        f.table.First();
        f.table.EnableControls();
        QVERIFY(!f.view->IsEditorOpen());
        QCOMPARE(f.Score(4), std::optional<int>(3));
        QCOMPARE(f.CurrentRow(), 0);
    }

    void scoreEditorAcceptsWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // Empty is accepted so a score can be cleared, as emptiedScoreIsPostedEmpty posts.
        QTest::newRow("empty") << "" << int(QValidator::Acceptable);
        QTest::newRow("number") << "123" << int(QValidator::Acceptable);
        QTest::newRow("negative") << "-5" << int(QValidator::Acceptable);
        QTest::newRow("leading zeros") << "007" << int(QValidator::Acceptable);
        // The bounds are those of a 32-bit signed integer; one past either end is Invalid.
        QTest::newRow("largest") << "2147483647" << int(QValidator::Acceptable);
        QTest::newRow("smallest") << "-2147483648" << int(QValidator::Acceptable);
        // A lone minus is Intermediate so a negative number can be typed one key at a time.
        QTest::newRow("minus alone") << "-" << int(QValidator::Intermediate);
        QTest::newRow("too large") << "2147483648" << int(QValidator::Invalid);
        QTest::newRow("too small") << "-2147483649" << int(QValidator::Invalid);
        QTest::newRow("many digits") << "99999999999999999999" << int(QValidator::Invalid);
        QTest::newRow("decimal comma") << "1,5" << int(QValidator::Invalid);
        QTest::newRow("plus sign") << "+5" << int(QValidator::Invalid);
        QTest::newRow("letters") << "12a" << int(QValidator::Invalid);
        // Signs, separators, blanks and the "other digits" row are all refused; only an optional
        // leading minus and digits 0 to 9 pass.
        QTest::newRow("blank") << " 1" << int(QValidator::Invalid);
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << int(QValidator::Invalid);
    }

    void scoreEditorAcceptsWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        IntegerValidator validator;
        int position = 0;
        // Only the returned state is compared; the position is not checked.
        QCOMPARE(int(validator.validate(text, position)), state);
    }

    void typedKeysOutsideANumberAreRefused()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        // The letter is dropped, and so is a minus after digits, leaving 123.
        f.Type(QStringLiteral("1a2-3"));
        QCOMPARE(EditorText(f), QStringLiteral("123"));
        f.Press(Qt::Key_Escape);

        // Letters do not start an edit at all.
        f.Type(QStringLiteral("x"));
        QVERIFY(!f.view->IsEditorOpen());
        QCOMPARE(f.table.State(), DataSetState::Browse);
    }

    void emptiedScoreIsPostedEmpty()
    {
        GridFixture f;
        ScriptedMessageBox boxes;
        QList<Question> questions = ThreeFactors();
        questions[4].fornecedor = 2;
        questions[5].fornecedor = 3;
        f.Fill(questions);
        f.table.BeforePost = CheckLimits;
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        f.Press(Qt::Key_F2);
        QCOMPARE(EditorText(f), QStringLiteral("2"));
        // F2 opens on "2" and Backspace clears it; the empty score passes CheckLimits, so no box
        // appears.
        f.Press(Qt::Key_Backspace);
        f.Press(Qt::Key_Tab);
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(f.Score(4), std::nullopt);
        QCOMPARE(ShownScore(f, 4), QString());
        // Group 0 held 2 and 3; with row 4 posted empty its summary is just row 5's 3.
        QCOMPARE(f.Model()->GroupSummaryText(0, f.ScoreColumn()), QStringLiteral("3"));
    }

    void incompleteNumberIsReported()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        f.Type(QStringLiteral("-"));
        // A lone minus passes the validator as Intermediate but cannot be converted, so Tab
        // reports the conversion error through OnError and leaves the editor open on "-".
        f.Press(Qt::Key_Tab);
        QCOMPARE(f.errors, QStringList{QStringLiteral("'-' não é um valor inteiro válido")});
        QVERIFY(f.view->IsEditorOpen());
        QCOMPARE(EditorText(f), QStringLiteral("-"));
        QCOMPARE(f.CurrentRow(), 4);

        // Leaving the grid keeps it in its editor; a post reports it again.
        f.other->setFocus();
        QVERIFY(f.view->IsEditorOpen());
        QVERIFY_THROWS_EXCEPTION(EConvertError, f.table.Post());
        QCOMPARE(f.table.State(), DataSetState::Edit);
    }

    void mouse()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(4);
        f.Type(QStringLiteral("2"));

        // A click on another row posts this one and moves there.
        f.Click(2, f.ScoreColumn());
        QCOMPARE(f.Score(4), std::optional<int>(2));
        QCOMPARE(f.CurrentRow(), 2);
        QVERIFY(!f.view->IsEditorOpen());

        // Any cell of a row makes its score current; a click on the current score edits it.
        f.Click(3, f.QuestionColumn());
        QCOMPARE(f.CurrentRow(), 3);
        QCOMPARE(f.view->currentIndex().column(), f.ScoreColumn());
        QVERIFY(!f.view->IsEditorOpen());
        f.Click(3, f.ScoreColumn());
        QVERIFY(f.view->IsEditorOpen());
        f.Press(Qt::Key_Escape);

        // A double click on a score of another row moves there and opens the editor at once.
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier,
                           f.CellCenter(5, f.ScoreColumn()));
        QCOMPARE(f.CurrentRow(), 5);
        QVERIFY(f.view->IsEditorOpen());
        f.Press(Qt::Key_Escape);

        // The group row's button collapses and expands its group.
        const QModelIndex group = f.Model()->GroupIndex(2);
        const QRect row = f.view->visualRect(group);
        // The click point is 9 pixels right of the question column's left edge, at the group row's
        // vertical centre; two clicks there collapse and then expand the group.
        const QPoint button(f.view->header()->sectionViewportPosition(f.QuestionColumn()) + 9,
                            row.center().y());
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, button);
        QVERIFY(!f.view->isExpanded(group));
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, button);
        QVERIFY(f.view->isExpanded(group));
        // A double click on the group row's centre collapses it as well.
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QVERIFY(!f.view->isExpanded(group));
    }

    void viewFollowsTheTable()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(3);
        QCOMPARE(f.CurrentRow(), 3);
        QCOMPARE(f.view->currentIndex().column(), f.ScoreColumn());

        // While controls are disabled the view keeps its current row; EnableControls brings it to
        // the table's row.
        f.table.DisableControls();
        f.table.MoveTo(1);
        QCOMPARE(f.CurrentRow(), 3);
        f.table.EnableControls();
        QCOMPARE(f.CurrentRow(), 1);

        // A row of a collapsed group: its group row is current.
        f.view->collapse(f.Model()->GroupIndex(0));
        f.table.MoveTo(4);
        QCOMPARE(f.view->currentIndex().row(), 0);
        QVERIFY(f.Model()->IsGroup(f.view->currentIndex()));
    }

    void groupRowsByKeyboard()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(2);
        // Left from row 2 goes up to the fator 10 group row; the table keeps row 2.
        f.Press(Qt::Key_Left); // to the group row; the table stays
        const QModelIndex group = f.Model()->GroupIndex(1);
        QCOMPARE(f.view->currentIndex().siblingAtColumn(0), group);
        QCOMPARE(f.table.CurrentRow(), 2);
        // On a group row Left and Minus collapse it, Right and Plus expand it.
        f.Press(Qt::Key_Left);
        QVERIFY(!f.view->isExpanded(group));
        f.Press(Qt::Key_Right);
        QVERIFY(f.view->isExpanded(group));
        f.Press(Qt::Key_Minus);
        QVERIFY(!f.view->isExpanded(group));
        f.Press(Qt::Key_Plus);
        QVERIFY(f.view->isExpanded(group));
        // Down from the group row comes back to row 2, its first data row.
        f.Press(Qt::Key_Down);
        QCOMPARE(f.CurrentRow(), 2);
        f.Press(Qt::Key_Up);
        f.Press(Qt::Key_Up);
        QCOMPARE(f.CurrentRow(), 5); // across the group row to the previous group's last
    }

    void rowsAreNeitherInsertedNorDeleted()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        f.table.MoveTo(2);
        // Insert and Delete, plain and with Control, are all ignored: six records remain and no
        // edit starts.
        for (const Qt::Key key : {Qt::Key_Insert, Qt::Key_Delete}) {
            f.Press(key);
            f.Press(key, Qt::ControlModifier);
        }
        QCOMPARE(f.table.RecordCount(), 6);
        QCOMPARE(f.table.State(), DataSetState::Browse);
        QCOMPARE(f.CurrentRow(), 2);
    }

    void indicatorMarksTheCurrentRow()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        // Grabs the viewport and samples the centre of the cell RowIndex gives for the row; a
        // lightness below 100, on QColor's 0 to 255 scale, counts as marked.
        const auto mark = [&f](int row) {
            const QImage image = f.view->viewport()->grab().toImage();
            const QRect cell = f.view->visualRect(f.Model()->RowIndex(row));
            const QColor color = image.pixelColor(cell.center());
            return color.lightness() < 100;
        };
        f.table.MoveTo(3);
        QVERIFY(mark(3));
        QVERIFY(!mark(2));
        f.Type(QStringLiteral("1")); // editing shows its own mark on the same row
        QVERIFY(mark(3));
        // Tab posts row 3 and moves to row 0, and the mark goes with it.
        f.Press(Qt::Key_Tab);
        QVERIFY(mark(0));
        QVERIFY(!mark(3));
    }
};

OFERTIS_GUI_TEST_MAIN(TestGridEditing)
#include "tst_gridediting.moc"
