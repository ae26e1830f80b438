/*
 * Acts as an RFC 3161 time-stamp authority. Answer decodes a DER request and builds a TSTInfo from
 * its imprint and nonce, a fixed policy, serial 42 and the chosen time. It signs that as CMS
 * SignedData with the certificate and key of tsaPem, then wraps the token with a status into a
 * TimeStampResp. Behaviour decides whether only a status is sent and whether the imprint or nonce
 * is altered. An undecodable request, or any failing field or signing step, gives an empty answer.
 */
#include "TestTsa.h"

#include "TestFiles.h"
#include "TestSignatures.h"

#include <ctime>
#include <memory>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/ts.h>

namespace TestTsa {

using TestSignatures::Der;
using TestSignatures::Tlv;

namespace {

// operator bool lets a null OpenSSL result be tested directly, as in if (!request).
template <typename T, void (*Free)(T*)> struct Owner
{
    std::unique_ptr<T, decltype(Free)> p;
    explicit Owner(T* object = nullptr) : p(object, Free) {}
    T* get() const { return p.get(); }
    explicit operator bool() const { return p != nullptr; }
};

// BIO_free returns int, so this void wrapper gives Owner the deleter type it needs.
void FreeBio(BIO* bio)
{
    BIO_free(bio);
}

// BIO_new_mem_buf reads the bytes in place, so the QByteArray must outlive the BIO; each caller
// declares it first.
Owner<BIO, FreeBio> Memory(const QByteArray& bytes)
{
    return Owner<BIO, FreeBio>(BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size())));
}

} // namespace

QByteArray Answer(const QByteArray& requestDer, const QString& tsaPem, Behaviour behaviour,
                  const QDateTime& time)
{
    // Answers with a status sequence alone, without decoding the request.
    if (behaviour == Behaviour::Reject)
        return Tlv(0x30, Tlv(0x30, QByteArray("\x02\x01\x02", 3)));
    const auto* p = reinterpret_cast<const unsigned char*>(requestDer.constData());
    const Owner<TS_REQ, TS_REQ_free> request(
        d2i_TS_REQ(nullptr, &p, static_cast<long>(requestDer.size())));
    if (!request)
        return {};
    const Owner<TS_TST_INFO, TS_TST_INFO_free> info(TS_TST_INFO_new());
    const Owner<ASN1_OBJECT, ASN1_OBJECT_free> policy(OBJ_txt2obj("1.2.3.4.1", 1));
    const Owner<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(
        TS_MSG_IMPRINT_dup(TS_REQ_get_msg_imprint(request.get())));
    // Flips the low bit of the first hash byte in the copy, leaving the request as it was; the
    // hash must be non-empty.
    if (behaviour == Behaviour::WrongImprint) {
        ASN1_OCTET_STRING* message = TS_MSG_IMPRINT_get_msg(imprint.get());
        QByteArray other(reinterpret_cast<const char*>(ASN1_STRING_get0_data(message)),
                         ASN1_STRING_length(message));
        other[0] = static_cast<char>(other[0] ^ 0x01);
        ASN1_OCTET_STRING_set(message, reinterpret_cast<const unsigned char*>(other.constData()),
                              static_cast<int>(other.size()));
    }
    const Owner<ASN1_INTEGER, ASN1_INTEGER_free> serial(ASN1_INTEGER_new());
    ASN1_INTEGER_set(serial.get(), 42);
    const Owner<ASN1_GENERALIZEDTIME, ASN1_GENERALIZEDTIME_free> now(ASN1_GENERALIZEDTIME_set(
        nullptr,
        time.isValid() ? static_cast<time_t>(time.toSecsSinceEpoch()) : std::time(nullptr)));
    // The nonce is echoed only when the request had one, so WrongNonce on a request without a
    // nonce gives an ordinary token.
    const ASN1_INTEGER* asked = TS_REQ_get_nonce(request.get());
    const Owner<ASN1_INTEGER, ASN1_INTEGER_free> nonce(asked ? ASN1_INTEGER_dup(asked) : nullptr);
    if (nonce && behaviour == Behaviour::WrongNonce)
        ASN1_INTEGER_set(nonce.get(), 7);
    // The setters copy their arguments, so the Owners above still free the originals.
    if (!TS_TST_INFO_set_version(info.get(), 1) ||
        !TS_TST_INFO_set_policy_id(info.get(), policy.get()) ||
        !TS_TST_INFO_set_msg_imprint(info.get(), imprint.get()) ||
        !TS_TST_INFO_set_serial(info.get(), serial.get()) ||
        !TS_TST_INFO_set_time(info.get(), now.get()) ||
        (nonce && !TS_TST_INFO_set_nonce(info.get(), nonce.get())))
        return {};
    const QByteArray content = Der(info.get(), i2d_TS_TST_INFO);

    const QByteArray certificatePem = ReadAll(tsaPem);
    QString keyPath = tsaPem;
    keyPath.replace(keyPath.size() - 4, 4, QStringLiteral(".key"));
    const QByteArray keyPem = ReadAll(keyPath);
    const auto certificateIn = Memory(certificatePem);
    const auto keyIn = Memory(keyPem);
    const Owner<X509, X509_free> certificate(
        PEM_read_bio_X509(certificateIn.get(), nullptr, nullptr, nullptr));
    const Owner<EVP_PKEY, EVP_PKEY_free> key(
        PEM_read_bio_PrivateKey(keyIn.get(), nullptr, nullptr, nullptr));
    // CMS_CADES adds signingCertificateV2 for the TSA certificate. Without CMS_DETACHED, the
    // TSTInfo stays inside the token.
    constexpr unsigned kFlags = CMS_PARTIAL | CMS_BINARY | CMS_NOSMIMECAP | CMS_CADES;
    const Owner<CMS_ContentInfo, CMS_ContentInfo_free> cms(
        certificate && key ? CMS_sign(certificate.get(), key.get(), nullptr, nullptr, kFlags)
                           : nullptr);
    const auto data = Memory(content);
    // The content type must change before CMS_final, which signs a contentType attribute holding
    // it.
    if (!cms || !CMS_set1_eContentType(cms.get(), OBJ_nid2obj(NID_id_smime_ct_TSTInfo)) ||
        !CMS_final(cms.get(), data.get(), nullptr, CMS_BINARY))
        return {};
    const QByteArray token = Der(cms.get(), i2d_CMS_ContentInfo);
    return Tlv(0x30, Tlv(0x30, QByteArray("\x02\x01\x00", 3)) + token);
}

} // namespace TestTsa
