/*
 * Builds detached CMS signatures as DER for tests, writing signed attributes by hand wherever a
 * test wants them to differ from what OpenSSL would write. Make starts a partial SignedData and
 * adds each Signer through CMS_add1_signer, along with the signingCertificateV2,
 * signaturePolicyIdentifier and signing time that Signer asks for. It then signs in CMS_final and
 * appends CRLs afterwards. TimeStamped decodes such a DER and adds a time-stamp token to every
 * SignerInfo. The hand-built attributes are nested Tlv calls over DER pieces from Der and OidDer,
 * and a certificate's key is read from the same path with a .key ending.
 */
#include "TestSignatures.h"

#include "TestFiles.h"

#include <memory>
#include <openssl/cms.h>
#include <openssl/ess.h>
#include <openssl/pem.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

namespace TestSignatures {

namespace {

// Frees the held OpenSSL object with Free on destruction; a null pointer is allowed, since
// unique_ptr never calls its deleter on null.
template <typename T, void (*Free)(T*)> struct Owner
{
    std::unique_ptr<T, decltype(Free)> p;
    explicit Owner(T* object = nullptr) : p(object, Free) {}
    T* get() const { return p.get(); }
};

// Returns the first certificate in the PEM file, owned by the caller, or nullptr when none parses.
// BIO_new_mem_buf reads pem in place, so the BIO is freed while pem still exists.
X509* ReadCert(const QString& path)
{
    const QByteArray pem = ReadAll(path);
    BIO* in = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    return cert;
}

EVP_PKEY* ReadKey(const QString& pemPath)
{
    QString path = pemPath;
    path.replace(path.size() - 4, 4, QStringLiteral(".key"));
    const QByteArray pem = ReadAll(path);
    BIO* in = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    return key;
}

// The flag 1 makes OBJ_txt2obj accept only the dotted numeric form, never a name.
QByteArray OidDer(const QString& oid)
{
    ASN1_OBJECT* object = OBJ_txt2obj(oid.toLatin1().constData(), 1);
    const QByteArray der = Der(object, i2d_ASN1_OBJECT);
    ASN1_OBJECT_free(object);
    return der;
}

// Writes the policy OID, then a SEQUENCE of the hash algorithm identifier and policyHash as an
// OCTET STRING. Only when policyUrl is set does it add the qualifiers: one SEQUENCE of a qualifier
// OID and the URL as an IA5String (tag 0x16). policyHash goes in unchecked.
QByteArray PolicyIdentifier(const Signer& signer)
{
    const QByteArray sha256 = Tlv(0x30, OidDer(QStringLiteral("2.16.840.1.101.3.4.2.1")));
    QByteArray content =
        OidDer(signer.policyOid) + Tlv(0x30, sha256 + Tlv(0x04, signer.policyHash));
    if (!signer.policyUrl.isEmpty())
        content += Tlv(0x30, Tlv(0x30, OidDer(QStringLiteral("1.2.840.113549.1.9.16.5.1")) +
                                           Tlv(0x16, signer.policyUrl.toLatin1())));
    return Tlv(0x30, content);
}

// SigningCertificateV2 with the hash of `hashed` and, when given, an
// issuerSerial naming `named`.
QByteArray SigningCertificateV2(X509* hashed, X509* named)
{
    // X509_digest hashes the whole DER of hashed, which Make may set to a certificate other than
    // the signer's. No hashAlgorithm field is written, and an ESSCertIDv2 without one means
    // SHA-256, the digest used here.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    X509_digest(hashed, EVP_sha256(), digest, &length);
    QByteArray id = Tlv(0x04, QByteArray(reinterpret_cast<const char*>(digest), int(length)));
    // IssuerSerial: GeneralNames with one directoryName ([4], tag 0xa4) around the issuer Name,
    // then the serial INTEGER, both taken from named.
    if (named) {
        const QByteArray issuer = Der(X509_get_issuer_name(named), i2d_X509_NAME);
        const QByteArray serial = Der(X509_get_serialNumber(named), i2d_ASN1_INTEGER);
        id += Tlv(0x30, Tlv(0x30, Tlv(0xa4, issuer)) + serial);
    }
    // ESSCertIDv2 inside the certs SEQUENCE OF inside SigningCertificateV2.
    return Tlv(0x30, Tlv(0x30, Tlv(0x30, id)));
}

// der must be one complete SEQUENCE, the attribute's single value. The add1 call keeps its own
// copy, so object is freed whatever the result.
bool AddAttribute(CMS_SignerInfo* si, const char* oid, const QByteArray& der)
{
    ASN1_OBJECT* object = OBJ_txt2obj(oid, 1);
    const bool added = CMS_signed_add1_attr_by_OBJ(si, object, V_ASN1_SEQUENCE, der.constData(),
                                                   static_cast<int>(der.size())) > 0;
    ASN1_OBJECT_free(object);
    return added;
}

} // namespace

// Any version other than "2.3" gets the v2.4 values; the hex hashes equal those tst_icpbrasildata
// expects the policy files to carry.
Signer AdRb(const QString& pem, const QString& version)
{
    Signer signer;
    signer.pem = pem;
    if (version == QLatin1String("2.3")) {
        signer.policyOid = QStringLiteral("2.16.76.1.7.1.1.2.3");
        signer.policyHash =
            QByteArray::fromHex("b16e88bbf77322a67995b79078778ed3d0ea7c88587b6f6d518b715e8f76a3d5");
        signer.policyUrl = QStringLiteral("http://politicas.icpbrasil.gov.br/PA_AD_RB_v2_3.der");
    } else {
        signer.policyOid = QStringLiteral("2.16.76.1.7.1.1.2.4");
        signer.policyHash =
            QByteArray::fromHex("1f3c904c44c392feef447e21faa7a04e85d9c0153346320f557b7042af5dcf13");
        signer.policyUrl = QStringLiteral("http://politicas.icpbrasil.gov.br/PA_AD_RB_v2_4.der");
    }
    return signer;
}

Signer AdRt(const QString& pem)
{
    Signer signer;
    signer.pem = pem;
    signer.policyOid = QStringLiteral("2.16.76.1.7.1.2.2.4");
    signer.policyHash =
        QByteArray::fromHex("fa59dca6d9c0e808eb7397b2de800cce5b0e4da2c42e2e5ef2496a2ce6badcb7");
    signer.policyUrl = QStringLiteral("http://politicas.icpbrasil.gov.br/PA_AD_RT_v2_4.der");
    return signer;
}

QByteArray TimeStamped(const QByteArray& signature, const QString& tsaPem,
                       const QByteArray& otherValue)
{
    const auto* p = reinterpret_cast<const unsigned char*>(signature.constData());
    Owner<CMS_ContentInfo, CMS_ContentInfo_free> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(signature.size())));
    Owner<X509, X509_free> tsa(ReadCert(tsaPem));
    Owner<EVP_PKEY, EVP_PKEY_free> key(ReadKey(tsaPem));
    // An undecodable signature, or an unreadable TSA certificate or key, returns empty before any
    // signer is touched.
    if (!cms.get() || !tsa.get() || !key.get())
        return {};
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    // Every SignerInfo gets its own token; a failure on any of them returns empty and discards the
    // stamps already added.
    for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, i);
        const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
        // A non-empty otherValue replaces the signature value for every signer.
        const QByteArray stamped =
            otherValue.isEmpty()
                ? QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)),
                             ASN1_STRING_length(value))
                : otherValue;
        // SHA-256 matches the algorithm identifier put in the request and the only digest added to
        // the responder context.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(stamped.constData(), static_cast<size_t>(stamped.size()), digest, &length,
                   EVP_sha256(), nullptr);
        // The request, as a client sends it.
        Owner<TS_REQ, TS_REQ_free> request(TS_REQ_new());
        Owner<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
        Owner<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
        X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
        TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get());
        TS_MSG_IMPRINT_set_msg(imprint.get(), digest, static_cast<int>(length));
        TS_REQ_set_version(request.get(), 1);
        TS_REQ_set_msg_imprint(request.get(), imprint.get());
        // Asks the responder to include its certificate in the token.
        TS_REQ_set_cert_req(request.get(), 1);
        // The request is encoded and read back through a BIO, the form TS_RESP_create_response
        // takes it in.
        const QByteArray requestDer = Der(request.get(), i2d_TS_REQ);
        // The authority's answer.
        Owner<TS_RESP_CTX, TS_RESP_CTX_free> context(TS_RESP_CTX_new());
        // The context takes its own references to the certificate and key and its own copy of the
        // policy, so policy is freed at once while tsa and key stay owned here.
        ASN1_OBJECT* policy = OBJ_txt2obj("1.2.3.4.1", 1);
        TS_RESP_CTX_set_signer_cert(context.get(), tsa.get());
        TS_RESP_CTX_set_signer_key(context.get(), key.get());
        TS_RESP_CTX_set_def_policy(context.get(), policy);
        TS_RESP_CTX_add_md(context.get(), EVP_sha256());
        ASN1_OBJECT_free(policy);
        BIO* in = BIO_new_mem_buf(requestDer.constData(), static_cast<int>(requestDer.size()));
        Owner<TS_RESP, TS_RESP_free> response(TS_RESP_create_response(context.get(), in));
        BIO_free(in);
        // The token belongs to the response and is not freed separately. A response without one
        // leaves tokenDer empty and ends the function with an empty result.
        PKCS7* token = response.get() ? TS_RESP_get_token(response.get()) : nullptr;
        const QByteArray tokenDer = token ? Der(token, i2d_PKCS7) : QByteArray();
        // The token goes in as an unsigned attribute, outside what the signature covers, so
        // existing signature values stay valid.
        ASN1_OBJECT* attribute = OBJ_txt2obj("1.2.840.113549.1.9.16.2.14", 1);
        const bool added =
            !tokenDer.isEmpty() &&
            CMS_unsigned_add1_attr_by_OBJ(si, attribute, V_ASN1_SEQUENCE, tokenDer.constData(),
                                          static_cast<int>(tokenDer.size())) > 0;
        ASN1_OBJECT_free(attribute);
        if (!added)
            return {};
    }
    return Der(cms.get(), i2d_CMS_ContentInfo);
}

