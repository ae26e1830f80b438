#include "sign/TimeStampCheck.h"

#include "sign/OpenSsl.h"

#include <openssl/err.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>

namespace TimeStampCheck {

QString Check(const QByteArray& tokenDer, CMS_SignerInfo* signer, const TrustAnchors& anchors,
              const QList<QByteArray>& trustPoints, const QDateTime& at)
{
    if (tokenDer.isEmpty())
        return QStringLiteral("falta o carimbo do tempo da assinatura");
    const auto* p = reinterpret_cast<const unsigned char*>(tokenDer.constData());
    PKCS7* token = d2i_PKCS7(nullptr, &p, static_cast<long>(tokenDer.size()));
    std::vector<ossl::Cert> points;
    for (const QByteArray& der : trustPoints) {
        const auto* q = reinterpret_cast<const unsigned char*>(der.constData());
        if (X509* point = d2i_X509(nullptr, &q, static_cast<long>(der.size())))
            points.emplace_back(point);
    }
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
    TS_VERIFY_CTX* context = TS_VERIFY_CTX_new();
    bool verified = false;
    if (token && value && context) {
        ossl::Store store = anchors.NewStore(points);
        X509_VERIFY_PARAM* param = X509_STORE_get0_param(store.get());
        X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(at.toSecsSinceEpoch()));
        TS_VERIFY_CTX_set_flags(context, TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
        // The context owns the store and the data from here on.
        TS_VERIFY_CTX_set_store(context, store.release());
        TS_VERIFY_CTX_set_data(
            context, BIO_new_mem_buf(ASN1_STRING_get0_data(value), ASN1_STRING_length(value)));
        verified = TS_RESP_verify_token(context, token) == 1;
    }
    TS_VERIFY_CTX_free(context);
    PKCS7_free(token);
    ERR_clear_error();
    if (!verified)
        return QStringLiteral("o carimbo do tempo da assinatura não é válido");
    return {};
}

} // namespace TimeStampCheck
