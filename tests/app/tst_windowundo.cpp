/*
 * Drives the main window through each kind of supplier edit and checks undo and redo against what
 * the window shows, whether it can save, the menu captions and the EditsChanged signal. Shown
 * gathers every visible value into a list compared before and after a step; Make performs one
 * Change; OpenSaved gives a clean window that still has one step behind its saved state. Other
 * tests cover typing runs, unposted grid edits, bulk actions stopped partway, stored out-of-range
 * scores, clearing the history on open, and the question asked when another proposal would replace
 * unsaved changes, through four ways of opening.
 */
#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "rtl/MessageBox.h"

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

using namespace window;

// Undo and redo of the supplier's values, the saved state they lead back
// to, and the question before an open would drop unsaved changes.
namespace {

// The exact question asserted whenever another proposal would replace unsaved changes.
const QString kAbrirOutra = QStringLiteral("Deseja abrir outra proposta sem salvar?");
// Typed digits only; the field shows them masked as 11.222.333/0001-81.
const QString kCnpj = QStringLiteral("11222333000181");

// The six edits Make knows; the data rows store them as int and the test casts back with
// Change(change).
enum class Change
{
    Score,
    ZeroAll,
    CopyMaxima,
    DocumentKind,
    Document,
    Name,
};

// What the window shows and a save writes: every score, the document, the
// name, and the grid's total.
QStringList Shown(Window& w)
{
    // One entry per grid row ("-" when a row has no score), then the document kind, the masked
    // document, the name and the footer sum, so the document sits at size-3 and the name at
    // size-2, which undoAndRedoEachKindOfChange relies on.
    QStringList shown;
    for (int row = 0; row < w.Table()->RecordCount(); ++row) {
        const std::optional<int> score = w.Score(row);
        shown << (score ? QString::number(*score) : QStringLiteral("-"));
    }
    shown << (w.Cpf()->isChecked() ? QStringLiteral("CPF") : QStringLiteral("CNPJ"))
          << w.Documento()->MaskedText() << w.Nome()->text()
          << w.FooterSum(AnswersTable::PONTOFORNECEDOR);
    return shown;
}

// Drops the '&' accelerator markers, so "&Desfazer nome do fornecedor" compares as "Desfazer nome
// do fornecedor".
QString Caption(QAction* action)
{
    return action->text().remove(QLatin1Char('&'));
}

} // namespace

