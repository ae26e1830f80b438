/*
 * Reads the proposal window the way a screen reader would, through Qt's accessibility interfaces.
 * One proposal is written once in initTestCase, and each test then builds its own Window and opens
 * that same file. The tests check names, roles and label relations of the fields, the answers grid
 * as an accessible table whose rows follow group expansion, the focus child and the cell editor,
 * the footer as static text that tracks the sums, and the keys that move focus out of the grid.
 */
#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "rtl/MessageBox.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QLabel>

using namespace window;

namespace {

// Returns the accessible interface for the object, or stops the whole run through qFatal with the
// object's name, so callers can dereference the result without a check.
QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

} // namespace

// The window as a screen reader reads it, through Qt's accessibility
// interfaces: names, roles, the grid as a table and the footer as text.
class TestWindowAccessibility : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the proposal written in initTestCase; every test opens this same file in a fresh
    // window.
    QString path;

private Q_SLOTS:
    // Fixture sums used by the expected texts below: factor 1 has maximum 10 + 30 = 40 and
    // supplier score 4 + 5 = 9, factor 2 has maximum 20 and score 0, so the whole proposal has
    // maximum 60 and score 9.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // One factor of two questions, maxima 10 and 30, scores 4 and 5; a
        // second factor of one question with no score.
        Proposta p;
        // Fills the tender and supplier header so the file opens with its fields populated.
        FillHeader(p);
        p.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Experiência"),
                                    QStringLiteral("Atestados de obras"), 10, 4));
        p.Respostas.Add(MakeQuestao(1, 2, QStringLiteral("Experiência"),
                                    QStringLiteral("Equipe técnica"), 30, 5));
        p.Respostas.Add(
            MakeQuestao(2, 1, QStringLiteral("Prazo"), QStringLiteral("Cronograma"), 20, 0));
        path = dir.filePath(QStringLiteral("acessivel.Ofertis"));
        // Write reports failure as false, and the check stops the test case before any test opens
        // a missing file.
        QVERIFY(Write(path, p));
    }

    // Every field is named by its label (with the labelled-by relation) and
    // can take the focus; the containers and the grid have names.
    void namesAndRoles_data()
    {
        // Object name of the widget under test, looked up in the window with Find.
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        // A role of -1 marks a container whose name is checked but whose role and focus are not.
        QTest::addColumn<int>("role");
        // Object name of the QLabel expected as the only labelled-by relation; empty skips that
        // check.
        QTest::addColumn<QString>("label");
        const int edit = QAccessible::EditableText;
        QTest::newRow("Entidade") << "edtEntidade"
                                  << "Entidade" << edit << "lblEntidade";
        QTest::newRow("Nº Licitação") << "edtNumeroLicitacao"
                                      << "Nº Licitação" << edit << "lblNumeroLicitacao";
        QTest::newRow("Exercício") << "edtExercicioLicitacao"
                                   << "Exercício" << edit << "lblExercicioLicitacao";
        QTest::newRow("Modalidade") << "edtModalidadeLicitacao"
                                    << "Modalidade" << edit << "lblModalidadeLicitacao";
        QTest::newRow("Nome do Fornecedor") << "edtNomeFornecedor"
                                            << "Nome do Fornecedor" << edit << "lblNomeFornecedor";
        // No label relation is expected here, and the name depends on the CPF/CNPJ mask;
        // documentNameFollowsTheMask covers that.
        QTest::newRow("document") << "edtDocumento"
                                  << "CNPJ do fornecedor" << edit << "";
        QTest::newRow("CNPJ") << "rbCNPJ"
                              << "CNPJ" << int(QAccessible::RadioButton) << "";
        QTest::newRow("supplier panel") << "pnlFornecedor"
                                        << "Fornecedor" << -1 << "";
        QTest::newRow("tender panel") << "pnlTop"
                                      << "Licitação" << -1 << "";
        QTest::newRow("grid") << "grdRespostasDBTableView"
                              << "Questões da avaliação técnica" << int(QAccessible::Table) << "";
    }

    void namesAndRoles()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, label);
        Window w;
        QVERIFY(w.ok);
        w.Open(path);
        auto* widget = w.Find<QWidget>(qPrintable(object));
        QAccessibleInterface* iface = Accessible(widget);
        QCOMPARE(iface->text(QAccessible::Name), name);
        // Only fields with a role are expected to be focusable, enabled and reachable with Tab.
        if (role >= 0) {
            QCOMPARE(int(iface->role()), role);
            QVERIFY(iface->state().focusable);
            QVERIFY(!iface->state().disabled);
            QVERIFY(widget->focusPolicy() & Qt::TabFocus);
        }
        if (!label.isEmpty()) {
            // Exactly one Label relation, and it must point at the QLabel object itself, not just
            // at an equal text.
            const auto relations = iface->relations(QAccessible::Label);
            QCOMPARE(relations.size(), 1);
            QCOMPARE(relations.first().first->object(), w.Find<QLabel>(qPrintable(label)));
        }
    }

    // The same interface is read again after each radio click, so its name must be worked out when
    // it is asked for, not fixed when the file opens.
    void documentNameFollowsTheMask()
    {
        Window w;
        w.Open(path);
        QAccessibleInterface* iface = Accessible(w.Documento());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("CNPJ do fornecedor"));
        w.Cpf()->click();
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("CPF do fornecedor"));
        w.Cnpj()->click();
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("CNPJ do fornecedor"));
    }

    // Only the visible columns; group rows read with their sums; score cells
    // editable, with the question and its maximum as their description.
    void gridIsATableOfTheVisibleColumns()
    {
        // With both groups expanded the rows are group 1, question 1.1, question 1.2, group 2 and
        // question 2.1, so there are 5 rows over 3 visible columns.
        Window w;
        w.Open(path);
        QAccessibleInterface* grid = Accessible(w.View());
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->rowCount(), 5); // two groups, expanded, and three questions
        // The children are the 3 column headers followed by 5 rows of 3 cells, laid out row by
        // row: 3 + 15 = 18.
        QCOMPARE(grid->childCount(), 3 * 6);
        QStringList headers;
        for (int column = 0; column < 3; ++column) {
            QAccessibleInterface* header = grid->child(column);
            QCOMPARE(header->role(), QAccessible::ColumnHeader);
            headers << header->text(QAccessible::Name);
        }
        QCOMPARE(headers,
                 QStringList({QStringLiteral("Questão"), QStringLiteral("Pontuação máxima"),
                              QStringLiteral("Pontuação fornecedor")}));

        // The group row reads with its sums: maximum 40 (10 + 30) and supplier score 9 (4 + 5).
        QAccessibleInterface* group = table->cellAt(0, 0);
        QCOMPARE(group->text(QAccessible::Name),
                 QStringLiteral("Fator 1) Experiência, máxima 40, fornecedor 9"));
        QVERIFY(group->state().expanded);
        // Only the first cell of a group row carries the expandable state; the others in that row
        // do not.
        QVERIFY(!table->cellAt(0, 1)->state().expandable);
        // Row 3 is the second group, because the expanded first group takes rows 0 to 2.
        QCOMPARE(table->cellAt(3, 0)->text(QAccessible::Name),
                 QStringLiteral("Fator 2) Prazo, máxima 20, fornecedor 0"));

        QAccessibleInterface* question = table->cellAt(1, 0);
        QCOMPARE(question->text(QAccessible::Name), QStringLiteral("1.1) Atestados de obras"));
        // Question text is read-only; only the supplier score column takes edits.
        QVERIFY(!question->state().editable);
        QAccessibleInterface* score = table->cellAt(2, 2);
        QCOMPARE(score->text(QAccessible::Name), QStringLiteral("5"));
        QVERIFY(score->state().editable);
        QCOMPARE(score->text(QAccessible::Description),
                 QStringLiteral("Questão: 1.2) Equipe técnica, Pontuação máxima: 30"));
        QCOMPARE(score->tableCellInterface()->rowIndex(), 2);
        QCOMPARE(score->tableCellInterface()->columnIndex(), 2);
        // Headers take children 0 to 2, so the cell at table row r, column c is child 3 * (r + 1)
        // + c; for row 2, column 2 that is 3 * 3 + 2 = 11.
        QCOMPARE(grid->indexOfChild(score), 3 * 3 + 2);
        QCOMPARE(grid->child(3 * 3 + 2), score);

        // A collapsed group's rows leave the table.
        w.View()->collapse(w.Model()->GroupIndex(0));
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(!group->state().expanded);
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name),
                 QStringLiteral("Fator 2) Prazo, máxima 20, fornecedor 0"));
    }

    // The current cell is the focus child; the editor is named after its
    // column with its row as context.
    void focusAndEditor()
    {
        Window w;
        w.Open(path);
        // Question index 1 is the second question, which sits at table row 2 below the group row
        // and question 1.1.
        w.ClickScore(1);
        QAccessibleInterface* grid = Accessible(w.View());
        QAccessibleInterface* focus = grid->focusChild();
        QVERIFY(focus);
        QCOMPARE(focus, grid->tableInterface()->cellAt(2, 2));
        // Typing into the current score cell opens its editor.
        w.TypeInGrid(QStringLiteral("7"));
        QWidget* editor = w.View()->Editor();
        QVERIFY(editor);
        QAccessibleInterface* edit = Accessible(editor);
        QCOMPARE(edit->text(QAccessible::Name), QStringLiteral("Pontuação fornecedor"));
        QCOMPARE(edit->text(QAccessible::Description),
                 QStringLiteral("Questão: 1.2) Equipe técnica, Pontuação máxima: 30"));
        // Inside the table, for a reader that walks up from the focus.
        QAccessibleInterface* ancestor = edit->parent();
        while (ancestor && ancestor->role() != QAccessible::Table)
            ancestor = ancestor->parent();
        QCOMPARE(ancestor, grid);
    }

    // The footer reads as text, and follows the sums.
    void footerIsText()
    {
        // Before the bulk copy the sums are 9 and 60; after it the supplier total equals the
        // maximum, and the first group reads 40.
        Window w;
        w.Open(path);
        QAccessibleInterface* footer = Accessible(w.Find<QWidget>("grdRespostasDBTableViewFooter"));
        QCOMPARE(footer->role(), QAccessible::StaticText);
        QCOMPARE(footer->text(QAccessible::Name),
                 QStringLiteral("Pontuação fornecedor: 9, Pontuação máxima total: 60"));
        // Copies each maximum into the supplier score, answering Yes to the confirmation.
        w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
        QCOMPARE(footer->text(QAccessible::Name),
                 QStringLiteral("Pontuação fornecedor: 60, Pontuação máxima total: 60"));
        QCOMPARE(Accessible(w.View())->tableInterface()->cellAt(0, 0)->text(QAccessible::Name),
                 QStringLiteral("Fator 1) Experiência, máxima 40, fornecedor 40"));
    }

    // Ctrl+Tab and F6 leave the grid at once, from a cell or from the
    // editor (which keeps what was typed); with Shift, backwards.
    void keysLeaveTheGrid_data()
    {
        // Key sent after the editor step, its modifiers, whether a value was typed first, and the
        // object name expected to hold focus afterwards.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("typing");
        QTest::addColumn<QString>("focus");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        // Forward moves reach edtEntidade and backward moves reach edtNomeFornecedor, from either
        // the plain cell or the open editor.
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << false << "edtEntidade";
        QTest::newRow("Ctrl+Shift+Tab")
            << int(Qt::Key_Backtab) << (ctrl | shift) << false << "edtNomeFornecedor";
        QTest::newRow("F6") << int(Qt::Key_F6) << 0 << false << "edtEntidade";
        QTest::newRow("Shift+F6") << int(Qt::Key_F6) << shift << false << "edtNomeFornecedor";
        QTest::newRow("Ctrl+Tab in the editor")
            << int(Qt::Key_Tab) << ctrl << true << "edtEntidade";
        QTest::newRow("F6 in the editor") << int(Qt::Key_F6) << 0 << true << "edtEntidade";
    }

    // Starts with the first question's score editor open. It either types 8 over the selected 4,
    // or closes the editor with Escape so the view itself holds focus. Then it sends the key,
    // checks where focus went, checks that the editor closed, and checks that the typed 8 was kept
    // or the old 4 left as it was.
    void keysLeaveTheGrid()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, typing);
        QFETCH(QString, focus);
        Window w;
        w.Open(path);
        // A click opens the score's editor.
        w.ClickScore(0);
        auto* editor = qobject_cast<QLineEdit*>(w.View()->Editor());
        QVERIFY(editor);
        if (typing) {
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("8"));
        } else {
            QTest::keyClick(editor, Qt::Key_Escape);
            QCOMPARE(QApplication::focusWidget(), w.View());
        }
        // The key goes to whatever holds focus at this point: the editor when typing, the grid
        // view otherwise.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QVERIFY(!w.View()->IsEditorOpen());
        // The current record is still the first question, whose score starts at 4.
        QCOMPARE(w.Field(AnswersTable::PONTOFORNECEDOR).AsString(),
                 typing ? QStringLiteral("8") : QStringLiteral("4"));
    }
};

// Generates main for this test class.
OFERTIS_GUI_TEST_MAIN(TestWindowAccessibility)
#include "tst_windowaccessibility.moc"
