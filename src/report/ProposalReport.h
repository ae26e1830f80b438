#pragma once

#include "model/ProposalData.h"

#include <QDateTime>
#include <QString>

#include <vector>

class MemTable;
class OpenProposal;

// The filled-in proposal on paper, as data: what the printer, the print
// preview and the PDF file show (report/ReportPdf.h lays it out and paints
// it). Built from the open proposal: its tender, the supplier and questions
// (the window's, as shown, or the file's own), and what it says of its file.
namespace ProposalReport {

// One question as the answers table holds it.
struct Question : TvxLicitacaoTecnicaProposta_Questao
{
    // True when the supplier's cell is blank: shown empty, counted as 0.
    bool scoreBlank = false;
};

// A factor's questions, in table order, with their sums.
struct Factor
{
    int code = 0;
    QString description;
    std::vector<Question> questions;
    qint64 maximum = 0;
    qint64 supplier = 0;
};

// Everything the document shows.
struct Document
{
    QString entity;
    int tenderNumber = 0;
    int tenderYear = 0;
    QString tenderKind;
    // The supplier's document as typed or stored (punctuation or not).
    QString supplierDocument;
    QString supplierName;

    // In the grid's order: by the text "N) description" (cut at the table's
    // 500 characters), compared code unit by code unit.
    std::vector<Factor> factors;
    qint64 totalMaximum = 0;
    qint64 totalSupplier = 0;

    // The proposal file's name (without its folder), shown in every footer.
    QString fileName;
    // True when what is shown differs from the saved file: the document then
    // says so on every page and carries no fingerprint.
    bool draft = false;
    // A draft because the file on disk no longer holds the bytes shown.
    bool changedOnDisk = false;
    // The SHA-256 of the saved file's bytes, in lowercase hexadecimal.
    QString sha256;
    QDateTime generatedAt;
    // What the detached signature beside the saved file says (empty: none),
    // and whether it covers the file's bytes; shown in every footer.
    QString signature;
    bool signatureValid = false;

    int QuestionCount() const;
};

// Groups questions into factors as the window's grid does and sums them.
void SetQuestions(Document& document, const std::vector<Question>& questions);

// The header, supplier and questions of a proposal's data.
Document FromModel(const TvxLicitacaoTecnicaProposta_Dados& model);

// The record of the open proposal as the window shows it: the tender from
// its data, the supplier and the questions given (as typed, as the answers
// table holds them), and its file as OpenProposal::Record says: a draft with
// `unsaved` changes, the fingerprint and signature line otherwise.
Document Of(const OpenProposal& proposal, const QString& supplierDocument,
            const QString& supplierName, const std::vector<Question>& questions, bool unsaved);

// The record of the open proposal as read: its own supplier and questions.
Document Of(const OpenProposal& proposal);

// The questions of an open answers table, as stored (read without moving).
std::vector<Question> QuestionsOf(const MemTable& table);

// The supplier's document as shown on paper: "CNPJ 11.222.333/0001-81",
// "CPF 123.456.789-09" (through Formatar_CPF_CNPJ), the text as it is when
// it is neither, "CPF/CNPJ não informado" when blank.
QString SupplierDocument(const QString& documento);

// True when a PDF written at `pdf` would take the place of the proposal file
// at `proposta` (the same path, or a link to it).
bool ReplacesProposal(const QString& pdf, const QString& proposta);

// The texts the document uses, for the tests.
inline constexpr char kDraftNotice[] =
    "RASCUNHO: há alterações não salvas. Este documento difere do arquivo salvo "
    "e não tem impressão digital.";
inline constexpr char kChangedOnDiskNotice[] =
    "RASCUNHO: o arquivo no disco mudou depois de aberto ou salvo no Ofertis. Este documento "
    "pode diferir dele e não tem impressão digital.";
inline constexpr char kFingerprintLabel[] = "SHA-256 do arquivo salvo:";

} // namespace ProposalReport
