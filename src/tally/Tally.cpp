/*
 * Checks each returned proposal file against the original and collects the results for the tally.
 * Check opens the file, compares its tender and questionnaire with the original, and sums its
 * scores by the original's factors. It then reads the bytes again, confirms that they hash to what
 * was opened, and verifies the signature file beside it over those same bytes. Result::Add keeps
 * each row and notes a repeated SHA-256 or supplier document on both rows. Rank then reorders the
 * rows and clears the lookup tables. Run calls Add for every file, in order, before it calls Rank.
 */
#include "tally/Tally.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "document/OpenProposal.h"
#include "file/SafeFile.h"
#include "model/ProposalMessages.h"
#include "rtl/Exceptions.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/SignSettings.h"
#include "sign/SignatureFiles.h"
#include "sign/Verification.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace Tally {
namespace {

// The most lines of one kind a row lists: a hostile file with a million
// questions out of bounds gets a count, not a million reasons.
constexpr int kMaxListed = 20;

// Adds one reason made of the heading and at most kMaxListed lines joined by "; ". For 25 lines,
// the first 20 are shown, followed by "e mais 5". An empty list adds nothing, so it never makes a
// row unfit on its own.
void AddListed(QStringList& reasons, const QString& heading, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QStringList shown = lines.mid(0, kMaxListed);
    if (lines.size() > kMaxListed)
        shown << QStringLiteral("e mais %1").arg(lines.size() - kMaxListed);
    reasons << heading + shown.join(QStringLiteral("; "));
}

// Only these two outcomes leave the row apt; any other verification outcome adds a reason.
bool ByPolicy(Outcome outcome)
{
    return outcome == Outcome::Valid || outcome == Outcome::RevocationUnchecked;
}

QString Hex(const QByteArray& hash)
{
    // An empty hash gives an empty string, and Check relies on that to detect an identity it could
    // not compute.
    return QString::fromLatin1(hash.toHex());
}

// Builds the signer's text: holder name, then the document in parentheses, then the responsible
// person. A CPF of exactly 11 characters is punctuated, so "12345678909" becomes "123.456.789-09".
// A CPF of any other length is shown unchanged.
QString Who(const CertificateInfo& info)
{
    QString who = info.holderName;
    if (!info.DocumentText().isEmpty())
        who += QStringLiteral(" (") + info.DocumentText() + QLatin1Char(')');
    if (!info.names.responsibleName.isEmpty() || !info.names.responsibleCpf.isEmpty()) {
        QString cpf = info.names.responsibleCpf;
        if (cpf.size() == 11)
            cpf = QStringLiteral("%1.%2.%3-%4")
                      .arg(cpf.mid(0, 3), cpf.mid(3, 3), cpf.mid(6, 3), cpf.mid(9, 2));
        who += QStringLiteral(", responsável %1").arg(info.names.responsibleName);
        if (!cpf.isEmpty())
            who += QStringLiteral(" (CPF %1)").arg(cpf);
    }
    return who;
}

// The signature beside the file, checked over `bytes`, the very bytes read.
void CheckSignature(TallyRow& row, const QByteArray& bytes, const Options& options,
                    const CadesVerifier::LoadedTrust* loaded)
{
    // A missing or unreadable signature adds a reason and returns with signerIs still Nobody and
    // the signer text empty.
    const QString path = CadesSignature::PathFor(row.path);
    if (!QFileInfo::exists(path)) {
        row.signature = QStringLiteral("ausente");
        row.reasons << QStringLiteral("sem assinatura digital (%1 não encontrado)")
                           .arg(QFileInfo(path).fileName());
        return;
    }
    QByteArray signature;
    QString why;
    if (!SignatureFiles::Read(path, signature, &why)) {
        row.signature = QStringLiteral("ilegível");
        row.reasons << QStringLiteral("assinatura ilegível: ") + why;
        return;
    }
    VerifyRequest request;
    request.content = bytes;
    request.signature = signature;
    request.trust = options.trust;
    request.revocation = options.revocation;
    request.policiesFolder = options.policiesFolder;
    request.at = options.at;
    // The preloaded anchors and policies are used when Run supplies them.
    const Verification verification =
        loaded ? CadesVerifier::Verify(request, *loaded) : CadesVerifier::Verify(request);
    // The verifier's line is stored even when the signature passes, so every checked row shows it.
    row.signature = verification.Line();
    if (!ByPolicy(verification.outcome))
        row.reasons << QStringLiteral("assinatura: ") + verification.Line();
    // Without signers, the signer text stays empty and signerIs stays Nobody.
    if (verification.signers.isEmpty())
        return;

    // The signer who speaks for the supplier: its own certificate, else a
    // person's e-CPF for a company, else whoever signed worst.
    const bool company = DocumentKey(row.document).size() == 14;
    const SignerResult* chosen = nullptr;
    // The first signer whose certificate matches the supplier's document wins and ends the loop.
    // For a company, the first signer with a CPF and no CNPJ is remembered as a representative,
    // but the loop goes on, so a later matching signer still replaces it.
    for (const SignerResult& signer : verification.signers) {
        if (MatchesDocument(signer.signer, row.document)) {
            chosen = &signer;
            row.signerIs = TallyRow::SignerIs::Supplier;
            break;
        }
        if (company && signer.signer.names.cnpj.isEmpty() && !signer.signer.names.cpf.isEmpty() &&
            !chosen) {
            chosen = &signer;
            row.signerIs = TallyRow::SignerIs::Representative;
        }
    }
    if (!chosen) {
        // Falls back to the first signer whose own outcome equals the overall outcome, or to the
        // first signer when none does.
        chosen = &verification.signers.front();
        for (const SignerResult& signer : verification.signers) {
            if (signer.outcome == verification.outcome) {
                chosen = &signer;
                break;
            }
        }
        row.signerIs = TallyRow::SignerIs::Other;
    }
    row.signer = Who(chosen->signer);
    if (row.signerIs == TallyRow::SignerIs::Representative)
        row.signer += QStringLiteral(", representante da empresa (e-CPF): poderes a conferir");
    // A signer who is neither the supplier nor a representative makes the row unfit. The reason
    // shows the supplier's validated document, or "documento inválido" when there is none.
    if (row.signerIs == TallyRow::SignerIs::Other) {
        const QString supplier = ValidDocument(row.document);
        row.reasons << QStringLiteral("assinada por %1, que não é o fornecedor (%2)")
                           .arg(row.signer, supplier.isEmpty()
                                                ? QStringLiteral("documento inválido")
                                                : supplier);
    }
}

void CheckContent(TallyRow& row, const TvxLicitacaoTecnicaProposta_Dados& data,
                  const Original& original)
{
    // The original's questions are the reference throughout: returned maxima and factors are never
    // trusted.
    const auto& questions = original.data.Respostas;
    AddListed(row.reasons, QStringLiteral("outra licitação: "),
              Questionnaire::TenderDifferences(original.data, data));
    AddListed(row.reasons, QStringLiteral("questionário diferente do original: "),
              Questionnaire::Differences(questions, data.Respostas));

    // Scores against the original's maxima, summed by the original's factors.
    QHash<int, qsizetype> factorIndex;
    // Maps each of the original's factor codes to its position, which is also its column in
    // factorSums.
    for (qsizetype i = 0; i < original.factors.size(); ++i)
        factorIndex.insert(original.factors.at(i).code, i);
    row.factorSums = QList<qint64>(original.factors.size(), 0);
    // Matching gives, for each returned question, its index among the original's questions, or a
    // negative value when none matches; such questions are not scored.
    const QList<int> matching = Questionnaire::Matching(questions, data.Respostas);
    QStringList outOfBounds;
    for (int i = 0; i < data.Respostas.Count(); ++i) {
        const int at = matching.at(i);
        if (at < 0)
            continue;
        const auto& question = data.Respostas.Items(i);
        // The maximum comes from the original, so raising it in the returned file has no effect.
        // For a maximum of 10, a score of 11 yields "questão X com 11 (de 0 a 10)". The score is
        // still added to the sums, but the reason makes the row unfit.
        const int maximum = questions.Items(at).PontuacaoMaxima;
        if (question.PontuacaoFornecedor < 0 || question.PontuacaoFornecedor > maximum)
            outOfBounds << QStringLiteral("questão %1 com %2 (de 0 a %3)")
                               .arg(Questionnaire::QuestionName(question))
                               .arg(question.PontuacaoFornecedor)
                               .arg(maximum);
        row.factorSums[factorIndex.value(question.CodFator)] += question.PontuacaoFornecedor;
        row.total += question.PontuacaoFornecedor;
    }
    AddListed(row.reasons, QStringLiteral("pontuação fora dos limites: "), outOfBounds);

    row.supplier = data.NomeFornecedor;
    row.document = data.DocumentoFornecedor;
    // The validated, formatted document replaces the file's text only when it is valid; otherwise
    // the raw text stays in row.document for the report.
    const QString document = ValidDocument(data.DocumentoFornecedor, &row.documentKind);
    if (data.DocumentoFornecedor.trimmed().isEmpty())
        row.reasons << QStringLiteral("CPF/CNPJ do fornecedor não informado");
    else if (document.isEmpty())
        row.reasons << QStringLiteral("CPF/CNPJ do fornecedor inválido: ") +
                           data.DocumentoFornecedor;
    else
        row.document = document;
    if (data.NomeFornecedor.trimmed().isEmpty())
        row.reasons << QStringLiteral("nome do fornecedor não informado");
}

// Tries CNPJ first and then CPF. An EConvertError from a validator counts as "not this kind".
// *kind is written only on success and must not be null.
bool Valid(const QString& document, QString* kind)
{
    TvxValidacaoCnpj cnpj(false);
    try {
        if (cnpj.Validar(document)) {
            *kind = QStringLiteral("CNPJ");
            return true;
        }
    } catch (const EConvertError&) {
    }
    TvxValidacaoCpf cpf(false);
    try {
        if (cpf.Validar(document)) {
            *kind = QStringLiteral("CPF");
            return true;
        }
    } catch (const EConvertError&) {
    }
    return false;
}

} // namespace

