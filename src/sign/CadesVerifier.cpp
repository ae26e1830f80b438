// CadesVerifier::Verify: a detached CMS/CAdES signature checked signer by
// signer against the policy it names, read from the policy's own file.
#include "sign/ChainCheck.h"
#include "sign/OpenSsl.h"
#include "sign/SignaturePolicy.h"
#include "sign/SignerAttributes.h"
#include "sign/TimeStampCheck.h"
#include "sign/Verification.h"

#include <QMap>

#include <openssl/err.h>

namespace {

namespace attr = SignerAttributes;

// Dates in messages are shown in the machine's local time, day first, to the minute.
QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// State shared by every signer of one signature; `crls` gathers both the collection's CRLs and
// those the signature carries.
struct Context
{
    const VerifyRequest& request;
    // This is the time every check is judged at: the request's time, or now in UTC when the
    // request gives none.
    QDateTime at;
    const TrustAnchors& anchors;
    const QMap<QString, PolicyFile::Rules>& policies;
    CrlCollection crls;
    // These certificates are used to build chains and to check which certificates the signature
    // itself carries.
    ossl::Certs certificates; // those the signature carries
};

// A signature without signed attributes: its value is over the content's
// digest itself.
bool VerifiesWithoutAttributes(CMS_SignerInfo* signer, X509* certificate, const QByteArray& content)
{
    X509_ALGOR* digest = nullptr;
    // The digest is the one named in the SignerInfo's digestAlgorithm field.
    CMS_SignerInfo_get0_algs(signer, nullptr, nullptr, &digest, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, digest);
    EVP_PKEY* key = X509_get0_pubkey(certificate);
    // Ed25519 and Ed448 sign the message itself, so they are verified with no digest; any other
    // key needs a digest OpenSSL knows.
    const bool edwards = key && (EVP_PKEY_is_a(key, "ED25519") || EVP_PKEY_is_a(key, "ED448"));
    const EVP_MD* md = oid && !edwards ? EVP_get_digestbyobj(oid) : nullptr;
    const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
    const ossl::MdContext context(EVP_MD_CTX_new());
    // The signature value is checked directly over the content bytes.
    const bool verified =
        key && value && context && (md || edwards) &&
        EVP_DigestVerifyInit(context.get(), nullptr, md, nullptr, key) == 1 &&
        EVP_DigestVerify(context.get(), ASN1_STRING_get0_data(value),
                         static_cast<size_t>(ASN1_STRING_length(value)),
                         reinterpret_cast<const unsigned char*>(content.constData()),
                         static_cast<size_t>(content.size())) == 1;
    // A failed check leaves errors queued; clearing them leaves the boolean as the only report.
    ERR_clear_error();
    return verified;
}

// Whether the signature carries `certificate` itself.
bool Carries(STACK_OF(X509) * certificates, X509* certificate)
{
    for (int i = 0; i < sk_X509_num(certificates); ++i) {
        if (X509_cmp(sk_X509_value(certificates, i), certificate) == 0)
            return true;
    }
    return false;
}

// Checks one SignerInfo and builds its SignerResult; each instance is run once.
class SignerCheck
{
public:
    SignerCheck(Context& context, CMS_SignerInfo* signer) : c_(context), signer_(signer) {}

    SignerResult Run()
    {
        // CMS_set1_signers_certs in Verify has set this; it is null when the signature does not
        // carry the signer's certificate.
        CMS_SignerInfo_get0_algs(signer_, nullptr, &certificate_, nullptr, nullptr);
        if (!certificate_)
            return Invalid(QStringLiteral("o certificado do signatário não está na assinatura"));
        result_.signer = CertificateInfo::Of(certificate_);
        // Signed attributes decide the path: with them the value covers the attributes, and
        // without them it covers the content directly.
        const bool attributes = CMS_signed_get_attr_count(signer_) > 0;
        QString broken = attributes ? Signed() : Unsigned();
        if (!broken.isEmpty())
            return Invalid(broken);
        QString why;
        const attr::Algorithm algorithm = attr::SignatureAlgorithm(signer_, certificate_, why);
        // An empty OID means the algorithm could not be worked out, and `why` holds the reason.
        if (algorithm.oid.isEmpty())
            return Invalid(why);
        // The algorithm must pass the baseline list, then the policy's list when a known policy
        // applies; key usage and the policy's other rules follow only while nothing has failed.
        broken = attr::CheckAlgorithm(algorithm, attr::BaselineAlgorithms());
        if (broken.isEmpty() && rules_)
            broken = attr::CheckAlgorithm(algorithm, rules_->signerAlgorithms, rules_->Name());
        if (broken.isEmpty())
            broken = attr::CheckKeyUsage(certificate_);
        if (broken.isEmpty() && rules_)
            broken = PolicyRules();
        if (!broken.isEmpty())
            return Invalid(broken);
        // The chain is checked only after every signature and policy check has passed.
        return Chain();
    }

private:
    SignerResult Invalid(const QString& detail)
    {
        // Returns the result as filled so far, so the signer, signing time and policy already
        // found stay reported.
        result_.outcome = Outcome::Invalid;
        result_.detail = detail;
        return result_;
    }