class TestWindowUndo : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Factors 2, 10 and 1 with two questions each (maxima 1 to 6), scores
    // 1, 0, 2, 0, 0, 0; the name "Empresa", no document.
    QString WriteProposal(const QString& name)
    {
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.NomeFornecedor = QStringLiteral("Empresa");
        p.Respostas.Items(0).PontuacaoFornecedor = 1;
        p.Respostas.Items(2).PontuacaoFornecedor = 2;
        const QString path = dir.filePath(name);
        return SaveProposal(path, p);
    }

    // Opened, a CNPJ typed and saved: a clean window with one step behind it.
    void OpenSaved(Window& w, const QString& path)
    {
        // The save must show no box and leave Save disabled; the typed CNPJ stays as one undo step
        // behind the clean state.
        w.Open(path);
        w.TypeDocumento(kCnpj);
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.SaveEnabled());
    }

    // Each case makes exactly one step: Score posts 0 into row 0, which held 1; the bulk actions
    // are confirmed with Yes; DocumentKind switches to CPF while a CNPJ is filled, unlike the
    // empty document in kindOfAnEmptyDocumentIsNoStep; Name appends " Ltda" after moving to the
    // end.
    void Make(Window& w, Change change)
    {
        switch (change) {
        case Change::Score:
            w.ClickScore(0);
            w.TypeInGrid(QStringLiteral("0"));
            w.PressInGrid(Qt::Key_Return);
            break;
        case Change::ZeroAll:
            w.Bulk("acZerarTodoFornecedor", MessageBox::IdYes);
            break;
        case Change::CopyMaxima:
            w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
            break;
        case Change::DocumentKind:
            QTest::mouseClick(w.Cpf(), Qt::LeftButton);
            break;
        case Change::Document:
            w.TypeDocumento(QStringLiteral("99"));
            break;
        case Change::Name:
            w.Nome()->setFocus();
            QTest::keyClick(w.Nome(), Qt::Key_End);
            Window::TypeText(w.Nome(), QStringLiteral(" Ltda"));
            break;
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void editMenu()
    {
        Window w;
        auto* menu = w.Find<QMenu>("mniEditar");
        QCOMPARE(menu->title(), QStringLiteral("&Editar"));
        QCOMPARE(menu->actions(),
                 (QList<QAction*>{w.Action("acEditarDesfazer"), w.Action("acEditarRefazer")}));
        QCOMPARE(w.Action("acEditarDesfazer")->text(), QStringLiteral("&Desfazer"));
        QCOMPARE(w.Action("acEditarRefazer")->text(), QStringLiteral("&Refazer"));
        QCOMPARE(w.Action("acEditarDesfazer")->shortcuts(),
                 QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)});
        QCOMPARE(w.Action("acEditarRefazer")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        QVERIFY(!w.Action("acEditarRefazer")->isEnabled());
    }

    // Each kind of change is one step: undone, the window shows and saves
    // what it did before, back at the saved state; redone, the change again.
    void undoAndRedoEachKindOfChange_data()
    {
        // Each row gives the change, the step's name expected after "Desfazer " and "Refazer ",
        // and whether the result can be saved.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("step");
        // The document changed is no valid one: those rows do not save.
        QTest::addColumn<bool>("saves");
        QTest::newRow("a score") << int(Change::Score) << QStringLiteral("nota da questão 2.1")
                                 << true;
        QTest::newRow("zero all") << int(Change::ZeroAll)
                                  << QStringLiteral("zerar todas respostas do fornecedor") << true;
        QTest::newRow("copy the maxima")
            << int(Change::CopyMaxima) << QStringLiteral("copiar pontuação máxima para todos itens")
            << true;
        QTest::newRow("document kind")
            << int(Change::DocumentKind) << QStringLiteral("tipo de documento") << false;
        QTest::newRow("document, typed")
            << int(Change::Document) << QStringLiteral("CNPJ do fornecedor") << false;
        QTest::newRow("name, typed")
            << int(Change::Name) << QStringLiteral("nome do fornecedor") << true;
    }

    void undoAndRedoEachKindOfChange()
    {
        QFETCH(int, change);
        QFETCH(QString, step);
        QFETCH(bool, saves);
        const QString path = WriteProposal(QStringLiteral("passo.Ofertis"));
        Window w;
        OpenSaved(w, path);
        const QStringList before = Shown(w);
        // Undo and redo must each emit EditsChanged once; the change itself only needs to emit it
        // at least once.
        QSignalSpy edits(&w.form, &TfrmPrincipal::EditsChanged);

        Make(w, Change(change));
        const QStringList after = Shown(w);
        QVERIFY(after != before);
        QVERIFY(w.SaveEnabled());
        QCOMPARE(Caption(w.Action("acEditarDesfazer")), QStringLiteral("Desfazer ") + step);
        QVERIFY(!w.Action("acEditarRefazer")->isEnabled());
        QVERIFY(edits.count() > 0);

        edits.clear();
        w.Action("acEditarDesfazer")->trigger();
        QCOMPARE(Shown(w), before);
        QVERIFY(!w.SaveEnabled());
        QCOMPARE(Caption(w.Action("acEditarRefazer")), QStringLiteral("Refazer ") + step);
        QCOMPARE(edits.count(), 1);

        w.Action("acEditarRefazer")->trigger();
        QCOMPARE(Shown(w), after);
        QVERIFY(w.SaveEnabled());
        QCOMPARE(Caption(w.Action("acEditarDesfazer")), QStringLiteral("Desfazer ") + step);
        QCOMPARE(edits.count(), 2);

        // The document rows leave an invalid document behind and stop here without saving.
        if (!saves)
            return;
        // What is shown is what is saved.
        const int boxes = w.boxes.count();
        w.Save();
        QCOMPARE(w.boxes.count(), boxes);
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        // The saved document and name equal the shown masked document and name, and each saved
        // score equals its row's shown number.
        QCOMPARE(saved.DocumentoFornecedor, after[after.size() - 3]);
        QCOMPARE(saved.NomeFornecedor, after[after.size() - 2]);
        for (int row = 0; row < saved.Respostas.Count(); ++row)
            QCOMPARE(QString::number(saved.Respostas.Items(row).PontuacaoFornecedor), after[row]);
    }

    // Undoing past the save marks the window again; the keys reach the
    // window's history from the supplier's edits too.
    void cleanStateFollowsTheHistory()
    {
        Window w;
        OpenSaved(w, WriteProposal(QStringLiteral("limpo.Ofertis")));
        const QStringList saved = Shown(w);
        const QString title = w.form.windowTitle();
        w.TypeNome(QStringLiteral("X"));
        QVERIFY(w.SaveEnabled());
        // A modified window adds " *" to its title, and going back to the saved state removes it.
        QCOMPARE(w.form.windowTitle(), title + QStringLiteral(" *"));

        // Ctrl+Z typed into the name edit reaches the window's history: it undoes the "X" and the
        // window is clean again.
        QTest::keyClick(w.Nome(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Shown(w), saved);
        QVERIFY(!w.SaveEnabled());
        QCOMPARE(w.form.windowTitle(), title);

        // The typing before the save: the document, typed as one step.
        QTest::keyClick(w.Nome(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("  .   .   /    -  "));
        QVERIFY(w.SaveEnabled());
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());

        // Ctrl+Y redoes back to the saved state (clean), and Ctrl+Shift+Z, the other redo
        // shortcut, brings back the "X" typed before the name.
        QTest::keyClick(w.Documento(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("11.222.333/0001-81"));
        QVERIFY(!w.SaveEnabled());
        QTest::keyClick(w.Documento(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.Nome()->text(), QStringLiteral("XEmpresa"));
        QVERIFY(w.SaveEnabled());

        // Back at the saved state, closing asks nothing.
        QTest::keyClick(w.Nome(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Shown(w), saved);
        QVERIFY(w.form.close());
        QCOMPARE(w.boxes.count(), 0);
    }

    // Typing in one edit is one step until the edit is left; a score typed
    // and not yet posted is no step, and undo drops it.
    void typingRunsAndUnpostedScores()
    {
        // "AB" and "C" go to the name with the document typed between them, so they are two steps;
        // the score typed in row 3 is still in Edit state and not yet posted.
        Window w;
        w.Open(WriteProposal(QStringLiteral("digitar.Ofertis")));
        w.TypeNome(QStringLiteral("AB"));
        w.TypeDocumento(QStringLiteral("11"));
        w.TypeNome(QStringLiteral("C"));
        QCOMPARE(w.Nome()->text(), QStringLiteral("ABCEmpresa"));

        w.ClickScore(3);
        w.TypeInGrid(QStringLiteral("4"));
        QCOMPARE(w.Table()->State(), DataSetState::Edit);
        // One undo cancels the unposted score (back to Browse and 0) and also undoes the last
        // step, the "C"; two more undo the document and "AB", ending clean with nothing to undo.
        w.Action("acEditarDesfazer")->trigger();
        QCOMPARE(w.Table()->State(), DataSetState::Browse);
        QCOMPARE(w.Score(3), std::optional<int>(0));
        QCOMPARE(w.Nome()->text(), QStringLiteral("ABEmpresa"));
        w.Action("acEditarDesfazer")->trigger();
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("  .   .   /    -  "));
        w.Action("acEditarDesfazer")->trigger();
        QCOMPARE(w.Nome()->text(), QStringLiteral("Empresa"));
        QVERIFY(!w.SaveEnabled());
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
    }

    // The other kind of an empty document is no step (no change to save):
    // undoing what is typed next keeps the kind chosen.
    void kindOfAnEmptyDocumentIsNoStep()
    {
        Window w;
        w.Open(WriteProposal(QStringLiteral("vazio.Ofertis")));
        // Switching an empty document to CPF records no step, yet the typed "529" is named as the
        // CPF's step and undoing it keeps the CPF mask chosen.
        QTest::mouseClick(w.Cpf(), Qt::LeftButton);
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        w.TypeDocumento(QStringLiteral("529"));
        QCOMPARE(Caption(w.Action("acEditarDesfazer")),
                 QStringLiteral("Desfazer CPF do fornecedor"));
        w.Action("acEditarDesfazer")->trigger();
        QVERIFY(w.Cpf()->isChecked());
        QCOMPARE(w.Documento()->EditMask(), QStringLiteral("999.999.999-99;1;_"));
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("   .   .   -  "));
        QVERIFY(!w.SaveEnabled());
    }

    // A bulk action stopped by a refused row is one step of the rows it
    // changed; the grid's sums follow every step.
    void stoppedBulkActionIsOneStep()
    {
        // Four questions with maxima 5, 6, -1 and 8, each scored 1; copying the maxima stops at
        // the third row after a second box, so the sum is 5 + 6 + 1 + 1 = 13.
        Proposta p;
        FillHeader(p);
        for (const int maxima : {5, 6, -1, 8})
            p.Respostas.Add(MakeQuestao(1, p.Respostas.Count() + 1, QStringLiteral("F"),
                                        QStringLiteral("Q"), maxima, 1));
        const QString path = dir.filePath(QStringLiteral("parada.Ofertis"));
        QVERIFY(Write(path, p));
        Window w;
        w.Open(path);
        w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
        QCOMPARE(w.boxes.count(), 2);
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), QStringLiteral("13"));

        // One undo brings every row back to 1 (sum 4), leaves nothing else to undo, and the grid's
        // controls are enabled again.
        w.Action("acEditarDesfazer")->trigger();
        for (int row = 0; row < 4; ++row)
            QCOMPARE(w.Score(row), std::optional<int>(1));
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), QStringLiteral("4"));
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        QVERIFY(!w.SaveEnabled());
        QVERIFY(!w.Table()->ControlsDisabled());
    }

    // A score out of its limits that came with the file comes back on undo.
    void undoPutsBackAStoredScoreBeyondTheMaximum()
    {
        // Question 4.7 has a maximum of 5 but a stored score of 9; undoing the typed 3 must put
        // the 9 back without a box, and the group sum shows 9 + 1 = 10.
        Proposta p;
        FillHeader(p);
        p.Respostas.Add(MakeQuestao(4, 7, QStringLiteral("F"), QStringLiteral("Q"), 5, 9));
        p.Respostas.Add(MakeQuestao(4, 8, QStringLiteral("F"), QStringLiteral("Q"), 5, 1));
        const QString path = dir.filePath(QStringLiteral("acima.Ofertis"));
        QVERIFY(Write(path, p));
        Window w;
        w.Open(path);
        w.TypeInGrid(QStringLiteral("3"));
        w.PressInGrid(Qt::Key_Return);
        QCOMPARE(w.Score(0), std::optional<int>(3));
        QCOMPARE(Caption(w.Action("acEditarDesfazer")),
                 QStringLiteral("Desfazer nota da questão 4.7"));
        w.Action("acEditarDesfazer")->trigger();
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.Score(0), std::optional<int>(9));
        QCOMPARE(w.Model()->GroupSummaryText(0, w.Column(AnswersTable::PONTOFORNECEDOR)),
                 QStringLiteral("10"));
    }

    // Opening another file, with no unsaved changes, asks nothing and empties both undo and redo,
    // whose captions lose the step name.
    void openingAnotherFileClearsTheHistory()
    {
        Window w;
        OpenSaved(w, WriteProposal(QStringLiteral("historia.Ofertis")));
        w.Open(WriteProposal(QStringLiteral("outra.Ofertis")));
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        QVERIFY(!w.Action("acEditarRefazer")->isEnabled());
        QCOMPARE(w.Action("acEditarDesfazer")->text(), QStringLiteral("&Desfazer"));
    }

    // A draft's values put in place are unsaved changes with no step.
    void markedModifiedWithoutHistory()
    {
        Window w;
        w.Open(WriteProposal(QStringLiteral("rascunho.Ofertis")));
        // The window becomes modified with no step; after one typed step is undone it stays
        // modified, since no step leads back to a clean state.
        w.form.MarkModifiedWithoutHistory();
        QVERIFY(w.SaveEnabled());
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        w.TypeNome(QStringLiteral("X"));
        w.Action("acEditarDesfazer")->trigger();
        QVERIFY(w.SaveEnabled());
    }

    // Opening another proposal over unsaved changes asks first, before the
    // dialog, from the recent list and from a drop too; Não leaves all.
    void openingOverUnsavedChangesAsks_data()
    {
        // Four ways times two answers make eight rows.
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");
        for (const char* way : {"dialog", "command line", "recent", "drop"}) {
            const QString name = QString::fromLatin1(way);
            QTest::addRow("%s, Não", way) << name << int(MessageBox::IdNo);
            QTest::addRow("%s, Sim", way) << name << int(MessageBox::IdYes);
        }
    }

    void openingOverUnsavedChangesAsks()
    {
        QFETCH(QString, way);
        QFETCH(int, answer);
        const QString first = WriteProposal(QStringLiteral("primeira.Ofertis"));
        const QString second = WriteProposal(QStringLiteral("segunda.Ofertis"));
        Window w;
        // second is opened first so it becomes the second recent file, which acRecente2 opens.
        w.Open(second); // listed as the second recent file
        w.Open(first);
        w.TypeNome(QStringLiteral("X"));
        const QStringList shown = Shown(w);
        // The file dialog's call count shows the question comes before it: on No no way opens it,
        // and on Yes only the dialog way opens it once.
        const int calls = w.dialog.calls();

        w.boxes.setNextAnswer(answer);
        if (way == QStringLiteral("dialog")) {
            w.Open(second);
        } else if (way == QStringLiteral("recent")) {
            w.Action("acRecente2")->trigger();
        } else if (way == QStringLiteral("drop")) {
            // A drag enter and then a drop of the file's URL at the form's centre; processEvents
            // lets anything the drop posted run before the checks.
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(second)});
            const QPoint at = w.form.rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&w.form, &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&w.form, &drop);
            QCoreApplication::processEvents();
        } else {
            w.form.AbrirArquivo(second);
        }
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, kAbrirOutra);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Confirmação"));
        // A Yes/No question whose default is the second button, Não.
        QCOMPARE(w.boxes.last().flags, unsigned(MessageBox::YesNo | MessageBox::IconQuestion |
                                                MessageBox::DefaultButton2));
        // Não leaves everything as it was: the starred title, the shown values, Save enabled and
        // the name's step still on top of the history.
        if (answer == MessageBox::IdNo) {
            QCOMPARE(w.dialog.calls(), calls);
            QCOMPARE(w.form.windowTitle(),
                     QStringLiteral("Ofertis - ") + first + QStringLiteral(" *"));
            QCOMPARE(Shown(w), shown);
            QVERIFY(w.SaveEnabled());
            QCOMPARE(Caption(w.Action("acEditarDesfazer")),
                     QStringLiteral("Desfazer nome do fornecedor"));
        } else {
            QCOMPARE(w.dialog.calls(), calls + (way == QStringLiteral("dialog") ? 1 : 0));
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + second);
            QCOMPARE(w.Nome()->text(), QStringLiteral("Empresa"));
            QVERIFY(!w.SaveEnabled());
            QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        }
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowUndo)
#include "tst_windowundo.moc"
