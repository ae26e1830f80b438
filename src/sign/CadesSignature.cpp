/*
 * Builds detached CMS signatures with OpenSSL, either new (Sign) or as one more signer on a parsed
 * signature (AddSigner), and writes a file's signature beside it (SignFile). Both paths add a
 * policy signer and the signer's chain up to its root. They then sign the attributes in one of two
 * ways: through CMS_final when the credential holds the private key in memory, or by adding
 * contentType, messageDigest and signingTime by hand and having the credential sign their DER.
 * Finish then renames the RSA algorithm, asks for a time-stamp when the options name an authority,
 * and encodes the result. Any failure gives an empty result with the SignFailure filled in.
 */
#include "sign/CadesSignature.h"

#include "sign/Certificate.h"
#include "sign/OpenSsl.h"
#include "sign/SignatureFiles.h"
#include "sign/SignaturePolicy.h"
#include "sign/SignerAttributes.h"
#include "sign/TimeStampClient.h"
#include "sign/TrustAnchors.h"

#include <algorithm>
#include <openssl/err.h>
#include <vector>

namespace CadesSignature {

namespace {

// CMS_PARTIAL keeps the structure open for a signer added later, CMS_DETACHED leaves the content
// out, and CMS_BINARY signs the bytes as they are, with no text canonicalization.
constexpr unsigned kFlags = CMS_PARTIAL | CMS_DETACHED | CMS_BINARY;
// Signers also get the CAdES signingCertificateV2 attribute and no S/MIME capabilities attribute.
constexpr unsigned kSignerFlags = kFlags | CMS_CADES | CMS_NOSMIMECAP;

// DER length octets: the short form below 128, otherwise 0x80 plus the count of big-endian bytes,
// then those bytes; 300 (0x12C) gives 0x82 0x01 0x2C, and 127 gives 0x7F.
QByteArray DerLength(qsizetype length)
{
    if (length < 0x80)
        return QByteArray(1, static_cast<char>(length));
    QByteArray digits;
    // Each pass takes the lowest byte and puts it in front, so the bytes end up most significant
    // first.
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
    // Sorting the separate encodings bytewise gives the order DER requires for a SET OF.
    std::sort(attributes.begin(), attributes.end());
    QByteArray content;
    for (const QByteArray& attribute : attributes)
        content += attribute;
    // 0x31 is the universal SET tag; signed attributes are signed under it, not under the [0] tag
    // they carry inside the SignerInfo.
    return '\x31' + DerLength(content.size()) + content;
}

// contentType, messageDigest and signingTime, as CMS_final would add them.
bool AddContentAttributes(CMS_SignerInfo* signer, const QByteArray& content)
{
    const QByteArray digest = ossl::Sha256(content);
    // X509_gmtime_adj returns null on failure, which the return below checks through `now`.
    const ossl::Time now(X509_gmtime_adj(nullptr, 0));
    // contentType is added only when absent, so it is never doubled; messageDigest and signingTime
    // are always added.
    if (CMS_signed_get_attr_by_NID(signer, NID_pkcs9_contentType, -1) < 0 &&
        CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_contentType, V_ASN1_OBJECT,
                                    OBJ_nid2obj(NID_pkcs7_data), -1) <= 0)
        return false;
    return now &&
           CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING,
                                       digest.constData(), static_cast<int>(digest.size())) > 0 &&
           CMS_signed_add1_attr_by_NID(signer, NID_pkcs9_signingTime, now->type, now.get(), -1) > 0;
}

// Signs the signed attributes where the key lives: in memory, or on the
// credential's token.
bool SignAttributes(CMS_SignerInfo* signer, Credential& credential, SignFailure& failure)
{
    if (credential.PrivateKey())
        return CMS_SignerInfo_sign(signer) > 0;
    QByteArray signature;
    // The credential signs the DER of the sorted attribute set, and its raw signature bytes become
    // the SignerInfo's value.
    failure = credential.SignData(SignedAttributesDer(signer), signature);
    if (failure)
        return false;
    return ASN1_STRING_set(CMS_SignerInfo_get0_signature(signer), signature.constData(),
                           static_cast<int>(signature.size()));
}

