#include "draft/AnswerScores.h"

#include "data/MemTable.h"
#include "model/AnswersTable.h"

namespace {

std::optional<int> IntegerAt(const MemTable& table, int row, int field)
{
    const FieldValue value = table.StoredValue(row, field);
    if (const auto* number = std::get_if<qint32>(&value))
        return *number;
    return std::nullopt;
}

} // namespace

std::vector<Draft::Score> AnswerScores(const MemTable& answers)
{
    // Three fields read where they are stored: the texts are never copied.
    const int factor = answers.FindField(QLatin1String(AnswersTable::CODFATOR));
    const int question = answers.FindField(QLatin1String(AnswersTable::NUMEROQUESTAO));
    const int score = answers.FindField(QLatin1String(AnswersTable::PONTOFORNECEDOR));
    std::vector<Draft::Score> scores;
    scores.reserve(size_t(answers.RecordCount()));
    for (int row = 0; row < answers.RecordCount(); ++row)
        scores.push_back({IntegerAt(answers, row, factor).value_or(0),
                          IntegerAt(answers, row, question).value_or(0),
                          IntegerAt(answers, row, score)});
    return scores;
}
