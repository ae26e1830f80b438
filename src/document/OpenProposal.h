#pragma once

#include "file/FileIdentity.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "sign/SignError.h"
#include "sign/SignSettings.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class Credential;
struct CertificateInfo;
struct ProposalSettings;
struct Verification;

// The proposal open in the window or in a command: its file, its data, and
// the identity and SHA-256 of its bytes as last read or written (the saved
// point, kept by the model's container and by nothing else). Opening and
// saving go through it, and so do the record's facts about the file and the
// signature: both take the bytes whose SHA-256 it holds, read again and
// compared, never a second read taken on trust.
//
// Qt Core only and cheap to make (the settings file is read when a file
// operation first needs it): one per window, one per command, one per file a
// committee's tally reads.
class OpenProposal
{
public:
    OpenProposal();
    ~OpenProposal();
    OpenProposal(const OpenProposal&) = delete;
    OpenProposal& operator=(const OpenProposal&) = delete;

    // The current file, as it was given to Open; empty before the first one.
    const QString& Path() const { return path_; }
    bool HasFile() const { return !path_.trimmed().isEmpty(); }

    // The proposal's data as opened, or as about to be saved, with the
    // container that reads and writes it.
    TvxLicitacaoTecnicaProposta& Model() { return model_; }
    const TvxLicitacaoTecnicaProposta& Model() const { return model_; }
    const TvxLicitacaoTecnicaProposta_Dados& Data() const { return model_.Dados(); }

    // The file as the last Open read it or Save wrote it, with the SHA-256
    // of those very bytes; not exists before any.
    const FileIdentity& Identity() const { return model_.Zip.Identity; }
    // The last Open found a save of the file interrupted while it rewrote it
    // in place, and put the old content back first.
    bool Restored() const { return model_.Zip.Restored; }

    // Reads the proposal at `path` and makes it the current file. False when
    // it cannot be read, with why in ErrorString(); the data may then hold
    // part of what was read (put back what Hold() kept).
    bool Open(const QString& path);
    // The proposal needs a newer Ofertis.
    bool Outdated() const;

    // Writes the data into the current file. With `overChange` false the
    // file is left untouched unless, right before the new bytes take its
    // place, it is still the file as last read or written; with it true, the
    // file as it is now (the user chose to write over a change). False with
    // why in ErrorString().
    bool Save(bool overChange);

    // Why the last Open or Save failed; empty after one that succeeded.
    QString ErrorString() const { return model_.ErrorString(); }

    // How the file on disk differs from the bytes last read or written, as
    // FileIdentity::ChangeOnDisk says; empty when it still holds them.
    QString ChangeOnDisk() const;

    // What an open replaces: kept before it, put back when the open is
    // stopped after the file was read (a newer version, a fill that fails).
    struct Held
    {
        QString path;
        TvxLicitacaoTecnicaProposta_Dados data;
        FileIdentity identity;
        bool restored = false;
    };
    Held Hold() const;
    void PutBack(Held&& held) noexcept;

    // The signature's settings; the program's settings file's unless set.
    const SignSettings& Signature() const;
    void SetSignature(const SignSettings& settings) { signature_ = settings; }

    // What the signature beside the file (NAME.Ofertis.p7s) says of the
    // bytes last read or written, verified with the settings' trust and
    // revocation sources; nothing when there is no signature there. When the
    // file no longer holds those bytes: no signer, why in `detail`.
    std::optional<Verification> CurrentSignature() const;

    // What the record says of the file: with unsaved changes a draft (no
    // fingerprint, no signature line); a draft too when the file no longer
    // holds the bytes last read or written; otherwise the SHA-256 of those
    // bytes and what the signature beside the file says of them, a line for
    // each signer.
    struct RecordFile
    {
        QString fileName; // without its folder
        bool draft = true;
        bool changedOnDisk = false;
        QString sha256; // lowercase hexadecimal
        QString signature;
        bool signatureValid = false;
    };
    RecordFile Record(bool unsaved) const;

    // The signer check, then the signature. The certificate must be fit for
    // signing now (checked once) and carry the CPF/CNPJ of the proposal as
    // read or saved, unless `acceptOther`, given the refusal, accepts it; the
    // file must still hold the bytes last read or written, which are the
    // bytes signed (SignError::FileChanged otherwise). The signature goes
    // beside the file as a whole (NAME.Ofertis.p7s); nothing is left there on
    // a failure, and the proposal file is never written. `signer`, when
    // given, receives the certificate's holder. With `cosign` the signature
    // there (which must cover these bytes) gets one more signer instead of
    // being replaced. A computer's clock before the certificate's start or
    // before the file's last save is refused first (SignError::ClockWrong).
    using AcceptOther = std::function<bool(const SignFailure& refusal)>;
    SignFailure Sign(Credential& credential, const AcceptOther& acceptOther,
                     CertificateInfo* signer = nullptr, bool cosign = false) const;

    // For tests: called with the file's path once the signer was checked,
    // right before the bytes are compared and signed (nullptr: nothing).
    static void SetBeforeSignHook(void (*hook)(const QString& path));

private:
    // The file's bytes now, when their SHA-256 is the one last read or
    // written; nothing otherwise, with why (a sentence) in *why.
    std::optional<QByteArray> BytesHeld(QString* why) const;

    QString path_;
    TvxLicitacaoTecnicaProposta model_;
    mutable std::optional<SignSettings> signature_;
};

// The signature's part of the program's settings.
SignSettings SignSettingsOf(const ProposalSettings& settings);
