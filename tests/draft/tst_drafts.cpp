// The window's drafts driven for real: kept while the supplier types (the
// timers driven by the test), offered back after the program was killed,
// placed by code over a file that changed, and one window per file. Children
// of this program run the window and are killed with SIGKILL.
#include "WindowFixture.h"
#include "app/Application.h"
#include "app/DraftActions.h"
#include "app/PanelStatusBar.h"
#include "draft/DraftSchedule.h"
#include "draft/DraftStore.h"
#include "draft/DraftWriter.h"
#include "rtl/MessageBox.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace window;

namespace {

// A process started with this first argument and exactly two more runs a window instead of the
// tests. See main.
const char kChildArgument[] = "--janela-filha";

// The buttons map in order to Yes, No and Cancel, as answersToTheRecoveryQuestion's rows show.
const QStringList kRecoveryButtons = {QStringLiteral("Recuperar"), QStringLiteral("Descartar"),
                                      QStringLiteral("Abrir sem recuperar")};

// Six questions: rows 0-5 are factors 2, 2, 10, 10, 1, 1 with maxima 1 to 6,
// shown under factors 1, 10 and 2 (row 1 last: Return there posts nothing).
QString WriteProposal(const QString& path)
{
    TvxLicitacaoTecnicaProposta_Dados p;
    FillThreeFactors(p);
    return SaveProposal(path, p);
}

DraftActions* Drafts(Window& w)
{
    // DraftActions is looked up among the form's children, so each test reaches the schedule and
    // writer of the window it drives.
    return w.form.findChild<DraftActions*>();
}

// Types a score over a row's score in the grid and posts it, as the user does
// (typing opens the editor with what is typed).
void TypeScore(Window& w, int row, const QString& score)
{
    // The row is selected first, so the typed text opens the editor on that row.
    w.Table()->MoveTo(row);
    w.TypeInGrid(score);
    w.PressInGrid(Qt::Key_Return);
}

// The supplier's edits of the kill test.
void EditAsTheSupplier(Window& w)
{
    // Rows 0 and 4 get 1 and 4. killedWindowIsRecovered expects exactly these values, and 0
    // elsewhere, after recovery.
    TypeScore(w, 0, QStringLiteral("1"));
    TypeScore(w, 4, QStringLiteral("4"));
    w.Cpf()->click();
    w.TypeDocumento(QStringLiteral("52998224725"));
    w.TypeNome(QStringLiteral("Fornecedor Recuperado Ltda"));
}

// The quiet time runs out, and the draft is on disk.
void WriteDraftNow(Window& w)
{
    // Elapse stands in for the quiet time running out, and Wait blocks until the writer is done.
    Drafts(w)->Schedule()->Elapse();
    Drafts(w)->Writer()->Wait();
    // The events the write left queued run before the test looks at the window, such as the status
    // bar in draftThatCannotBeWrittenIsToldOnce.
    QCoreApplication::processEvents();
}

QString DraftOf(const QString& proposal)
{
    // The draft's name comes from the canonical path, the same key the window uses, so the test
    // finds the window's own draft.
    return DraftStore::PathFor(DraftStore::CanonicalPath(proposal));
}

QString RecoveryText(const QString& proposal)
{
    QString error;
    const std::optional<Draft> draft = DraftStore::Read(DraftOf(proposal), &error);
    // If the draft cannot be read, its reason is returned instead, so the comparison fails and
    // shows why.
    if (!draft)
        return error;
    // Built from the time stored in the draft, shown in local time to the minute, as the window is
    // expected to show it.
    return QStringLiteral("Há alterações não salvas desta proposta, de %1, que não foram gravadas "
                          "(o Ofertis foi fechado sem salvar). Recuperar?")
        .arg(draft->written.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// A child of this program running the window on `path` ("edit": with the
// supplier's edits kept in a draft; "hold": only open), until it is killed.
int RunChild(const QString& mode, const QString& path)
{
    Window w;
    w.Open(path);
    // In "hold" mode the child only opens the file, which is enough to take the proposal's lock.
    if (mode == QLatin1String("edit")) {
        EditAsTheSupplier(w);
        WriteDraftNow(w);
    }
    // The parent waits for this line. "pronto" only if the title names the file, meaning it really
    // opened.
    std::fputs(w.form.windowTitle().contains(path) ? "pronto\n" : "falhou\n", stdout);
    std::fflush(stdout);
    // The event loop keeps the child, its window and its lock alive until the parent kills it.
    return QCoreApplication::exec();
}

class Child
{
public:
    Child(const QString& mode, const QString& path)
    {
        // The same test executable is started again with the child argument, a mode and the
        // proposal's path.
        process_.start(QCoreApplication::applicationFilePath(),
                       {QString::fromLatin1(kChildArgument), mode, path});
        // Ready only if the process started, printed within two minutes, and its first line was
        // "pronto". A child that failed to open the file is not ready.
        ready_ = process_.waitForStarted() && process_.waitForReadyRead(120000) &&
                 process_.readLine() == "pronto\n";
    }
    // Killing in the destructor means no child outlives a test that fails early.
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Ready() const { return ready_; }
    // The id the child's lock is expected to name, as oneWindowPerFile checks in its box text.
    qint64 Pid() const { return process_.processId(); }
    QString Errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

    void Kill()
    {
        // Kill can run twice, once explicitly and once from the destructor, so a finished process
        // is left alone.
        if (process_.state() == QProcess::NotRunning)
            return;
        // SIGKILL on Linux, TerminateProcess on Windows: no handler runs.
        process_.kill();
        // Waits so the process is gone, and its lock stale, before the test goes on.
        process_.waitForFinished(60000);
    }

private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace

class TestDrafts : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Each test writes a fresh proposal into the temporary folder and gets back the path
    // SaveProposal returns.
    QString Proposal(const char* name) { return WriteProposal(dir.filePath(QLatin1String(name))); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void killedWindowIsRecovered()
    {
        const QString path = Proposal("morta.Ofertis");
        // The file's bytes are kept to show that neither the draft nor recovery writes to the
        // proposal itself.
        const QByteArray before = ReadAll(path);
        Child child(QStringLiteral("edit"), path);
        QVERIFY2(child.Ready(), qPrintable(child.Errors()));
        // By the time the child says "pronto", the draft is already on disk, and the proposal is
        // untouched.
        QVERIFY(QFile::exists(DraftOf(path)));
        QCOMPARE(ReadAll(path), before);
        // Killed without any handler running, so the draft and lock stay exactly as the killed
        // window left them.
        child.Kill();
        // Its lock is left behind, stale.
        QVERIFY(!QDir(DraftStore::Folder()).entryList({QStringLiteral("*.lock")}).isEmpty());
        QCOMPARE(ReadAll(path), before);

        Window w;
        QVERIFY(w.ok);
        // Yes is Recuperar.
        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Open(path);
        // Only the recovery question appears. The stale lock from the killed child does not bring
        // up an "already open" box.
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, RecoveryText(path));
        QCOMPARE(w.boxes.last().flags,
                 unsigned(MessageBox::YesNoCancel | MessageBox::IconQuestion));
        QCOMPARE(w.boxes.last().buttons, kRecoveryButtons);
        QVERIFY(w.boxes.last().informative.isEmpty());

        // Unsaved changes: the title marked, Salvar enabled.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path + QStringLiteral(" *"));
        // Rows other than 0 and 4 keep the 0 they had in the file.
        const QList<std::optional<int>> scores = {1, 0, 0, 0, 4, 0};
        for (int row = 0; row < scores.size(); ++row)
            QCOMPARE(w.Score(row), scores[row]);
        QVERIFY(w.Cpf()->isChecked());
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("529.982.247-25"));
        QCOMPARE(w.Nome()->text(), QStringLiteral("Fornecedor Recuperado Ltda"));
        QVERIFY(w.SaveEnabled());
        // Recovered values are no undo step: there is nothing before them.
        QVERIFY(!w.Action("acEditarDesfazer")->isEnabled());
        QCOMPARE(ReadAll(path), before);

        // Saved, the draft goes; the file holds what was recovered.
        w.Save();
        // Save removes the draft through the writer, so the test waits before checking that it is
        // gone.
        Drafts(w)->Writer()->Wait();
        QVERIFY(!QFile::exists(DraftOf(path)));
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        // Item 4 holds the recovered 4, read back from the saved JSON file.
        QCOMPARE(saved.Respostas.Items(4).PontuacaoFornecedor, 4);
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Fornecedor Recuperado Ltda"));
    }

    void draftsFollowTheTimers()
    {
        const QString path = Proposal("tempo.Ofertis");
        Window w;
        w.Open(path);
        DraftSchedule* schedule = Drafts(w)->Schedule();
        // Opening alone starts no timer, since nothing is unsaved yet.
        QVERIFY(!schedule->Quiet()->isActive());
        QVERIFY(!schedule->Deadline()->isActive());

        TypeScore(w, 2, QStringLiteral("2"));
        QVERIFY(schedule->Quiet()->isActive());
        // A typed score starts both timers with the schedule's own intervals.
        QCOMPARE(schedule->Quiet()->interval(), DraftSchedule::QuietMs);
        QVERIFY(schedule->Deadline()->isActive());
        QCOMPARE(schedule->Deadline()->interval(), DraftSchedule::DeadlineMs);
        // Nothing is written before the timers run out.
        QVERIFY(!QFile::exists(DraftOf(path)));

        // Typing goes on: the deadline writes the draft all the same.
        TypeScore(w, 3, QStringLiteral("3"));
        QVERIFY(schedule->Deadline()->isActive());
        // Emitting timeout directly runs the deadline's handler without waiting a minute.
        QMetaObject::invokeMethod(schedule->Deadline(), "timeout");
        Drafts(w)->Writer()->Wait();
        // The draft written at the deadline also stops the quiet timer.
        QVERIFY(!schedule->Quiet()->isActive());
        QString error;
        std::optional<Draft> draft = DraftStore::Read(DraftOf(path), &error);
        QVERIFY2(draft, qPrintable(error));
        // Row 2 is factor 10, question 1, and row 3 is factor 10, question 2, going by
        // WriteProposal's layout.
        QCOMPARE(draft->scores[2], (Draft::Score{10, 1, 2}));
        QCOMPARE(draft->scores[3], (Draft::Score{10, 2, 3}));
        QCOMPARE(draft->file, DraftStore::CanonicalPath(path));
        // The draft records the hash of the file as it is on disk, which is what later shows
        // whether the file changed.
        QCOMPARE(QByteArray(draft->fileSha256),
                 QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256));

        // The next change is kept when the quiet time runs out.
        TypeScore(w, 4, QStringLiteral("4"));
        // This time the quiet timer runs out, and the later change is written over the same draft.
        QMetaObject::invokeMethod(schedule->Quiet(), "timeout");
        Drafts(w)->Writer()->Wait();
        draft = DraftStore::Read(DraftOf(path), &error);
        QVERIFY2(draft, qPrintable(error));
        QCOMPARE(draft->scores[4], (Draft::Score{1, 1, 4}));

        // A save removes it and stops the timers.
        TypeScore(w, 0, QStringLiteral("1"));
        // A CNPJ and a name are filled in before saving, along with the score on row 0.
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        w.Save();
        Drafts(w)->Writer()->Wait();
        // After Save there is nothing unsaved: Salvar is disabled, the quiet timer is stopped, and
        // the draft is gone.
        QVERIFY(!w.SaveEnabled());
        QVERIFY(!schedule->Quiet()->isActive());
        QVERIFY(!QFile::exists(DraftOf(path)));
    }

    // "Deseja sair sem salvar?" and "Deseja abrir outra proposta sem
    // salvar?": Não keeps the draft, Sim gives it up with the changes.
    void givingChangesUpRemovesTheDraft_data()
    {
        // The same two answers are asked on closing the window and on opening another proposal.
        QTest::addColumn<bool>("closing");
        QTest::newRow("closing") << true;
        QTest::newRow("opening another proposal") << false;
    }

    void givingChangesUpRemovesTheDraft()
    {
        QFETCH(bool, closing);
        const QString path = Proposal("desistir.Ofertis");
        const QString other = Proposal("outra.Ofertis");
        Window w;
        w.Open(path);
        TypeScore(w, 0, QStringLiteral("1"));
        WriteDraftNow(w);
        QVERIFY(QFile::exists(DraftOf(path)));
        // Não comes first: the window stays on its proposal and the draft stays. Then Sim gives up
        // the changes and the draft.
        for (const int answer : {MessageBox::IdNo, MessageBox::IdYes}) {
            w.boxes.setNextAnswer(answer);
            // close() returns true only when the user agrees to leave without saving.
            if (closing)
                QCOMPARE(w.form.close(), answer == MessageBox::IdYes);
            else
                w.Open(other);
            // The draft survives only the Não answer.
            QCOMPARE(QFile::exists(DraftOf(path)), answer == MessageBox::IdNo);
        }
        // One question per attempt, two in all.
        QCOMPARE(w.boxes.count(), 2);
    }

    void answersToTheRecoveryQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("recovered");
        QTest::addColumn<bool>("draftKept");
        QTest::newRow("Recuperar") << int(MessageBox::IdYes) << true << true;
        QTest::newRow("Descartar") << int(MessageBox::IdNo) << false << false;
        QTest::newRow("Abrir sem recuperar") << int(MessageBox::IdCancel) << false << true;
    }

