#pragma once

#include "file/FileError.h"
#include "file/FileIdentity.h"
#include "file/SafeFile.h"
#include "rtl/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;
struct TvxLicitacaoTecnicaProposta_Dados;

// Why a proposal file could not be read or written.
enum class ProposalFailure
{
    NotAProposal,
    Damaged, // damaged or incomplete
    WrongPassword,
    NoPassword,     // Detail: why the settings gave none (empty: cleared by hand)
    TooLarge,       // Detail: which limit the document passes
    NoMemoryToOpen, // the entry was read but its document does not fit
    NotSavable,     // Detail: which limit the proposal passes
    EntryTooLarge,  // Size: the bytes the entry would have
    NoMemoryToRead,
    NoMemoryToWrite,
    UnexpectedRead,
    UnexpectedWrite,
    Unsupported,  // a compression or encryption method the program lacks
    Ambiguous,    // more than one entry of the document's name, in any case
    StreamFailed, // Detail: the stream's error
    Storage,      // File: what failed on disk (Detail: another layer's words)
    Archiver,     // Detail: what the archiver said while building the archive
};

// A failure with its file, turned into the user's text by Text() alone.
struct ProposalError
{
    ProposalFailure Cause = ProposalFailure::UnexpectedRead;
    QString Path;
    QString Detail;
    qint64 Size = 0;
    std::optional<FileError> File;

    // In Portuguese, for the user. Never holds the password.
    QString Text() const;
};

// A failure raised by the container: its message is the error's text.
class EProposalFile : public Exception
{
public:
    explicit EProposalFile(ProposalError error);

    const ProposalError& Error() const noexcept { return error_; }

private:
    ProposalError error_;
};

// The password of proposal files: the program's setting, read from the
// settings file the first time it is asked for (so that a model made only to
// learn a version touches no disk), or the one assigned.
class ProposalPassword
{
public:
    ProposalPassword() = default;
    ProposalPassword& operator=(const QByteArray& password);

    const QByteArray& Value() const;
    // Read as a QByteArray, with the calls its users make of one.
    operator const QByteArray&() const { return Value(); }
    bool isEmpty() const { return Value().isEmpty(); }
    void clear() { *this = QByteArray(); }

    // Why the settings gave no password; empty when one was assigned.
    QString Missing() const;

    friend bool operator==(const ProposalPassword& a, const QByteArray& b)
    {
        return a.Value() == b;
    }

private:
    mutable std::optional<QByteArray> value_;
    mutable QString missing_;
};

// A proposal file on disk: an archive, keyed by Password, whose one entry
// "proposta.txt" holds the document. Each operation builds or reads the
// archive in memory with an archiver of its own; the file is touched only
// with a complete archive in hand.
class ProposalContainer
{
public:
    ProposalPassword Password;
    // The last file read or written.
    QString FileName;

    // The file as the last successful Open read it or Save wrote it (a
    // link's target), with the SHA-256 of those very bytes: the proposal's
    // fingerprint. Not exists before any.
    FileIdentity Identity;
    // The last Open found a save of the file interrupted while it rewrote
    // it in place, and put the old content back before reading it.
    bool Restored = false;
    // When set, the next Save leaves the file untouched
    // (ProposalFailure::Storage, FileFailure::ChangedSinceRead) unless, right
    // before the new file takes its place, it is still this file as it was.
    std::optional<FileIdentity> Expected;

    // Nothing stays open between operations.
    bool IsOpen() const { return false; }

    // Reads the file at `path` into `data` (untouched when the entry could
    // not be read; what the document reader left otherwise).
    std::optional<ProposalError> Open(const QString& path, TvxLicitacaoTecnicaProposta_Dados& data);

    // Writes `data` as the file at `path`; nothing is written on failure.
    std::optional<ProposalError> Save(const QString& path,
                                      const TvxLicitacaoTecnicaProposta_Dados& data);

    // The entry's bytes, with what the read of the file found in *note when
    // given. Raises EProposalFile.
    QByteArray ReadEntry(const QString& path, SafeFile::ReadNote* note = nullptr);

    // The entry written to `stream`. Raises EProposalFile.
    void ReadEntry(const QString& path, QIODevice& stream);

    // Writes at `path` an archive whose entry holds the whole of `stream`;
    // the SHA-256 of the archive's bytes. Raises EProposalFile.
    QByteArray WriteEntry(const QString& path, QIODevice& stream);

private:
    void RequirePassword() const;
};