QByteArray Make(const QByteArray& content, const QList<Signer>& signers,
                const QStringList& extraCertificates, const QStringList& crls)
{
    // CMS_PARTIAL defers signing to CMS_final so attributes can be added first. CMS_DETACHED
    // leaves the content out, and CMS_BINARY signs the bytes without text canonicalisation.
    constexpr unsigned kFlags = CMS_PARTIAL | CMS_DETACHED | CMS_BINARY;
    STACK_OF(X509)* extra = sk_X509_new_null();
    for (const QString& path : extraCertificates)
        sk_X509_push(extra, ReadCert(path));
    // With no signer certificate or key, CMS_sign only creates the SignedData and takes its own
    // references to the extra certificates, so the stack is released right after.
    Owner<CMS_ContentInfo, CMS_ContentInfo_free> cms(
        CMS_sign(nullptr, nullptr, extra, nullptr, kFlags));
    sk_X509_pop_free(extra, X509_free);
    // After the first failing step no further signer is added and the result is empty.
    bool ok = cms.get() != nullptr;
    for (const Signer& spec : signers) {
        Owner<X509, X509_free> cert(ReadCert(spec.pem));
        Owner<EVP_PKEY, EVP_PKEY_free> key(ReadKey(spec.pem));
        // CMS_NOSMIMECAP keeps SMIMECapabilities out, and CMS_NOATTR signs the content directly.
        // CMS_CADES, which has OpenSSL write signingCertificateV2 for the signer's own
        // certificate, is used only when no other certificate or issuerSerial is named.
        unsigned flags = kFlags | CMS_NOSMIMECAP;
        if (!spec.signedAttributes)
            flags |= CMS_NOATTR;
        else if (spec.signingCertificate && spec.signingCertificateOf.isEmpty() &&
                 spec.issuerSerialOf.isEmpty())
            flags |= CMS_CADES;
        const EVP_MD* md = EVP_get_digestbyname(spec.digest.toLatin1().constData());
        // Ed25519 signs with SHA-512 whatever spec.digest says.
        if (EVP_PKEY_is_a(key.get(), "ED25519"))
            md = EVP_sha512();
        CMS_SignerInfo* si = ok && cert.get() && key.get()
                                 ? CMS_add1_signer(cms.get(), cert.get(), key.get(), md, flags)
                                 : nullptr;
        ok = si != nullptr;
        // This hand-built signingCertificateV2 replaces CMS_CADES. X509_dup gives hashed its own
        // copy, so the two Owners free distinct objects.
        if (ok && spec.signedAttributes && spec.signingCertificate && !(flags & CMS_CADES)) {
            Owner<X509, X509_free> hashed(spec.signingCertificateOf.isEmpty()
                                              ? X509_dup(cert.get())
                                              : ReadCert(spec.signingCertificateOf));
            Owner<X509, X509_free> named(
                spec.issuerSerialOf.isEmpty() ? nullptr : ReadCert(spec.issuerSerialOf));
            ok = AddAttribute(si, "1.2.840.113549.1.9.16.2.47",
                              SigningCertificateV2(hashed.get(), named.get()));
        }
        // Attributes must be added before CMS_final, which signs over them.
        if (ok && spec.signedAttributes && !spec.policyOid.isEmpty())
            ok = AddAttribute(si, "1.2.840.113549.1.9.16.2.15", PolicyIdentifier(spec));
        // An invalid signingTime adds nothing here, and OpenSSL writes the current time when it
        // signs. ASN1_TIME_set picks UTCTime or GeneralizedTime by year, and the attribute takes
        // that type.
        if (ok && spec.signedAttributes && spec.signingTime.isValid()) {
            Owner<ASN1_TIME, ASN1_TIME_free> time(
                ASN1_TIME_set(nullptr, static_cast<time_t>(spec.signingTime.toSecsSinceEpoch())));
            ok = CMS_signed_add1_attr_by_NID(si, NID_pkcs9_signingTime, time.get()->type,
                                             time.get(), -1) > 0;
        }
    }
    BIO* data = BIO_new_mem_buf(content.constData(), static_cast<int>(content.size()));
    ok = ok && CMS_final(cms.get(), data, nullptr, kFlags);
    BIO_free(data);
    // CRLs go in after signing because revocation data lies outside what signatures cover. Any
    // file that is not a DER CRL empties the result.
    for (const QString& path : crls) {
        const QByteArray der = ReadAll(path);
        const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
        Owner<X509_CRL, X509_CRL_free> crl(
            d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
        ok = ok && crl.get() && CMS_add1_crl(cms.get(), crl.get());
    }
    return ok ? Der(cms.get(), i2d_CMS_ContentInfo) : QByteArray();
}

// Below 0x80 the length takes one byte: 5 bytes of content gives 0x05. Otherwise the length goes
// big-endian after 0x80 plus its byte count, so 300 bytes gives 0x82 0x01 0x2C.
QByteArray Tlv(unsigned char tag, const QByteArray& content)
{
    QByteArray out(1, static_cast<char>(tag));
    const qsizetype length = content.size();
    if (length < 0x80) {
        out += static_cast<char>(length);
    } else {
        QByteArray digits;
        for (qsizetype rest = length; rest > 0; rest >>= 8)
            digits.prepend(static_cast<char>(rest & 0xff));
        out += static_cast<char>(0x80 | digits.size());
        out += digits;
    }
    return out + content;
}

} // namespace TestSignatures
