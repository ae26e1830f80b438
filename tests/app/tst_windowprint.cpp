// The window's print preview, print and PDF export: the menu, the file
// dialog, and the PDF read back (fingerprint against sha256sum, the draft
// notice after an unsaved edit, the grid's factors in its order).
#include "GuiTestMain.h"
#include "PdfText.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/FileDialog.h"
#include "model/ProposalSettings.h"
#include "report/ProposalReport.h"

#include <QDir>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

using namespace window;

namespace {

// The supplier document number written into every proposal; the export is expected to show it
// after the word "CNPJ ".
const QString kCnpj = QStringLiteral("11.222.333/0001-81");

// Answers the save dialog with the scripted path, and records the request.
class ScriptedSaveDialog
{
public:
    // The handler lambda captures this, so copying is deleted and the object must stay alive while
    // the window can ask for a save path.
    ScriptedSaveDialog()
    {
        // SetSaveHandler hands back the handler it replaced, kept for the destructor. Each request
        // increments calls, is stored in last and gets answer back; the tests treat an empty
        // answer as a cancelled dialog.
        previous_ = FileDialog::SetSaveHandler([this](const FileDialog::SaveRequest& request) {
            ++calls;
            last = request;
            return answer;
        });
    }
    // Puts back the handler that was installed before this object, so the next test starts from
    // the same dialog behaviour.
    ~ScriptedSaveDialog() { FileDialog::SetSaveHandler(std::move(previous_)); }
    ScriptedSaveDialog(const ScriptedSaveDialog&) = delete;
    ScriptedSaveDialog& operator=(const ScriptedSaveDialog&) = delete;

    // Export sets this before triggering the action, because the handler reads it during the
    // trigger.
    QString answer;
    int calls = 0;
    FileDialog::SaveRequest last;

private:
    FileDialog::SaveHandler previous_;
};

// The expected fingerprint comes from the system sha256sum tool rather than the application's own
// hashing. Its output begins with the 64-character hex digest, followed by the file name, so only
// the first 64 characters are kept. A failed run stops the whole test binary through qFatal
// instead of failing one case.
QString Sha256sum(const QString& path)
{
    const ProgramResult result = Run(QStringLiteral("sha256sum"), {path});
    if (!result.ok)
        qFatal("sha256sum: %s", qPrintable(result.error));
    return QString::fromLatin1(result.out.left(64));
}

// Runs `check` on the modal dialog of type T once it is up, then closes it.
template <typename T> void WhenModal(const std::function<void(T*)>& check, bool* seen)
{
    *seen = false;
    // A modal dialog's exec blocks the trigger call, so the timer is started beforehand and fires
    // from inside the dialog's own event loop every 20 ms. The timer has no parent and deletes
    // itself with deleteLater once the dialog is found. Rejecting the dialog after check lets
    // trigger return, and the test then reads seen and whatever check captured.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check, seen] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // Nothing happens while no modal widget of type T is active, for example before the window
        // has opened the dialog.
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        check(dialog);
        dialog->reject();
    });
    timer->start();
}

} // namespace

