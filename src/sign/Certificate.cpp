/*
 * Turns an X509 certificate into the fields shown to the user and decides whether it may sign at a
 * given moment. CertificateInfo::Of reads the names, the ICP-Brasil identifiers and the validity
 * dates, and Document, DocumentText and Summary build display text from them. CheckForSigning
 * refuses with a SignFailure on validity, key usage or key strength. DocumentKey normalises a
 * proposal's CPF or CNPJ so MatchesDocument and OtherDocument can compare it with the
 * certificate's.
 */
#include "sign/Certificate.h"

#include "sign/OpenSsl.h"

#include <openssl/x509v3.h>

namespace {

// Local time as day/month/year with hours and minutes, the form every date message here uses.
QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString Formatted(const QString& document)
{
    // Groups by length alone: 11 characters format as a CPF (12345678909 becomes CPF
    // 123.456.789-09) and 14 as a CNPJ, with letters passed through unchecked.
    if (document.size() == 11)
        return QStringLiteral("CPF %1.%2.%3-%4")
            .arg(document.mid(0, 3), document.mid(3, 3), document.mid(6, 3), document.mid(9, 2));
    if (document.size() == 14)
        return QStringLiteral("CNPJ %1.%2.%3/%4-%5")
            .arg(document.mid(0, 2), document.mid(2, 3), document.mid(5, 3), document.mid(8, 4),
                 document.mid(12, 2));
    // Any other length, empty included, yields empty text, which callers take as no document.
    return {};
}

} // namespace

CertificateInfo CertificateInfo::Of(const X509* certificate)
{
    CertificateInfo info;
    // A null certificate leaves every field default: empty names and invalid dates.
    if (!certificate)
        return info;
    info.holderName = ossl::CommonName(X509_get_subject_name(certificate));
    info.issuerName = ossl::CommonName(X509_get_issuer_name(certificate));
    info.names = IcpBrasilNames::Of(certificate);
    info.notBefore = ossl::ToDateTime(X509_get0_notBefore(certificate));
    info.notAfter = ossl::ToDateTime(X509_get0_notAfter(certificate));
    return info;
}

QString CertificateInfo::Document() const
{
    return names.cnpj.isEmpty() ? names.cpf : names.cnpj;
}

QString CertificateInfo::DocumentText() const
{
    return Formatted(Document());
}

QString CertificateInfo::Summary() const
{
    QString text = holderName;
    // The parenthesised document appears only when it formats, so a certificate with neither CPF
    // nor CNPJ shows just the name.
    if (!DocumentText().isEmpty())
        text += QStringLiteral(" (") + DocumentText() + QLatin1Char(')');
    return text + QStringLiteral(", emitido por %1, válido de %2 a %3")
                      .arg(issuerName, DateText(notBefore), DateText(notAfter));
}

SignFailure CheckForSigning(const X509* certificate, const QDateTime& now)
{
    const CertificateInfo info = CertificateInfo::Of(certificate);
    if (now < info.notBefore)
        return {SignError::NotYetValid,
                QStringLiteral("Válido a partir de %1. A data deste computador (%2) é anterior a "
                               "ela: confira o relógio.")
                    .arg(DateText(info.notBefore), DateText(now))};
    if (now > info.notAfter)
        return {SignError::Expired, QStringLiteral("Venceu em %1.").arg(DateText(info.notAfter))};
    // X509_get_key_usage wants a non-const certificate (it caches extensions).
    X509* mutableCertificate = const_cast<X509*>(certificate);
    // Usage bits are tested only when the key usage extension is present; either digital signature
    // or non-repudiation is enough.
    if ((X509_get_extension_flags(mutableCertificate) & EXFLAG_KUSAGE) &&
        !(X509_get_key_usage(mutableCertificate) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        return {SignError::NotForSigning, {}};
    const EVP_PKEY* key = X509_get0_pubkey(certificate);
    if (!key)
        return {SignError::WeakKey, {}};
    if (EVP_PKEY_is_a(key, "RSA")) {
        if (EVP_PKEY_get_bits(key) < 2048)
            return {SignError::WeakKey, {}};
    } else if (EVP_PKEY_is_a(key, "EC")) {
        char curve[64] = {};
        // A group name that cannot be read, or any curve but prime256v1, counts as a weak key.
        if (!EVP_PKEY_get_group_name(key, curve, sizeof curve, nullptr) ||
            QLatin1String(curve) != QLatin1String("prime256v1"))
            return {SignError::WeakKey, {}};
    } else {
        return {SignError::WeakKey, {}};
    }
    return {};
}

SignFailure CheckClock(const QDateTime& now, const QDateTime& reference, const QString& what)
{
    // Nothing is compared when the reference is invalid, and equal times pass, so only a clock
    // strictly behind the reference fails.
    if (!reference.isValid() || now >= reference)
        return {};
    return {SignError::ClockWrong,
            QStringLiteral("O computador diz que agora é %1, mas %2 foi em %3.")
                .arg(DateText(now), what, DateText(reference))};
}

QString DocumentKey(const QString& document)
{
    QString key;
    // Keeps letters and digits only, uppercased: "12.abc.345/01de-35" becomes 12ABC34501DE35.
    for (QChar c : document) {
        if (c.isLetterOrNumber())
            key += c.toUpper();
    }
    return key;
}

bool MatchesDocument(const CertificateInfo& info, const QString& proposalDocument)
{
    const QString key = DocumentKey(proposalDocument);
    // An empty key never matches, not even a certificate that has no CPF or CNPJ.
    return !key.isEmpty() && (key == info.names.cpf || key == info.names.cnpj);
}

SignFailure OtherDocument(const CertificateInfo& info, const QString& proposalDocument)
{
    const QString key = DocumentKey(proposalDocument);
    const QString certificate =
        info.DocumentText().isEmpty() ? QStringLiteral("nenhum") : info.DocumentText();
    // Shows nenhum when the proposal has no letters or digits, the formatted form when its key has
    // 11 or 14 characters, and the text as typed otherwise.
    const QString proposal = key.isEmpty()
                                 ? QStringLiteral("nenhum")
                                 : (Formatted(key).isEmpty() ? proposalDocument : Formatted(key));
    return {SignError::OtherDocument,
            QStringLiteral("Certificado: %1; proposta: %2.").arg(certificate, proposal)};
}
