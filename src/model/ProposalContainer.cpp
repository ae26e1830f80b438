/*
 * Reads and writes proposal files as password-protected ZIP archives that hold one entry, and
 * turns every failure into a ProposalError whose Text gives the user's message. ReadEntry and
 * WriteEntry do the work and raise EProposalFile. Open and Save wrap them, catch every exception
 * into a returned error, and update Identity only on success. The password is loaded from settings
 * on first use and is required before any file is touched. A write builds the whole archive in
 * memory before SafeFile replaces the file, and the file is checked against Expected when that is
 * set.
 */
#include "model/ProposalContainer.h"

#include "model/ProposalData.h"
#include "model/ProposalDocument.h"
#include "model/ProposalSettings.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipError.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <new>

namespace {

const QString EntryName = QStringLiteral("proposta.txt");

// A ZIP archive starts with a local header, or is the end record alone.
bool LooksLikeArchive(const QByteArray& bytes)
{
    // The second signature admits an archive with no entries, which consists only of the end
    // record. Anything else is refused as not a proposal before the archiver sees it.
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

[[noreturn]] void Fail(ProposalFailure cause, const QString& path)
{
    throw EProposalFile({cause, path, {}, 0, {}});
}

// A failure another layer put in words; one without words is unexpected.
[[noreturn]] void Relay(ProposalFailure cause, const Exception& error, const QString& path,
                        ProposalFailure unexpected)
{
    // An error with no message would give the user nothing, so it is reported under the unexpected
    // cause instead.
    if (error.Message().isEmpty())
        Fail(unexpected, path);
    throw EProposalFile({cause, path, error.Message(), 0, {}});
}

[[noreturn]] void Relay(const EFileError& error, const QString& path)
{
    // The FileError itself travels in the error, so Text can use its message.
    throw EProposalFile({ProposalFailure::Storage, path, {}, 0, error.Error()});
}

// Missing means the archive has no proposta.txt, so the file is taken for something other than a
// proposal. Every cause not listed here is treated as damage.
ProposalFailure CauseOf(ZipFailure failure)
{
    switch (failure) {
    case ZipFailure::WrongPassword:
        return ProposalFailure::WrongPassword;
    case ZipFailure::Missing:
        return ProposalFailure::NotAProposal;
    case ZipFailure::Unsupported:
        return ProposalFailure::Unsupported;
    case ZipFailure::Ambiguous:
        return ProposalFailure::Ambiguous;
    case ZipFailure::TooLarge:
        return ProposalFailure::TooLarge;
    default:
        return ProposalFailure::Damaged;
    }
}

} // namespace

QString ProposalError::Text() const
{
    const QString file = QuotedPath(Path);
    switch (Cause) {
    case ProposalFailure::NotAProposal:
        return QStringLiteral("O arquivo %1 não é um arquivo de proposta do Ofertis.").arg(file);
    case ProposalFailure::Damaged:
        return QStringLiteral("O arquivo %1 está danificado ou incompleto.").arg(file);
    case ProposalFailure::WrongPassword:
        return QStringLiteral("A senha configurada não abre o arquivo %1: ele foi gravado com "
                              "outra senha.")
            .arg(file);
    case ProposalFailure::NoPassword:
        return Detail.isEmpty()
                   ? QStringLiteral("A senha dos arquivos de proposta não está configurada.")
                   : Detail;
    case ProposalFailure::TooLarge:
        return QStringLiteral("O arquivo %1 é grande demais para o Ofertis: %2.").arg(file, Detail);
    case ProposalFailure::NoMemoryToOpen:
        return QStringLiteral("O arquivo %1 é grande demais para o Ofertis: falta memória para "
                              "abri-lo.")
            .arg(file);
    case ProposalFailure::NotSavable:
        return QStringLiteral("A proposta não pode ser gravada: %1.").arg(Detail);
    case ProposalFailure::EntryTooLarge:
        // Sizes are shown in whole MiB: 3145728 bytes >> 20 gives 3.
        return QStringLiteral("A proposta não pode ser gravada: o documento teria %1 MiB, e o "
                              "Ofertis abre até %2 MiB.")
            .arg(Size >> 20)
            .arg(ZipArchiver::MaxEntrySize >> 20);
    case ProposalFailure::NoMemoryToRead:
        return QStringLiteral("Falta memória para ler o arquivo %1.").arg(file);
    case ProposalFailure::NoMemoryToWrite:
        return QStringLiteral("Falta memória para gravar o arquivo %1.").arg(file);
    case ProposalFailure::UnexpectedRead:
        return QStringLiteral("Erro inesperado ao ler o arquivo %1.").arg(file);
    case ProposalFailure::UnexpectedWrite:
        return QStringLiteral("Erro inesperado ao gravar o arquivo %1.").arg(file);
    case ProposalFailure::Unsupported:
        return QStringLiteral("O arquivo %1 usa um método de compactação ou de criptografia que o "
                              "Ofertis não conhece.")
            .arg(file);
    case ProposalFailure::Ambiguous:
        return QStringLiteral("O arquivo %1 tem mais de um documento de proposta (itens "
                              "\"proposta.txt\" que diferem só em maiúsculas e minúsculas): não "
                              "se sabe qual abrir.")
            .arg(file);
    case ProposalFailure::StreamFailed:
        return QStringLiteral("Não foi possível gravar o conteúdo do arquivo %1: %2.")
            .arg(file, Detail);
    case ProposalFailure::Storage:
        // Prefers the disk failure's own message, and falls back to Detail when only another
        // layer's words came.
        return File ? File->Message() : Detail;
    case ProposalFailure::Archiver:
        return Detail;
    }
    // Reached only by a value outside the listed causes.
    return QStringLiteral("Erro inesperado ao ler o arquivo %1.").arg(file);
}

// The base is built first, so Text is computed from error before error is moved into error_.
EProposalFile::EProposalFile(ProposalError error)
    : Exception(error.Text()), error_(std::move(error))
{
}

ProposalPassword& ProposalPassword::operator=(const QByteArray& password)
{
    // An assigned password, even an empty one, means the settings are never read afterwards.
    value_ = password;
    missing_.clear();
    return *this;
}

const QByteArray& ProposalPassword::Value() const
{
    // Loads only once: value_ is set even when the setting is empty, so later calls do not read
    // the settings again.
    if (!value_) {
        const ProposalSettings settings = ProposalSettings::Load();
        value_ = settings.password;
        missing_ = settings.passwordMissing;
    }
    return *value_;
}

QString ProposalPassword::Missing() const
{
    // Makes sure the settings have been read, since missing_ is filled only there.
    Value();
    return missing_;
}

void ProposalContainer::RequirePassword() const
{
    // Checking for emptiness loads the setting, so a missing password is reported with the reason
    // the settings gave.
    if (!Password.isEmpty())
        return;
    throw EProposalFile({ProposalFailure::NoPassword, {}, Password.Missing(), 0, {}});
}

std::optional<ProposalError> ProposalContainer::Open(const QString& path,
                                                     TvxLicitacaoTecnicaProposta_Dados& data)
{
    QByteArray entry;
    SafeFile::ReadNote note;
    try {
        entry = ReadEntry(path, &note);
    } catch (const EProposalFile& error) {
        return error.Error();
    } catch (const std::bad_alloc&) {
        return ProposalError{ProposalFailure::NoMemoryToRead, path, {}, 0, {}};
    } catch (...) {
        return ProposalError{ProposalFailure::UnexpectedRead, path, {}, 0, {}};
    }
    // The document is parsed only after the whole entry has been read, so a read failure leaves
    // data untouched. Identity and Restored change only when parsing succeeds.
    try {
        ProposalDocument::ReadUtf8(std::move(entry), data);
        Identity = note.identity;
        Restored = note.restored;
        return std::nullopt;
    } catch (const EPropostaGrande& error) {
        return ProposalError{ProposalFailure::TooLarge, path, error.Message(), 0, {}};
    } catch (const std::bad_alloc&) {
        return ProposalError{ProposalFailure::NoMemoryToOpen, path, {}, 0, {}};
    } catch (...) {
        // Any other parse failure means the entry is not a readable proposal.
        return ProposalError{ProposalFailure::NotAProposal, path, {}, 0, {}};
    }
}

std::optional<ProposalError> ProposalContainer::Save(const QString& path,
                                                     const TvxLicitacaoTecnicaProposta_Dados& data)
{
    // Resets Expected on every exit, success or failure, so an expectation guards a single Save
    // only.
    struct ClearExpected
    {
        std::optional<FileIdentity>& expected;
        ~ClearExpected() { expected.reset(); }
    } clearExpected{Expected};
    try {
        QByteArray bytes = ProposalDocument::Entry(data);
        // Nothing is written that the program would then refuse to open.
        if (bytes.size() > ZipArchiver::MaxEntrySize)
            throw EProposalFile({ProposalFailure::EntryTooLarge, path, {}, bytes.size(), {}});
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        const QByteArray sha256 = WriteEntry(path, stream);
        // Identity is taken after the write and carries the hash of the archive just written.
        Identity = FileIdentity::OfTarget(path);
        Identity.sha256 = sha256;
        return std::nullopt;
    } catch (const EProposalFile& error) {
        return error.Error();
    } catch (const EPropostaGrande& error) {
        return ProposalError{ProposalFailure::NotSavable, path, error.Message(), 0, {}};
    } catch (const std::bad_alloc&) {
        return ProposalError{ProposalFailure::NoMemoryToWrite, path, {}, 0, {}};
    } catch (...) {
        return ProposalError{ProposalFailure::UnexpectedWrite, path, {}, 0, {}};
    }
}

QByteArray ProposalContainer::ReadEntry(const QString& path, SafeFile::ReadNote* note)
{
    // Checked before the disk is touched. FileName is set even when the read then fails.
    RequirePassword();
    FileName = path;
    QByteArray bytes;
    try {
        bytes = SafeFile::ReadWhole(path, note);
    } catch (const EFileError& error) {
        // A file error is relayed with its FileError attached. Any other layer's message becomes a
        // Storage failure, or the unexpected cause when it has no message.
        Relay(error, path);
    } catch (const Exception& error) {
        Relay(ProposalFailure::Storage, error, path, ProposalFailure::UnexpectedRead);
    }
    if (!LooksLikeArchive(bytes))
        Fail(ProposalFailure::NotAProposal, path);
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    // The archiver goes before the buffer it reads.
    ZipArchiver reader;
    reader.Password = Password;
    try {
        // Any failure to open the archive is reported as damage, whatever its cause.
        reader.OpenArchive(archive, false);
    } catch (const Exception&) {
        Fail(ProposalFailure::Damaged, path);
    }
    QByteArray entry;
    try {
        entry = reader.ExtractToBytes(EntryName);
    } catch (const EZipError& error) {
        // Too large gets the limit in MiB as its Detail; every other archiver cause is mapped
        // through CauseOf.
        if (error.Cause() == ZipFailure::TooLarge)
            throw EProposalFile({ProposalFailure::TooLarge,
                                 path,
                                 QStringLiteral("o documento da proposta passa de %1 MiB")
                                     .arg(ZipArchiver::MaxEntrySize >> 20),
                                 0,
                                 {}});
        Fail(CauseOf(error.Cause()), path);
    } catch (const Exception&) {
        Fail(ProposalFailure::Damaged, path);
    }
    reader.CloseArchive();
    return entry;
}

void ProposalContainer::ReadEntry(const QString& path, QIODevice& stream)
{
    const QByteArray entry = ReadEntry(path);
    // A short write fails with the stream's own error text.
    if (stream.write(entry) != entry.size())
        throw EProposalFile({ProposalFailure::StreamFailed, path, stream.errorString(), 0, {}});
}

QByteArray ProposalContainer::WriteEntry(const QString& path, QIODevice& stream)
{
    RequirePassword();
    FileName = path;
    QBuffer archive;
    // The archiver is gone before the buffer it writes.
    try {
        // Declared inside the try block, so it is destroyed before archive.data() is used below.
        ZipArchiver writer;
        writer.Password = Password;
        writer.OpenArchive(archive, true);
        // The whole stream, copied, as a new file stamped now.
        writer.AddFromStream(EntryName, stream);
        writer.CloseArchive();
    } catch (const Exception& error) {
        Relay(ProposalFailure::Archiver, error, path, ProposalFailure::UnexpectedWrite);
    }
    try {
        // Expected, when set, is passed so that Replace checks the file is unchanged before the
        // new one takes its place.
        SafeFile::Replace(path, archive.data(), Expected ? &*Expected : nullptr);
    } catch (const EFileError& error) {
        Relay(error, path);
    } catch (const Exception& error) {
        Relay(ProposalFailure::Storage, error, path, ProposalFailure::UnexpectedWrite);
    }
    // Hashes the same bytes that were given to Replace, so the fingerprint matches the file
    // written.
    return QCryptographicHash::hash(archive.data(), QCryptographicHash::Sha256);
}
