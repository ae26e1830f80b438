#include "document/OpenProposal.h"

#include "file/SafeFile.h"
#include "model/ProposalSettings.h"
#include "model/ProposalVersion.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/Credential.h"
#include "sign/SignatureFiles.h"
#include "sign/SignatureVerifier.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>

namespace {

void (*beforeSign)(const QString&) = nullptr;

} // namespace

OpenProposal::OpenProposal() = default;

OpenProposal::~OpenProposal() = default;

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

OpenProposal::RecordFile OpenProposal::Record(bool unsaved) const
{
    RecordFile record;
    record.fileName = QFileInfo(path_).fileName();
    record.draft = unsaved;
    if (unsaved)
        return record;
    // One read gives the fingerprint and what the signature is checked
    // against; the content shown came from the bytes of the same SHA-256.
    QString why;
    const std::optional<QByteArray> bytes = BytesHeld(&why);
    if (!bytes) {
        record.draft = true;
        record.changedOnDisk = true;
        return record;
    }
    record.sha256 = QString::fromLatin1(Identity().sha256.toHex());
    const SignatureVerifier::RecordLine line =
        SignatureVerifier::ForRecord(*bytes, path_, TrustedRoots::From(Signature()));
    record.signature = line.text;
    record.signatureValid = line.valid;
    return record;
}

SignFailure OpenProposal::Sign(Credential& credential, const AcceptOther& acceptOther,
                               CertificateInfo* signer) const
{
    SignFailure failure =
        CheckForSigning(credential.Certificate(), QDateTime::currentDateTimeUtc());
    if (failure)
        return failure;
    const CertificateInfo info = CertificateInfo::Of(credential.Certificate());
    if (signer)
        *signer = info;
    // The supplier the file holds, as read or saved: what is signed.
    const QString& document = model_.DocumentoFornecedor;
    if (!MatchesDocument(info, document)) {
        const SignFailure other = OtherDocument(info, document);
        if (!acceptOther || !acceptOther(other))
            return other;
    }
    if (beforeSign)
        beforeSign(path_);
    QString why;
    const std::optional<QByteArray> bytes = BytesHeld(&why);
    if (!bytes)
        return {SignError::FileChanged, why};
    CadesSignature::SignOptions options;
    options.timeStamp = Signature().timeStamp;
    options.trust.rootsFolder = Signature().rootsFolder;
    const QByteArray signature = CadesSignature::Sign(*bytes, credential, failure, options);
    if (failure)
        return failure;
    return SignatureFiles::Write(CadesSignature::PathFor(path_), signature);
}

void OpenProposal::SetBeforeSignHook(void (*hook)(const QString& path))
{
    beforeSign = hook;
}

SignSettings SignSettingsOf(const ProposalSettings& settings)
{
    SignSettings sign{
        settings.pkcs11Module, settings.rootsFolder, settings.crlFolder, settings.downloadCrl, {}};
    sign.timeStamp.url = settings.timeStampUrl;
    sign.timeStamp.user = settings.timeStampUser;
    sign.timeStamp.password = settings.timeStampPassword;
    sign.timeStamp.bearer = settings.timeStampToken;
    return sign;
}
