#include "app/SignCommand.h"

#include "app/CommandOutput.h"
#include "app/SecretInput.h"
#include "document/OpenProposal.h"
#include "model/ProposalMessages.h"
#include "model/ProposalSettings.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Pkcs12Credential.h"
#include "sign/SignatureVerifier.h"

namespace SignCommand {

namespace {

std::unique_ptr<Credential> OpenCredential(const SignJob& job, const SignSettings& settings,
                                           SignFailure& failure)
{
    if (!job.pkcs12.isEmpty()) {
        QByteArray password = SecretInput::Read(QStringLiteral("Senha do certificado: "));
        return Pkcs12Credential::Open(job.pkcs12, password, failure);
    }
    return Pkcs11Credential::Open(
        settings.pkcs11Module, job.pkcs11,
        [](const QString& token, QByteArray& pin) {
            pin = SecretInput::Read(QStringLiteral("PIN do token %1: ").arg(token));
            return !pin.isNull();
        },
        failure);
}

} // namespace

int Sign(const SignJob& job)
{
    using CommandOutput::Fail;
    OpenProposal proposal;
    if (!proposal.Open(job.file))
        return Fail(ProposalMessages::OpenFailed() + QLatin1Char('\n') + proposal.ErrorString());

    SignSettings settings = proposal.Signature();
    if (job.noTimeStamp) {
        settings.timeStamp = {};
    } else if (!job.timeStampUrl.isEmpty() && job.timeStampUrl != settings.timeStamp.url) {
        // The settings' credentials are for the settings' authority only.
        settings.timeStamp = {};
        settings.timeStamp.url = job.timeStampUrl;
    }
    proposal.SetSignature(settings);
    SignFailure failure;
    const std::unique_ptr<Credential> credential = OpenCredential(job, settings, failure);
    if (!credential)
        return Fail(failure.Message());
    CertificateInfo signer;
    failure = proposal.Sign(
        *credential, [&job](const SignFailure&) { return job.allowOtherDocument; }, &signer);
    if (failure.cause == SignError::OtherDocument)
        return Fail(failure.Message() +
                    QStringLiteral(" Para assinar assim mesmo, use --allow-other-document."));
    if (IsTimeStampFailure(failure.cause))
        return Fail(failure.Message() + QStringLiteral(" Nada foi assinado. Para assinar sem o "
                                                       "carimbo do tempo (AD-RB), use "
                                                       "--no-timestamp."));
    if (failure)
        return Fail(failure.Message());
    CommandOutput::Out(QStringLiteral("Assinatura gravada em %1 (%2).\n")
                           .arg(CadesSignature::PathFor(job.file), signer.holderName));
    return 0;
}

int Verify(const QString& file, const QString& signature, const QString& caFile)
{
    TrustedRoots roots = TrustedRoots::From(SignSettingsOf(ProposalSettings::Load()));
    roots.caFile = caFile;
    const SignatureCheck check = SignatureVerifier::CheckFile(
        file, signature.isEmpty() ? CadesSignature::PathFor(file) : signature, roots);
    CommandOutput::Out(check.Report());
    return check.Trusted() ? 0 : 1;
}

} // namespace SignCommand
