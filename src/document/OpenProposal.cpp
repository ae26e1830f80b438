/*
 * Ties an open proposal's file path to its model and to the file identity (with SHA-256) that the
 * model's container keeps from the last read or write. Save hands the container the identity the
 * file must still have; BytesHeld rereads the file and returns its bytes only when they hash to
 * that SHA-256. CurrentSignature, Record and Sign each build on BytesHeld, so what is verified,
 * fingerprinted or signed is what was last read or written. Signing settings are loaded from the
 * settings file on first use and cached.
 */
#include "document/OpenProposal.h"

#include "file/SafeFile.h"
#include "model/ProposalSettings.h"
#include "model/ProposalVersion.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/Credential.h"
#include "sign/SignatureFiles.h"
#include "sign/Verification.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

namespace {

// Shared by every OpenProposal; set through SetBeforeSignHook.
void (*beforeSign)(const QString&) = nullptr;

} // namespace

OpenProposal::OpenProposal() = default;

OpenProposal::~OpenProposal() = default;

// The path changes only when the read succeeds; on failure the previous path stays.
bool OpenProposal::Open(const QString& path)
{
    if (!model_.AbrirArquivoJSON(path))
        return false;
    path_ = path;
    return true;
}

bool OpenProposal::Outdated() const
{
    return ProposalVersion::IsNewer(model_.Versao, model_.SubVersao);
}

bool OpenProposal::Save(bool overChange)
{
    // The container checks the file against this right before the new bytes
    // take its place; a file that did not exist when read has nothing to
    // keep.
    const FileIdentity& held = Identity();
    // When the file did not exist at the last read, no expected identity is set.
    if (held.exists)
        model_.Zip.Expected = overChange ? FileIdentity::OfTarget(path_) : held;
    return model_.SalvarArquivoJSON(path_);
}

QString OpenProposal::ChangeOnDisk() const
{
    return Identity().ChangeOnDisk(path_);
}

OpenProposal::Held OpenProposal::Hold() const
{
    // Copies the data, so a later PutBack restores it even after Open has overwritten part of it.
    return {path_, model_.Dados(), Identity(), Restored()};
}

void OpenProposal::PutBack(Held&& held) noexcept
{
    path_ = std::move(held.path);
    model_.Dados() = std::move(held.data);
    model_.Zip.Identity = std::move(held.identity);
    model_.Zip.Restored = held.restored;
}

const SignSettings& OpenProposal::Signature() const
{
    // Loaded at most once per object, even from const methods, because signature_ is mutable.
    if (!signature_)
        signature_ = SignSettingsOf(ProposalSettings::Load());
    return *signature_;
}

std::optional<QByteArray> OpenProposal::BytesHeld(QString* why) const
{
    const FileIdentity& held = Identity();
    // The identity first: a file replaced by another of the same bytes is
    // not the file that was read either.
    QString change = held.sha256.isEmpty() ? QStringLiteral("não foi lido nem gravado no Ofertis")
                                           : held.ChangeOnDisk(path_);
    // Only when identity says nothing changed is the file read; otherwise `change` becomes the
    // reason.
    if (change.isEmpty()) {
        try {
            QByteArray bytes = SafeFile::ReadWhole(path_);
            // Size and times can stay as they were while the content changes:
            // the bytes themselves decide.
            if (QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) == held.sha256)
                return bytes;
            change = QStringLiteral("foi alterado por outro programa");
        } catch (const EFileError& error) {
            *why = error.Message();
            return std::nullopt;
        }
    }
    *why = QStringLiteral("O arquivo %1 %2.").arg(QuotedPath(path_), change);
    return std::nullopt;
}

std::optional<Verification> OpenProposal::CurrentSignature() const
{
    const QString signature = CadesSignature::PathFor(path_);
    // No file or no signature beside it means there is nothing to report.
    if (path_.isEmpty() || !QFileInfo::exists(signature))
        return std::nullopt;
    QString why;
    const std::optional<QByteArray> bytes = BytesHeld(&why);
    // A Verification with no signers, carrying only the reason in detail.
    if (!bytes) {
        Verification unread;
        unread.detail = why;
        return unread;
    }
    VerifyRequest request = VerifyRequest::With(Signature());
    request.content = *bytes;
    if (!SignatureFiles::Read(signature, request.signature, &why)) {
        Verification unread;
        unread.detail = why;
        return unread;
    }
    return CadesVerifier::Verify(request);
}

