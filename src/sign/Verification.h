#pragma once

#include "sign/Certificate.h"
#include "sign/Revocation.h"
#include "sign/SignSettings.h"
#include "sign/TrustAnchors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// What a detached signature is worth, signer by signer, as a committee
// checks it: the policy it names enforced from the policy's own file, the
// chain ending at a trust point of that policy or at a configured anchor,
// and revocation checked against CRLs in force.

// From best to worst: a file's outcome is the worst of its signers'.
enum class Outcome
{
    Valid,               // "válida (ICP-Brasil, política AD-RB v2.x)"
    RevocationUnchecked, // valid and trusted, but no CRL in force could be had
    NoPolicy,            // a valid CMS/CAdES signature that no ICP-Brasil policy governs
    Untrusted,           // the chain reaches no trusted root (or not the policy's)
    Revoked,             // a certificate of the chain is revoked
    Invalid,             // a rule is broken: the file, a digest, a signature, an attribute...
};

// The outcome's own words, as every line starts: "válida", "revogado"...
QString OutcomeLabel(Outcome outcome);

struct SignerResult
{
    Outcome outcome = Outcome::Invalid;
    CertificateInfo signer;
    QDateTime signingTime; // UTC; invalid when the signature does not say
    QString policyOid;     // the policy the signature names; empty when none
    QString policyName;    // "AD-RB v2.4" when its rules were applied
    // The signature time-stamp, when the policy demands one and it holds:
    // the certificates and their revocation are judged at this time.
    QDateTime timeStampTime;    // UTC
    QString timeStampAuthority; // the authority's certificate's CN
    // Why, for every outcome but Valid: the rule broken, the issuer that
    // could not be found, the CRL that could not be had, what kind of
    // signature without a policy it is.
    QString detail;
    QString missingIssuer;       // Untrusted: the issuer that could not be found, when that is why
    QDateTime revokedAt;         // Revoked: when
    QString revokedHolder;       // Revoked: whose certificate (the signer's or an authority's)
    bool contentChanged = false; // Invalid because the file's bytes are not the signed ones
    bool crlChecked = false;     // revocation checked against CRLs in force

    // One line in Portuguese: the outcome, then why, e.g. "válida
    // (ICP-Brasil, política AD-RB v2.4)", "inválida: o arquivo foi alterado
    // depois de assinado", "revogado em 01/02/2026 10:00 (certificado de
    // FULANO)", "certificado não confiável: emissor não encontrado: AC X".
    QString Line() const;
    // The signer: "NOME (CPF 123.456.789-09)", or the name alone.
    QString Who() const;
    // "Assinado digitalmente por NOME (CPF …) em DATA, política AD-RB v2.4",
    // with a note when not valid and trusted: "(cadeia não verificada)",
    // "(revogado)", "(revogação não verificada)"...
    QString SignedLine() const;
    // "Carimbo do tempo: DATA HORA (AUTORIDADE)"; empty without a token.
    QString TimeStampLine() const;
};

struct Verification
{
    Outcome outcome = Outcome::Invalid; // the worst of the signers', or of the file
    QString detail;                     // the file's own failure (unreadable, not a signature)
    QList<SignerResult> signers;
    int crlDownloads = 0; // requests made for CRLs

    // The file's line: its outcome, with why when it failed as a whole.
    QString Line() const;
    // Every signer signed these very bytes and broke no rule (trust and
    // revocation aside): what a co-signature may be added to.
    bool Covers() const { return !signers.isEmpty() && outcome != Outcome::Invalid; }
};

// `ofertis --verify`'s exit code: 0 valid by its policy, trusted and not
// revoked per a CRL in force; 3 valid and trusted but revocation could not
// be checked; 1 anything else.
int ExitCode(const Verification& verification);

// What one verification is given: nothing is read from the settings.
struct VerifyRequest
{
    QByteArray content;   // the signed file's bytes
    QByteArray signature; // the detached signature (.p7s, DER)
    TrustSources trust;
    RevocationSources revocation;
    QString policiesFolder; // the policy files; empty: the bundled ones
    QDateTime at;           // the verification time; invalid: now

    // The bundled ICP-Brasil data with what the settings add: the extra
    // roots (Raizes=), the folder of CRLs (LCRs=) and whether CRLs may be
    // downloaded (BaixarLCR=sim).
    static VerifyRequest With(const SignSettings& settings);
};

namespace CadesVerifier {

Verification Verify(const VerifyRequest& request);

// Verify() of the bytes of `file` against the signature in `signatureFile`
// (`request`'s content and signature are replaced). When either cannot be
// read: no signer, Outcome::Invalid and why in `detail`.
Verification VerifyFiles(const QString& file, const QString& signatureFile, VerifyRequest request);

// The trust anchors and policy files of many verifications, loaded once (a
// committee's tally checks a thousand signatures against the same ones).
class LoadedTrust
{
public:
    // What Verify would load for `trust` and `policiesFolder` (empty: the
    // bundled policies).
    LoadedTrust(const TrustSources& trust, const QString& policiesFolder);
    ~LoadedTrust();
    LoadedTrust(const LoadedTrust&) = delete;
    LoadedTrust& operator=(const LoadedTrust&) = delete;

    struct Data;
    const Data& Get() const { return *data_; }

private:
    std::unique_ptr<Data> data_;
};

// Verify with `loaded` in place of the request's trust sources and policies
// folder, which are not read again.
Verification Verify(const VerifyRequest& request, const LoadedTrust& loaded);

} // namespace CadesVerifier
