#pragma once

#include "sign/Credential.h"
#include "sign/SignError.h"

#include <QByteArray>
#include <QString>

// Detached CAdES-BES signatures by the policy AD-RB v2.4: a CMS SignedData in
// DER whose signed attributes are contentType, messageDigest, signingTime,
// signingCertificateV2 and signaturePolicyIdentifier, with SHA-256, the
// signer's certificate and its available chain.
namespace CadesSignature {

// The signature of `content`; empty with `failure` set when it fails.
QByteArray Sign(const QByteArray& content, Credential& credential, SignFailure& failure);

// Where the signature of `file` goes: beside it, "NAME.Ofertis.p7s".
QString PathFor(const QString& file);

// Signs the exact bytes of `file` with a certificate fit for signing now, and
// writes the signature at PathFor(file) as a whole (nothing is left there on
// a failure). The file itself is never written.
SignFailure SignFile(const QString& file, Credential& credential);

} // namespace CadesSignature