    QString Unsigned()
    {
        if (!VerifiesWithoutAttributes(signer_, certificate_, c_.request.content))
            return QStringLiteral("a assinatura não confere com o arquivo (o arquivo foi alterado "
                                  "ou o valor da assinatura não é válido)");
        // A plain CMS signature that verifies has no policy, so noPolicy_ makes its final outcome
        // NoPolicy.
        noPolicy_ = QStringLiteral("assinatura CMS simples, sem atributos assinados");
        return {};
    }

    QString Signed()
    {
        // Verifies the signature value over the DER of the signed attributes.
        if (CMS_SignerInfo_verify(signer_) <= 0) {
            ERR_clear_error();
            return QStringLiteral("o valor da assinatura não confere com os atributos assinados");
        }
        // The time the signer gave is told even of a file changed since.
        result_.signingTime = attr::SigningTime(signer_);
        bool changed = false;
        QString broken = attr::CheckContent(signer_, c_.request.content, changed);
        // `changed` is kept in the result even when a reason is returned.
        result_.contentChanged = changed;
        if (!broken.isEmpty())
            return broken;
        // signingCertificateV2 is checked before signingCertificate; an absent attribute is
        // skipped, and a present one must match this certificate.
        for (const bool v2 : {true, false}) {
            const QByteArray ess =
                attr::Value(signer_, v2 ? attr::kSigningCertificateV2 : attr::kSigningCertificate);
            if (!ess.isEmpty())
                broken = attr::CheckSigningCertificate(ess, certificate_, v2);
            if (!broken.isEmpty())
                return broken;
        }
        const bool cades = attr::Has(signer_, QLatin1String(attr::kSigningCertificateV2)) ||
                           attr::Has(signer_, QLatin1String(attr::kSigningCertificate));
        int values = 0;
        // `values` counts the attribute's values; the identifier is accepted only with exactly
        // one.
        const QByteArray policy = attr::Value(signer_, attr::kPolicyIdentifier, true, &values);
        if (policy.isEmpty()) {
            noPolicy_ = cades ? QStringLiteral("assinatura CAdES sem o atributo de política de "
                                               "assinatura")
                              : QStringLiteral("assinatura CMS sem os atributos da CAdES nem "
                                               "política de assinatura");
            return {};
        }
        identified_ = SignaturePolicy::Read(policy);
        // A malformed identifier fails the signer, while an implied or unknown policy only leaves
        // it without rules.
        if (values != 1 || (!identified_.valid && !identified_.implied))
            return QStringLiteral("o atributo signaturePolicyIdentifier está malformado");
        result_.policyOid = identified_.oid;
        if (identified_.implied) {
            noPolicy_ = QStringLiteral("a assinatura declara uma política implícita");
            return {};
        }
        // Policies are keyed by OID; an unknown OID still verifies, but without rules, and ends as
        // NoPolicy.
        const auto found = c_.policies.constFind(identified_.oid);
        if (found == c_.policies.constEnd()) {
            noPolicy_ = QStringLiteral("nomeia a política %1, que o programa não conhece")
                            .arg(PolicyFile::NameOf(identified_.oid));
            return {};
        }
        // rules_ points into the map that LoadedTrust holds, which outlives this check.
        rules_ = &found.value();
        result_.policyName = rules_->Name();
        return {};
    }

