#pragma once

#include "sign/SignError.h"
#include "sign/TimeStampAuthority.h"
#include "sign/TimeStampCheck.h"
#include "sign/TrustAnchors.h"

#include <QByteArray>
#include <QList>

// Asks a time-stamp authority for an RFC 3161 token over HTTP (POST of an
// application/timestamp-query through OpenSSL's own client, bounded in time
// and size) and checks what it answers before anything uses it.
namespace TimeStampClient {

// A token over the SHA-256 of `value` (a signature's value), with a random
// nonce and the authority's certificate asked for; its DER in `token`. The
// answer must be granted and hold a token that passes
// TimeStampCheck::CheckToken now, with this request's nonce, its authority
// chained to `trustPoints` or a configured root of `anchors`. Each failure
// has its own cause: TimeStampUnreachable, TimeStampTimeout,
// TimeStampRefused, TimeStampTooLarge, and CheckToken's.
SignFailure Request(const TimeStampAuthority& authority, const QByteArray& value,
                    const TrustAnchors& anchors, const QList<QByteArray>& trustPoints,
                    QByteArray& token, TimeStampCheck::Stamp& stamp);

} // namespace TimeStampClient
