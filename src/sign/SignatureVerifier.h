#pragma once

#include "sign/Certificate.h"
#include "sign/SignError.h"
#include "sign/SignSettings.h"
#include "sign/SignaturePolicy.h"
#include "sign/Verification.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Today's callers' view of a verification (the window's "Verificar
// assinatura…", `--verify`, the record's line): one SignatureCheck made from
// CadesVerifier's result for the file's worst signer. Trust is the bundled
// ICP-Brasil roots plus these anchors; never the system's TLS store.
struct TrustedRoots
{
    QString folder; // extra roots, one or more PEM or DER certificates a file
    QString caFile; // roots for one run (--ca-file)

    // The folder the settings name.
    static TrustedRoots From(const SignSettings& settings);
};

// What a detached signature says about a file.
struct SignatureCheck
{
    enum class Chain
    {
        Unchecked, // the signature itself failed
        Trusted,   // reaches a trusted root
        NoRoot,    // no trusted root found for it: "cadeia não verificada"
        Invalid,   // a root was found but the chain fails (expired, revoked...)
    };

    SignFailure failure; // None when the signature is valid and covers the file
    CertificateInfo signer;
    QDateTime signingTime; // UTC
    SignaturePolicy::Identified policy;
    Chain chain = Chain::Unchecked;
    QString chainDetail; // why the chain fails
    Verification verification;
    SignerResult result; // the signer this check shows (the worst one)

    bool Covers() const { return !failure; }
    // The signature's rules applied from an AD-RB policy file (v2.3, v2.4).
    bool PolicyIsAdRb() const;
    // Valid by its policy and trusted (revocation aside).
    bool Trusted() const;

    // "Assinado digitalmente por NOME (CPF …) em DATA, política AD-RB v2.4".
    QString Line() const;
    // What `ofertis --verify` prints, one fact a line.
    QString Report() const;
};

namespace SignatureVerifier {

SignatureCheck Check(const QByteArray& content, const QByteArray& signature,
                     const TrustedRoots& roots);

// Check() of the file's current bytes against the signature file.
SignatureCheck CheckFile(const QString& file, const QString& signatureFile,
                         const TrustedRoots& roots);

// What the printed record says of the signature beside `file`
// (NAME.Ofertis.p7s) for the file's bytes `content` (the record's own):
// nothing when there is none; Line() when it covers them (with a note when
// it is not valid and trusted); that it no longer matches, or is not valid,
// otherwise.
struct RecordLine
{
    QString text;
    bool valid = false;
};
RecordLine ForRecord(const QByteArray& content, const QString& file, const TrustedRoots& roots);

} // namespace SignatureVerifier
