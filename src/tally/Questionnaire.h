#pragma once

#include "model/ProposalData.h"

#include <QList>
#include <QString>
#include <QStringList>

// The questionnaire as the entity handed it out, against a returned copy.
namespace Questionnaire {

using Questions = TypedList<TvxLicitacaoTecnicaProposta_Questao>;

// A factor of the questionnaire, in the order it first appears, with the sum
// of its questions' maxima.
struct Factor
{
    int code = 0;
    QString description;
    qint64 maximum = 0;
};
QList<Factor> FactorsOf(const Questions& questions);

// How `returned` differs from `original`, one line each: a question added or
// removed, its text, factor or maximum changed, the order changed. Questions
// are matched by factor and number (the n-th of a repeated pair with the
// n-th); empty when both hold the same questions, texts and maxima in the
// same order.
QStringList Differences(const Questions& original, const Questions& returned);

// For each question of `returned`, the index of the same question in
// `original` (matched as Differences does), or -1 when it has none.
QList<int> Matching(const Questions& original, const Questions& returned);

// How the tender of `returned` differs from that of `original` (entity,
// number, year, modality): one line each, empty when it is the same.
QStringList TenderDifferences(const TvxLicitacaoTecnicaProposta_Dados& original,
                              const TvxLicitacaoTecnicaProposta_Dados& returned);

// "1.2": a question's factor and number.
QString QuestionName(const TvxLicitacaoTecnicaProposta_Questao& question);

} // namespace Questionnaire
