/*
 * Verifies an RFC 3161 time-stamp token against the bytes it stamps and the configured trust
 * anchors, and fills a Stamp with the authority's name and the stamp's time. Check parses the
 * token from its DER, runs CheckToken over the SignerInfo's signature value, and turns the
 * resulting SignFailure into a Portuguese sentence. CheckToken works in a fixed order: token
 * structure, message imprint, optional nonce, the single signer certificate and its time, its
 * timestamping key usage, the chain through Helpers and TrustChain, and last the token's signature
 * through SignatureVerifies. Both the chain and the signature are judged at the time `at`.
 */
#include "sign/TimeStampCheck.h"

#include "sign/OpenSsl.h"

#include <openssl/err.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

namespace TimeStampCheck {

namespace {

using Info = ossl::Owned<TS_TST_INFO, TS_TST_INFO_free>;
using VerifyContext = ossl::Owned<TS_VERIFY_CTX, TS_VERIFY_CTX_free>;

// The digest of `stamped` by the imprint's own algorithm; empty when
// OpenSSL does not know it.
QByteArray DigestLike(const TS_MSG_IMPRINT* imprint, const QByteArray& stamped)
{
    // The imprint names its own algorithm by OID. An algorithm OpenSSL does not know gives an
    // empty result, which CheckToken treats as a wrong imprint.
    const X509_ALGOR* algorithm = TS_MSG_IMPRINT_get_algo(const_cast<TS_MSG_IMPRINT*>(imprint));
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    const EVP_MD* md = oid ? EVP_get_digestbyobj(oid) : nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || !EVP_Digest(stamped.constData(), static_cast<size_t>(stamped.size()), digest,
                           &length, md, nullptr))
        return {};
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length));
}

// The token's signer among the certificates it carries; null when it does
// not carry exactly one.
X509* Authority(PKCS7* token)
{
    // PKCS7_get0_signers finds the signers among the token's own certificates. The pointers belong
    // to the token, so only the stack is freed, and the result is valid only as long as `token`.
    STACK_OF(X509)* signers = PKCS7_get0_signers(token, nullptr, 0);
    X509* authority = sk_X509_num(signers) == 1 ? sk_X509_value(signers, 0) : nullptr;
    sk_X509_free(signers);
    return authority;
}

// RFC 3161: the extended key usage is timeStamping alone, and critical.
bool StampsTime(X509* certificate)
{
    // The extension must exist and be critical, and its purposes must be timestamping alone; a
    // certificate that also allows any other purpose has more bits set and is refused.
    const int index = X509_get_ext_by_NID(certificate, NID_ext_key_usage, -1);
    if (index < 0 || !X509_EXTENSION_get_critical(X509_get_ext(certificate, index)))
        return false;
    return (X509_get_extension_flags(certificate) & EXFLAG_XKUSAGE) &&
           X509_get_extended_key_usage(certificate) == XKU_TIMESTAMP;
}

// The certificates that help build the authority's chain: the token's,
// the bundled authorities and the configured ones that are not roots.
ossl::Certs Helpers(PKCS7* token, const TrustAnchors& anchors)
{
    ossl::Certs helpers(sk_X509_new_null());
    const auto add = [&helpers](X509* certificate) {
        // Self-signed certificates are left out, so a root can only come from the store. Each
        // pushed certificate gets its own reference, which `helpers` releases.
        if (!ossl::SelfSigned(certificate) && sk_X509_push(helpers.get(), certificate) > 0)
            X509_up_ref(certificate);
    };
    // These are the token's embedded certificates, read straight from its SignedData.
    STACK_OF(X509)* carried = token->d.sign->cert;
    for (int i = 0; i < sk_X509_num(carried); ++i)
        add(sk_X509_value(carried, i));
    for (const auto* list : {&anchors.BundledAuthorities(), &anchors.Configured()}) {
        for (const ossl::Cert& certificate : *list)
            add(certificate.get());
    }
    return helpers;
}