// Starts from the defaults, including the bundled trust, and copies only the roots folder, the
// revocation-list folder and the download flag. policiesFolder and at keep their defaults.
Options Options::From(const SignSettings& settings)
{
    Options options;
    options.trust.rootsFolder = settings.rootsFolder;
    options.revocation.crlFolder = settings.crlFolder;
    options.revocation.download = settings.downloadCrl;
    return options;
}

// *error must not be null. On failure, none of the fields is changed.
bool Original::Open(const QString& file, QString* error)
{
    OpenProposal proposal;
    if (!proposal.Open(file)) {
        *error = ProposalMessages::OpenFailed() + QLatin1Char('\n') + proposal.ErrorString();
        return false;
    }
    if (proposal.Outdated()) {
        *error = ProposalMessages::Outdated();
        return false;
    }
    path = file;
    sha256 = Hex(proposal.Identity().sha256);
    data = proposal.Data();
    factors = Questionnaire::FactorsOf(data.Respostas);
    return true;
}

// First accepts the trimmed text as it is. Otherwise it accepts only a bare key of 11 or 14
// characters, meaning the text holds nothing that DocumentKey removes. That key is formatted and
// validated again. For example, "12345678909" is formatted, checked, and returned punctuated.
// `found` absorbs the kind when the caller passes no pointer.
QString ValidDocument(const QString& document, QString* kind)
{
    QString found;
    const QString text = document.trimmed();
    if (Valid(text, kind ? kind : &found))
        return text;
    // Bare digits (or letters and digits), as another program may write them.
    const QString key = DocumentKey(text);
    if (key != text || (key.size() != 11 && key.size() != 14))
        return {};
    try {
        const QString formatted = Formatar_CPF_CNPJ(key);
        if (Valid(formatted, kind ? kind : &found))
            return formatted;
    } catch (const EConvertError&) {
    }
    return {};
}

