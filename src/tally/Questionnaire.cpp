/*
 * Compares a questionnaire as handed out with a returned copy. KeysOf gives each question a key of
 * factor, question number and occurrence, so that the n-th question with a given pair matches the
 * n-th in the other list. Differences and Matching both build hash lookups of these keys to pair
 * questions across the two lists. Differences reports removed and changed questions in the
 * original's order, then added ones, then an order change, judged by whether the returned
 * positions of the matched questions rise. FactorsOf and TenderDifferences each work on one list
 * or one header pair alone.
 */
#include "tally/Questionnaire.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace Questionnaire {
namespace {

// A question's place in the matching: factor, number and which of the
// questions with both it is.
struct Key
{
    int factor = 0;
    int question = 0;
    int occurrence = 0;
    // The defaulted equality and the qHash below let Key be a QHash key; all three fields take
    // part in both, so keys differing only in occurrence stay apart.
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.factor, key.question, key.occurrence);
}

QList<Key> KeysOf(const Questions& questions)
{
    QHash<std::pair<int, int>, int> seen;
    QList<Key> keys;
    keys.reserve(questions.Count());
    for (int i = 0; i < questions.Count(); ++i) {
        const auto& q = questions.Items(i);
        // operator[] inserts 0 the first time a pair is seen, so the first question with a pair
        // gets occurrence 0 and the next gets 1: questions 1.2, 1.3, 1.2 give occurrences 0, 0, 1.
        const int occurrence = seen[{q.CodFator, q.CodQuestao}]++;
        keys.append({q.CodFator, q.CodQuestao, occurrence});
    }
    return keys;
}

QString Shown(const Key& key)
{
    QString name = QStringLiteral("%1.%2").arg(key.factor).arg(key.question);
    // Only later occurrences are marked, so "1.2" and "1.2 (repetida)" tell a pair apart in
    // messages; a third occurrence reads the same as the second.
    if (key.occurrence > 0)
        name += QStringLiteral(" (repetida)");
    return name;
}

} // namespace

QList<Factor> FactorsOf(const Questions& questions)
{
    QList<Factor> factors;
    QHash<int, qsizetype> index;
    for (int i = 0; i < questions.Count(); ++i) {
        const auto& q = questions.Items(i);
        // index maps a factor code to its position in factors, which keeps first-appearance order
        // while later questions add to the same entry: factors 2, 1, 2 with maxima 5, 3, 4 give 2
        // with 9, then 1 with 3.
        auto at = index.constFind(q.CodFator);
        if (at == index.constEnd()) {
            at = index.insert(q.CodFator, factors.size());
            factors.append({q.CodFator, q.DescricaoFator, 0});
        }
        factors[*at].maximum += q.PontuacaoMaxima;
    }
    return factors;
}

QStringList Differences(const Questions& original, const Questions& returned)
{
    const QList<Key> originalKeys = KeysOf(original);
    const QList<Key> returnedKeys = KeysOf(returned);
    QHash<Key, int> inReturned;
    for (int i = 0; i < returnedKeys.size(); ++i)
        inReturned.insert(returnedKeys.at(i), i);
    QHash<Key, int> inOriginal;
    for (int i = 0; i < originalKeys.size(); ++i)
        inOriginal.insert(originalKeys.at(i), i);

    QStringList lines;
    // Only matched questions are appended, so a removed question has no effect on the order check
    // below.
    QList<int> order; // the returned positions of the original's questions, in its order
    for (int i = 0; i < originalKeys.size(); ++i) {
        const Key& key = originalKeys.at(i);
        const auto found = inReturned.constFind(key);
        if (found == inReturned.constEnd()) {
            lines << QStringLiteral("questão %1 removida").arg(Shown(key));
            continue;
        }
        order.append(*found);
        const auto& a = original.Items(i);
        const auto& b = returned.Items(*found);
        if (a.DescricaoQuestao != b.DescricaoQuestao)
            lines << QStringLiteral("questão %1: texto alterado").arg(Shown(key));
        if (a.DescricaoFator != b.DescricaoFator)
            lines << QStringLiteral("questão %1: descrição do fator alterada").arg(Shown(key));
        if (a.PontuacaoMaxima != b.PontuacaoMaxima)
            lines << QStringLiteral("questão %1: pontuação máxima alterada de %2 para %3")
                         .arg(Shown(key))
                         .arg(a.PontuacaoMaxima)
                         .arg(b.PontuacaoMaxima);
    }
    for (const Key& key : returnedKeys) {
        if (!inOriginal.contains(key))
            lines << QStringLiteral("questão %1 acrescentada").arg(Shown(key));
    }
    // Original A, B, C returned as C, A, B gives order 1, 2, 0, which is not ascending, so one
    // line reports it; added questions do not appear in order and so never trigger it alone.
    if (!std::is_sorted(order.cbegin(), order.cend()))
        lines << QStringLiteral("ordem das questões alterada");
    return lines;
}

QList<int> Matching(const Questions& original, const Questions& returned)
{
    QHash<Key, int> inOriginal;
    const QList<Key> originalKeys = KeysOf(original);
    for (int i = 0; i < originalKeys.size(); ++i)
        inOriginal.insert(originalKeys.at(i), i);
    QList<int> matching;
    for (const Key& key : KeysOf(returned))
        matching.append(inOriginal.value(key, -1));
    return matching;
}

QStringList TenderDifferences(const TvxLicitacaoTecnicaProposta_Dados& original,
                              const TvxLicitacaoTecnicaProposta_Dados& returned)
{
    QStringList lines;
    // Appends a line only on a mismatch, giving the returned value first and the original's in
    // parentheses.
    const auto compare = [&lines](const char* what, int expected, int found) {
        if (expected != found)
            lines << QStringLiteral("%1 %2 (a do original é %3)")
                         .arg(QString::fromUtf8(what))
                         .arg(found)
                         .arg(expected);
    };
    compare("entidade", original.CodEntidade, returned.CodEntidade);
    compare("licitação nº", original.CodLicitacao, returned.CodLicitacao);
    compare("exercício", original.Exercicio, returned.Exercicio);
    compare("modalidade", original.CodTipoLicitacao, returned.CodTipoLicitacao);
    return lines;
}

QString QuestionName(const TvxLicitacaoTecnicaProposta_Questao& question)
{
    return QStringLiteral("%1.%2").arg(question.CodFator).arg(question.CodQuestao);
}

} // namespace Questionnaire
