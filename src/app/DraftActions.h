#pragma once

#include "draft/Draft.h"
#include "draft/ProposalLock.h"

#include <QObject>
#include <QString>

class DraftSchedule;
class DraftWriter;
class ProposalWindow;
class QAction;
class QMenu;
struct FileError;
namespace DraftStore {
struct Entry;
}

// The window's drafts: unsaved changes kept aside while the user works,
// offered back when the proposal is opened again, and the lock that keeps a
// proposal in one window. Arquivo → "Recuperar rascunhos…" offers the drafts
// of files that no longer exist.
class DraftActions : public QObject
{
    Q_OBJECT
public:
    DraftActions(ProposalWindow& window, QMenu* fileMenu);
    ~DraftActions() override;

    // Before the proposal at path is opened: its lock, or a warning (EAbort)
    // when another Ofertis holds it.
    ProposalLock Claim(const QString& path);
    // Once it is open: its lock is kept (the earlier file's goes, with its
    // draft when its unsaved changes were given up) and a draft of it that
    // no running window holds is offered.
    void Opened(ProposalLock lock);

    // A change of the supplier's values: a draft is due (or, back at the
    // saved state, the draft's removal).
    void Changed();
    // Saved: the draft goes.
    void Saved();
    // The window closes; discarded: its unsaved changes were given up, and
    // their draft goes with them.
    void Closed(bool discarded);

    // Arquivo → "Recuperar rascunhos…": each draft whose file no longer
    // exists is recovered into a proposal file the user chooses (opened,
    // the draft's values over it, unsaved), discarded or kept.
    void RecoverOrphans();

    DraftSchedule* Schedule() const { return schedule_; }
    DraftWriter* Writer() const { return writer_; }

    // The window's state as a draft of `file`.
    Draft Snapshot() const;
    // Puts the draft's values over the window's as unsaved changes: scores
    // by factor and question code; the draft's scores that found no question
    // (or no longer fit it), as lines for the user.
    QStringList Apply(const Draft& draft);

private:
    // Removes a listed orphan draft, under its file's name and its own.
    void Forget(const DraftStore::Entry& entry);
    void WriteDraft();
    void WriteFailed(const FileError& error);
    void OfferRecovery(const Draft& draft);
    // Apply, then the scores it could not place listed to the user.
    void ApplyAndReport(const Draft& draft);

    ProposalWindow& window_;
    QAction* recover_;
    DraftSchedule* schedule_;
    DraftWriter* writer_;
    ProposalLock lock_;
    // The status bar said that drafts are not kept (once, until one is).
    bool failureShown_ = false;
    // Unsaved changes were given up for the file being opened.
    bool previousDiscarded_ = false;
};
