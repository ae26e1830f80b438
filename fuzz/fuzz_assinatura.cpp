// The signature reader on arbitrary bytes: the whole verification of a
// detached signature (.p7s) of fixed content, the DER walking of each
// signer's policy identifier and signing-certificate attributes (reached
// here before any signature check), and the policy-file parser. Nothing may
// crash, leak or read out of bounds; a verification of anything must say
// why it failed.
#include "FuzzSignature.h"
#include "sign/OpenSsl.h"
#include "sign/PolicyFile.h"
#include "sign/SignaturePolicy.h"
#include "sign/SignerAttributes.h"
#include "sign/Verification.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    PolicyFile::Rules rules;
    QString why;
    if (!PolicyFile::Parse(bytes, rules, &why) && why.isEmpty())
        std::abort();
    SignaturePolicy::Read(bytes);

    VerifyRequest request;
    request.content = fuzzsignature::Content();
    request.signature = bytes;
    request.revocation.cacheFolder = QStringLiteral("/nonexistent");
    request.at = fuzzsignature::When();
    const Verification verification = CadesVerifier::Verify(request);
    if (verification.Line().isEmpty() ||
        verification.signers.isEmpty() == (verification.detail.isEmpty()))
        std::abort();
    for (const SignerResult& signer : verification.signers) {
        if (signer.outcome != Outcome::Valid && signer.detail.isEmpty() &&
            signer.outcome != Outcome::Revoked)
            std::abort();
    }

    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const ossl::Cms cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(bytes.size())));
    STACK_OF(CMS_SignerInfo)* signers = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
    const ossl::Certs certificates(cms ? CMS_get1_certs(cms.get()) : nullptr);
    X509* any =
        sk_X509_num(certificates.get()) > 0 ? sk_X509_value(certificates.get(), 0) : nullptr;
    for (int i = 0; i < sk_CMS_SignerInfo_num(signers); ++i) {
        CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(signers, i);
        SignaturePolicy::Read(SignerAttributes::Value(signer, SignerAttributes::kPolicyIdentifier));
        if (!any)
            continue;
        for (const bool v2 : {true, false}) {
            const QByteArray ess =
                SignerAttributes::Value(signer, v2 ? SignerAttributes::kSigningCertificateV2
                                                   : SignerAttributes::kSigningCertificate);
            if (!ess.isEmpty())
                SignerAttributes::CheckSigningCertificate(ess, any, v2);
        }
    }
    ossl::TakeErrors();
    return 0;
}
