#pragma once

#include "sign/OpenSsl.h"
#include "sign/PolicyFile.h"
#include "sign/Revocation.h"
#include "sign/TrustAnchors.h"

#include <QDateTime>
#include <QString>

#include <vector>

// A signer's certificate chain: built from the certificates inside the
// signature (roots among them left out: a root inside a signature never lends
// trust), the bundled authorities and the configured certificates, up to a
// root of the anchors; then, when a policy governs the signature, that root
// must be one of its trust points or a configured anchor. Revocation is
// checked with OpenSSL's CRL checks over the whole chain.
class ChainCheck
{
public:
    // `inSignature`: the certificates the signature carries.
    ChainCheck(const TrustAnchors& anchors, STACK_OF(X509) * inSignature,
               const PolicyFile::Rules* policy, const QDateTime& at);

    // Builds and checks the chain of `signer`; false with Why() when it
    // reaches no trusted root, the policy's or a configured one, or fails
    // otherwise (an expired certificate, a broken signature...).
    bool Trust(X509* signer);
    // The chain found, signer first.
    STACK_OF(X509) * Chain() const { return chain_.get(); }
    const QString& Why() const { return why_; }
    // The issuer no anchor nor known authority provides, when that is why.
    const QString& MissingIssuer() const { return missingIssuer_; }

    enum class Revocation
    {
        NotRevoked, // per CRLs in force for every certificate below the root
        Revoked,    // RevokedAt(), RevokedHolder()
        Unchecked,  // Why(): no CRL in force could be had
    };
    // After Trust(): the chain against the CRLs in force at the time given
    // at construction, completed first from the distribution points when
    // downloads are allowed. When none is at hand for that time and `later`
    // comes after it (a time-stamped signature checked today), the CRLs in
    // force at `later` judge instead: a certificate revoked after that time
    // is not revoked for the signature, and the certificates' own validity
    // at `later` does not count.
    Revocation CheckRevocation(CrlCollection& crls, const QDateTime& later = {});
    const QDateTime& RevokedAt() const { return revokedAt_; }
    const QString& RevokedHolder() const { return revokedHolder_; }

private:
    int Verify(X509* signer, STACK_OF(X509_CRL) * crls, unsigned long flags, X509** failing,
               const QDateTime& at, bool anyValidity = false);
    Revocation RevocationAt(CrlCollection& crls, const QDateTime& at, bool anyValidity);

    const TrustAnchors& anchors_;
    const PolicyFile::Rules* policy_;
    QDateTime at_;
    std::vector<ossl::Cert> policyRoots_;
    ossl::Certs untrusted_;
    std::vector<ossl::Cert> embeddedRoots_; // left out of chain building
    ossl::Store store_;
    ossl::Certs chain_;
    X509* signer_ = nullptr;
    QString why_;
    QString missingIssuer_;
    QDateTime revokedAt_;
    QString revokedHolder_;
};
