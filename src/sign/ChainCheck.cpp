/*
 * Builds a signer's chain with OpenSSL and checks it for trust and revocation at a fixed moment.
 * The constructor splits the signature's certificates into self-signed roots, kept only to explain
 * refusals, and intermediates, which join the non-self-signed bundled and configured authorities
 * in the untrusted stack; the store comes from the anchors plus the policy's trust points. Trust
 * must run first: it stores the signer and the verified chain that CheckRevocation and
 * RevocationAt reuse. Every step funnels through Verify, which maps OpenSSL results to one error
 * code, while why_ collects the reason shown for any refusal.
 */
#include "sign/ChainCheck.h"

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

namespace {

QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString Holder(X509* certificate)
{
    return ossl::CommonName(X509_get_subject_name(certificate));
}

bool Requires(PolicyFile::RevocationCheck check)
{
    // Any check other than None, the Either default included, asks for CRLs.
    return check != PolicyFile::RevocationCheck::None;
}

bool NeedsOcsp(PolicyFile::RevocationCheck check)
{
    // None of these can be met, since no OCSP query is made; RevocationAt reports them as
    // unchecked.
    return check == PolicyFile::RevocationCheck::Ocsp ||
           check == PolicyFile::RevocationCheck::Both ||
           check == PolicyFile::RevocationCheck::Other;
}

} // namespace

ChainCheck::ChainCheck(const TrustAnchors& anchors, STACK_OF(X509) * inSignature,
                       const PolicyFile::Rules* policy, const QDateTime& at)
    : anchors_(anchors), policy_(policy), at_(at), untrusted_(sk_X509_new_null())
{
    if (policy_) {
        // Trust points that fail to decode as DER are skipped without an error.
        for (const QByteArray& der : policy_->trustPoints) {
            const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
            if (X509* root = d2i_X509(nullptr, &p, static_cast<long>(der.size())))
                policyRoots_.emplace_back(root);
        }
    }
    for (int i = 0; i < sk_X509_num(inSignature); ++i) {
        X509* certificate = sk_X509_value(inSignature, i);
        // Self-signed certificates from the signature never enter chain building.
        if (ossl::SelfSigned(certificate))
            embeddedRoots_.push_back(ossl::Ref(certificate));
        else if (sk_X509_push(untrusted_.get(), certificate) > 0)
            X509_up_ref(certificate);
    }
    for (const auto* list : {&anchors_.BundledAuthorities(), &anchors_.Configured()}) {
        for (const ossl::Cert& certificate : *list) {
            if (!ossl::SelfSigned(certificate.get()) &&
                sk_X509_push(untrusted_.get(), certificate.get()) > 0)
                X509_up_ref(certificate.get());
        }
    }
    store_ = anchors_.NewStore(policyRoots_);
    // Drops errors queued by failed decodes so later error reads start empty.
    ERR_clear_error();
}

namespace {

// Certificates judged at another time: their validity periods do not count.
int AnyValidity(int ok, X509_STORE_CTX* context)
{
    // Installed as the verify callback: expiry and not-yet-valid errors are cleared and reported
    // as success, every other outcome passes through unchanged.
    const int error = X509_STORE_CTX_get_error(context);
    if (!ok && (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID)) {
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    return ok;
}

} // namespace

int ChainCheck::Verify(X509* signer, STACK_OF(X509_CRL) * crls, unsigned long flags, X509** failing,
                       const QDateTime& at, bool anyValidity)
{
    // Returns an X509_V_ERR code, X509_V_OK on success; any failure to set up the context becomes
    // X509_V_ERR_UNSPECIFIED.
    const ossl::StoreContext context(X509_STORE_CTX_new());
    if (!store_ || !context ||
        !X509_STORE_CTX_init(context.get(), store_.get(), signer, untrusted_.get())) {
        ERR_clear_error();
        return X509_V_ERR_UNSPECIFIED;
    }
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // Validity of certificates and CRLs is judged at `at`, not at the current clock.
    X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(at.toSecsSinceEpoch()));
    if (anyValidity)
        X509_STORE_CTX_set_verify_cb(context.get(), AnyValidity);
    if (flags)
        X509_VERIFY_PARAM_set_flags(param, flags);
    if (crls)
        X509_STORE_CTX_set0_crls(context.get(), crls);
    const int verified = X509_verify_cert(context.get());
    const int error = verified == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context.get());
    if (failing) {
        *failing = X509_STORE_CTX_get_current_cert(context.get());
        if (*failing)
            X509_up_ref(*failing);
    }
    if (verified == 1)
        chain_.reset(X509_STORE_CTX_get1_chain(context.get()));
    ERR_clear_error();
    // A failure that left no error code is reported as X509_V_ERR_UNSPECIFIED, so X509_V_OK always
    // means verified.
    return error == X509_V_OK && verified != 1 ? X509_V_ERR_UNSPECIFIED : error;
}

