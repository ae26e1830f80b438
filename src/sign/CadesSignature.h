#pragma once

#include "sign/Credential.h"
#include "sign/OpenSsl.h"
#include "sign/SignError.h"

#include <QByteArray>
#include <QString>

// Detached CAdES-BES signatures by the policy AD-RB v2.4: a CMS SignedData in
// DER whose signed attributes are contentType, messageDigest, signingTime,
// signingCertificateV2 and signaturePolicyIdentifier, with SHA-256, the
// signer's certificate and its available chain.
namespace CadesSignature {

// The signature of `content`; empty with `failure` set when it fails. It
// carries the signer's chain up to its root, root left out, from the
// credential and the bundled ICP-Brasil authorities.
QByteArray Sign(const QByteArray& content, Credential& credential, SignFailure& failure);

// `existing` with one more signer: a co-signature of the same bytes, made by
// the same rules. Refused when `existing` is not a detached signature whose
// every signer signed `content` (BadSignature, ContentChanged), or when the
// certificate signed it already (AlreadySigned).
QByteArray AddSigner(const QByteArray& existing, const QByteArray& content, Credential& credential,
                     SignFailure& failure);

// The certificates between `certificate` and its root, root excluded, found
// among `offered` and the bundled authorities, nearest first.
ossl::Certs ChainToRoot(X509* certificate, STACK_OF(X509) * offered);

// Where the signature of `file` goes: beside it, "NAME.Ofertis.p7s".
QString PathFor(const QString& file);

// Signs the exact bytes of `file` with a certificate fit for signing now, and
// writes the signature at PathFor(file) as a whole (nothing is left there on
// a failure). The file itself is never written.
SignFailure SignFile(const QString& file, Credential& credential);

} // namespace CadesSignature
