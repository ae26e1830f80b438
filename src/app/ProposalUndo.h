#pragma once

#include "app/SupplierBinder.h"

#include <QString>
#include <QUndoCommand>

#include <optional>
#include <utility>
#include <vector>

// The window's undo steps: each one changes the supplier's values (scores,
// document, name) between what they were before and after the user's change.
namespace ProposalUndo {

// A supplier score as stored: a number, or none (an empty cell).
using Score = SupplierBinder::Score;

// One supplier score of the answers table, by row.
struct ScoreChange
{
    int row = -1;
    Score before;
    Score after;
};

// What a bulk action posted: the scores it changed, and whether it posted
// any row at all (a post that changes nothing is still a change to save).
struct BulkScores
{
    std::vector<ScoreChange> changed;
    bool posted = false;
};

// The document as the window holds it: its kind and its text in mask form.
struct Document
{
    DocumentKind kind = DocumentKind::Cnpj;
    QString text;
};

// What the steps put back: the window, which shows the values and saves
// what it shows. Putting a value back is no new change of the user's.
class Target
{
public:
    virtual void PutScores(const std::vector<ScoreChange>& changes, bool after) = 0;
    virtual void PutDocument(const Document& document) = 0;
    virtual void PutName(const QString& name) = 0;

protected:
    ~Target() = default;
};

inline void PutValue(Target& target, const Document& document)
{
    target.PutDocument(document);
}

inline void PutValue(Target& target, const QString& name)
{
    target.PutName(name);
}

// A change the user has already made when it is pushed: its first redo()
// does nothing, later ones put the value back.
class Step : public QUndoCommand
{
public:
    Step(Target& target, const QString& text) : target_(target) { setText(text); }

    void redo() final;
    void undo() final;

protected:
    virtual void Put(bool after) = 0;

    Target& target_;

private:
    bool done_ = true;
};

// One score, or every score a bulk action changed, as one step.
class ScoresStep : public Step
{
public:
    ScoresStep(Target& target, const QString& text, std::vector<ScoreChange> changes);

private:
    void Put(bool after) override;

    std::vector<ScoreChange> changes_;
};

// Typing in one edit: the keystrokes of one run (until the edit is left or
// Enter is pressed) merge into one step. A run number of -1 never merges.
template <typename Value, int Id> class TypingStep : public Step
{
public:
    TypingStep(Target& target, const QString& text, Value before, Value after, int run)
        : Step(target, text), before_(std::move(before)), after_(std::move(after)), run_(run)
    {
    }

    int id() const override { return run_ < 0 ? -1 : Id; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const TypingStep*>(other);
        if (next->run_ != run_)
            return false;
        after_ = next->after_;
        return true;
    }

private:
    void Put(bool after) override { PutValue(target_, after ? after_ : before_); }

    Value before_;
    Value after_;
    int run_;
};

using DocumentStep = TypingStep<Document, 1>;
using NameStep = TypingStep<QString, 2>;

// The steps' texts, which the Undo and Redo items show after their own.
QString ScoreText(int codFator, int codQuestao);
QString DocumentKindText();
QString DocumentText(DocumentKind kind);
QString NameText();

} // namespace ProposalUndo
