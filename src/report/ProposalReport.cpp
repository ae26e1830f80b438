/*
 * Builds the report Document from either a proposal's data or the window's open proposal: the
 * header, the supplier, the questions grouped into factors with their sums, and the file's
 * details. SetQuestions is the grouping step they all use; FromModel and the two Of overloads
 * differ only in where the supplier, the questions and the file record come from. Helpers also
 * read questions from a table, format the supplier's document for paper and test whether a PDF
 * path would overwrite the proposal.
 */
#include "report/ProposalReport.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "data/MemTable.h"
#include "document/OpenProposal.h"
#include "model/AnswersTable.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace ProposalReport {

int Document::QuestionCount() const
{
    // Adds up the questions of all factors.
    int count = 0;
    for (const Factor& factor : factors)
        count += static_cast<int>(factor.questions.size());
    return count;
}

void SetQuestions(Document& document, const std::vector<Question>& questions)
{
    // The grid's grouping: one group per text "N) description" as the table
    // stores it (cut at its size), groups ordered by that text code unit by
    // code unit, questions in table order within each.
    std::vector<QString> keys;
    // found keeps the factors in order of first appearance, byKey maps each key to its position in
    // found, and keys holds the keys in that same order for the sort.
    std::vector<Factor> found;
    QHash<QString, int> byKey;
    for (const Question& q : questions) {
        const QString key = AnswersTable::FactorKey(q.CodFator, q.DescricaoFator);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            // For a new key, the factor's index is found's size before the push_back that follows.
            it = byKey.insert(key, static_cast<int>(found.size()));
            keys.push_back(key);
            Factor fator;
            fator.code = q.CodFator;
            fator.description = q.DescricaoFator;
            found.push_back(std::move(fator));
        }
        Factor& fator = found[static_cast<size_t>(*it)];
        fator.maximum += q.PontuacaoMaxima;
        // A blank supplier score adds nothing to the supplier sum, but the question's maximum
        // still counts.
        fator.supplier += q.scoreBlank ? 0 : q.PontuacaoFornecedor;
        fator.questions.push_back(q);
    }
    // The sort works on indexes so that keys and found stay aligned; keys are unique by
    // construction, so the sort is never unstable on ties.
    std::vector<size_t> order(found.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
        return QString::compare(keys[a], keys[b], Qt::CaseSensitive) < 0;
    });

    document.factors.clear();
    document.factors.reserve(found.size());
    // The totals are reset before summing so that a reused Document reflects only these questions.
    document.totalMaximum = 0;
    document.totalSupplier = 0;
    for (const size_t index : order) {
        document.totalMaximum += found[index].maximum;
        document.totalSupplier += found[index].supplier;
        document.factors.push_back(std::move(found[index]));
    }
}

namespace {

// The tender's header, as the file holds it.
void SetHeader(Document& document, const TvxLicitacaoTecnicaProposta_Dados& data)
{
    document.entity = data.DescricaoEntidade;
    document.tenderNumber = data.CodLicitacao;
    document.tenderYear = data.Exercicio;
    document.tenderKind = data.DescricaoTipoLicitacao;
}

// The file, as the open proposal says of it: the record's fingerprint and
// signature line come from the bytes whose content is shown.
void SetFile(Document& document, const OpenProposal::RecordFile& file)
{
    document.fileName = file.fileName;
    document.draft = file.draft;
    document.changedOnDisk = file.changedOnDisk;
    document.sha256 = file.sha256;
    document.signature = file.signature;
    document.signatureValid = file.signatureValid;
}

} // namespace

Document FromModel(const TvxLicitacaoTecnicaProposta_Dados& model)
{
    Document document;
    SetHeader(document, model);
    document.supplierDocument = model.DocumentoFornecedor;
    document.supplierName = model.NomeFornecedor;
    std::vector<Question> questions;
    questions.reserve(static_cast<size_t>(model.Respostas.Count()));
    for (int i = 0; i < model.Respostas.Count(); ++i)
        questions.push_back(Question{model.Respostas.Items(i), false});
    SetQuestions(document, questions);
    return document;
}

Document Of(const OpenProposal& proposal, const QString& supplierDocument,
            const QString& supplierName, const std::vector<Question>& questions, bool unsaved)
{
    Document document;
    SetHeader(document, proposal.Data());
    document.supplierDocument = supplierDocument;
    document.supplierName = supplierName;
    SetQuestions(document, questions);
    // The file details come from Record(unsaved), so unsaved changes make the document a draft.
    SetFile(document, proposal.Record(unsaved));
    return document;
}

Document Of(const OpenProposal& proposal)
{
    Document document = FromModel(proposal.Data());
    // The supplier and questions come from the proposal's own data, and the file record is taken
    // as saved.
    SetFile(document, proposal.Record(false));
    return document;
}

std::vector<Question> QuestionsOf(const MemTable& table)
{
    std::vector<Question> questions;
    // An inactive table gives an empty list rather than an error.
    if (!table.Active())
        return questions;
    const AnswersTable::StoredRows rows(table);
    questions.reserve(static_cast<size_t>(rows.Count()));
    for (int row = 0; row < rows.Count(); ++row)
        questions.push_back(Question{rows.Load(row), rows.ScoreBlank(row)});
    return questions;
}

QString SupplierDocument(const QString& documento)
{
    QString letters;
    // Keeps only ASCII letters and digits, dropping punctuation, spaces and mask characters:
    // "11.222.333/0001-81" leaves 14 characters, a CNPJ.
    for (const QChar c : documento) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            letters += c;
    }
    const QString asTyped = documento.trimmed();
    // Blank, or the edit's empty mask.
    if (letters.isEmpty())
        return QStringLiteral("CPF/CNPJ não informado");
    QString kind;
    // The length picks the kind: 11 means CPF, 14 means CNPJ, and any other length returns the
    // trimmed text with no prefix.
    if (letters.size() == 11)
        kind = QStringLiteral("CPF ");
    else if (letters.size() == 14)
        kind = QStringLiteral("CNPJ ");
    else
        return asTyped;
    try {
        const QString formatted = Formatar_CPF_CNPJ(letters);
        // A text the function does not take for a document comes back as it
        // was: then it is shown as typed.
        return kind + (formatted == letters ? asTyped : formatted);
    } catch (const std::exception&) {
        // If formatting throws, the kind prefix is kept with the text as typed.
        return kind + asTyped;
    }
}

bool ReplacesProposal(const QString& pdf, const QString& proposta)
{
    const QFileInfo saida(pdf);
    const QFileInfo entrada(proposta);
    // Equal absolute paths catch the same name. When the PDF exists, canonical paths also catch
    // links and other spellings of the same file; a missing file's canonical path is empty in Qt,
    // so that test is skipped for it.
    return saida.absoluteFilePath() == entrada.absoluteFilePath() ||
           (saida.exists() && saida.canonicalFilePath() == entrada.canonicalFilePath());
}

} // namespace ProposalReport
