/*
 * Turns verification outcomes into Portuguese text and exit codes, and prepares and starts
 * verification requests. OutcomeLabel names each Outcome. SignerResult's Line, TimeStampLine, Who
 * and SignedLine compose one signer's summary, and Verification::Line folds all signers into one
 * line led by the worst. VerifyRequest::With fills in the trust and revocation settings, and
 * VerifyFiles reads the two files into the request before calling CadesVerifier::Verify.
 */
#include "sign/Verification.h"

#include "sign/SignatureFiles.h"

namespace {

// Shows local time to the minute; only TimeStampLine shows seconds.
QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

} // namespace

QString OutcomeLabel(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Valid:
        return QStringLiteral("válida");
    case Outcome::RevocationUnchecked:
        return QStringLiteral("revogação não verificada");
    case Outcome::NoPolicy:
        return QStringLiteral("assinatura sem política ICP-Brasil");
    case Outcome::Untrusted:
        return QStringLiteral("certificado não confiável");
    case Outcome::Revoked:
        return QStringLiteral("revogado");
    case Outcome::Invalid:
        return QStringLiteral("inválida");
    }
    return {};
}

QString SignerResult::Line() const
{
    switch (outcome) {
    case Outcome::Valid:
        return QStringLiteral("válida (ICP-Brasil, política %1)").arg(policyName);
    case Outcome::RevocationUnchecked:
        return QStringLiteral("revogação não verificada (assinatura válida pela política %1): %2")
            .arg(policyName, detail);
    // The date and the holder are each added only when known, so with neither the line is just
    // revogado.
    case Outcome::Revoked: {
        QString line = QStringLiteral("revogado");
        if (revokedAt.isValid())
            line += QStringLiteral(" em ") + DateText(revokedAt);
        if (!revokedHolder.isEmpty())
            line += QStringLiteral(" (certificado de %1)").arg(revokedHolder);
        return line;
    }
    case Outcome::NoPolicy:
    case Outcome::Untrusted:
    case Outcome::Invalid:
        return detail.isEmpty() ? OutcomeLabel(outcome)
                                : OutcomeLabel(outcome) + QStringLiteral(": ") + detail;
    }
    return {};
}

QString SignerResult::TimeStampLine() const
{
    // Returns empty when timeStampTime is invalid, i.e. when no time stamp was recorded for this
    // signer.
    if (!timeStampTime.isValid())
        return {};
    return QStringLiteral("Carimbo do tempo: %1 (%2)")
        .arg(timeStampTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
             timeStampAuthority);
}

QString Verification::Line() const
{
    // With no signer results, the verification's own outcome and detail are shown.
    if (signers.isEmpty())
        return detail.isEmpty() ? OutcomeLabel(outcome)
                                : OutcomeLabel(outcome) + QStringLiteral(": ") + detail;
    if (signers.size() == 1)
        return signers.front().Line();
    // A greater Outcome value counts as worse, so the ranking follows the order in which Outcome's
    // enumerators are declared; on a tie the earlier signer is kept.
    const SignerResult* worst = &signers.front();
    bool alike = true;
    for (const SignerResult& signer : signers) {
        if (signer.outcome > worst->outcome)
            worst = &signer;
        // alike compares whole lines, so two valid signers under different policies are not alike.
        alike = alike && signer.Line() == signers.front().Line();
    }
    // For example, three signers all valid under one policy give their common line followed by (3
    // signatários). Otherwise the worst signer's holder is named as well.
    if (alike)
        return QStringLiteral("%1 (%2 signatários)").arg(worst->Line()).arg(signers.size());
    return QStringLiteral("%1 (assinatura de %2; %3 signatários)")
        .arg(worst->Line(), worst->signer.holderName)
        .arg(signers.size());
}

int ExitCode(const Verification& verification)
{
    // Returns 0 for valid, 3 when the signature holds but revocation was not checked, and 1 for
    // every other outcome.
    switch (verification.outcome) {
    case Outcome::Valid:
        return 0;
    case Outcome::RevocationUnchecked:
        return 3;
    default:
        return 1;
    }
}

QString SignerResult::Who() const
{
    const QString document = signer.DocumentText();
    return document.isEmpty() ? signer.holderName
                              : QStringLiteral("%1 (%2)").arg(signer.holderName, document);
}

QString SignerResult::SignedLine() const
{
    QString line =
        QStringLiteral("Assinado digitalmente por %1 em %2").arg(Who(), DateText(signingTime));
    // The policy is left out of an invalid signature's line.
    if (!policyName.isEmpty() && outcome != Outcome::Invalid)
        line += QStringLiteral(", política ") + policyName;
    if (timeStampTime.isValid())
        line += QStringLiteral("; ") + TimeStampLine();
    switch (outcome) {
    case Outcome::Valid:
        break;
    // Untrusted gets its own wording; every other non-valid outcome is appended as its label.
    case Outcome::Untrusted:
        line += QStringLiteral(" (cadeia não verificada)");
        break;
    default:
        line += QStringLiteral(" (") + OutcomeLabel(outcome) + QLatin1Char(')');
        break;
    }
    return line;
}

VerifyRequest VerifyRequest::With(const SignSettings& settings)
{
    VerifyRequest request;
    // Trust starts from the bundled data, and the settings add only the roots folder; caFiles are
    // left empty here.
    request.trust = TrustSources::Bundled();
    request.trust.rootsFolder = settings.rootsFolder;
    request.revocation.crlFolder = settings.crlFolder;
    request.revocation.download = settings.downloadCrl;
    return request;
}

namespace CadesVerifier {

Verification VerifyFiles(const QString& file, const QString& signatureFile, VerifyRequest request)
{
    QString why;
    // The content is read before the signature, and the first failure stops the call; its reason
    // becomes the detail of the returned Verification. request is taken by value, so the bytes
    // read fill this call's copy.
    if (!SignatureFiles::Read(file, request.content, &why) ||
        !SignatureFiles::Read(signatureFile, request.signature, &why)) {
        Verification unread;
        unread.detail = why;
        return unread;
    }
    return Verify(request);
}

} // namespace CadesVerifier
