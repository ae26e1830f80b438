/*
 * Carries out the undo steps: redo and undo both call Put with the direction to show, and a score
 * step hands its whole list of changes to the target at once.
 */
#include "app/ProposalUndo.h"

namespace ProposalUndo {

void Step::redo()
{
    if (done_) {
        // Cleared so that every later redo puts the after values back.
        done_ = false;
        return;
    }
    Put(true);
}

void Step::undo()
{
    Put(false);
}

ScoresStep::ScoresStep(Target& target, const QString& text, std::vector<ScoreChange> changes)
    : Step(target, text), changes_(std::move(changes))
{
}

void ScoresStep::Put(bool after)
{
    target_.PutScores(changes_, after);
}

QString ScoreText(int codFator, int codQuestao)
{
    return QStringLiteral("nota da questão %1.%2").arg(codFator).arg(codQuestao);
}

QString DocumentKindText()
{
    return QStringLiteral("tipo de documento");
}

QString DocumentText(DocumentKind kind)
{
    return SupplierBinder::DocumentName(kind);
}

QString NameText()
{
    return QStringLiteral("nome do fornecedor");
}

} // namespace ProposalUndo
