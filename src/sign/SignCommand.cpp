/*
 * Runs signing and verification from the command line, returning 0 on success and 1 on any failure
 * after printing the reason to stderr. Sign opens the proposal, then a credential (a PKCS#12 file
 * with its password, or a token with its PIN), checks that the certificate is fit for signing now,
 * and checks that its CPF/CNPJ is the proposal's before writing the detached CAdES signature.
 * Verify checks a file against its signature and prints the report.
 */
#include "sign/SignCommand.h"

#include "model/ProposalMessages.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "sign/CadesSignature.h"
#include "sign/OpenSsl.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Pkcs12Credential.h"
#include "sign/SecretInput.h"
#include "sign/SignatureVerifier.h"

#include <cstdio>

namespace SignCommand {

namespace {

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// Returns 1 so that callers can write `return Fail(...)` directly as the exit status.
int Fail(const QString& message)
{
    Print(stderr, message + QLatin1Char('\n'));
    return 1;
}

std::unique_ptr<Credential> OpenCredential(const SignJob& job, SignFailure& failure)
{
    // A PKCS#12 path, when given, takes precedence over any token, and the password is asked for
    // before the file is opened.
    if (!job.pkcs12.isEmpty()) {
        QByteArray password = SecretInput::Read(QStringLiteral("Senha do certificado: "));
        return Pkcs12Credential::Open(job.pkcs12, password, failure);
    }
    return Pkcs11Credential::Open(
        QString(), job.pkcs11,
        [](const QString& token, QByteArray& pin) {
            // A null PIN (end of input) makes the callback return false, which gives up on the
            // token.
            pin = SecretInput::Read(QStringLiteral("PIN do token %1: ").arg(token));
            return !pin.isNull();
        },
        failure);
}

} // namespace

int Sign(const SignJob& job)
{
    TvxLicitacaoTecnicaProposta proposal;
    if (!proposal.AbrirArquivoJSON(job.file))
        return Fail(ProposalMessages::OpenFailed() + QLatin1Char('\n') + proposal.ErrorString());

    SignFailure failure;
    const std::unique_ptr<Credential> credential = OpenCredential(job, failure);
    if (!credential)
        return Fail(failure.Message());
    // An unfit certificate is refused before its holder is compared.
    failure = CheckForSigning(credential->Certificate(), QDateTime::currentDateTimeUtc());
    if (failure)
        return Fail(failure.Message());
    const CertificateInfo info = CertificateInfo::Of(credential->Certificate());
    // With allowOtherDocument the holder comparison is skipped entirely; otherwise a mismatch is
    // refused with a hint naming the option that overrides it.
    if (!job.allowOtherDocument && !MatchesDocument(info, proposal.DocumentoFornecedor))
        return Fail(OtherDocument(info, proposal.DocumentoFornecedor).Message() +
                    QStringLiteral(" Para assinar assim mesmo, use --allow-other-document."));
    failure = CadesSignature::SignFile(job.file, *credential);
    if (failure)
        return Fail(failure.Message());
    Print(stdout, QStringLiteral("Assinatura gravada em %1 (%2).\n")
                      .arg(CadesSignature::PathFor(job.file), info.holderName));
    return 0;
}

int Verify(const QString& file, const QString& signature, const QString& caFile)
{
    TrustedRoots roots = TrustedRoots::FromSettings();
    roots.caFile = caFile;
    const SignatureCheck check = SignatureVerifier::CheckFile(
        file, signature.isEmpty() ? CadesSignature::PathFor(file) : signature, roots);
    Print(stdout, check.Report());
    // The exit status is 0 only when the check is trusted, so a covering signature with an
    // unverified chain still exits with 1.
    return check.Trusted() ? 0 : 1;
}

} // namespace SignCommand
