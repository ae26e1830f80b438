/*
 * Carries out the command line's signing, verifying and certificate listing, each entry point
 * loading the signature settings afresh from ProposalSettings. Sign adjusts the time-stamp
 * authority for the run, opens a single credential (an A1 file with its password, or a token's
 * certificate through the module search), then signs each file with it in turn and counts the
 * files that succeeded. Verify checks a detached signature against the file, with an optional
 * extra trust anchor, and prints a line for each signer. Certificates runs the token search and
 * prints its diagnosis. Exit codes come from the CommandLine constants or from
 * ExitCode(verification).
 */
#include "app/SignCommand.h"

#include "app/CommandLine.h"
#include "app/CommandOutput.h"
#include "app/SecretInput.h"
#include "document/OpenProposal.h"
#include "model/ProposalMessages.h"
#include "model/ProposalSettings.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Pkcs12Credential.h"
#include "sign/Verification.h"

#include <QDir>

namespace SignCommand {

namespace {

// The token's certificate named by the URI, looked for in every module of
// the search in turn (p11-kit's proxy, the vendors' table, ModuloPkcs11=),
// unless the URI names its module: a module that is missing, fails, or has no
// such token or certificate moves on to the next. The first failure of
// another kind (a wrong PIN...) ends the search.
std::unique_ptr<Credential> OpenToken(const QString& uri, const SignSettings& settings,
                                      SignFailure& failure)
{
    // The prompt puts the token's label into the question it asks. A null result from SecretInput,
    // as opposed to an empty one, counts as no PIN given and returns false to
    // Pkcs11Credential::Open.
    const auto prompt = [](const QString& token, QByteArray& pin) {
        pin = SecretInput::Read(QStringLiteral("PIN do token %1: ").arg(token));
        return !pin.isNull();
    };
    // When the URI carries a module path, Open gets an empty module and only that one is tried. A
    // failure there is final, with no search.
    if (!Pkcs11Uri::Parse(uri).modulePath.isEmpty())
        return Pkcs11Credential::Open({}, uri, prompt, failure);
    // Keeps the first of the "try the next module" failures. When every candidate fails that way,
    // the cause reported is the earliest candidate's.
    SignFailure first;
    for (const QString& module : ModuleSearch::Default(settings.pkcs11Module).Candidates()) {
        // Each attempt has its own failure record, so a later module's result reaches `first` or
        // `failure` only through the switch below.
        SignFailure tried;
        auto credential = Pkcs11Credential::Open(module, uri, prompt, tried);
        if (credential)
            return credential;
        switch (tried.cause) {
        case SignError::ModuleMissing:
        case SignError::ModuleUnusable:
        case SignError::TokenMissing:
        case SignError::CertificateNotFound:
            // `first` stays empty only until the first of these failures, so later ones of the
            // same kinds are dropped.
            if (!first)
                first = tried;
            continue;
        default:
            failure = tried;
            return {};
        }
    }
    // With no candidates at all, the cause falls back to ModuleMissing with an empty detail.
    failure = first ? first : SignFailure{SignError::ModuleMissing, {}};
    return {};
}

std::unique_ptr<Credential> OpenCredential(const SignJob& job, const SignSettings& settings,
                                           SignFailure& failure)
{
    // A non-empty pkcs12 path is chosen over pkcs11 when both are set.
    if (!job.pkcs12.isEmpty()) {
        QByteArray password = SecretInput::Read(QStringLiteral("Senha do certificado: "));
        auto credential = Pkcs12Credential::Open(job.pkcs12, password, failure);
        // The password is wiped as soon as Open returns, whether it succeeded or not.
        ossl::Wipe(password);
        return credential;
    }
    return OpenToken(job.pkcs11, settings, failure);
}

// Paths in messages use the platform's separators, e.g. "C:/a/b" shows as "C:\a\b" on Windows.
QString Shown(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

// Signs one proposal with `credential`: a co-signature when the signature
// beside it covers its bytes. The line printed, or the failure's sentence.
bool SignOne(const SignJob& job, const QString& file, Credential& credential,
             const SignSettings& settings)
{
    using CommandOutput::Error;
    OpenProposal proposal;
    // The proposal gets this run's signature settings, with its time-stamp choice, before it is
    // opened and signed.
    proposal.SetSignature(settings);
    if (!proposal.Open(file)) {
        Error(QStringLiteral("%1: %2 %3")
                  .arg(Shown(file), ProposalMessages::OpenFailed(), proposal.ErrorString()));
        return false;
    }
    // Only a signature that covers the file's current bytes is co-signed. Otherwise cosign is
    // false and the signature is written anew.
    const std::optional<Verification> existing = proposal.CurrentSignature();
    const bool cosign = existing && existing->Covers();
    CertificateInfo signer;
    const SignFailure failure = proposal.Sign(
        credential, [&job](const SignFailure&) { return job.allowOtherDocument; }, &signer, cosign);
    // Two failure kinds get a hint naming the option that gets past them: another holder's
    // certificate and a time-stamp failure. Any other failure gets only its message.
    if (failure.cause == SignError::OtherDocument) {
        Error(QStringLiteral("%1: %2 Para assinar assim mesmo, use --allow-other-document.")
                  .arg(Shown(file), failure.Message()));
        return false;
    }
    if (IsTimeStampFailure(failure.cause)) {
        Error(QStringLiteral("%1: %2 A proposta não foi assinada. Para assinar sem o carimbo do "
                             "tempo (AD-RB), use --no-timestamp.")
                  .arg(Shown(file), failure.Message()));
        return false;
    }
    if (failure) {
        Error(QStringLiteral("%1: %2").arg(Shown(file), failure.Message()));
        return false;
    }
    const QString where = Shown(CadesSignature::PathFor(file));
    // `existing` holds the signers before this one, so two earlier signers print "3 signatários".
    // It is dereferenced only when cosign is true, which requires it to have a value.
    CommandOutput::Out(cosign ? QStringLiteral("%1: coassinatura de %2 acrescentada em %3 (%4 "
                                               "signatários).\n")
                                    .arg(Shown(file), signer.holderName, where)
                                    .arg(existing->signers.size() + 1)
                              : QStringLiteral("%1: assinatura de %2 gravada em %3.\n")
                                    .arg(Shown(file), signer.holderName, where));
    return true;
}

} // namespace

int Sign(const SignJob& job)
{
    SignSettings settings = SignSettingsOf(ProposalSettings::Load());
    if (job.noTimeStamp) {
        // An empty time-stamp setting means this run signs without a time-stamp.
        settings.timeStamp = {};
    } else if (!job.timeStampUrl.isEmpty() && job.timeStampUrl != settings.timeStamp.url) {
        // The settings' credentials are for the settings' authority only.
        settings.timeStamp = {};
        // When the URL equals the settings' one, the settings' time-stamp entry is kept whole.
        settings.timeStamp.url = job.timeStampUrl;
    }
    SignFailure failure;
    // One credential, opened once with a single password or PIN prompt, signs every file.
    const std::unique_ptr<Credential> credential = OpenCredential(job, settings, failure);
    if (!credential)
        return CommandOutput::Fail(failure.Message());
    int signedFiles = 0;
    for (const QString& file : job.files)
        signedFiles += SignOne(job, file, *credential, settings) ? 1 : 0;
    // The tally is printed only when there are several files and at least one failed, e.g. "2 de 3
    // propostas assinadas.".
    if (job.files.size() > 1 && signedFiles < job.files.size())
        CommandOutput::Error(
            QStringLiteral("%1 de %2 propostas assinadas.").arg(signedFiles).arg(job.files.size()));
    // An empty file list gives 0 == 0 and so exits OK.
    return signedFiles == job.files.size() ? CommandLine::kExitOk : CommandLine::kExitFailed;
}

int Verify(const QString& file, const QString& signature, const QString& caFile)
{
    // Trust starts from the settings. A --ca-file adds one anchor file, and only after
    // CheckAnchorFile accepts it.
    VerifyRequest request = VerifyRequest::With(SignSettingsOf(ProposalSettings::Load()));
    if (!caFile.isEmpty()) {
        QString why;
        // A missing anchor file, or one with no certificate, is a usage error: exit 2, with the
        // program's name before why. An unreadable one is a plain failure: exit 1, with why as
        // given.
        switch (CheckAnchorFile(caFile, &why)) {
        case AnchorFileProblem::None:
            break;
        case AnchorFileProblem::Unreadable:
            CommandOutput::Error(why);
            return CommandLine::kExitFailed;
        case AnchorFileProblem::Missing:
        case AnchorFileProblem::NoCertificate:
            CommandOutput::Error(QStringLiteral("ofertis: ") + why);
            return CommandLine::kExitUsage;
        }
        request.trust.caFiles << caFile;
    }
    const Verification verification = CadesVerifier::VerifyFiles(
        file, signature.isEmpty() ? CadesSignature::PathFor(file) : signature, request);
    // With no signer results, the verification's single line is the whole report.
    if (verification.signers.isEmpty()) {
        CommandOutput::Out(verification.Line() + QLatin1Char('\n'));
        return ExitCode(verification);
    }
    QString text;
    for (const SignerResult& signer : verification.signers) {
        // Signing times are shown in local time as day/month/year; a signer without a valid time
        // gets "data não informada".
        const QString when =
            signer.signingTime.isValid()
                ? signer.signingTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                : QStringLiteral("data não informada");
        text += QStringLiteral("%1, assinado em %2: %3\n").arg(signer.Who(), when, signer.Line());
        if (!signer.TimeStampLine().isEmpty())
            text += signer.TimeStampLine() + QLatin1Char('\n');
    }
    // The overall result is added only for several signers; with one signer it would repeat that
    // signer's line.
    if (verification.signers.size() > 1)
        text += QStringLiteral("Resultado: ") + verification.Line() + QLatin1Char('\n');
    CommandOutput::Out(text);
    return ExitCode(verification);
}

int Certificates()
{
    const SignSettings settings = SignSettingsOf(ProposalSettings::Load());
    // Searches the default modules at the current UTC time. The exit is a failure only when no
    // certificate was found.
    const TokenDiagnosis diagnosis = Pkcs11Credential::Search(
        ModuleSearch::Default(settings.pkcs11Module), QDateTime::currentDateTimeUtc());
    CommandOutput::Out(diagnosis.Text());
    return diagnosis.certificates.isEmpty() ? CommandLine::kExitFailed : CommandLine::kExitOk;
}

} // namespace SignCommand
