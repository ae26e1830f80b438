/*
 * Drives the proposal window through its answers grid to check how typed supplier scores and the
 * two bulk actions are checked, posted and counted as changes. Each test writes a small proposal
 * with WriteRows, opens it in a fresh Window and acts through the grid or an action. It then reads
 * the table state, the current row, the scores, the group and footer sums, whether saving is
 * enabled and the boxes the fixture recorded. A refusal shows as a warning box with the row left
 * in editing, and a bulk action first asks a Yes/No question whose answer the fixture supplies.
 */
#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "rtl/MessageBox.h"

#include <QSignalSpy>

using namespace window;

namespace {

// Exact texts of the confirmations that acZerarTodoFornecedor and acCopiarPtMaxParaFornecedor ask.
// The tests compare them with the recorded box text, so the window's wording and these must match.
const QString kZerar = QStringLiteral("Zerar todas respostas do fornecedor ?");
const QString kCopiar = QStringLiteral("Copiar pontuação máxima para todos itens ?");

// The question box: Yes/No, default No.
constexpr unsigned kQuestion =
    MessageBox::YesNo | MessageBox::IconQuestion | MessageBox::DefaultButton2;

} // namespace

// The QTemporaryDir is shared by every test of the class, and initTestCase checks it before any
// test writes into it.
class TestWindowEdit : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A proposal of one factor whose rows have these maxima and scores.
    QString WriteRows(const QList<int>& maxima, const QList<int>& scores)
    {
        // Every row goes into factor 1, so the grid shows one group whose sums cover all rows.
        // scores.value(i) gives 0 where scores is shorter than maxima.
        TvxLicitacaoTecnicaProposta_Dados p;
        FillHeader(p);
        for (int i = 0; i < maxima.size(); ++i)
            p.Respostas.Add(MakeQuestao(1, i + 1, QStringLiteral("Experiência"),
                                        QStringLiteral("Questão %1").arg(i + 1), maxima[i],
                                        scores.value(i)));
        // Every call writes the same file name, so each test replaces the file of the one before.
        // WriteRows returns what SaveProposal returns, and the tests hand that to Open.
        const QString path = dir.filePath(QStringLiteral("edicao.Ofertis"));
        return SaveProposal(path, p);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // A score typed into the grid is posted when the user leaves its row.
    void postingChecksTheLimits_data()
    {
        // Values are typed into row 0 of maxima {5, 5} and scores {2, 0}. message is the expected
        // warning, empty when the value must be accepted, and stored is what row 0 must hold
        // afterwards, empty for no score at all.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        // -1 lies under the lowest accepted value 0, so it is refused and row 0 keeps its stored
        // 2.
        QTest::newRow("-1") << QStringLiteral("-1") << kAbaixo << QStringLiteral("2");
        QTest::newRow("6, one above the maximum")
            << QStringLiteral("6") << kAcima << QStringLiteral("2");
        // The largest int must be refused with the same message as 6, not accepted or treated
        // differently.
        QTest::newRow("2147483647")
            << QStringLiteral("2147483647") << kAcima << QStringLiteral("2");
        // Both limits, 5 and 0, are accepted.
        QTest::newRow("5, the maximum") << QStringLiteral("5") << QString() << QStringLiteral("5");
        QTest::newRow("0") << QStringLiteral("0") << QString() << QStringLiteral("0");
        // An emptied cell is accepted and leaves row 0 without a score.
        QTest::newRow("emptied") << QString() << QString() << QString();
    }

    void postingChecksTheLimits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        Window w;
        // Opening puts the cursor on row 0, the row the typing goes to.
        w.Open(WriteRows({5, 5}, {2, 0}));
        QCOMPARE(w.Table()->CurrentRow(), 0);

        // Typing replaces the value; "1" then Backspace leaves the cell empty.
        w.TypeInGrid(typed.isEmpty() ? QStringLiteral("1") : typed);
        if (typed.isEmpty())
            w.PressInGrid(Qt::Key_Backspace);
        // Until Return, the value only sits in the editor: the table is in Edit and nothing counts
        // as a change yet.
        QCOMPARE(w.Table()->State(), DataSetState::Edit);
        QVERIFY(!w.SaveEnabled());
        // Return posts the row. When the value is accepted, the cursor moves on to row 1.
        w.PressInGrid(Qt::Key_Return);

        // Grid columns of the maximum and the score, used to read the group sums below.
        const int max = w.Column(AnswersTable::PONTUACAOMAXIMA);
        const int score = w.Column(AnswersTable::PONTOFORNECEDOR);
        // An accepted value shows no box, brings the table back to Browse and enables saving.
        if (message.isEmpty()) {
            QCOMPARE(w.boxes.count(), 0);
            QCOMPARE(w.Table()->State(), DataSetState::Browse);
            QCOMPARE(w.Table()->CurrentRow(), 1);
            QVERIFY(w.SaveEnabled());
        } else {
            QCOMPARE(w.boxes.count(), 1);
            QCOMPARE(w.boxes.last().text, message);
            QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
            // Refused: the row stays in editing with what was typed.
            QCOMPARE(w.Table()->State(), DataSetState::Edit);
            QCOMPARE(w.Table()->CurrentRow(), 0);
            QCOMPARE(w.Field(AnswersTable::PONTOFORNECEDOR).AsString(), typed);
            QVERIFY(!w.SaveEnabled());
        }
        // An empty stored means the row holds no score at all (nullopt), which differs from 0.
        const std::optional<int> expected =
            stored.isEmpty() ? std::nullopt : std::optional<int>(stored.toInt());
        QCOMPARE(w.Score(0), expected);
        // Worked sums: typed 5 gives 5 + 0 = 5, shown as "5". Typed 0 gives 0 + 0, shown as an
        // empty cell. Emptied gives no score plus 0, also empty.
        if (message.isEmpty()) {
            // An empty score is left out of the sums: 0 shows as an empty cell.
            QCOMPARE(w.Model()->GroupSummaryText(0, score),
                     stored == QStringLiteral("0") ? QString() : stored);
            // The footer equals the one group's sum, since every row is in factor 1.
            QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR),
                     w.Model()->GroupSummaryText(0, score));
            // The maximum sum stays 5 + 5 = 10 whatever was typed, since only the score column
            // changes.
            QCOMPARE(w.Model()->GroupSummaryText(0, max), QStringLiteral("10"));
        }
    }

    // 7 is over the maximum 5 and is refused. While the row stays in Edit, Backspace and 4 are
    // accepted on the next Return with no second box, so the count stays at 1.
    void refusedScoreCanBeCorrected()
    {
        Window w;
        w.Open(WriteRows({5, 5}, {2, 0}));
        w.TypeInGrid(QStringLiteral("7"));
        w.PressInGrid(Qt::Key_Return);
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.Table()->State(), DataSetState::Edit);

        w.PressInGrid(Qt::Key_Backspace);
        w.TypeInGrid(QStringLiteral("4"));
        w.PressInGrid(Qt::Key_Return);
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.Score(0), std::optional<int>(4));
        QVERIFY(w.SaveEnabled());
    }

    // Parts 1.2 and 1.3: a score typed again unchanged and confirmed is
    // posted. A stored score above its maximum is refused...
    void retypedScoreAboveTheMaximumIsRefused()
    {
        Window w;
        // The file holds 7 against a maximum of 5 and opens without a box. Retyping the same 7 is
        // checked like any new value and refused.
        w.Open(WriteRows({5, 5}, {7, 0}));
        QCOMPARE(w.Score(0), std::optional<int>(7));
        w.TypeInGrid(QStringLiteral("7"));
        w.PressInGrid(Qt::Key_Return);
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, kAcima);
        QCOMPARE(w.Table()->State(), DataSetState::Edit);
        QCOMPARE(w.Table()->CurrentRow(), 0);
        QVERIFY(!w.SaveEnabled());
    }

    // ... and an allowed one is a change.
    void retypedScoreIsAChange()
    {
        Window w;
        w.Open(WriteRows({5, 5}, {2, 0}));
        // Retyping the stored 2 posts it and enables saving, though the value does not change.
        w.TypeInGrid(QStringLiteral("2"));
        w.PressInGrid(Qt::Key_Return);
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.Table()->State(), DataSetState::Browse);
        QCOMPARE(w.Table()->CurrentRow(), 1);
        QVERIFY(w.SaveEnabled());
    }

    // Only a posted score is a change: one still in its cell asks nothing on
    // closing, and is lost.
    void scoreBeingEditedIsNoChange()
    {
        Window w;
        w.Open(WriteRows({5, 5}, {2, 0}));
        w.TypeInGrid(QStringLiteral("3"));
        QVERIFY(w.View()->IsEditorOpen());
        QVERIFY(!w.SaveEnabled());
        // With the editor still open, closing succeeds at once with no question, and the typed 3
        // is never posted.
        QVERIFY(w.form.close());
        QCOMPARE(w.boxes.count(), 0);
    }

    void closingAfterAPostedScoreAsks()
    {
        Window w;
        w.Open(WriteRows({5, 5}, {2, 0}));
        w.TypeInGrid(QStringLiteral("3"));
        w.PressInGrid(Qt::Key_Return);
        QVERIFY(w.SaveEnabled());
        // Answering No to the leave-without-saving question keeps the window open, so close()
        // returns false and the posted 3 remains.
        w.boxes.setNextAnswer(MessageBox::IdNo);
        QVERIFY(!w.form.close());
        QCOMPARE(w.boxes.last().text, QStringLiteral("Deseja sair sem salvar?"));
        QCOMPARE(w.Score(0), std::optional<int>(3));
    }

    void bulkActionAnsweredNoChangesNothing_data()
    {
        // Each row pairs an action's object name with the question it must ask.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("question");
        QTest::newRow("zero") << QStringLiteral("acZerarTodoFornecedor") << kZerar;
        QTest::newRow("maxima") << QStringLiteral("acCopiarPtMaxParaFornecedor") << kCopiar;
    }

    void bulkActionAnsweredNoChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, question);
        Window w;
        w.Open(WriteRows({5, 7, 3}, {1, 2, 3}));
        // Rows {5, 7, 3} with scores {1, 2, 3}; the cursor goes to row 2 to check that answering
        // No leaves it there.
        w.ClickScore(2);
        w.Bulk(qPrintable(action), MessageBox::IdNo);

        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, question);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Confirmação"));
        // The only box is the question: Yes/No buttons, question icon and No as the default.
        QCOMPARE(w.boxes.last().flags, kQuestion);
        QCOMPARE(w.Score(0), std::optional<int>(1));
        QCOMPARE(w.Score(1), std::optional<int>(2));
        QCOMPARE(w.Score(2), std::optional<int>(3));
        QCOMPARE(w.Table()->CurrentRow(), 2);
        QVERIFY(!w.SaveEnabled());
    }

    void copyingTheMaximaOnThirtyQuestions()
    {
        Proposta p;
        // FillThreeFactors(p, 10) gives 30 rows over three factors. After the copy, row r holds r
        // + 1, so the maxima run from 1 to 30.
        FillThreeFactors(p, 10);
        // Row 4 starts with a score, so the copy overwrites an existing value.
        p.Respostas.Items(4).PontuacaoFornecedor = 2;
        const QString path = dir.filePath(QStringLiteral("trinta.Ofertis"));
        QVERIFY(Write(path, p));
        Window w;
        w.Open(path);
        // The cursor starts on row 17 and must end on row 0 after the action.
        w.ClickScore(17);
        // Counts model resets: each action must rebuild the grid model once, not once per row.
        QSignalSpy rebuilds(w.Model(), &QAbstractItemModel::modelReset);

        w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, kCopiar);
        for (int row = 0; row < 30; ++row)
            QCOMPARE(w.Score(row), std::optional<int>(row + 1));
        // 1 + 2 + ... + 30 = 30 * 31 / 2 = 465, the same as the sum of the maxima.
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), QStringLiteral("465"));
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR),
                 w.FooterSum(AnswersTable::PONTUACAOMAXIMA));
        QVERIFY(w.SaveEnabled());
        QCOMPARE(w.Table()->CurrentRow(), 0);
        QCOMPARE(w.Model()->TableRow(w.View()->currentIndex()), 0);
        QVERIFY(!w.Table()->ControlsDisabled());
        QCOMPARE(rebuilds.count(), 1);
        // After the rebuild, every group must be expanded again.
        for (int group = 0; group < w.Model()->GroupCount(); ++group)
            QVERIFY(w.View()->isExpanded(w.Model()->GroupIndex(group)));

        // Cleared so the zeroing action's own single reset is counted.
        rebuilds.clear();
        w.Bulk("acZerarTodoFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.last().text, kZerar);
        for (int row = 0; row < 30; ++row)
            QCOMPARE(w.Score(row), std::optional<int>(0));
        // Scores that are all zero sum to 0, which the footer shows as empty.
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), QString());
        QCOMPARE(rebuilds.count(), 1);
    }

    // Zeroing scores that are all zero already still posts every row.
    void zeroingZerosStillMarksAChange()
    {
        Window w;
        w.Open(WriteRows({5, 7}, {0, 0}));
        // No value changes, yet saving becomes enabled.
        w.Bulk("acZerarTodoFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.SaveEnabled());
    }

    // A row whose maximum is negative stops the action there with one
    // warning: rows before it changed, it and the rows after it not.
    void negativeMaximumStopsTheAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<int>>("after");
        // Maxima {5, 6, -1, 8} and scores {1, 2, 3, 4}. Zeroing sets rows 0 and 1 to 0, then 0 on
        // row 2 is refused with kAcima because it exceeds -1. Rows 2 and 3 keep 3 and 4.
        QTest::newRow("zero") << QStringLiteral("acZerarTodoFornecedor") << kAcima
                              << QList<int>{0, 0, 3, 4};
        // Copying sets rows 0 and 1 to 5 and 6, then -1 on row 2 is refused with kAbaixo because
        // it is under 0.
        QTest::newRow("maxima") << QStringLiteral("acCopiarPtMaxParaFornecedor") << kAbaixo
                                << QList<int>{5, 6, 3, 4};
    }

    void negativeMaximumStopsTheAction()
    {
        QFETCH(QString, action);
        QFETCH(QString, message);
        QFETCH(QList<int>, after);
        Window w;
        w.Open(WriteRows({5, 6, -1, 8}, {1, 2, 3, 4}));
        w.ClickScore(3);
        w.Bulk(qPrintable(action), MessageBox::IdYes);

        // Two boxes: the confirmation, then the single warning for row 2.
        QCOMPARE(w.boxes.count(), 2);
        QCOMPARE(w.boxes.last().text, message);
        for (int row = 0; row < 4; ++row)
            QCOMPARE(w.Score(row), std::optional<int>(after[row]));
        // The refused row went back to its score; the grid follows the table.
        QCOMPARE(w.Table()->State(), DataSetState::Browse);
        // After the stop, the cursor is on row 0, neither on the refused row 2 nor on row 3 where
        // it started.
        QCOMPARE(w.Table()->CurrentRow(), 0);
        QVERIFY(!w.Table()->ControlsDisabled());
        QCOMPARE(w.Model()->TableRow(w.View()->currentIndex()), 0);
        // Rows 0 and 1 changed, so saving is enabled.
        QVERIFY(w.SaveEnabled());
    }

    void beforeAnyOpenTheActionsAskNothing()
    {
        Window w;
        // With no file open, the actions neither ask nor change anything.
        w.Action("acZerarTodoFornecedor")->trigger();
        w.Action("acCopiarPtMaxParaFornecedor")->trigger();
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.SaveEnabled());
    }

    void onAnEmptyQuestionnaireTheyAskAndChangeNothing()
    {
        Window w;
        w.Open(WriteRows({}, {}));
        // With no rows, the confirmation is still asked, but Yes changes nothing and saving stays
        // off.
        w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(!w.SaveEnabled());
        QCOMPARE(w.Table()->RecordCount(), 0);
    }

    // A score the user typed is posted first; a refused one stops the action
    // and stays in its cell to be corrected.
    void typedScoreIsPostedBeforeTheAction()
    {
        Window w;
        w.Open(WriteRows({5, 5, 5}, {1, 1, 1}));
        w.ClickScore(1);
        w.TypeInGrid(QStringLiteral("9"));
        // 9 is typed into row 1 (maximum 5) and left in the editor. The action asks first, then
        // posts the typed value, which is refused. So two boxes end with the warning, and no score
        // is touched.
        w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.count(), 2);
        QCOMPARE(w.boxes.last().text, kAcima);
        QCOMPARE(w.Table()->State(), DataSetState::Edit);
        QCOMPARE(w.Table()->CurrentRow(), 1);
        QCOMPARE(w.Field(AnswersTable::PONTOFORNECEDOR).AsString(), QStringLiteral("9"));
        // Row 0 keeps 1: the action stopped before reaching any row.
        QCOMPARE(w.Score(0), std::optional<int>(1));
        QVERIFY(!w.Table()->ControlsDisabled());
        QVERIFY(!w.SaveEnabled());

        // Corrected, the action runs over every row.
        w.Field(AnswersTable::PONTOFORNECEDOR).SetAsInteger(2);
        // Setting the field to 2 while the row is still in Edit makes it valid. The next action's
        // confirmation is the third box, and every row ends at 0.
        w.Bulk("acZerarTodoFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.count(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(w.Score(row), std::optional<int>(0));
        QVERIFY(w.SaveEnabled());
    }

    // The pop-up menu of the grid holds the two actions.
    void popupMenuOfTheGrid()
    {
        Window w;
        QMenu* menu = w.View()->PopupMenu();
        QVERIFY(menu);
        // The grid view's pop-up menu holds the zeroing action first, then the copy of the maxima.
        QCOMPARE(menu->objectName(), QStringLiteral("pmRespostasAcoes"));
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions()[0], w.Action("acZerarTodoFornecedor"));
        QCOMPARE(menu->actions()[1], w.Action("acCopiarPtMaxParaFornecedor"));
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowEdit)
#include "tst_windowedit.moc"
