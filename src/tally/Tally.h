#pragma once

#include "model/ProposalData.h"
#include "sign/Revocation.h"
#include "sign/TrustAnchors.h"
#include "sign/Verification.h"
#include "tally/Questionnaire.h"
#include "tally/TallyRow.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct SignSettings;

// The committee's check and tally of returned proposal files against the
// file the entity handed out: one file at a time, each opened read-only,
// checked, and kept as a row; then the checks across files and the ranking.
namespace Tally {

// Where the signatures' trust and revocation lists come from.
struct Options
{
    TrustSources trust = TrustSources::Bundled();
    RevocationSources revocation;
    QString policiesFolder; // empty: the bundled policies
    QDateTime at;           // the verification time; invalid: now

    // The bundled roots plus what the settings add.
    static Options From(const SignSettings& settings);
};

// The proposal the entity handed out, as the returned files are held to it.
struct Original
{
    QString path;
    QString sha256;
    TvxLicitacaoTecnicaProposta_Dados data;
    QList<Questionnaire::Factor> factors;

    // Opens `path`; false with the window's text and the cause in *error.
    bool Open(const QString& path, QString* error);
};

// The returned files named by `inputs`: each file as given, each folder's
// ".Ofertis" files (not its subfolders) sorted by name; the same file named
// twice counts once, and the original is left out. A folder that cannot be
// listed is kept as a path, so that its row says why.
QStringList Inputs(const QStringList& inputs, const QString& original);

// Checks the returned file at `path` against `original`; with `loaded`, its
// signature against those anchors and policies, loaded once for many files.
TallyRow Check(const QString& path, const Original& original, const Options& options,
               const CadesVerifier::LoadedTrust* loaded = nullptr);

// The rows of a tally, checked one by one, with the checks across them.
class Result
{
public:
    explicit Result(const Original& original) : original_(original) {}

    // Adds a checked row: the same SHA-256 or the same supplier's document
    // as an earlier row is noted on both.
    void Add(TallyRow row);
    // Ranks the apt rows by total, ties sharing a place, and orders the rows:
    // the ranked ones first, then the others in the order they were added.
    void Rank();

    const Original& OriginalFile() const { return original_; }
    const QList<TallyRow>& Rows() const { return rows_; }
    QDateTime madeAt; // when the tally was made

private:
    const Original& original_;
    QList<TallyRow> rows_;
    QHash<QString, qsizetype> bySha_;
    QHash<QString, qsizetype> byDocument_;
};

// The whole run: every input checked against the original, in order;
// `progress`, when given, is told of each file before it is checked.
void Run(Result& result, const QStringList& files, const Options& options,
         const std::function<void(int done, int total, const QString& file)>& progress = {});

// "123.456.789-09" or "11.222.333/0001-81" when `document` is a valid CPF or
// CNPJ (alphanumeric included) in any of the forms a file holds; the kind in
// *kind ("CPF", "CNPJ"). Empty when it is neither.
QString ValidDocument(const QString& document, QString* kind = nullptr);

} // namespace Tally
