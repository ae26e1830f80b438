/*
 * Turns a CadesVerifier Verification into a SignatureCheck and renders it as a one-line summary or
 * a full report. FromVerification picks one signer to represent the result, then maps its outcome
 * to a failure cause and a chain state. Check gathers trust sources, while CheckFile and ForRecord
 * first read the files, so a read failure becomes the check's failure without any verification.
 * Trusted and Report both rest on Covers, the failure, the chain state and the chosen signer's
 * outcome.
 */
#include "sign/SignatureVerifier.h"

#include "sign/CadesSignature.h"
#include "sign/SignatureFiles.h"

#include <QFileInfo>

namespace {

QString LocalTime(const QDateTime& time)
{
    // Produces day/month/year with seconds in local time, for example 05/03/2024 14:07:09.
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

SignatureCheck FromVerification(const Verification& verification)
{
    SignatureCheck check;
    check.verification = verification;
    // With no signers there is nothing to report on, so the verifier's detail becomes the
    // NotASignature failure.
    if (verification.signers.isEmpty()) {
        check.failure = {SignError::NotASignature, verification.detail};
        return check;
    }
    // The first signer is the fallback; otherwise the first signer whose outcome equals the
    // overall one is chosen. For example, with signers Valid and Revoked and an overall outcome of
    // Revoked, the second signer is chosen.
    check.result = verification.signers.front();
    for (const SignerResult& signer : verification.signers) {
        if (signer.outcome == verification.outcome) {
            check.result = signer;
            break;
        }
    }
    const SignerResult& result = check.result;
    check.signer = result.signer;
    check.signingTime = result.signingTime;
    check.policy.oid = result.policyOid;
    // Here valid means only that a policy OID was found, not that the policy was recognised.
    check.policy.valid = !result.policyOid.isEmpty();
    switch (result.outcome) {
    case Outcome::Invalid:
        // A changed content gets no detail, because its sentence already explains the cause; any
        // other invalid signature carries the verifier's detail.
        check.failure = result.contentChanged ? SignFailure{SignError::ContentChanged, {}}
                                              : SignFailure{SignError::BadSignature, result.detail};
        break;
    case Outcome::Untrusted:
        // A named missing issuer means that the chain stopped short of a root (NoRoot), while any
        // other untrusted result is an invalid chain.
        check.chain = result.missingIssuer.isEmpty() ? SignatureCheck::Chain::Invalid
                                                     : SignatureCheck::Chain::NoRoot;
        check.chainDetail = result.detail;
        break;
    case Outcome::Revoked:
        check.chain = SignatureCheck::Chain::Invalid;
        check.chainDetail = result.Line();
        break;
    case Outcome::Valid:
    // These outcomes count as a trusted chain, but Trusted() still excludes NoPolicy through its
    // outcome test.
    case Outcome::RevocationUnchecked:
    case Outcome::NoPolicy:
        check.chain = SignatureCheck::Chain::Trusted;
        break;
    }
    return check;
}

} // namespace

// Only the roots folder is copied from the settings; caFile stays empty for the caller to set.
TrustedRoots TrustedRoots::From(const SignSettings& settings)
{
    TrustedRoots roots;
    roots.folder = settings.rootsFolder;
    return roots;
}

bool SignatureCheck::PolicyIsAdRb() const
{
    // An Invalid signature's policy name is not counted, even if it begins with AD-RB.
    return result.policyName.startsWith(QLatin1String("AD-RB")) &&
           result.outcome != Outcome::Invalid;
}

bool SignatureCheck::Trusted() const
{
    // All three conditions must hold, so a NoPolicy outcome is not trusted even though its chain
    // state is Trusted.
    return Covers() && chain == Chain::Trusted &&
           (result.outcome == Outcome::Valid || result.outcome == Outcome::RevocationUnchecked);
}

QString SignatureCheck::Line() const
{
    QString who = signer.holderName;
    if (!signer.DocumentText().isEmpty())
        who += QStringLiteral(" (") + signer.DocumentText() + QLatin1Char(')');
    QString line =
        QStringLiteral("Assinado digitalmente por %1 em %2")
            .arg(who, signingTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    // The policy is left out for an Invalid outcome, and the time-stamp is added only when the
    // signer's result carries a valid time-stamp time.
    if (!result.policyName.isEmpty() && result.outcome != Outcome::Invalid)
        line += QStringLiteral(", política ") + result.policyName;
    if (result.timeStampTime.isValid())
        line += QStringLiteral("; ") + result.TimeStampLine();
    return line;
}

QString SignatureCheck::Report() const
{
    QString text;
    // When a file could not be read or no signature was found, there are no signers to list, so
    // only the message is returned.
    if (failure.cause == SignError::SignatureUnreadable ||
        failure.cause == SignError::NotASignature || failure.cause == SignError::FileUnreadable)
        return failure.Message() + QLatin1Char('\n');
    text += QStringLiteral("Resultado: %1\n").arg(verification.Line());
    for (const SignerResult& each : verification.signers) {
        text += QStringLiteral("Signatário: %1\n").arg(each.signer.holderName);
        if (!each.signer.names.cpf.isEmpty() || !each.signer.names.cnpj.isEmpty())
            text += QStringLiteral("CPF/CNPJ: %1\n").arg(each.signer.DocumentText());
        if (!each.signer.names.responsibleCpf.isEmpty())
            text += QStringLiteral("Responsável: CPF %1\n").arg(each.signer.names.responsibleCpf);
        text += QStringLiteral("Emissor: %1\n").arg(each.signer.issuerName);
        text += QStringLiteral("Data da assinatura: %1\n")
                    .arg(each.signingTime.isValid() ? LocalTime(each.signingTime)
                                                    : QStringLiteral("não informada"));
        if (!each.policyName.isEmpty())
            text += QStringLiteral("Política: %1 (%2)\n").arg(each.policyName, each.policyOid);
        else
            text += QStringLiteral("Política: %1\n")
                        .arg(each.policyOid.isEmpty()
                                 ? QStringLiteral("nenhuma")
                                 : each.policyOid + QStringLiteral(" (não reconhecida)"));
        if (each.timeStampTime.isValid())
            text += each.TimeStampLine() + QLatin1Char('\n');
        // Each signature's own result is shown only when there are several, since with one it
        // would repeat the overall result.
        if (verification.signers.size() > 1)
            text += QStringLiteral("Resultado desta assinatura: %1\n").arg(each.Line());
    }
    text += Covers() ? QStringLiteral("Arquivo: a assinatura cobre o arquivo\n")
                     : QStringLiteral("Arquivo: %1\n").arg(failure.Message());
    switch (chain) {
    // An unchecked chain adds no line, for example when the content did not match.
    case Chain::Unchecked:
        break;
    case Chain::Trusted:
        text += QStringLiteral("Cadeia: confiável\n");
        break;
    case Chain::NoRoot:
        text += QStringLiteral("Cadeia: cadeia não verificada (%1)\n").arg(chainDetail);
        break;
    case Chain::Invalid:
        text += QStringLiteral("Cadeia: inválida (%1)\n").arg(chainDetail);
        break;
    }
    return text;
}

namespace SignatureVerifier {

SignatureCheck Check(const QByteArray& content, const QByteArray& signature,
                     const TrustedRoots& roots)
{
    VerifyRequest request;
    request.content = content;
    request.signature = signature;
    // Trust starts from the bundled roots, then adds the configured folder and, when given, the
    // extra CA file.
    request.trust = TrustSources::Bundled();
    request.trust.rootsFolder = roots.folder;
    if (!roots.caFile.isEmpty())
        request.trust.caFiles << roots.caFile;
    return FromVerification(CadesVerifier::Verify(request));
}

SignatureCheck CheckFile(const QString& file, const QString& signatureFile,
                         const TrustedRoots& roots)
{
    QByteArray content, signature;
    QString why;
    SignatureCheck check;
    // The signed file is read first, so when both reads fail only FileUnreadable is reported.
    if (!SignatureFiles::Read(file, content, &why))
        check.failure = {SignError::FileUnreadable, why};
    else if (!SignatureFiles::Read(signatureFile, signature, &why))
        check.failure = {SignError::SignatureUnreadable, why};
    else
        check = Check(content, signature, roots);
    return check;
}

RecordLine ForRecord(const QByteArray& content, const QString& file, const TrustedRoots& roots)
{
    const QString signature = CadesSignature::PathFor(file);
    // No signature file gives a default RecordLine, so a record without a signature shows no
    // signature line at all.
    if (!QFileInfo::exists(signature))
        return {};
    QByteArray bytes;
    QString why;
    SignatureCheck check;
    if (!SignatureFiles::Read(signature, bytes, &why))
        check.failure = {SignError::SignatureUnreadable, why};
    else
        check = Check(content, bytes, roots);
    if (check.Covers()) {
        QString text = check.Line();
        // A covering signature still carries a note: "cadeia não verificada" for a chain without a
        // root, or the outcome's label for any other untrusted result; a trusted one gets the bare
        // line.
        if (check.chain == SignatureCheck::Chain::NoRoot)
            text += QStringLiteral(" (cadeia não verificada)");
        else if (!check.Trusted())
            text += QStringLiteral(" (") + OutcomeLabel(check.result.outcome) + QLatin1Char(')');
        return {text, true};
    }
    // A changed file names the signer, whose certificate was still read from the signature.
    if (check.failure.cause == SignError::ContentChanged)
        return {QStringLiteral("A assinatura digital de %1 não corresponde a este arquivo: ele "
                               "foi alterado depois de assinado.")
                    .arg(check.signer.holderName),
                false};
    // Every other failure, including an unreadable signature file, is shown as an invalid
    // signature followed by its message.
    return {QStringLiteral("Assinatura digital inválida: ") + check.failure.Message(), false};
}

} // namespace SignatureVerifier
