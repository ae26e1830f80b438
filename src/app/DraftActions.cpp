/*
 * Keeps a proposal window's unsaved changes as drafts on disk and offers them back. Claim takes
 * the proposal's lock before it is opened. Opened then keeps that lock, removes the earlier file's
 * draft if its changes were given up, and offers a readable draft written for the same file. Each
 * Changed call arms DraftSchedule, whose Due signal writes a Snapshot through DraftWriter, or
 * removes the draft when nothing is pending. RecoverOrphans walks the stored drafts whose proposal
 * no longer exists and applies one of them to a file the user picks.
 */
#include "app/DraftActions.h"

#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/ProposalWindow.h"
#include "app/RecentFiles.h"
#include "app/SupplierBinder.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "data/MemTable.h"
#include "document/OpenProposal.h"
#include "draft/DraftSchedule.h"
#include "draft/DraftStore.h"
#include "draft/DraftWriter.h"
#include "file/SafeFile.h"
#include "model/AnswersTable.h"
#include "rtl/MessageBox.h"
#include "rtl/ScopeGuard.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenu>

namespace {

// Labels of the recovery box. OfferRecovery reads its answer as IdYes (apply), IdNo (remove the
// draft) or anything else (keep it).
const QStringList kRecoveryButtons = {QStringLiteral("Recuperar"), QStringLiteral("Descartar"),
                                      QStringLiteral("Abrir sem recuperar")};
// The most unplaced scores listed one by one.
constexpr int kListed = 20;

QString When(const Draft& draft)
{
    // Snapshot stores the time in UTC, and it is shown here in local time.
    return draft.written.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString ScoreText(const Draft::Score& score)
{
    return score.score ? QString::number(*score.score) : QStringLiteral("em branco");
}

// Whether the file is no longer the one the draft was written on.
bool FileChanged(const Draft& draft, const FileIdentity& now)
{
    // The hashes decide when both are known. Otherwise size and modification time in nanoseconds
    // are compared, so a file rewritten with the same size and time counts as unchanged.
    if (!draft.fileSha256.isEmpty() && !now.sha256.isEmpty())
        return draft.fileSha256 != now.sha256;
    return draft.fileSize != now.size || draft.fileModifiedNs != now.modifiedNs;
}

} // namespace

// Parented to the window's widget, so the action, schedule and writer, parented to this object, go
// with it. Due runs through RunGuarded, so a failing write shows the error box instead of crossing
// the event loop. A successful write lets the failure notice show again.
DraftActions::DraftActions(ProposalWindow& window, QMenu* fileMenu)
    : QObject(window.Widget()), window_(window),
      recover_(new QAction(QStringLiteral("Recuperar rascun&hos…"), this)),
      schedule_(new DraftSchedule(this)), writer_(new DraftWriter(this))
{
    recover_->setObjectName(QStringLiteral("acArquivoRecuperarRascunhos"));
    ConnectGuarded(recover_, &QAction::triggered, this, &DraftActions::RecoverOrphans);
    fileMenu->addAction(recover_);
    connect(schedule_, &DraftSchedule::Due, this, [this] { RunGuarded([this] { WriteDraft(); }); });
    connect(writer_, &DraftWriter::Written, this, [this] { failureShown_ = false; });
    connect(writer_, &DraftWriter::Failed, this,
            [this](const QString&, const FileError& error) { WriteFailed(error); });
}

DraftActions::~DraftActions() = default;

ProposalLock DraftActions::Claim(const QString& path)
{
    const QString file = DraftStore::CanonicalPath(path);
    // The window's unsaved changes are given up for the file opened.
    previousDiscarded_ = window_.PendingChanges();
    // owner stays -1 unless Take reports a holding process. A lock that is not held and has owner
    // -1 gets no warning here.
    qint64 owner = -1;
    ProposalLock lock = ProposalLock::Take(file, &owner);
    if (!lock.Held() && owner >= 0)
        Avisar(
            QStringLiteral("Esta proposta já está aberta em outra janela do Ofertis (processo %1).")
                .arg(owner));
    return lock;
}

void DraftActions::Opened(ProposalLock lock)
{
    // Held by another window of this process, which keeps its draft.
    const bool elsewhere = lock.Shared() && lock.File() != lock_.File();
    // The earlier file's draft is removed, and the removal awaited, before lock_ is replaced,
    // because lock_.File() names that earlier file only until the move below.
    if (std::exchange(previousDiscarded_, false)) {
        writer_->Remove(lock_.File());
        writer_->Wait();
    }
    lock_ = std::move(lock);
    // A pending write armed for the earlier file must not fire for the new one, and the failure
    // notice may show again for the new file.
    schedule_->Stop();
    failureShown_ = false;
    const QString path = DraftStore::PathFor(lock_.File());
    if (elsewhere || !QFileInfo::exists(path))
        return;
    QString error;
    // A draft found under this name but recorded for another file is neither offered nor reported.
    const std::optional<Draft> draft = DraftStore::Read(path, &error);
    if (!draft)
        window_.ShowPassingMessage(
            QStringLiteral("O rascunho desta proposta não pôde ser lido: %1").arg(error));
    else if (draft->file == lock_.File())
        OfferRecovery(*draft);
}

void DraftActions::OfferRecovery(const Draft& draft)
{
    MessageBox::Box box;
    box.text = QStringLiteral("Há alterações não salvas desta proposta, de %1, que não foram "
                              "gravadas (o Ofertis foi fechado sem salvar). Recuperar?")
                   .arg(When(draft));
    box.caption = QStringLiteral("Confirmação");
    box.flags = MessageBox::YesNoCancel | MessageBox::IconQuestion;
    // Compares the identity recorded in the draft with the file as opened now.
    if (FileChanged(draft, window_.Proposal().Identity()))
        box.informative = QStringLiteral("O arquivo foi alterado depois deste rascunho: as notas "
                                         "voltam às questões que ainda existem nele.");
    box.buttons = kRecoveryButtons;
    switch (MessageBox::Show(box)) {
    case MessageBox::IdYes:
        ApplyAndReport(draft);
        break;
    case MessageBox::IdNo:
        writer_->Remove(lock_.File());
        break;
    default:
        break;
    }
}

void DraftActions::ApplyAndReport(const Draft& draft)
{
    const QStringList unplaced = Apply(draft);
    if (unplaced.isEmpty())
        return;
    // With 25 unplaced scores, the first 20 are listed, followed by the line "e mais 5.".
    QStringList lines = unplaced.mid(0, kListed);
    if (unplaced.size() > kListed)
        lines << QStringLiteral("e mais %1.").arg(unplaced.size() - kListed);
    MsgAviso(QStringLiteral("Estas notas do rascunho não foram recuperadas:\n") +
             lines.join(QLatin1Char('\n')));
}

QStringList DraftActions::Apply(const Draft& draft)
{
    SupplierBinder& supplier = window_.Supplier();
    MemTable& table = supplier.Answers();
    // Indexes the stored rows by the (factor, question) code pair, so each draft score finds its
    // row in one lookup. For a duplicate pair, QHash::insert keeps the last row.
    const AnswersTable::StoredRows stored(table);
    QHash<std::pair<int, int>, int> rows;
    rows.reserve(stored.Count());
    for (int row = 0; row < stored.Count(); ++row) {
        const TvxLicitacaoTecnicaProposta_Questao q = stored.Load(row);
        rows.insert({q.CodFator, q.CodQuestao}, row);
    }

    QStringList unplaced;
    table.CheckBrowseMode();
    // The edits run inside PutWithoutHistory. Controls are disabled for the loop, and ScopeExit
    // re-enables them even if a write throws, moving back to the first row when the table is
    // browsing.
    window_.PutWithoutHistory([&] {
        table.DisableControls();
        ScopeExit fim([&]() noexcept {
            if (table.State() == DataSetState::Browse)
                table.First();
            table.EnableControls();
        });
        for (const Draft::Score& score : draft.scores) {
            const auto found = rows.constFind({score.factor, score.question});
            const QString question = QStringLiteral("Questão %1.%2, nota %3")
                                         .arg(score.factor)
                                         .arg(score.question)
                                         .arg(ScoreText(score));
            if (found == rows.cend()) {
                unplaced << question + QStringLiteral(": a questão não existe mais no arquivo.");
                continue;
            }
            const TvxLicitacaoTecnicaProposta_Questao q = stored.Load(*found);
            // A blank score is placed without a range check. A number must lie from 0 to
            // PontuacaoMaxima: for example, 12 against a maximum of 10 is listed as unplaced.
            if (score.score && (*score.score < 0 || *score.score > q.PontuacaoMaxima)) {
                unplaced << question + QStringLiteral(": fora da pontuação de 0 a %1.")
                                           .arg(q.PontuacaoMaxima);
                continue;
            }
            // Only scores that differ are written, so questions already at the draft's value are
            // left untouched.
            if (stored.Score(*found) != score.score)
                supplier.WriteScore(*found, score.score);
        }
        supplier.Show({SupplierBinder::KindNamed(draft.documentType), draft.document, draft.name});
    });
    // Kept aside again, now on the file as it is.
    Changed();
    return unplaced;
}

// Records the file's size, time and hash as they are now, so a later OfferRecovery can tell
// through FileChanged whether the file moved on.
Draft DraftActions::Snapshot() const
{
    Draft draft;
    draft.file = lock_.File();
    const FileIdentity& identity = window_.Proposal().Identity();
    draft.fileSize = identity.size;
    draft.fileModifiedNs = identity.modifiedNs;
    draft.fileSha256 = identity.sha256;
    draft.written = QDateTime::currentDateTimeUtc();
    const SupplierValues values = window_.Supplier().Values();
    draft.documentType = SupplierBinder::KindName(values.kind);
    draft.document = values.document;
    draft.name = values.name;
    draft.scores = window_.Supplier().Scores();
    return draft;
}

void DraftActions::Changed()
{
    // Changes undone back to the saved state are due too: their draft goes.
    if (!lock_.File().isEmpty())
        schedule_->Changed();
}

void DraftActions::WriteDraft()
{
    // Nothing is written while no lock names a file or the proposal has no file. With no pending
    // changes, the draft is removed instead, which covers edits undone back to the saved state.
    if (lock_.File().isEmpty() || !window_.Proposal().HasFile())
        return;
    if (!window_.PendingChanges())
        writer_->Remove(lock_.File());
    else
        writer_->Write(lock_.File(), DraftFormat::Write(Snapshot()));
}

void DraftActions::WriteFailed(const FileError& error)
{
    // exchange returns the old flag, so only the first failure after an open or a successful write
    // shows a message.
    if (std::exchange(failureShown_, true))
        return;
    window_.ShowPassingMessage(
        QStringLiteral("Os rascunhos desta proposta não estão sendo guardados: %1")
            .arg(error.Message()));
}

void DraftActions::Saved()
{
    schedule_->Stop();
    writer_->Remove(lock_.File());
}

void DraftActions::Closed(bool discarded)
{
    // Stop comes first, so no write is armed after the removal. Wait lets the writer's queued work
    // finish before the lock is released.
    schedule_->Stop();
    if (discarded)
        writer_->Remove(lock_.File());
    writer_->Wait();
    lock_.Release();
}

void DraftActions::Forget(const DraftStore::Entry& entry)
{
    writer_->Remove(entry.draft->file);
    // A draft whose name is not its file's (copied, or kept from another
    // folder's path) goes by the name it was listed under, or it would be
    // offered again at every start.
    if (DraftStore::PathFor(entry.draft->file) != entry.path)
        SafeFile::Remove(entry.path);
}

void DraftActions::RecoverOrphans()
{
    int offered = 0;
    QStringList unreadable;
    // Unreadable drafts are gathered and reported once after the loop. Drafts whose file still
    // exists are skipped and not counted as offered.
    for (const DraftStore::Entry& entry : DraftStore::List()) {
        if (!entry.draft) {
            unreadable << QDir::toNativeSeparators(entry.path) + QStringLiteral(": ") + entry.error;
            continue;
        }
        const Draft& draft = *entry.draft;
        // A file that exists offers its draft when it is opened.
        if (QFileInfo::exists(draft.file))
            continue;
        ++offered;
        MessageBox::Box box;
        box.text = QStringLiteral("Rascunho de %1 da proposta \"%2\", que não existe mais "
                                  "(fornecedor: %3). Recuperar em outro arquivo da proposta?")
                       .arg(When(draft), QDir::toNativeSeparators(draft.file),
                            draft.name.isEmpty() ? QStringLiteral("sem nome") : draft.name);
        box.caption = QStringLiteral("Recuperar rascunhos");
        box.flags = MessageBox::YesNoCancel | MessageBox::IconQuestion;
        box.informative = QStringLiteral("Recuperar: escolha o arquivo da proposta em que as "
                                         "notas serão postas, e salve-o. Manter: o rascunho fica "
                                         "para depois.");
        box.buttons = {QStringLiteral("Recuperar"), QStringLiteral("Descartar"),
                       QStringLiteral("Manter")};
        const int answer = MessageBox::Show(box);
        if (answer == MessageBox::IdNo) {
            Forget(entry);
            continue;
        }
        if (answer != MessageBox::IdYes)
            continue;
        FileDialog::OpenRequest request;
        request.parent = window_.Widget();
        request.filter = kProposalFilesFilter;
        request.mimeTypes = {QStringLiteral("application/x-ofertis")};
        request.directory = RecentFiles::StartFolder();
        const QString chosen = FileDialog::GetOpenFileName(request);
        // An empty name means the dialog was cancelled, and the draft stays.
        if (chosen.isEmpty())
            continue;
        window_.OpenFile(chosen);
        const QString opened = window_.Proposal().Path();
        // OpenFile may not open the chosen file. Comparing the opened path with the chosen one
        // puts the draft only onto the file the user picked.
        if (opened.isEmpty() ||
            DraftStore::CanonicalPath(opened) != DraftStore::CanonicalPath(chosen))
            continue;
        ApplyAndReport(draft);
        // Its values now live in the window, kept by the chosen file's draft.
        WriteDraft();
        Forget(entry);
        // The window holds one proposal: the others wait for another time.
        return;
    }
    if (!unreadable.isEmpty())
        window_.ShowPassingMessage(QStringLiteral("Rascunhos ilegíveis ignorados: ") +
                                   unreadable.join(QStringLiteral("; ")));
    // The notice shows only when no orphan was offered; unreadable drafts do not count as offered.
    if (offered == 0)
        MsgAviso(QStringLiteral("Não há rascunhos de propostas que não existem mais."));
}
