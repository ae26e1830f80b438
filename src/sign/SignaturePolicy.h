#pragma once

#include "sign/PolicyFile.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Signature policies: those Ofertis signs by (ICP-Brasil's AD-RB v2.4, and
// AD-RT v2.4 when a time-stamp authority is set; DOC-ICP-15.03), the signaturePolicyIdentifier
// attribute that names a policy, and the policy files the verifier reads its rules from.
namespace SignaturePolicy {

inline constexpr const char* kOid = "2.16.76.1.7.1.1.2.4";
inline constexpr const char* kUrl = "http://politicas.icpbrasil.gov.br/PA_AD_RB_v2_4.der";
inline constexpr const char* kName = "AD-RB v2.4";
// The SHA-256 hash the policy file embeds (over signPolicyHashAlg and
// signPolicyInfo), not the hash of the whole file.
inline constexpr const char* kHashHex =
    "1f3c904c44c392feef447e21faa7a04e85d9c0153346320f557b7042af5dcf13";
inline constexpr const char* kAttributeOid = "1.2.840.113549.1.9.16.2.15";

// A policy Ofertis signs by, as its signatures name it.
struct Signing
{
    const char* oid;
    const char* url;
    const char* name;
    const char* hashHex; // the hash the policy file embeds
};
inline constexpr Signing kAdRb{kOid, kUrl, kName, kHashHex};
// AD-RB plus the signature time-stamp (id-aa-signatureTimeStampToken).
inline constexpr Signing kAdRt{"2.16.76.1.7.1.2.2.4",
                               "http://politicas.icpbrasil.gov.br/PA_AD_RT_v2_4.der", "AD-RT v2.4",
                               "fa59dca6d9c0e808eb7397b2de800cce5b0e4da2c42e2e5ef2496a2ce6badcb7"};

QByteArray Hash();

// The DER of SignaturePolicyIdentifier (RFC 5126): the policy's OID, its hash
// with SHA-256, and the URL as an SPuri qualifier.
QByteArray IdentifierDer(const Signing& policy = kAdRb);

// What a SignaturePolicyIdentifier names.
struct Identified
{
    QString oid;
    QString hashAlgorithmOid;
    QByteArray hash;
    QString url;          // the SPuri qualifier, when there is one
    bool implied = false; // signaturePolicyImplied: no policy named
    bool valid = false;   // a well-formed explicit identifier, nothing after it
};
Identified Read(const QByteArray& identifierDer);

// The hash a policy file embeds, computed again with the file's own
// algorithm over the DER of its signPolicyHashAlg followed by its
// signPolicyInfo. Empty when `policyDer` is not a SignaturePolicy.
QByteArray EmbeddedHash(const QByteArray& policyDer);

// The policy files of a folder (every *.der file that is one), each under
// its OID; files that are not policies are left out.
QMap<QString, PolicyFile::Rules> LoadFolder(const QString& folder);

} // namespace SignaturePolicy
