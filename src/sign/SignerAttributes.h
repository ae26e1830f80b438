#pragma once

#include "sign/PolicyFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <openssl/cms.h>

// What a verifier reads from one SignerInfo of a CMS signature, and the
// rules it checks there. Each check returns the rule broken in Portuguese
// ("o atributo signingCertificateV2 não é do certificado do signatário"),
// empty when it holds.
namespace SignerAttributes {

inline constexpr const char* kContentType = "1.2.840.113549.1.9.3";
inline constexpr const char* kMessageDigest = "1.2.840.113549.1.9.4";
inline constexpr const char* kSigningTime = "1.2.840.113549.1.9.5";
inline constexpr const char* kSigningCertificate = "1.2.840.113549.1.9.16.2.12";
inline constexpr const char* kSigningCertificateV2 = "1.2.840.113549.1.9.16.2.47";
inline constexpr const char* kPolicyIdentifier = "1.2.840.113549.1.9.16.2.15";
inline constexpr const char* kTimeStampToken = "1.2.840.113549.1.9.16.2.14";

// The DER of the single value of a signed (or unsigned) attribute; empty
// when the attribute is absent. `count` tells how many values it has.
QByteArray Value(CMS_SignerInfo* signer, const char* oid, bool isSigned = true,
                 int* count = nullptr);

// Whether the attribute is there, by its dotted OID.
bool Has(CMS_SignerInfo* signer, const QString& oid, bool isSigned = true);

// A short name for an attribute's OID, for the rule broken.
QString AttributeName(const QString& oid);

// The signingTime attribute; invalid when absent or unreadable.
QDateTime SigningTime(CMS_SignerInfo* signer);

// The contentType and messageDigest attributes against the file's bytes:
// whether the digest is the content's is told apart through `changed`.
QString CheckContent(CMS_SignerInfo* signer, const QByteArray& content, bool& changed);

// signingCertificateV2 (or the older signingCertificate, `v2` false): its
// first certificate identifier must hash to the signer's certificate, and
// its issuerSerial, when present, name that certificate.
QString CheckSigningCertificate(const QByteArray& attributeDer, X509* signer, bool v2);

// The signature's algorithm (the SignerInfo's signature algorithm joined to
// its digest algorithm: rsaEncryption with SHA-256 is sha256WithRSAEncryption)
// and the key's length in bits. Empty OID, with `why`, when they disagree.
struct Algorithm
{
    QString oid;
    QString name; // OpenSSL's long name, for the rule broken
    int keyBits = 0;
};
Algorithm SignatureAlgorithm(CMS_SignerInfo* signer, X509* certificate, QString& why);

// The algorithm against a list of allowed ones: a policy's (named), or the
// program's own (`policyName` empty).
QString CheckAlgorithm(const Algorithm& algorithm, const QList<PolicyFile::AlgorithmRule>& allowed,
                       const QString& policyName = {});

// What the program allows when no policy says: SHA-2 with RSA of 2048 bits
// or more, ECDSA, Ed25519 and Ed448; never SHA-1.
QList<PolicyFile::AlgorithmRule> BaselineAlgorithms();

// The certificate's key usage allows signatures (digitalSignature or
// nonRepudiation), when it has one.
QString CheckKeyUsage(X509* certificate);

} // namespace SignerAttributes