QStringList Inputs(const QStringList& inputs, const QString& original)
{
    // Uses the canonical path when the file exists, so links and relative names compare equal;
    // otherwise it uses the absolute path.
    const auto identity = [](const QFileInfo& info) {
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    // Seeding with the original drops it from the inputs, however it is named.
    QSet<QString> seen{identity(QFileInfo(original))};
    QStringList files;
    const auto add = [&](const QFileInfo& info, const QString& path) {
        if (!seen.contains(identity(info))) {
            seen.insert(identity(info));
            files << path;
        }
    };
    for (const QString& input : inputs) {
        const QFileInfo info(input);
        // A path that is not a folder is kept even if it does not exist, so its row reports why it
        // cannot be opened.
        if (!info.isDir()) {
            add(info, input);
            continue;
        }
        const QDir folder(input);
        if (!folder.isReadable()) {
            // An unreadable folder bypasses the duplicate check and becomes a path, which Check
            // reports.
            files << input;
            continue;
        }
        const QFileInfoList found = folder.entryInfoList({QStringLiteral("*.Ofertis")},
                                                         QDir::Files | QDir::Hidden, QDir::Name);
        for (const QFileInfo& file : found)
            add(file, folder.filePath(file.fileName()));
    }
    return files;
}

TallyRow Check(const QString& path, const Original& original, const Options& options,
               const CadesVerifier::LoadedTrust* loaded)
{
    TallyRow row;
    row.path = path;
    row.fileName = QFileInfo(path).fileName();
    // Sized before any early return, so even unopened rows have one sum per factor column.
    row.factorSums = QList<qint64>(original.factors.size(), 0);
    if (QFileInfo(path).isDir()) {
        row.reasons << QStringLiteral("não abre: a pasta não pôde ser lida");
        return row;
    }
    try {
        OpenProposal proposal;
        const bool opened = proposal.Open(path);
        // The hash is taken even when opening fails, so identical unreadable files can still be
        // matched. When the identity is empty, the bytes are hashed directly, and a read error
        // leaves the hash empty.
        row.sha256 = Hex(proposal.Identity().sha256);
        if (!opened) {
            row.reasons << QStringLiteral("não abre: ") + proposal.ErrorString();
            if (row.sha256.isEmpty()) {
                try {
                    row.sha256 = Hex(QCryptographicHash::hash(SafeFile::ReadWhole(path),
                                                              QCryptographicHash::Sha256));
                } catch (const EFileError&) {
                }
            }
            return row;
        }
        row.opened = true;
        // An outdated file gets a one-line reason, but its content is still checked so that every
        // reason is listed.
        if (proposal.Outdated())
            row.reasons << ProposalMessages::Outdated().replace(QLatin1Char('\n'),
                                                                QLatin1Char(' '));
        CheckContent(row, proposal.Data(), original);

        // The signature covers the very bytes whose content was checked.
        QByteArray bytes;
        try {
            bytes = SafeFile::ReadWhole(path);
        } catch (const EFileError& error) {
            row.reasons << error.Message();
            return row;
        }
        // The bytes are compared with the identity of the opened file. A change between opening
        // and reading stops the check, because the signature would otherwise cover different
        // content.
        if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) !=
            proposal.Identity().sha256) {
            row.reasons << QStringLiteral("o arquivo foi alterado enquanto era conferido");
            return row;
        }
        CheckSignature(row, bytes, options, loaded);
    } catch (const std::bad_alloc&) {
        row.reasons << QStringLiteral("o arquivo é grande demais: falta memória para conferi-lo");
    } catch (const std::exception& error) {
        row.reasons << QString::fromUtf8(error.what());
    }
    return row;
}