SignFailure TrustChain(X509* authority, STACK_OF(X509) * helpers, const TrustAnchors& anchors,
                       const std::vector<ossl::Cert>& points, const QDateTime& at)
{
    const QString name = ossl::CommonName(X509_get_subject_name(authority));
    const ossl::Store store = anchors.NewStore(points);
    const ossl::StoreContext context(X509_STORE_CTX_new());
    // If the store cannot be made or the context will not initialise, the result is reported as
    // untrusted, with only the authority's name.
    if (!store || !context ||
        !X509_STORE_CTX_init(context.get(), store.get(), authority, helpers)) {
        ERR_clear_error();
        return {SignError::TimeStampUntrusted, QStringLiteral("(%1)").arg(name)};
    }
    // Chain certificates must suit time-stamp signing, and validity is judged at `at` rather than
    // by the current clock.
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_TIMESTAMP_SIGN);
    X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(context.get()),
                               static_cast<time_t>(at.toSecsSinceEpoch()));
    const bool verified = X509_verify_cert(context.get()) == 1;
    const int error = X509_STORE_CTX_get_error(context.get());
    // Read before the error queue is cleared, the failing certificate names the issuer that was
    // missing.
    X509* failing = X509_STORE_CTX_get_current_cert(context.get());
    const ossl::Certs chain(verified ? X509_STORE_CTX_get1_chain(context.get()) : nullptr);
    ERR_clear_error();
    if (!verified) {
        QString why = QLatin1String(X509_verify_cert_error_string(error));
        // These four errors, including a chain that ends at a self-signed certificate not in the
        // store, are shown as the issuer that was not found.
        if (error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT ||
            error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
            error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT ||
            error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)
            why = QStringLiteral("emissor não encontrado: %1")
                      .arg(ossl::CommonName(X509_get_issuer_name(failing ? failing : authority)));
        return {SignError::TimeStampUntrusted, QStringLiteral("(%1: %2)").arg(name, why)};
    }
    // A verified chain ends at a root the store accepted. It counts only if it is a configured
    // root or one of the trust points, so a chain that ends at any other root in the store is
    // still refused.
    X509* top = sk_X509_value(chain.get(), sk_X509_num(chain.get()) - 1);
    if (anchors.IsConfiguredRoot(top))
        return {};
    for (const ossl::Cert& point : points) {
        if (X509_cmp(point.get(), top) == 0)
            return {};
    }
    return {SignError::TimeStampUntrusted,
            QStringLiteral("(%1: a cadeia termina em %2, que não é ponto de confiança de "
                           "carimbos do tempo)")
                .arg(name, ossl::CommonName(X509_get_subject_name(top)))};
}

bool SignatureVerifies(PKCS7* token, STACK_OF(X509) * helpers, const TrustAnchors& anchors,
                       const std::vector<ossl::Cert>& points, const QDateTime& at)
{
    const VerifyContext context(TS_VERIFY_CTX_new());
    ossl::Store store = anchors.NewStore(points);
    if (!context || !store)
        return false;
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()),
                               static_cast<time_t>(at.toSecsSinceEpoch()));
    // Only the token's version and signature are checked here, because CheckToken has already
    // compared the imprint and the nonce.
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE);
    // The context owns the store and the certificates from here on.
    TS_VERIFY_CTX_set_store(context.get(), store.release());
    // The context gets its own reference to the helper stack, so `helpers` stays valid for the
    // caller.
    TS_VERIFY_CTX_set_certs(context.get(), X509_chain_up_ref(helpers));
    const bool verified = TS_RESP_verify_token(context.get(), token) == 1;
    ERR_clear_error();
    return verified;
}

} // namespace

