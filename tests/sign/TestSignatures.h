#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <openssl/crypto.h>

// Detached CMS signatures made the way other programs (or forgers) make
// them, with OpenSSL's CMS API: every attribute chosen by the test, so that
// each rule of the verifier meets a signature that breaks it.
namespace TestSignatures {

struct Signer
{
    QString pem; // the signer's certificate (PEM) and its key beside it (.key)
    QString digest = QStringLiteral("SHA256");
    bool signedAttributes = true;   // false: a signature over the content itself
    bool signingCertificate = true; // signingCertificateV2 of the signer (CMS_CADES)
    QString signingCertificateOf;   // the PEM whose ESSCertIDv2 goes in instead
    QString issuerSerialOf;         // an issuerSerial naming this PEM's certificate instead
    // The signaturePolicyIdentifier: none when the OID is empty.
    QString policyOid;
    QByteArray policyHash; // SHA-256, as given
    QString policyUrl;
    QDateTime signingTime; // invalid: now
};

// AD-RB v2.3 and v2.4 as a signer names them, in literals: the OID, the hash
// embedded in the policy file, and the URL.
Signer AdRb(const QString& pem, const QString& version);
// AD-RT v2.4 the same way.
Signer AdRt(const QString& pem);

// The DER of a detached signature of `content` by every signer, carrying
// the certificates of `extraCertificates` (PEM files) and the CRLs of
// `crls` (DER files). Empty on a failure.
QByteArray Make(const QByteArray& content, const QList<Signer>& signers,
                const QStringList& extraCertificates = {}, const QStringList& crls = {});

// `signature` with a signature time-stamp token (the unsigned attribute
// id-aa-signatureTimeStampToken) on every signer, made with OpenSSL's TS API
// by the time-stamp authority of `tsaPem` (its key beside it) over the
// signer's signature value, or over `otherValue` when given.
QByteArray TimeStamped(const QByteArray& signature, const QString& tsaPem,
                       const QByteArray& otherValue = {});

// A DER element: `tag`, its length, `content`.
QByteArray Tlv(unsigned char tag, const QByteArray& content);

// The DER `encode` (an OpenSSL i2d_ function) gives of `object`; empty when
// it fails.
template <typename T, typename Encode> QByteArray Der(T* object, Encode encode)
{
    unsigned char* out = nullptr;
    const int length = encode(object, &out);
    if (length <= 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    return bytes;
}

} // namespace TestSignatures