void Result::Add(TallyRow row)
{
    // The row's position once it is appended; the lookup tables store it.
    const qsizetype index = rows_.size();
    if (!row.sha256.isEmpty()) {
        const auto same = bySha_.constFind(row.sha256);
        // Only the first row with a given hash is indexed, so each later duplicate is noted
        // against that first row. Both rows become unfit.
        if (same != bySha_.constEnd()) {
            TallyRow& first = rows_[*same];
            row.reasons << QStringLiteral("arquivo idêntico a %1").arg(first.fileName);
            first.reasons << QStringLiteral("arquivo idêntico a %1").arg(row.fileName);
        } else {
            bySha_.insert(row.sha256, index);
        }
    }
    const QString key = DocumentKey(row.document);
    // Duplicate suppliers are looked for only among opened rows with a non-empty document key.
    // Each row's note shows its own document text.
    if (row.opened && !key.isEmpty()) {
        const auto same = byDocument_.constFind(key);
        if (same != byDocument_.constEnd()) {
            TallyRow& first = rows_[*same];
            const QString text = QStringLiteral("o mesmo fornecedor (%1) também em %2");
            row.reasons << text.arg(row.document, first.fileName);
            first.reasons << text.arg(first.document, row.fileName);
        } else {
            byDocument_.insert(key, index);
        }
    }
    rows_.append(std::move(row));
}

void Result::Rank()
{
    QList<TallyRow> apt, others;
    for (TallyRow& row : rows_)
        (row.Apt() ? apt : others).append(std::move(row));
    // The sort is stable, so rows with equal totals keep the order in which they were added.
    std::stable_sort(apt.begin(), apt.end(),
                     [](const TallyRow& a, const TallyRow& b) { return a.total > b.total; });
    for (qsizetype i = 0; i < apt.size(); ++i) {
        TallyRow& row = apt[i];
        // Equal totals share the earlier place and the next distinct total takes its position.
        // Totals 10, 10, 8 give ranks 1, 1, 3. A row is tied when either neighbour has the same
        // total.
        row.rank = (i > 0 && apt.at(i - 1).total == row.total) ? apt.at(i - 1).rank : int(i + 1);
        row.tie = (i > 0 && apt.at(i - 1).total == row.total) ||
                  (i + 1 < apt.size() && apt.at(i + 1).total == row.total);
    }
    for (TallyRow& row : others) {
        row.rank = 0;
        row.tie = false;
    }
    rows_ = apt + others;
    // The stored positions no longer match the reordered rows. After Rank, Add cannot detect
    // duplicates of rows added earlier.
    bySha_.clear();
    byDocument_.clear();
}

void Run(Result& result, const QStringList& files, const Options& options,
         const std::function<void(int done, int total, const QString& file)>& progress)
{
    // The anchors and policies once for every file.
    const CadesVerifier::LoadedTrust loaded(options.trust, options.policiesFolder);
    for (qsizetype i = 0; i < files.size(); ++i) {
        // `done` counts the files already checked, so the first call reports 0.
        if (progress)
            progress(int(i), int(files.size()), files.at(i));
        result.Add(Check(files.at(i), result.OriginalFile(), options, &loaded));
    }
    result.Rank();
}

} // namespace Tally