SignFailure CheckToken(PKCS7* token, const QByteArray& stamped, const TrustAnchors& anchors,
                       const QList<QByteArray>& trustPoints, const QDateTime& at, Stamp& stamp,
                       const ASN1_INTEGER* nonce)
{
    // `stamp` is cleared first, so after an early failure it holds nothing stale.
    stamp = {};
    if (!token || !PKCS7_type_is_signed(token))
        return {SignError::TimeStampInvalid, {}};
    const Info info(PKCS7_to_TS_TST_INFO(token));
    ERR_clear_error();
    if (!info)
        return {SignError::TimeStampInvalid, {}};
    const TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info.get());
    const QByteArray expected = DigestLike(imprint, stamped);
    // The imprint must equal the digest of `stamped` under the imprint's own algorithm.
    if (expected.isEmpty() ||
        expected != ossl::Bytes(TS_MSG_IMPRINT_get_msg(const_cast<TS_MSG_IMPRINT*>(imprint))))
        return {SignError::TimeStampWrongImprint, {}};
    // The nonce is compared only when the caller passes one; Check passes none.
    if (nonce) {
        const ASN1_INTEGER* answered = TS_TST_INFO_get_nonce(info.get());
        if (!answered || ASN1_INTEGER_cmp(answered, nonce) != 0)
            return {SignError::TimeStampWrongNonce, {}};
    }
    X509* authority = Authority(token);
    ERR_clear_error();
    if (!authority)
        return {SignError::TimeStampInvalid,
                QStringLiteral("(o certificado da autoridade não veio no carimbo)")};
    // The authority and time are filled before the key-usage check, so messages for later failures
    // can name the authority.
    stamp.authority = ossl::CommonName(X509_get_subject_name(authority));
    stamp.time = ossl::ToDateTime(TS_TST_INFO_get_time(info.get()));
    if (!stamp.time.isValid())
        return {SignError::TimeStampInvalid, {}};
    if (!StampsTime(authority))
        return {SignError::TimeStampNotAuthority, QStringLiteral("(%1)").arg(stamp.authority)};
    std::vector<ossl::Cert> points;
    // Trust points that do not parse as DER certificates are skipped without error.
    for (const QByteArray& der : trustPoints) {
        const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
        if (X509* point = d2i_X509(nullptr, &p, static_cast<long>(der.size())))
            points.emplace_back(point);
    }
    ERR_clear_error();
    const ossl::Certs helpers = Helpers(token, anchors);
    // The chain is checked before the signature, so an untrusted authority is reported as
    // untrusted even when its signature would also fail.
    SignFailure failure = TrustChain(authority, helpers.get(), anchors, points, at);
    if (failure)
        return failure;
    if (!SignatureVerifies(token, helpers.get(), anchors, points, at))
        return {SignError::TimeStampInvalid,
                QStringLiteral("(a assinatura do carimbo não confere)")};
    return {};
}

QString Check(const QByteArray& tokenDer, CMS_SignerInfo* signer, const TrustAnchors& anchors,
              const QList<QByteArray>& trustPoints, const QDateTime& at, Stamp& stamp)
{
    if (tokenDer.isEmpty())
        return QStringLiteral("falta o carimbo do tempo da assinatura");
    const auto* begin = reinterpret_cast<const unsigned char*>(tokenDer.constData());
    // `p` advances over whatever d2i_PKCS7 reads and must reach the end, so any bytes after the
    // token make it invalid.
    const unsigned char* p = begin;
    const ossl::Owned<PKCS7, PKCS7_free> token(
        d2i_PKCS7(nullptr, &p, static_cast<long>(tokenDer.size())));
    ERR_clear_error();
    // The token must stamp this SignerInfo's signature value.
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
    const SignFailure failure =
        token && p == begin + tokenDer.size() && value
            ? CheckToken(token.get(), ossl::Bytes(value), anchors, trustPoints, at, stamp)
            : SignFailure{SignError::TimeStampInvalid, {}};
    const QString invalid = QStringLiteral("o carimbo do tempo da assinatura não é válido");
    // Each cause gets its own wording. Other causes add the failure's detail when it has one.
    switch (failure.cause) {
    case SignError::None:
        return {};
    case SignError::TimeStampWrongImprint:
        return invalid + QStringLiteral(": ele não é do valor desta assinatura");
    case SignError::TimeStampNotAuthority:
        return invalid + QStringLiteral(": o certificado de %1 não se destina a carimbos do tempo")
                             .arg(stamp.authority);
    case SignError::TimeStampUntrusted:
        return invalid + QStringLiteral(": autoridade não confiável ") + failure.detail;
    default:
        return failure.detail.isEmpty() ? invalid : invalid + QLatin1Char(' ') + failure.detail;
    }
}

} // namespace TimeStampCheck