// What CMS_final does, with the signature made by the credential's token.
bool FinishOutside(CMS_ContentInfo* cms, CMS_SignerInfo* signer, const QByteArray& content,
                   Credential& credential, SignFailure& failure)
{
    // Stops at the first failing step; CMS_set_detached keeps the content out of the encoding, as
    // CMS_DETACHED does for CMS_final.
    return AddContentAttributes(signer, content) && SignAttributes(signer, credential, failure) &&
           CMS_set_detached(cms, 1);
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

// A new signer of `cms` by the policy: signingCertificateV2, no S/MIME
// capabilities, and the policy's identifier.
CMS_SignerInfo* AddPolicySigner(CMS_ContentInfo* cms, Credential& credential,
                                const SignOptions& options)
{
    X509* certificate = credential.Certificate();
    // CMS_add1_signer needs a key; for a token-held key the certificate's public key is given
    // instead, and CMS_PARTIAL keeps OpenSSL from signing at this point.
    EVP_PKEY* key =
        credential.PrivateKey() ? credential.PrivateKey() : X509_get0_pubkey(certificate);
    CMS_SignerInfo* signer = CMS_add1_signer(cms, certificate, key, EVP_sha256(), kSignerFlags);
    const QByteArray policy = SignaturePolicy::IdentifierDer(
        options.timeStamp.Enabled() ? SignaturePolicy::kAdRt : SignaturePolicy::kAdRb);
    const ossl::Object policyAttribute(OBJ_txt2obj(SignaturePolicy::kAttributeOid, 1));
    // A failed signer or policy attribute gives null, which the callers treat as a signing
    // failure.
    if (!signer ||
        CMS_signed_add1_attr_by_OBJ(signer, policyAttribute.get(), V_ASN1_SEQUENCE,
                                    policy.constData(), static_cast<int>(policy.size())) <= 0)
        return nullptr;
    return signer;
}

// The authority's token over the signer's value, added as its unsigned
// attribute; nothing to do without an authority.
SignFailure TimeStamp(CMS_SignerInfo* signer, const SignOptions& options)
{
    if (!options.timeStamp.Enabled())
        return {};
    const TrustAnchors anchors = TrustAnchors::Load(options.trust);
    const QString policies = options.trust.bundleFolder.isEmpty()
                                 ? QString()
                                 : BundledPki::PoliciesFolder(options.trust.bundleFolder);
    // These are the AD-RT policy file's time-stamp trust points; QMap::value gives default rules,
    // with no points, when that policy is not in the folder.
    const QList<QByteArray> points = SignaturePolicy::LoadFolder(policies)
                                         .value(QLatin1String(SignaturePolicy::kAdRt.oid))
                                         .timeStampTrustPoints;
    QByteArray token;
    TimeStampCheck::Stamp stamp;
    // The token is requested over the signature value's bytes, so this must run after the
    // attributes are signed.
    const SignFailure failure = TimeStampClient::Request(
        options.timeStamp, ossl::Bytes(CMS_SignerInfo_get0_signature(signer)), anchors, points,
        token, stamp);
    if (failure)
        return failure;
    const ossl::Object attribute(OBJ_txt2obj(SignerAttributes::kTimeStampToken, 1));
    if (CMS_unsigned_add1_attr_by_OBJ(signer, attribute.get(), V_ASN1_SEQUENCE, token.constData(),
                                      static_cast<int>(token.size())) <= 0)
        return {SignError::SigningFailed, ossl::TakeErrors()};
    return {};
}

// Whether every signer of `cms` signed `content`.
SignFailure SignersCover(CMS_ContentInfo* cms, const QByteArray& content)
{
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    // A SignedData with no signers is not accepted for co-signing.
    if (sk_CMS_SignerInfo_num(signers) <= 0)
        return {SignError::NotASignature, {}};
    // This links each SignerInfo to its certificate among those the signature carries, so that
    // get0_algs below can return it.
    CMS_set1_signers_certs(cms, nullptr, 0);
    for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
        CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, i);
        X509* certificate = nullptr;
        CMS_SignerInfo_get0_algs(signer, nullptr, &certificate, nullptr, nullptr);
        if (!certificate || CMS_SignerInfo_verify(signer) <= 0)
            return {SignError::BadSignature, {}};
        bool changed = false;
        // `changed` separates a content that no longer matches the signed digest from other
        // attribute faults, which come back as text.
        const QString broken = SignerAttributes::CheckContent(signer, content, changed);
        if (changed)
            return {SignError::ContentChanged, {}};
        if (!broken.isEmpty())
            return {SignError::BadSignature, broken};
    }
    // Verification leaves OpenSSL errors queued; clearing them keeps them out of a later
    // TakeErrors.
    ERR_clear_error();
    return {};
}

// A signer's attributes signed (`done`): its RSA algorithm named, the
// time-stamp asked for when the options want one, and the signature's DER;
// empty, with `failure` saying why, when any of it failed.
QByteArray Finish(CMS_ContentInfo* cms, CMS_SignerInfo* signer, X509* certificate, bool done,
                  const SignOptions& options, SignFailure& failure)
{
    QByteArray der;
    if (done) {
        NameRsaSignature(signer, certificate);
        failure = TimeStamp(signer, options);
        if (!failure)
            der = ossl::Der(cms, i2d_CMS_ContentInfo);
    }
    // A failed step that gave no reason of its own is reported as SigningFailed, with OpenSSL's
    // queued errors.
    if (der.isEmpty() && !failure)
        failure = {SignError::SigningFailed, ossl::TakeErrors()};
    ossl::TakeErrors();
    return failure ? QByteArray() : der;
}

} // namespace