    QString PolicyRules()
    {
        const QString name = rules_->Name();
        // Each mandated attribute must be present: signed ones among the signed attributes,
        // unsigned ones among the unsigned.
        for (const QString& oid : rules_->mandatedSignedAttributes) {
            if (!attr::Has(signer_, oid))
                return QStringLiteral("falta o atributo assinado %1, que a política %2 exige")
                    .arg(attr::AttributeName(oid), name);
        }
        for (const QString& oid : rules_->mandatedUnsignedAttributes) {
            if (!attr::Has(signer_, oid, false))
                return QStringLiteral("falta o atributo não assinado %1, que a política %2 exige")
                    .arg(attr::AttributeName(oid), name);
        }
        // The policy hash and algorithm stated in the signature must equal those of the loaded
        // policy file.
        if (identified_.hashAlgorithmOid != rules_->hashAlgorithmOid ||
            identified_.hash != rules_->hash)
            return QStringLiteral("o hash da política na assinatura não é o do arquivo da "
                                  "política %1")
                .arg(name);
        // The signing period is judged at the signer's stated signing time, or at the check's time
        // when there is none.
        const QDateTime when = result_.signingTime.isValid() ? result_.signingTime : c_.at;
        if (!rules_->InSigningPeriod(when)) {
            // A period with no end date is told by its start alone.
            const QString period =
                rules_->signingNotAfter.isValid()
                    ? QStringLiteral("de %1 a %2")
                          .arg(DateText(rules_->signingNotBefore),
                               DateText(rules_->signingNotAfter))
                    : QStringLiteral("a partir de %1").arg(DateText(rules_->signingNotBefore));
            return QStringLiteral("a política %1 não estava em vigor em %2 (vale %3)")
                .arg(name, DateText(when), period);
        }
        // The token is checked only when the policy mandates it; its presence was already required
        // above.
        if (rules_->mandatedUnsignedAttributes.contains(QLatin1String(attr::kTimeStampToken))) {
            TimeStampCheck::Stamp stamp;
            const QString broken =
                TimeStampCheck::Check(attr::Value(signer_, attr::kTimeStampToken, false), signer_,
                                      c_.anchors, rules_->timeStampTrustPoints, c_.at, stamp);
            if (!broken.isEmpty())
                return broken;
            // A stamp dated after the check's time is refused.
            if (stamp.time > c_.at)
                return QStringLiteral("o carimbo do tempo da assinatura é posterior a %1")
                    .arg(DateText(c_.at));
            // The stamp's time later moves the chain check to that moment.
            result_.timeStampTime = stamp.time;
            result_.timeStampAuthority = stamp.authority;
        }
        return {};
    }

    SignerResult Chain()
    {
        // A time-stamped signature existed at the stamp's time: its
        // certificates and their revocation are judged then.
        const QDateTime at = result_.timeStampTime.isValid() ? result_.timeStampTime : c_.at;
        // rules_ may be null here, when no known policy applies.
        ChainCheck chain(c_.anchors, c_.certificates.get(), rules_, at);
        if (!chain.Trust(certificate_)) {
            result_.outcome = Outcome::Untrusted;
            result_.detail = chain.Why();
            result_.missingIssuer = chain.MissingIssuer();
            return result_;
        }
        // When mandatedCertificateInfo is 2, every chain certificate except the last must be
        // carried in the signature itself.
        if (rules_ && rules_->mandatedCertificateInfo == 2) {
            for (int i = 0; i + 1 < sk_X509_num(chain.Chain()); ++i) {
                X509* link = sk_X509_value(chain.Chain(), i);
                if (!Carries(c_.certificates.get(), link))
                    return Invalid(
                        QStringLiteral("a assinatura não traz o certificado de %1, "
                                       "que a política %2 exige")
                            .arg(ossl::CommonName(X509_get_subject_name(link)), rules_->Name()));
            }
        }
        // Revocation is judged against the collected CRLs at the check's time.
        switch (chain.CheckRevocation(c_.crls, c_.at)) {
        case ChainCheck::Revocation::Revoked:
            result_.outcome = Outcome::Revoked;
            result_.revokedAt = chain.RevokedAt();
            result_.revokedHolder = chain.RevokedHolder();
            return result_;
        case ChainCheck::Revocation::Unchecked:
            // Without policy rules, an unchecked revocation still ends as NoPolicy, with both
            // reasons joined.
            result_.outcome = rules_ ? Outcome::RevocationUnchecked : Outcome::NoPolicy;
            result_.detail =
                rules_ ? chain.Why()
                       : noPolicy_ + QStringLiteral("; revogação não verificada: ") + chain.Why();
            return result_;
        case ChainCheck::Revocation::NotRevoked:
            // crlChecked is set only when revocation was checked and nothing was found revoked.
            result_.crlChecked = true;
            result_.outcome = rules_ ? Outcome::Valid : Outcome::NoPolicy;
            result_.detail = rules_ ? QString() : noPolicy_;
            return result_;
        }
        // Reached only if CheckRevocation returns a value outside its three cases.
        return result_;
    }