OpenProposal::RecordFile OpenProposal::Record(bool unsaved) const
{
    RecordFile record;
    record.fileName = QFileInfo(path_).fileName();
    record.draft = unsaved;
    // A draft gets neither fingerprint nor signature lines.
    if (unsaved)
        return record;
    // One read gives the fingerprint and what the signature is checked
    // against; the content shown came from the bytes of the same SHA-256.
    QString why;
    // Bytes that no longer match mark the record a draft and changed on disk.
    if (!BytesHeld(&why)) {
        record.draft = true;
        record.changedOnDisk = true;
        return record;
    }
    record.sha256 = QString::fromLatin1(Identity().sha256.toHex());
    const std::optional<Verification> verification = CurrentSignature();
    if (!verification)
        return record;
    QStringList lines;
    for (const SignerResult& signer : verification->signers) {
        if (signer.contentChanged) {
            lines << QStringLiteral("A assinatura digital de %1 não corresponde a este arquivo: "
                                    "ele foi alterado depois de assinado.")
                         .arg(signer.signer.holderName);
        } else if (signer.outcome == Outcome::Invalid) {
            lines << QStringLiteral("Assinatura digital de %1 inválida: %2")
                         .arg(signer.signer.holderName, signer.detail);
        } else {
            lines << signer.SignedLine();
        }
    }
    // Without any signer result, a single line gives the verification's own summary.
    if (verification->signers.isEmpty())
        lines << QStringLiteral("Assinatura digital inválida: ") + verification->Line();
    record.signature = lines.join(QLatin1Char('\n'));
    record.signatureValid = verification->Covers();
    return record;
}

SignFailure OpenProposal::Sign(Credential& credential, const AcceptOther& acceptOther,
                               CertificateInfo* signer, bool cosign) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const CertificateInfo info = CertificateInfo::Of(credential.Certificate());
    SignFailure failure =
        CheckClock(now, info.notBefore, QStringLiteral("o início da validade do certificado"));
    // The second clock check applies only to a file that exists and has a modification time after
    // the epoch.
    if (!failure && Identity().exists && Identity().ModifiedSeconds() > 0)
        failure =
            CheckClock(now, QDateTime::fromSecsSinceEpoch(Identity().ModifiedSeconds(), Qt::UTC),
                       QStringLiteral("o último salvamento da proposta"));
    if (!failure)
        failure = CheckForSigning(credential.Certificate(), now);
    if (failure)
        return failure;
    // Filled only once the clock and certificate checks have passed.
    if (signer)
        *signer = info;
    // The supplier the file holds, as read or saved: what is signed.
    const QString& document = model_.DocumentoFornecedor;
    if (!MatchesDocument(info, document)) {
        const SignFailure other = OtherDocument(info, document);
        // With no callback, or one that returns false, the document mismatch is the result.
        if (!acceptOther || !acceptOther(other))
            return other;
    }
    if (beforeSign)
        beforeSign(path_);
    QString why;
    const std::optional<QByteArray> bytes = BytesHeld(&why);
    // The hook runs before this check, so a test can change the file and see FileChanged.
    if (!bytes)
        return {SignError::FileChanged, why};
    CadesSignature::SignOptions options;
    options.timeStamp = Signature().timeStamp;
    options.trust.rootsFolder = Signature().rootsFolder;
    const QString signaturePath = CadesSignature::PathFor(path_);
    QByteArray signature;
    if (cosign) {
        QByteArray existing;
        if (!SignatureFiles::Read(signaturePath, existing, &why))
            return {SignError::SignatureUnreadable, why};
        // Signing reports through `failure` rather than the return; an existing failure stops the
        // write below.
        signature = CadesSignature::AddSigner(existing, *bytes, credential, failure, options);
    } else {
        signature = CadesSignature::Sign(*bytes, credential, failure, options);
    }
    if (failure)
        return failure;
    return SignatureFiles::Write(signaturePath, signature);
}

void OpenProposal::SetBeforeSignHook(void (*hook)(const QString& path))
{
    beforeSign = hook;
}

SignSettings SignSettingsOf(const ProposalSettings& settings)
{
    // Fields are given in order; the time-stamp part starts empty and is filled below.
    SignSettings sign{
        settings.pkcs11Module, settings.rootsFolder, settings.crlFolder, settings.downloadCrl, {}};
    sign.timeStamp.url = settings.timeStampUrl;
    sign.timeStamp.user = settings.timeStampUser;
    sign.timeStamp.password = settings.timeStampPassword;
    sign.timeStamp.bearer = settings.timeStampToken;
    return sign;
}
