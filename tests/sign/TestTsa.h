#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A time-stamp authority for tests: the RFC 3161 answer to a request, its
// token a CMS SignedData over a TSTInfo made with OpenSSL's TS and CMS APIs,
// signed (with signingCertificateV2) by the test certificate `tsaPem`, whose
// key is beside it. Served by a LoopbackHttp handler.
namespace TestTsa {

enum class Behaviour
{
    Grant,
    Reject,       // the status rejection, no token
    WrongImprint, // a token over other bytes
    WrongNonce,   // a token answering another request
};

// The DER of the TimeStampResp, its token dated `time` (invalid: now);
// empty when `request` is not one.
QByteArray Answer(const QByteArray& request, const QString& tsaPem,
                  Behaviour behaviour = Behaviour::Grant, const QDateTime& time = {});

} // namespace TestTsa
