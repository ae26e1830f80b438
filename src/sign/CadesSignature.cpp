#include "sign/CadesSignature.h"

#include "sign/Certificate.h"
#include "sign/OpenSsl.h"
#include "sign/SignatureFiles.h"
#include "sign/SignaturePolicy.h"

#include <algorithm>
#include <vector>

namespace CadesSignature {

namespace {

constexpr unsigned kFlags = CMS_PARTIAL | CMS_DETACHED | CMS_BINARY;
constexpr unsigned kSignerFlags = kFlags | CMS_CADES | CMS_NOSMIMECAP;

QByteArray DerLength(qsizetype length)
{
    if (length < 0x80)
        return QByteArray(1, static_cast<char>(length));
    QByteArray digits;
    for (qsizetype rest = length; rest > 0; rest >>= 8)
        digits.prepend(static_cast<char>(rest & 0xff));
    return static_cast<char>(0x80 | digits.size()) + digits;
}

// The DER of the signed attributes as they are signed: a SET OF in DER order.
QByteArray SignedAttributesDer(const CMS_SignerInfo* signer)
{
    std::vector<QByteArray> attributes;
    for (int i = 0; i < CMS_signed_get_attr_count(signer); ++i)
        attributes.push_back(ossl::Der(CMS_signed_get_attr(signer, i), i2d_X509_ATTRIBUTE));
    std::sort(attributes.begin(), attributes.end());
    QByteArray content;
    for (const QByteArray& attribute : attributes)
        content += attribute;
    return '\x31' + DerLength(content.size()) + content;
}

// What CMS_final does, with the signature made by the credential's token.
bool FinishOutside(CMS_ContentInfo* cms, CMS_SignerInfo* signer, const QByteArray& content,
                   Credential& credential, SignFailure& failure)
{
    const QByteArray digest = ossl::Sha256(content);
    const ossl::Time now(X509_gmtime_adj(nullptr, 0));
    if (CMS_signed_get_attr_by_NID(signer, NID_pkcs9_contentType, -1) < 0 &&
        CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                    OBJ_nid2obj(NID_pkcs7_data), -1) <= 0)
        return false;
    if (!now ||
        CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                    digest.constData(), static_cast<int>(digest.size())) <= 0 ||
        CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, now->type, now.get(), -1) <= 0)
        return false;
    QByteArray signature;
    failure = credential.SignData(SignedAttributesDer(signer), signature);
    if (failure)
        return false;
    return CMS_set_detached(cms, 1) &&
           ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), signature.constData(),
                           static_cast<int>(signature.size()));
}

// The policy's signer constraints name sha256WithRSAEncryption, where OpenSSL
// writes rsaEncryption; the value signed is the same.
void NameRsaSignature(CMS_SignerInfo* signer, const X509* certificate)
{
    const EVP_PKEY* key = X509_get0_pubkey(certificate);
    X509_ALGOR* algorithm = nullptr;
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, nullptr, &algorithm);
    if (key && algorithm && EVP_PKEY_is_a(key, "RSA"))
        X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256WithRSAEncryption), V_ASN1_NULL, nullptr);
}

} // namespace

QByteArray Sign(const QByteArray& content, Credential& credential, SignFailure& failure)
{
    ossl::LoadProviders();
    failure = {};
    X509* certificate = credential.Certificate();
    const ossl::Cms cms(CMS_sign(nullptr, nullptr, credential.Chain(), nullptr, kFlags));
    EVP_PKEY* key =
        credential.PrivateKey() ? credential.PrivateKey() : X509_get0_pubkey(certificate);
    CMS_SignerInfo* signer =
        cms ? CMS_add1_signer(cms.get(), certificate, key, EVP_sha256(), kSignerFlags) : nullptr;
    const QByteArray policy = SignaturePolicy::IdentifierDer();
    const ossl::Object policyAttribute(OBJ_txt2obj(SignaturePolicy::kAttributeOid, 1));
    bool done = signer && CMS_signed_add1_attr_by_OBJ(signer, policyAttribute.get(),
                                                      V_ASN1_SEQUENCE, policy.constData(),
                                                      static_cast<int>(policy.size())) > 0;
    if (done && credential.PrivateKey()) {
        const ossl::Bio data = ossl::ReadBio(content);
        done = CMS_final(cms.get(), data.get(), nullptr, kFlags);
    } else if (done) {
        done = FinishOutside(cms.get(), signer, content, credential, failure);
    }
    QByteArray der;
    if (done) {
        NameRsaSignature(signer, certificate);
        der = ossl::Der(cms.get(), i2d_CMS_ContentInfo);
    }
    if (der.isEmpty() && !failure)
        failure = {SignError::SigningFailed, ossl::TakeErrors()};
    ossl::TakeErrors();
    return failure ? QByteArray() : der;
}

QString PathFor(const QString& file)
{
    return file + QStringLiteral(".p7s");
}

SignFailure SignFile(const QString& file, Credential& credential)
{
    SignFailure failure =
        CheckForSigning(credential.Certificate(), QDateTime::currentDateTimeUtc());
    if (failure)
        return failure;
    QByteArray content;
    QString why;
    if (!SignatureFiles::Read(file, content, &why))
        return {SignError::FileUnreadable, why};
    const QByteArray signature = Sign(content, credential, failure);
    if (failure)
        return failure;
    return SignatureFiles::Write(PathFor(file), signature);
}

} // namespace CadesSignature
