#pragma once

#include <QString>

#include <functional>

class OpenProposal;
class QWidget;
class SupplierBinder;

// The filter of the file-open dialog: Ofertis files in any letter case, or
// every file.
inline const QString kProposalFilesFilter =
    QStringLiteral("Ofertis (*.[Oo][Ff][Ee][Rr][Tt][Ii][Ss]);;Todos (*)");

// What the window's helpers (drafts, signature) use of the window: the open
// proposal, the supplier's values, and the window's own steps. The window
// implements it; the helpers keep no state of the window's.
class ProposalWindow
{
public:
    virtual QWidget* Widget() = 0;
    virtual OpenProposal& Proposal() = 0;
    virtual SupplierBinder& Supplier() = 0;
    // Changes not yet saved.
    virtual bool PendingChanges() const = 0;
    // Saves them; a refusal raises EAbort.
    virtual void Save() = 0;
    // Opens a proposal file as the file-open dialog would.
    virtual void OpenFile(const QString& path) = 0;
    // Runs `put`, whose changes of the supplier's values are no undo steps,
    // then marks the window modified.
    virtual void PutWithoutHistory(const std::function<void()>& put) = 0;
    // A passing message in the status bar.
    virtual void ShowPassingMessage(const QString& text) = 0;

protected:
    ~ProposalWindow() = default;
};