ossl::Certs ChainToRoot(X509* certificate, STACK_OF(X509) * offered)
{
    ossl::Certs chain(sk_X509_new_null());
    const TrustAnchors bundled = TrustAnchors::Load(TrustSources::Bundled());
    // Certificates the credential offers are tried before the bundled authorities, so an offered
    // issuer wins when both match.
    std::vector<X509*> candidates;
    for (int i = 0; i < sk_X509_num(offered); ++i)
        candidates.push_back(sk_X509_value(offered, i));
    for (const ossl::Cert& authority : bundled.BundledAuthorities())
        candidates.push_back(authority.get());
    X509* current = certificate;
    // At most 8 links are followed, which also ends any loop among the candidates.
    for (int depth = 0; current && depth < 8; ++depth) {
        X509* issuer = nullptr;
        for (X509* candidate : candidates) {
            // The certificate is never taken as its own issuer, so a self-signed certificate gives
            // an empty chain.
            if (candidate != current && X509_cmp(candidate, current) != 0 &&
                X509_check_issued(candidate, current) == X509_V_OK) {
                issuer = candidate;
                break;
            }
        }
        // The walk stops at the first self-signed issuer, which is left out, or when no issuer is
        // found, keeping the links gathered so far.
        if (!issuer || ossl::SelfSigned(issuer))
            break;
        // sk_X509_push returns the new count, positive on success; only then is the stack's own
        // reference taken.
        if (sk_X509_push(chain.get(), issuer) > 0)
            X509_up_ref(issuer);
        current = issuer;
    }
    ERR_clear_error();
    return chain;
}

QByteArray Sign(const QByteArray& content, Credential& credential, SignFailure& failure,
                const SignOptions& options)
{
    ossl::LoadProviders();
    failure = {};
    X509* certificate = credential.Certificate();
    const ossl::Certs chain = ChainToRoot(certificate, credential.Chain());
    const ossl::Cms cms(CMS_sign(nullptr, nullptr, chain.get(), nullptr, kFlags));
    CMS_SignerInfo* signer = cms ? AddPolicySigner(cms.get(), credential, options) : nullptr;
    bool done = signer != nullptr;
    // With an in-memory key, CMS_final hashes the content, adds the standard attributes and signs.
    if (done && credential.PrivateKey()) {
        const ossl::Bio data = ossl::ReadBio(content);
        done = CMS_final(cms.get(), data.get(), nullptr, kFlags);
    } else if (done) {
        done = FinishOutside(cms.get(), signer, content, credential, failure);
    }
    return Finish(cms.get(), signer, certificate, done, options, failure);
}

QByteArray AddSigner(const QByteArray& existing, const QByteArray& content, Credential& credential,
                     SignFailure& failure, const SignOptions& options)
{
    ossl::LoadProviders();
    failure = {};
    // d2i advances p past what it parsed, which lets the check below reject trailing bytes.
    const auto* begin = reinterpret_cast<const unsigned char*>(existing.constData());
    const unsigned char* p = begin;
    const ossl::Cms cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(existing.size())));
    if (!cms || p != begin + existing.size() ||
        OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed || !CMS_is_detached(cms.get())) {
        ERR_clear_error();
        failure = {SignError::NotASignature, {}};
        return {};
    }
    // Existing signers are checked before anything is added, so a co-signature never goes onto a
    // broken or mismatched signature.
    failure = SignersCover(cms.get(), content);
    if (failure)
        return {};
    X509* certificate = credential.Certificate();
    const ossl::Certs present(CMS_get1_certs(cms.get()));
    for (int i = 0; i < sk_X509_num(present.get()); ++i) {
        // Any carried certificate equal to the signer's counts, whether it belongs to a signer or
        // only to a chain.
        if (X509_cmp(sk_X509_value(present.get(), i), certificate) == 0) {
            failure = {SignError::AlreadySigned, {}};
            return {};
        }
    }
    const ossl::Certs chain = ChainToRoot(certificate, credential.Chain());
    // Chain certificates are added only when not already carried, so shared authorities are not
    // duplicated.
    for (int i = 0; i < sk_X509_num(chain.get()); ++i) {
        X509* link = sk_X509_value(chain.get(), i);
        bool there = false;
        for (int j = 0; j < sk_X509_num(present.get()); ++j)
            there = there || X509_cmp(sk_X509_value(present.get(), j), link) == 0;
        if (!there)
            CMS_add1_cert(cms.get(), link);
    }
    CMS_SignerInfo* signer = AddPolicySigner(cms.get(), credential, options);
    // The parsed signature is already detached, so the attributes and signature are made directly,
    // without CMS_final or CMS_set_detached.
    const bool done = signer && AddContentAttributes(signer, content) &&
                      SignAttributes(signer, credential, failure);
    return Finish(cms.get(), signer, certificate, done, options, failure);
}

// Appends .p7s to the whole path: report.pdf gives report.pdf.p7s.
QString PathFor(const QString& file)
{
    return file + QStringLiteral(".p7s");
}

SignFailure SignFile(const QString& file, Credential& credential, const SignOptions& options)
{
    // The certificate is checked at the current UTC time before the file is read.
    SignFailure failure =
        CheckForSigning(credential.Certificate(), QDateTime::currentDateTimeUtc());
    if (failure)
        return failure;
    QByteArray content;
    QString why;
    if (!SignatureFiles::Read(file, content, &why))
        return {SignError::FileUnreadable, why};
    const QByteArray signature = Sign(content, credential, failure, options);
    if (failure)
        return failure;
    return SignatureFiles::Write(PathFor(file), signature);
}

} // namespace CadesSignature
