#pragma once

#include "sign/TrustAnchors.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <openssl/cms.h>

// The signature time-stamp a policy may demand (AD-RT's unsigned attribute
// id-aa-signatureTimeStampToken): a time-stamp authority's token over the
// signature's value, checked with OpenSSL's TS API.
namespace TimeStampCheck {

// The rule broken in Portuguese, empty when the token holds: its signature
// and its authority's chain (up to the anchors, the policy's time-stamp
// trust points among them) verify, and it stamps this signature's value.
QString Check(const QByteArray& tokenDer, CMS_SignerInfo* signer, const TrustAnchors& anchors,
              const QList<QByteArray>& trustPoints, const QDateTime& at);

} // namespace TimeStampCheck
