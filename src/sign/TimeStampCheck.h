#pragma once

#include "sign/SignError.h"
#include "sign/TrustAnchors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <openssl/cms.h>
#include <openssl/pkcs7.h>

// RFC 3161 time-stamp tokens (the unsigned attribute
// id-aa-signatureTimeStampToken of AD-RT signatures), checked with OpenSSL's
// TS API: by the client that asks an authority for one, and by the verifier.
namespace TimeStampCheck {

// What a token holds, once checked.
struct Stamp
{
    QDateTime time;    // genTime, UTC
    QString authority; // the authority's certificate's CN
};

// The token's rules in order: it is a token (TimeStampInvalid), it stamps
// `stamped` by its imprint's digest (TimeStampWrongImprint), it carries
// `nonce` when one is given (TimeStampWrongNonce), its authority's
// certificate has the critical timeStamping extended key usage and nothing
// else (TimeStampNotAuthority), that certificate's chain at `at` ends at one
// of `trustPoints` or at a configured root of `anchors` (TimeStampUntrusted),
// and its signature verifies (TimeStampInvalid).
SignFailure CheckToken(PKCS7* token, const QByteArray& stamped, const TrustAnchors& anchors,
                       const QList<QByteArray>& trustPoints, const QDateTime& at, Stamp& stamp,
                       const ASN1_INTEGER* nonce = nullptr);

// The verifier's check of a signer's token over its signature value: the
// rule broken in Portuguese, empty when it holds (`stamp` then filled).
QString Check(const QByteArray& tokenDer, CMS_SignerInfo* signer, const TrustAnchors& anchors,
              const QList<QByteArray>& trustPoints, const QDateTime& at, Stamp& stamp);

} // namespace TimeStampCheck