    Context& c_;
    CMS_SignerInfo* signer_;
    X509* certificate_ = nullptr;
    SignerResult result_;
    // The identifier read from the signature, kept so that PolicyRules can compare its hash.
    SignaturePolicy::Identified identified_;
    // Null when no known policy applies; every policy-specific check is then skipped.
    const PolicyFile::Rules* rules_ = nullptr;
    // The reason no policy applies; it becomes the detail of a NoPolicy outcome.
    QString noPolicy_;
};

} // namespace

namespace CadesVerifier {

// Kept behind a pointer, so the header need not show these types.
struct LoadedTrust::Data
{
    TrustAnchors anchors;
    QMap<QString, PolicyFile::Rules> policies;
};

LoadedTrust::LoadedTrust(const TrustSources& trust, const QString& policiesFolder)
{
    ossl::LoadProviders();
    // An explicit policies folder wins, then the bundle's policies folder; with neither, an empty
    // path is loaded.
    const QString policies =
        !policiesFolder.isEmpty()
            ? policiesFolder
            : (trust.bundleFolder.isEmpty() ? QString()
                                            : BundledPki::PoliciesFolder(trust.bundleFolder));
    data_ = std::make_unique<Data>(
        Data{TrustAnchors::Load(trust), SignaturePolicy::LoadFolder(policies)});
}

// Defined here, where Data is complete, as std::unique_ptr's deleter requires.
LoadedTrust::~LoadedTrust() = default;

Verification Verify(const VerifyRequest& request)
{
    // Loads trust anew on each call; the other overload lets a caller load it once for many
    // signatures.
    return Verify(request, LoadedTrust(request.trust, request.policiesFolder));
}

Verification Verify(const VerifyRequest& request, const LoadedTrust& loaded)
{
    ossl::LoadProviders();
    Verification verification;
    const QByteArray& bytes = request.signature;
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.constData());
    const unsigned char* p = begin;
    const ossl::Cms cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(bytes.size())));
    // Parse failures are reported in the detail texts, not through OpenSSL's error queue.
    ERR_clear_error();
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        verification.detail = QStringLiteral("o arquivo não é uma assinatura CMS/CAdES");
        return verification;
    }
    if (p != begin + bytes.size()) {
        verification.detail = QStringLiteral("há bytes depois do fim da assinatura");
        return verification;
    }
    // Only a detached signature over plain data is verified; the content always comes from the
    // request.
    if (!CMS_is_detached(cms.get()) ||
        OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data) {
        verification.detail = QStringLiteral("a assinatura não é destacada (ela traz o conteúdo "
                                             "assinado dentro de si)");
        return verification;
    }
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (sk_CMS_SignerInfo_num(signers) <= 0) {
        verification.detail = QStringLiteral("a assinatura não tem signatários");
        return verification;
    }
    // Links every SignerInfo to its certificate among those carried, so SignerCheck can fetch it.
    CMS_set1_signers_certs(cms.get(), nullptr, 0);
    ERR_clear_error();

    const QDateTime at = request.at.isValid() ? request.at : QDateTime::currentDateTimeUtc();
    Context context{request,
                    at,
                    loaded.Get().anchors,
                    loaded.Get().policies,
                    CrlCollection(request.revocation, at),
                    ossl::Certs(CMS_get1_certs(cms.get()))};
    const ossl::Crls crls(CMS_get1_crls(cms.get()));
    // CRLs carried in the signature join the collection as their own copies.
    for (int i = 0; i < sk_X509_CRL_num(crls.get()); ++i)
        context.crls.Add(ossl::Crl(X509_CRL_dup(sk_X509_CRL_value(crls.get(), i))));
    ERR_clear_error();

    // Starts as Valid and rises to the greatest Outcome value any signer reaches, by the enum's
    // order.
    verification.outcome = Outcome::Valid;
    for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
        SignerResult result = SignerCheck(context, sk_CMS_SignerInfo_value(signers, i)).Run();
        if (result.outcome > verification.outcome)
            verification.outcome = result.outcome;
        // Every signer is checked and listed, even after an earlier one fails.
        verification.signers << result;
    }
    verification.crlDownloads = context.crls.Downloads();
    return verification;
}

} // namespace CadesVerifier
