#pragma once

#include "sign/Certificate.h"
#include "sign/SignError.h"
#include "sign/SignSettings.h"
#include "sign/SignaturePolicy.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Where trusted roots are looked for when a signature's chain is checked.
struct TrustedRoots
{
    bool systemStore = true; // OpenSSL's default paths (Debian's ca-certificates)
    QString folder;          // extra roots, one or more PEM or DER certificates a file
    QString caFile;          // roots for one run (--ca-file)

    // The system store and the folder the settings name.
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
    QString chainDetail; // OpenSSL's text of why the chain fails

    bool Covers() const { return !failure; }
    bool PolicyIsAdRb() const;
    bool Trusted() const { return Covers() && chain == Chain::Trusted; }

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
// its chain reaches no trusted root); that it no longer matches, or is not
// valid, otherwise.
struct RecordLine
{
    QString text;
    bool valid = false;
};
RecordLine ForRecord(const QByteArray& content, const QString& file, const TrustedRoots& roots);

} // namespace SignatureVerifier