// Every test builds its own Window on a proposal written into the shared temporary directory.
// Where a test exports, its ScriptedSaveDialog is created before Export, so the window's request
// reaches the script.
class TestWindowPrint : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Factors 2, 10 and 1 in the file, a question with line breaks, a supplier.
    QString WriteProposal(const QString& name)
    {
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p, 3);
        p.DocumentoFornecedor = kCnpj;
        p.NomeFornecedor = QStringLiteral("Engenharia Ação Ltda.");
        // The answer's \r\n breaks let the export checks confirm that the lines are flattened into
        // one, as in the "1.4)" line below.
        p.Respostas.Add(MakeQuestao(
            1, 4, QStringLiteral("Critério 1"),
            QStringLiteral("Equipe técnica:\r\n- engenheiro civil;\r\n- arquiteto."), 9, 4));
        const QString path = dir.filePath(name);
        return SaveProposal(path, p);
    }

    // Exports through the menu's action, the dialog answering `pdf`.
    static void Export(Window& w, ScriptedSaveDialog& save, const QString& pdf)
    {
        // The answer has to be set before trigger, because the tests see the handler already
        // called once when trigger returns.
        save.answer = pdf;
        w.Action("acArquivoExportarPdf")->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before all tests; without a password in the loaded settings the suite stops
        // here with "no settings file".
        QVERIFY(dir.isValid());
        QVERIFY2(!ProposalSettings::Load().password.isEmpty(), "no settings file");
    }

    void menuItemsUnderArquivoWhileAProposalIsOpen()
    {
        Window w;
        QVERIFY(w.ok);
        auto* menu = w.Find<QMenu>("mniArquivo");
        QStringList names;
        QStringList texts;
        // Separators and submenu entries are skipped, so the two lists hold only plain actions in
        // menu order.
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || action->menu())
                continue;
            names << action->objectName();
            texts << action->text();
        }
        QCOMPARE(names,
                 QStringList({QStringLiteral("acArquivoAbrir"), QStringLiteral("acArquivoSalvar"),
                              QStringLiteral("acArquivoVisualizarImpressao"),
                              QStringLiteral("acArquivoImprimir"),
                              QStringLiteral("acArquivoExportarPdf"),
                              QStringLiteral("acArquivoApurar"), QStringLiteral("acArquivoAssinar"),
                              QStringLiteral("acArquivoVerificarAssinatura"),
                              QStringLiteral("acArquivoRecuperarRascunhos")}));
        QCOMPARE(texts, QStringList({QStringLiteral("&Abrir"), QStringLiteral("&Salvar"),
                                     QStringLiteral("&Visualizar impressão…"),
                                     QStringLiteral("&Imprimir…"), QStringLiteral("&Exportar PDF…"),
                                     QStringLiteral("A&purar propostas…"),
                                     QStringLiteral("Assinar &digitalmente…"),
                                     QStringLiteral("Verificar assinat&ura…"),
                                     QStringLiteral("Recuperar rascun&hos…")}));
        // Each item's accelerator is its own.
        QSet<QChar> keys;
        // Takes the character after the first '&', lowercased: "&Abrir" gives 'a' and "A&purar
        // propostas…" gives 'p'. Two items sharing a letter would shrink the set below the number
        // of texts.
        for (const QString& text : texts)
            keys.insert(text.at(text.indexOf(QLatin1Char('&')) + 1).toLower());
        QCOMPARE(keys.size(), texts.size());

        const char* printing[] = {"acArquivoVisualizarImpressao", "acArquivoImprimir",
                                  "acArquivoExportarPdf"};
        // With nothing open, all three printing actions start disabled.
        for (const char* name : printing)
            QVERIFY(!w.Action(name)->isEnabled());
        // A failed open leaves them off.
        w.Open(dir.filePath(QStringLiteral("missing.Ofertis")));
        // The failed open shows exactly one message box and must not enable printing.
        QCOMPARE(w.boxes.count(), 1);
        for (const char* name : printing)
            QVERIFY(!w.Action(name)->isEnabled());
        w.Open(WriteProposal(QStringLiteral("menu.Ofertis")));
        for (const char* name : printing)
            QVERIFY(w.Action(name)->isEnabled());
    }

    void exportedPdfCarriesTheSavedFilesFingerprint()
    {
        const QString path = WriteProposal(QStringLiteral("exportar proposta.Ofertis"));
        Window w;
        ScriptedSaveDialog save;
        w.Open(path);
        // Save being disabled means the window holds no unsaved change, which is the state in
        // which the PDF carries a fingerprint instead of a notice.
        QVERIFY(!w.SaveEnabled());
        const QString pdf = dir.filePath(QStringLiteral("exportada.pdf"));
        Export(w, save, pdf);
        // No message box means the export finished without error.
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(save.calls, 1);
        // The proposal's own name with .pdf, in its folder.
        QCOMPARE(save.last.suggested, dir.filePath(QStringLiteral("exportar proposta.pdf")));
        QCOMPARE(save.last.defaultSuffix, QStringLiteral("pdf"));
        QVERIFY(save.last.filter.contains(QStringLiteral("*.pdf")));
        // The dialog is parented to the window's form.
        QCOMPARE(save.last.parent, &w.form);

        // A4 portrait.
        const ProgramResult info = Run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.ok, qPrintable(info.error));
        // pdfinfo pads its labels to a fixed width; 595 x 842 points is A4, and a rotation of 0
        // with that width and height is portrait.
        QVERIFY(info.out.contains("Page size:       595 x 842 pts (A4)"));
        QVERIFY(info.out.contains("Page rot:        0"));

        const QString text = PdfText(pdf);
        const QStringList found = Fingerprints(text);
        // At least one fingerprint is required so the loop below cannot pass with nothing found;
        // each one must equal the digest of the saved file.
        QVERIFY(!found.isEmpty());
        const QString expected = Sha256sum(path);
        for (const QString& hash : found)
            QCOMPARE(hash, expected);
        QVERIFY(!text.contains(QStringLiteral("RASCUNHO")));

        // The grid's factor lines, in the grid's order, and the heading.
        const QString flat = Squeezed(text);
        // at starts at -1 so the first group may sit at position 0. Each later group must be found
        // strictly after the one before it, so a missing group (indexOf gives -1) or one out of
        // order fails, with the group's text as the message.
        qsizetype at = -1;
        const QStringList groups = w.GroupTexts();
        QCOMPARE(groups.size(), 3);
        for (const QString& group : groups) {
            const qsizetype found = flat.indexOf(group);
            QVERIFY2(found > at, qPrintable(group));
            at = found;
        }
        QVERIFY(flat.contains(QStringLiteral("Prefeitura Municipal de Exemplo")));
        QVERIFY(flat.contains(QStringLiteral("Engenharia Ação Ltda.")));
        QVERIFY(flat.contains(QStringLiteral("CNPJ ") + kCnpj));
        QVERIFY(
            flat.contains(QStringLiteral("1.4) Equipe técnica: - engenheiro civil; - arquiteto.")));
        QVERIFY(flat.contains(QStringLiteral("Arquivo: exportar proposta.Ofertis")));
        QVERIFY(flat.contains(QStringLiteral("Página 1 de 1")));
        // Exporting changes nothing in the window or the file.
        QVERIFY(!w.SaveEnabled());
        // The proposal's digest is unchanged, so the export did not rewrite the file.
        QCOMPARE(Sha256sum(path), expected);
    }

    // The fingerprint is of the bytes the window read: once another file
    // took the proposal's place, the record says it may differ from it.
    void aFileReplacedFromOutsideMakesADraft()
    {
        const QString path = WriteProposal(QStringLiteral("trocada.Ofertis"));
        const QString opened = Sha256sum(path);
        Window w;
        ScriptedSaveDialog save;
        w.Open(path);
        const QString replacement = dir.filePath(QStringLiteral("substituta.Ofertis"));
        // A copy with one appended byte has different content. The rename then swaps it in under
        // the same path instead of writing to the open file; ::rename returns 0 on success.
        QVERIFY(QFile::copy(path, replacement));
        {
            QFile file(replacement);
            QVERIFY(file.open(QIODevice::Append));
            file.write("x");
        }
        QCOMPARE(::rename(QFile::encodeName(replacement).constData(),
                          QFile::encodeName(path).constData()),
                 0);
        const QString pdf = dir.filePath(QStringLiteral("trocada.pdf"));
        Export(w, save, pdf);
        QCOMPARE(w.boxes.count(), 0);
        const QString text = PdfText(pdf);
        QVERIFY(Squeezed(text).contains(
            Squeezed(QString::fromUtf8(ProposalReport::kChangedOnDiskNotice))));
        // Neither the digest of the bytes the window read nor the digest of the file now on disk
        // may appear.
        QVERIFY(Fingerprints(text).isEmpty());
        QVERIFY(!text.contains(opened));
        QVERIFY(!text.contains(Sha256sum(path)));
    }

    void anUnsavedEditMakesADraftUntilSaved()
    {
        const QString path = WriteProposal(QStringLiteral("rascunho.Ofertis"));
        Window w;
        ScriptedSaveDialog save;
        w.Open(path);
        const QString before = Sha256sum(path);

        // Focusing the field and pressing End puts the cursor after the existing name, so the
        // typed text is appended.
        w.Nome()->setFocus();
        QTest::keyClick(w.Nome(), Qt::Key_End);
        Window::TypeText(w.Nome(), QStringLiteral(" e Filhos"));
        QCOMPARE(w.Nome()->text(), QStringLiteral("Engenharia Ação Ltda. e Filhos"));
        // Typing enables Save, and that pending edit is what turns the export into a draft.
        QVERIFY(w.SaveEnabled());
        const QString draft = dir.filePath(QStringLiteral("rascunho.pdf"));
        Export(w, save, draft);
        QCOMPARE(w.boxes.count(), 0);
        const QString text = PdfText(draft);
        QVERIFY(Squeezed(text).contains(Squeezed(QString::fromUtf8(ProposalReport::kDraftNotice))));
        QVERIFY(Fingerprints(text).isEmpty());
        QVERIFY(!text.contains(before));
        // What is shown, not what is saved.
        QVERIFY(Squeezed(text).contains(QStringLiteral("Engenharia Ação Ltda. e Filhos")));

        // Saving rewrites the file, so the new fingerprint must differ from before and match the
        // file now on disk.
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.SaveEnabled());
        const QString saved = dir.filePath(QStringLiteral("salva.pdf"));
        Export(w, save, saved);
        const QString after = PdfText(saved);
        QVERIFY(!after.contains(QStringLiteral("RASCUNHO")));
        const QStringList found = Fingerprints(after);
        QVERIFY(!found.isEmpty());
        QVERIFY(found.first() != before);
        for (const QString& hash : found)
            QCOMPARE(hash, Sha256sum(path));
    }

    void aScoreBeingTypedIsPostedAndMakesADraft()
    {
        const QString path = WriteProposal(QStringLiteral("nota.Ofertis"));
        Window w;
        ScriptedSaveDialog save;
        w.Open(path);
        // The first question of factor 2 (row 0 in the file) gets 1, typed
        // and not yet confirmed.
        w.ClickScore(0);
        // The score is typed into the grid cell but not yet confirmed.
        w.TypeInGrid(QStringLiteral("1"));
        const QString pdf = dir.filePath(QStringLiteral("nota.pdf"));
        Export(w, save, pdf);
        QCOMPARE(w.boxes.count(), 0);
        // Save still enabled shows that posting the typed score counts as an unsaved edit.
        QVERIFY(w.SaveEnabled());
        // With its last argument true, the extracted text keeps the grid row on one line, so the
        // pattern can require the row "2.1) Questão 2.1" to end with two whitespace-separated 1s
        // and a line break.
        const QString layout = PdfText(pdf, 0, 0, true);
        QVERIFY(layout.contains(QStringLiteral("RASCUNHO")));
        QVERIFY(layout.contains(
            QRegularExpression(QStringLiteral("2\\.1\\) Questão 2\\.1\\s+1\\s+1\\s*\\n"))));
    }

    void aCancelledDialogWritesNothing()
    {
        const QString path = WriteProposal(QStringLiteral("cancelar.Ofertis"));
        Window w;
        ScriptedSaveDialog save;
        w.Open(path);
        // An empty answer stands for a cancelled dialog. The handler still ran once, no message
        // box appears and no PDF with the proposal's suggested name is written.
        Export(w, save, QString());
        QCOMPARE(save.calls, 1);
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("cancelar.pdf"))));
    }

    void aPdfThatCannotBeWrittenIsReported()
    {
        const QString path = WriteProposal(QStringLiteral("falha.Ofertis"));
        Window w;
        ScriptedSaveDialog save;
        w.Open(path);
        // The folder "sem pasta" does not exist. The failure is reported in one message box, and
        // the folder must not be created as a side effect.
        Export(w, save, dir.filePath(QStringLiteral("sem pasta/falha.pdf")));
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.boxes.last().text.startsWith(QStringLiteral("Não foi possível gravar o PDF.")));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("sem pasta"))));

        // Never over the proposal itself.
        w.boxes.clear();
        // Choosing the proposal's own path as the PDF target also gives a single error box and
        // leaves the proposal's bytes as they were.
        const QByteArray bytes = ReadAll(path);
        Export(w, save, path);
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(ReadAll(path), bytes);
    }

    void previewShowsThePages()
    {
        Window w;
        w.Open(WriteProposal(QStringLiteral("visualizar.Ofertis")));
        // The check lambda writes seen and pages inside the dialog's event loop, before trigger
        // returns.
        bool seen = false;
        int pages = 0;
        WhenModal<QPrintPreviewDialog>(
            [&pages](QPrintPreviewDialog* dialog) {
                auto* preview = dialog->findChild<QPrintPreviewWidget*>();
                QVERIFY(preview);
                pages = preview->pageCount();
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Visualizar impressão"));
            },
            &seen);
        w.Action("acArquivoVisualizarImpressao")->trigger();
        QVERIFY(seen);
        QCOMPARE(pages, 1);
        QCOMPARE(w.boxes.count(), 0);
    }

    void printAsksForThePrinter()
    {
        Window w;
        w.Open(WriteProposal(QStringLiteral("imprimir.Ofertis")));
        bool seen = false;
        QString docName;
        WhenModal<QPrintDialog>(
            [&docName](QPrintDialog* dialog) { docName = dialog->printer()->docName(); }, &seen);
        w.Action("acArquivoImprimir")->trigger();
        QVERIFY(seen);
        QVERIFY(docName.contains(QStringLiteral("Licitação nº 37/2024")));
        QCOMPARE(w.boxes.count(), 0);
        // The print action uses the platform's standard Print key sequence.
        QCOMPARE(w.Action("acArquivoImprimir")->shortcut(), QKeySequence(QKeySequence::Print));
    }
};

// The test class is declared in this .cpp, so its moc output is included at the end for its
// Q_OBJECT slots to be registered.
OFERTIS_GUI_TEST_MAIN(TestWindowPrint)
#include "tst_windowprint.moc"