bool ChainCheck::Trust(X509* signer)
{
    // Kept for RevocationAt, which verifies the same signer again.
    signer_ = signer;
    X509* failingRaw = nullptr;
    const int error = Verify(signer, nullptr, 0, &failingRaw, at_);
    const ossl::Cert failing(failingRaw);
    // Messages name the certificate where verification stopped, falling back to the signer.
    X509* subject = failing ? failing.get() : signer;
    switch (error) {
    case X509_V_OK:
        break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT: {
        const X509_NAME* issuer = X509_get_issuer_name(subject);
        missingIssuer_ = ossl::CommonName(issuer);
        why_ = QStringLiteral("emissor não encontrado: %1").arg(missingIssuer_);
        // Adds a note when the missing issuer matches by name a root the signature carried,
        // explaining why that root was not enough.
        for (const ossl::Cert& root : embeddedRoots_) {
            if (X509_NAME_cmp(X509_get_subject_name(root.get()), issuer) == 0) {
                why_ += QStringLiteral(" (a raiz que vem dentro da assinatura não é aceita: a "
                                       "confiança vem só das raízes da ICP-Brasil e das "
                                       "configuradas)");
                break;
            }
        }
        return false;
    }
    case X509_V_ERR_CERT_HAS_EXPIRED:
        why_ = QStringLiteral("o certificado de %1 venceu em %2")
                   .arg(Holder(subject), DateText(ossl::ToDateTime(X509_get0_notAfter(subject))));
        return false;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        why_ = QStringLiteral("o certificado de %1 só vale a partir de %2")
                   .arg(Holder(subject), DateText(ossl::ToDateTime(X509_get0_notBefore(subject))));
        return false;
    default:
        why_ = QStringLiteral("a cadeia do certificado de %1 não é válida (%2)")
                   .arg(Holder(subject), QLatin1String(X509_verify_cert_error_string(error)));
        return false;
    }
    // After success the chain runs signer first, so the last element is the root reached.
    X509* top = sk_X509_value(chain_.get(), sk_X509_num(chain_.get()) - 1);
    // Without a policy any anchor root suffices; with one, a configured root is still accepted
    // ahead of the trust points.
    if (!policy_ || anchors_.IsConfiguredRoot(top))
        return true;
    for (const ossl::Cert& point : policyRoots_) {
        // Trust points match by whole-certificate comparison, not by name.
        if (X509_cmp(point.get(), top) == 0)
            return true;
    }
    why_ = QStringLiteral("a cadeia termina em %1, que não é ponto de confiança da política %2")
               .arg(Holder(top), policy_->Name());
    return false;
}

ChainCheck::Revocation ChainCheck::CheckRevocation(CrlCollection& crls, const QDateTime& later)
{
    crls.SetTime(at_);
    const Revocation revocation = RevocationAt(crls, at_, false);
    // The later time is tried only when the first pass could not check and `later` is valid and
    // after the signing time.
    if (revocation != Revocation::Unchecked || !later.isValid() || later <= at_)
        return revocation;
    // The first reason is saved so it can be restored if the later pass cannot check either.
    const QString why = why_;
    crls.SetTime(later);
    switch (RevocationAt(crls, later, true)) {
    case Revocation::NotRevoked:
        why_.clear();
        return Revocation::NotRevoked;
    case Revocation::Revoked:
        // A revocation dated after the signing time does not affect the signature; with no known
        // date the certificate stays revoked.
        if (revokedAt_.isValid() && revokedAt_ > at_) {
            revokedAt_ = {};
            revokedHolder_.clear();
            why_.clear();
            return Revocation::NotRevoked;
        }
        return Revocation::Revoked;
    case Revocation::Unchecked:
        break;
    }
    why_ = why;
    return Revocation::Unchecked;
}

ChainCheck::Revocation ChainCheck::RevocationAt(CrlCollection& crls, const QDateTime& at,
                                                bool anyValidity)
{
    using PolicyFile::RevocationCheck;
    // Without a policy both levels default to Either, which asks for CRLs over the whole chain.
    const RevocationCheck end =
        policy_ ? policy_->endCertificateRevocation : RevocationCheck::Either;
    const RevocationCheck authorities =
        policy_ ? policy_->caCertificateRevocation : RevocationCheck::Either;
    if (policy_ && (NeedsOcsp(end) || NeedsOcsp(authorities))) {
        why_ = QStringLiteral("a política %1 exige consulta OCSP, que o programa não faz")
                   .arg(policy_->Name());
        return Revocation::Unchecked;
    }
    unsigned long flags = 0;
    if (Requires(end) || Requires(authorities))
        flags |= X509_V_FLAG_CRL_CHECK;
    // CRL_CHECK covers only the signer; CRL_CHECK_ALL extends it to every authority in the chain.
    if (Requires(authorities))
        flags |= X509_V_FLAG_CRL_CHECK_ALL;
    // A policy requiring no revocation check gives NotRevoked without looking at any CRL.
    if (!flags)
        return Revocation::NotRevoked;
    // Uses chain_ from Trust, so Trust must have succeeded first.
    crls.CoverChain(chain_.get());
    X509* failingRaw = nullptr;
    const int error = Verify(signer_, crls.Stack(), flags, &failingRaw, at, anyValidity);
    const ossl::Cert failing(failingRaw);
    X509* subject = failing ? failing.get() : signer_;
    if (error == X509_V_OK)
        return Revocation::NotRevoked;
    if (error == X509_V_ERR_CERT_REVOKED) {
        revokedAt_ = crls.RevokedAt(subject);
        revokedHolder_ = Holder(subject);
        return Revocation::Revoked;
    }
    const QString issuer = ossl::CommonName(X509_get_issuer_name(subject));
    switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_CRL:
        why_ = QStringLiteral("nenhuma LCR de %1 foi encontrada").arg(issuer);
        break;
    case X509_V_ERR_CRL_HAS_EXPIRED:
        why_ = QStringLiteral("a LCR de %1 não está mais em vigor").arg(issuer);
        break;
    case X509_V_ERR_CRL_NOT_YET_VALID:
        why_ = QStringLiteral("a LCR de %1 ainda não está em vigor").arg(issuer);
        break;
    default:
        why_ = QStringLiteral("a LCR de %1 não pôde ser usada (%2)")
                   .arg(issuer, QLatin1String(X509_verify_cert_error_string(error)));
        break;
    }
    // Notes from the CRL collection, such as download problems, are appended to the reason.
    if (!crls.Notes().isEmpty())
        why_ += QStringLiteral(" (") + crls.Notes().join(QLatin1Char(' ')) + QLatin1Char(')');
    return Revocation::Unchecked;
}
