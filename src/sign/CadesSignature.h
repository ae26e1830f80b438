#pragma once

#include "sign/Credential.h"
#include "sign/OpenSsl.h"
#include "sign/SignError.h"
#include "sign/TimeStampAuthority.h"
#include "sign/TrustAnchors.h"

#include <QByteArray>
#include <QString>

// Detached CAdES-BES signatures by the policy AD-RB v2.4: a CMS SignedData in
// DER whose signed attributes are contentType, messageDigest, signingTime,
// signingCertificateV2 and signaturePolicyIdentifier, with SHA-256, the
// signer's certificate and its available chain. With a time-stamp authority,
// AD-RT v2.4: the same, naming that policy, plus the authority's token over
// the signature's value as the unsigned attribute
// id-aa-signatureTimeStampToken.
namespace CadesSignature {

struct SignOptions
{
    TimeStampAuthority timeStamp; // no URL: AD-RB v2.4
    // What the authority's chain must reach: the time-stamp trust points of
    // AD-RT's policy file (in the bundle's folder) or a configured root.
    TrustSources trust = TrustSources::Bundled();
};

// The signature of `content`; empty with `failure` set when it fails. It
// carries the signer's chain up to its root, root left out, from the
// credential and the bundled ICP-Brasil authorities. A failure of the
// time-stamp authority fails the whole signature.
QByteArray Sign(const QByteArray& content, Credential& credential, SignFailure& failure,
                const SignOptions& options = {});

// `existing` with one more signer: a co-signature of the same bytes, made by
// the same rules. Refused when `existing` is not a detached signature whose
// every signer signed `content` (BadSignature, ContentChanged), or when the
// certificate signed it already (AlreadySigned).
QByteArray AddSigner(const QByteArray& existing, const QByteArray& content, Credential& credential,
                     SignFailure& failure, const SignOptions& options = {});

// The certificates between `certificate` and its root, root excluded, found
// among `offered` and the bundled authorities, nearest first.
ossl::Certs ChainToRoot(X509* certificate, STACK_OF(X509) * offered);

// Where the signature of `file` goes: beside it, "NAME.Ofertis.p7s".
QString PathFor(const QString& file);

// Signs the exact bytes of `file` with a certificate fit for signing now, and
// writes the signature at PathFor(file) as a whole (nothing is left there on
// a failure). The file itself is never written.
SignFailure SignFile(const QString& file, Credential& credential, const SignOptions& options = {});

} // namespace CadesSignature
