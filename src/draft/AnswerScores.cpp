/*
 * Builds one Draft::Score per record of an answers table, in record order. An absent factor or
 * question becomes 0, while an absent score stays empty, so Write marks it with "-".
 */
#include "draft/AnswerScores.h"

#include "data/MemTable.h"
#include "model/AnswersTable.h"

std::vector<Draft::Score> AnswerScores(const MemTable& answers)
{
    // Three fields read where they are stored: the texts are never copied.
    const int factor = answers.FindField(QLatin1String(AnswersTable::CODFATOR));
    const int question = answers.FindField(QLatin1String(AnswersTable::NUMEROQUESTAO));
    const int score = answers.FindField(QLatin1String(AnswersTable::PONTOFORNECEDOR));
    std::vector<Draft::Score> scores;
    scores.reserve(size_t(answers.RecordCount()));
    for (int row = 0; row < answers.RecordCount(); ++row)
        scores.push_back({answers.StoredInteger(row, factor).value_or(0),
                          answers.StoredInteger(row, question).value_or(0),
                          answers.StoredInteger(row, score)});
    return scores;
}
