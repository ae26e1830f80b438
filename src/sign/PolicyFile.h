#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// A signature policy file (RFC 3125's SignaturePolicy, as ICP-Brasil's ITI
// publishes them in DER) read into the rules a verifier applies.
namespace PolicyFile {

// What a policy asks about revocation (RFC 3125's EnuRevReq).
enum class RevocationCheck
{
    Crl = 0,
    Ocsp = 1,
    Both = 2,
    Either = 3,
    None = 4,
    Other = 5,
};

// An algorithm a signer may use, with its shortest key in bits (0: any).
struct AlgorithmRule
{
    QString oid;
    int minKeyLength = 0;
};

struct Rules
{
    QString oid;              // signPolicyIdentifier
    QString hashAlgorithmOid; // signPolicyHashAlg
    // The hash a signature's signaturePolicyIdentifier must carry: the
    // file's signPolicyHash, checked against the one computed again over
    // signPolicyHashAlg and signPolicyInfo.
    QByteArray hash;
    QDateTime dateOfIssue;
    QDateTime signingNotBefore; // the signing period
    QDateTime signingNotAfter;  // invalid: open-ended
    QStringList mandatedSignedAttributes;
    QStringList mandatedUnsignedAttributes;
    // mandatedCertificateInfo: 0 none, 1 the signer's certificate, 2 the
    // full path must be in the signature.
    int mandatedCertificateInfo = 0;
    QList<QByteArray> trustPoints;          // DER certificates the signer's chain must end at
    QList<QByteArray> timeStampTrustPoints; // the same for time-stamp authorities
    RevocationCheck endCertificateRevocation = RevocationCheck::None;
    RevocationCheck caCertificateRevocation = RevocationCheck::None;
    QList<AlgorithmRule> signerAlgorithms; // empty: no constraint given

    // "AD-RB v2.4" for ICP-Brasil's CAdES policies, else the OID.
    QString Name() const;
    // Whether the period contains `time`.
    bool InSigningPeriod(const QDateTime& time) const;
};

// Reads a policy file. False, with why (Portuguese) when given, when it is
// not one: malformed DER, bytes after it, a missing part, or a hash that is
// not the one computed over its contents.
bool Parse(const QByteArray& der, Rules& rules, QString* why = nullptr);

// The hash over signPolicyHashAlg and signPolicyInfo, computed with the
// file's algorithm; empty when `der` is not a policy file.
QByteArray ComputedHash(const QByteArray& der);

// A policy's short name from its OID (2.16.76.1.7.1.T.M.N: T = 1 AD-RB,
// 2 AD-RT, 3 AD-RV, 4 AD-RC, 5 AD-RA; vM.N); the OID itself otherwise.
QString NameOf(const QString& oid);

} // namespace PolicyFile