    void answersToTheRecoveryQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, recovered);
        QFETCH(bool, draftKept);
        // Each row rewrites the same file, so the draft left from a previous row is removed at the
        // end of that row.
        const QString path = Proposal("resposta.Ofertis");
        {
            // Leaving the block destroys the first window and gives up its lock, so the second
            // window is not refused as already open.
            Window first;
            first.Open(path);
            TypeScore(first, 5, QStringLiteral("6"));
            WriteDraftNow(first);
        }
        Window w;
        w.boxes.setNextAnswer(answer);
        w.Open(path);
        QCOMPARE(w.boxes.count(), 1);
        // Row 5 shows the draft's 6 only when recovered. Otherwise it shows the file's 0.
        QCOMPARE(w.Score(5), std::optional<int>(recovered ? 6 : 0));
        QCOMPARE(w.SaveEnabled(), recovered);
        // Descartar removes the draft through the writer, so the test waits before checking.
        Drafts(w)->Writer()->Wait();
        QCOMPARE(QFile::exists(DraftOf(path)), draftKept);
        // Removed whatever the answer, so the next row starts with no draft.
        SafeFile::Remove(DraftOf(path));
    }

    void changedFileTakesTheScoresByCode()
    {
        const QString path = Proposal("mudou.Ofertis");
        {
            Window first;
            first.Open(path);
            TypeScore(first, 0, QStringLiteral("1"));
            TypeScore(first, 2, QStringLiteral("3"));
            TypeScore(first, 5, QStringLiteral("6"));
            WriteDraftNow(first);
        }
        // The tender changed: question 10.1 is gone, 1.2 is worth 4 now.
        Proposta p;
        FillThreeFactors(p);
        // Removing item 2 drops question 10.1 and shifts later rows down. The old row 5 (question
        // 1.2, maximum 6) becomes item 4, whose maximum is set to 4.
        p.Respostas.Delete(2);
        p.Respostas.Items(4).PontuacaoMaxima = 4;
        // Rewriting the file changes its hash, so the draft no longer matches it.
        QVERIFY(Write(path, p));
        const QByteArray before = ReadAll(path);

        Window w;
        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Open(path);
        // Two boxes: the recovery question, with a note that the file changed, then a list of the
        // scores that could not be placed.
        QCOMPARE(w.boxes.count(), 2);
        QCOMPARE(w.boxes.boxes()[0].text, RecoveryText(path));
        QCOMPARE(w.boxes.boxes()[0].informative,
                 QStringLiteral("O arquivo foi alterado depois deste rascunho: as notas voltam às "
                                "questões que ainda existem nele."));
        QCOMPARE(w.boxes.boxes()[1].caption, QStringLiteral("Informação"));
        QCOMPARE(w.boxes.boxes()[1].text,
                 QStringLiteral("Estas notas do rascunho não foram recuperadas:\n"
                                "Questão 10.1, nota 3: a questão não existe mais no arquivo.\n"
                                "Questão 1.2, nota 6: fora da pontuação de 0 a 4."));
        // Scores go back by factor and question, not by row. Row 0 gets its 1, while row 4, now
        // question 1.2, stays 0 because 6 is above its new maximum.
        QCOMPARE(w.Score(0), std::optional<int>(1));
        QCOMPARE(w.Score(4), std::optional<int>(0));
        QVERIFY(w.SaveEnabled());
        // Recovery changes only the window. The rewritten file stays as it was.
        QCOMPARE(ReadAll(path), before);
    }

    void draftThatCannotBeWrittenIsToldOnce()
    {
        const QString path = Proposal("semrascunho.Ofertis");
        // The environment is saved and restored at the end, since DraftStore reads XDG_DATA_HOME
        // for its folder path.
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        WriteAll(blocker, "x");
        // The data path runs through a regular file, so the drafts folder can never be made.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
        Window w;
        w.Open(path);
        // The lock cannot be made either, yet the file still opens, as the title without a mark
        // shows.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
        TypeScore(w, 0, QStringLiteral("1"));
        WriteDraftNow(w);
        auto* bar = w.Find<PanelStatusBar>("StatusBar");
        FileError cause;
        // The expected text comes from a FileError built with the same cause, errno and path, so
        // it matches the message word for word.
        cause.cause = FileFailure::FolderMissing;
        cause.error = ENOTDIR;
        cause.path = blocker + QStringLiteral("/data/ofertis/rascunhos");
        QCOMPARE(bar->PanelText(0),
                 QStringLiteral("Os rascunhos desta proposta não estão sendo guardados: ") +
                     cause.Message());
        // Editing goes on undisturbed, and the status bar is not told again.
        bar->SetPanelText(0, QStringLiteral("-"));
        // The status bar is reset to "-". After a second failed write it still shows "-", so the
        // failure is reported once per window.
        TypeScore(w, 3, QStringLiteral("2"));
        WriteDraftNow(w);
        QCOMPARE(bar->PanelText(0), QStringLiteral("-"));
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.Score(3), std::optional<int>(2));
        // Editing goes on: the score is taken, no box appeared, and Salvar is enabled.
        QVERIFY(w.SaveEnabled());
        qputenv("XDG_DATA_HOME", saved);
    }

    void oneWindowPerFile()
    {
        const QString path = Proposal("aberta.Ofertis");
        // The child holds the proposal's lock while it runs.
        Child child(QStringLiteral("hold"), path);
        QVERIFY2(child.Ready(), qPrintable(child.Errors()));
        Window w;
        w.Open(path);
        QCOMPARE(w.boxes.count(), 1);
        // The box names the child's process id, read from its lock.
        QCOMPARE(w.boxes.last().text,
                 QStringLiteral("Esta proposta já está aberta em outra janela do Ofertis "
                                "(processo %1).")
                     .arg(child.Pid()));
        // The refused proposal is not opened. The title names no file, and the supplier's fields
        // stay disabled.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis"));
        QVERIFY(!w.Fornecedor()->isEnabled());

        // Its process gone, the stale lock is taken over.
        child.Kill();
        w.boxes.clear();
        w.Open(path);
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
    }

    // An empty lock, as a process killed between making it and writing it
    // leaves: the proposal opens, and no box speaks of a "processo 0".
    void jammedLockDoesNotBlockTheProposal()
    {
        const QString path = Proposal("travada.Ofertis");
        const QString draft = DraftOf(path);
        // The lock sits beside the draft with the extension ".lock", as in tst_draftformat's
        // jammed-lock test.
        const QString lock =
            draft.left(draft.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".lock");
        QVERIFY(DraftStore::MakeFolder());
        WriteAll(lock, QByteArray());
        QFile file(lock);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Set a minute back so the empty lock is old enough to be taken over, not waited for like
        // one made a moment ago.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                 QFileDevice::FileModificationTime));
        file.close();
        Window w;
        w.Open(path);
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
        // The lock was taken over: no box, the file is open and the supplier's fields are enabled.
        QVERIFY(w.Fornecedor()->isEnabled());
    }

    void draftOfAFileThatIsGone()
    {
        const QString gone = Proposal("sumiu.Ofertis");
        {
            Window first;
            first.Open(gone);
            TypeScore(first, 4, QStringLiteral("5"));
            first.TypeNome(QStringLiteral("Fornecedor"));
            WriteDraftNow(first);
        }
        // The canonical path is read before the file is removed. The box is expected to show it.
        const QString canonical = DraftStore::CanonicalPath(gone);
        QVERIFY(QFile::remove(gone));
        const QString copy = Proposal("copia.Ofertis");

        Window w;
        w.boxes.setNextAnswer(MessageBox::IdYes);
        // Recovering a draft whose file is gone asks for a file to put it in, and this dialog
        // answers with the copy.
        w.dialog.setNextFileName(copy);
        // The menu action lists drafts whose proposals no longer exist and asks about each one.
        w.Action("acArquivoRecuperarRascunhos")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.boxes.boxes()[0].text.contains(QDir::toNativeSeparators(canonical)));
        QVERIFY(w.boxes.boxes()[0].text.contains(QStringLiteral("(fornecedor: Fornecedor)")));
        QCOMPARE(w.boxes.boxes()[0].buttons,
                 QStringList({QStringLiteral("Recuperar"), QStringLiteral("Descartar"),
                              QStringLiteral("Manter")}));
        // The copy opens with the recovered values as unsaved changes.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + copy + QStringLiteral(" *"));
        QCOMPARE(w.Score(4), std::optional<int>(5));
        QCOMPARE(w.Nome()->text(), QStringLiteral("Fornecedor"));
        QVERIFY(w.SaveEnabled());
        // The draft now belongs to the copy: the one under the old file's name is gone, and one
        // exists for the copy.
        Drafts(w)->Writer()->Wait();
        QVERIFY(!QFile::exists(DraftStore::PathFor(canonical)));
        QVERIFY(QFile::exists(DraftOf(copy)));

        // None left: the user is told so.
        w.boxes.clear();
        // With that draft handled, no orphan is left.
        w.Action("acArquivoRecuperarRascunhos")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.boxes()[0].text,
                 QStringLiteral("Não há rascunhos de propostas que não existem mais."));
    }

    // An orphan draft kept under a name that is not its file's (copied from
    // another machine, say) goes when discarded, and is not offered again.
    void discardedOrphanUnderAnotherName()
    {
        const QString gone = Proposal("renomeado.Ofertis");
        {
            Window first;
            first.Open(gone);
            TypeScore(first, 4, QStringLiteral("3"));
            WriteDraftNow(first);
        }
        const QString canonical = DraftStore::CanonicalPath(gone);
        QVERIFY(QFile::remove(gone));
        const QString renamed = DraftStore::Folder() + QStringLiteral("/copiado.rascunho");
        // The draft's file name no longer comes from its proposal's path, so removing it cannot go
        // by PathFor.
        QVERIFY(QFile::rename(DraftStore::PathFor(canonical), renamed));

        Window w;
        // No is Descartar.
        w.boxes.setNextAnswer(MessageBox::IdNo);
        w.Action("acArquivoRecuperarRascunhos")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.boxes.boxes()[0].text.contains(QDir::toNativeSeparators(canonical)));
        Drafts(w)->Writer()->Wait();
        // The draft is removed under the name it was found with.
        QVERIFY(!QFile::exists(renamed));

        w.boxes.clear();
        // A discarded orphan is not offered a second time.
        w.Action("acArquivoRecuperarRascunhos")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.boxes()[0].text,
                 QStringLiteral("Não há rascunhos de propostas que não existem mais."));
    }
};

int main(int argc, char** argv)
{
    // A child is started with exactly three arguments after the program name: the marker, the mode
    // and the path.
    const bool child = argc == 4 && std::strcmp(argv[1], kChildArgument) == 0;
    // A child keeps its parent's data folder: its drafts and locks are the
    // parent's to find.
    QTemporaryDir userData;
    // Only the parent points XDG_DATA_HOME at a fresh folder. The child inherits it through
    // QProcess's default environment, so the parent sees the child's drafts and locks.
    if (!child)
        qputenv("XDG_DATA_HOME", QFile::encodeName(userData.path()));
    // Created after the environment is set, so the application picks up the data folder in use.
    Application app(argc, argv);
    // User settings go to a temporary folder in both parent and child, in native and INI formats.
    QTemporaryDir userSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, userSettings.path());
    // A child runs its window until it is killed and never reaches the tests.
    if (child)
        return RunChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestDrafts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drafts.moc"
