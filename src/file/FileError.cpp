/*
 * Turns file failures into the Portuguese sentences the user sees. FileError::Message picks a
 * sentence by cause and quotes the path with QuotedPath. Causes that carry a system error add
 * SystemErrorText, a Portuguese phrase; the extraction causes add LibraryErrorText, the C
 * library's or Qt's own text. WriteFailure serves both WriteFailed and RewriteNotRestored, so the
 * two describe the failed write in the same words. ThrowFileError builds the message once, inside
 * EFileError's constructor, and keeps the FileError so callers can still read its cause.
 */
#include "file/FileError.h"

#include <QDir>
#include <QLocale>

#include <cerrno>
#include <cstring>

namespace {

bool IsPermission(int error)
{
    // EACCES and EPERM both count as a refused permission, and both get the same sentence.
    return error == EACCES || error == EPERM;
}

// Why writing the file at path failed, after the system error `error`.
QString WriteFailure(const QString& path, int error)
{
    // Errors that have a sentence of their own are matched first. Any other code falls to default,
    // where a permission error still gets its own sentence before the generic one with
    // SystemErrorText.
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Não há espaço livre no disco para gravar o arquivo %1.")
            .arg(QuotedPath(path));
#ifdef EDQUOT
    // EDQUOT is guarded because not every C library defines it; where it is missing, a quota error
    // takes the default branch.
    case EDQUOT:
        return QStringLiteral("A cota de disco do usuário acabou ao gravar o arquivo %1.")
            .arg(QuotedPath(path));
#endif
    case EFBIG:
        return QStringLiteral("O arquivo %1 passaria do tamanho máximo permitido para arquivos.")
            .arg(QuotedPath(path));
    case EROFS:
        return QStringLiteral("O disco do arquivo %1 só permite leitura.").arg(QuotedPath(path));
    default:
        if (IsPermission(error))
            return QStringLiteral("Sem permissão para gravar o arquivo %1.").arg(QuotedPath(path));
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
            .arg(QuotedPath(path), SystemErrorText(error));
    }
}

// A size in bytes, and in the largest binary unit it reaches.
QString SizeText(qint64 bytes)
{
    // Numbers are formatted the Brazilian way. For example, 1536 bytes reads "1.536 bytes (1,5
    // KiB)": formattedDataSize keeps one decimal and, by default, uses binary units.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("%1 bytes (%2)")
        .arg(brazil.toString(bytes), brazil.formattedDataSize(bytes, 1));
}

} // namespace

QString FileError::Message() const
{
    // The quoted path is built once for all branches. RewriteDenied and NoJournal also quote
    // folder on its own.
    const QString file = QuotedPath(path);
    switch (cause) {
    case FileFailure::Missing:
        return QStringLiteral("O arquivo %1 não existe.").arg(file);
    case FileFailure::ReadDenied:
        return QStringLiteral("Sem permissão para ler o arquivo %1.").arg(file);
    case FileFailure::ReadFailed:
        return QStringLiteral("Não foi possível ler o arquivo %1: %2.")
            .arg(file, SystemErrorText(error));
    case FileFailure::IsFolder:
        return QStringLiteral("%1 é uma pasta, não um arquivo.").arg(file);
    case FileFailure::NotRegular:
        return QStringLiteral("%1 não é um arquivo comum.").arg(file);
    case FileFailure::FolderMissing:
        return QStringLiteral("A pasta %1 não existe mais.").arg(file);
    case FileFailure::FolderUnusable:
        return QStringLiteral("Não foi possível usar a pasta %1: %2.")
            .arg(file, SystemErrorText(error));
    case FileFailure::TooLarge:
        // ENOMEM marks a read stopped by memory rather than by the size cap, so this sentence
        // leaves limit out.
        if (error == ENOMEM)
            return QStringLiteral("O arquivo %1 é grande demais para o Ofertis: falta memória para "
                                  "ler os seus %2.")
                .arg(file, SizeText(size));
        return QStringLiteral("O arquivo %1 é grande demais para o Ofertis: tem %2, e o Ofertis "
                              "abre arquivos de até %3 MiB.")
            .arg(file, SizeText(size))
            .arg(limit >> 20);
    case FileFailure::ChangedWhileReading:
        return QStringLiteral("O arquivo %1 mudou durante a leitura: outro programa o alterou. "
                              "Abra-o de novo.")
            .arg(file);
    case FileFailure::ChangedSinceRead:
        return QStringLiteral("O arquivo %1 foi alterado por outro programa depois de aberto; "
                              "nada foi gravado nele.")
            .arg(file);
    case FileFailure::FolderInPlace:
        return QStringLiteral("Existe uma pasta com o nome do arquivo %1.").arg(file);
    case FileFailure::CreateDenied:
        return QStringLiteral("Sem permissão para criar arquivos na pasta %1.").arg(file);
    case FileFailure::WriteFailed:
        // Delegated so that a full disk, a used-up quota, the size cap and a read-only disk each
        // get their own sentence here too.
        return WriteFailure(path, error);
    case FileFailure::RewriteDenied:
        return QStringLiteral("Sem permissão para gravar o arquivo %1 nem para criar arquivos na "
                              "pasta %2.")
            .arg(file, QuotedPath(folder));
    case FileFailure::RewriteUnreadable:
        return QStringLiteral("Não foi possível ler o arquivo %1 antes de regravá-lo: %2.")
            .arg(file, SystemErrorText(error));
    case FileFailure::RewriteNotRestored:
        // The same sentence as WriteFailed, with a second one saying the old content could not be
        // put back either.
        return WriteFailure(path, error) +
               QStringLiteral(" O conteúdo anterior do arquivo não pôde ser restaurado.");
    case FileFailure::NoJournal:
        return QStringLiteral("Não foi possível regravar o arquivo %1 no lugar: o seu conteúdo "
                              "anterior não pôde ser guardado antes na pasta %2 (%3). Nada foi "
                              "gravado nele.")
            .arg(file, QuotedPath(folder), SystemErrorText(error));
    case FileFailure::FolderNotCreated:
        return QStringLiteral("Não foi possível criar a pasta %1.").arg(file);
    case FileFailure::OpenFolder:
        return QStringLiteral("Não foi possível abrir a pasta %1: %2")
            .arg(file, LibraryErrorText(error));
    case FileFailure::CreateFolder:
        return QStringLiteral("Não foi possível criar a pasta %1: %2")
            .arg(file, LibraryErrorText(error));
    case FileFailure::FileInFolderPlace:
        return QStringLiteral("Não foi possível criar a pasta %1: já existe um arquivo com esse "
                              "nome.")
            .arg(file);
    case FileFailure::FolderInFilePlace:
        return QStringLiteral("Não foi possível gravar o arquivo %1: existe uma pasta com esse "
                              "nome.")
            .arg(file);
    case FileFailure::CreateFile:
        return QStringLiteral("Não foi possível criar o arquivo %1: %2")
            .arg(file, LibraryErrorText(error));
    case FileFailure::WriteFile:
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2")
            .arg(file, LibraryErrorText(error));
    case FileFailure::FolderMode:
        return QStringLiteral("Não foi possível restaurar as permissões da pasta %1: %2")
            .arg(file, LibraryErrorText(error));
    case FileFailure::FolderTime:
        return QStringLiteral("Não foi possível restaurar a data da pasta %1: %2")
            .arg(file, LibraryErrorText(error));
    }
    // Every enumerator returns inside the switch, so only a cause value outside the enum reaches
    // this generic sentence.
    return QStringLiteral("Não foi possível usar o arquivo %1: %2.")
        .arg(file, SystemErrorText(error));
}

void ThrowFileError(FileFailure cause, int error, const QString& path, const QString& folder,
                    qint64 size, qint64 limit)
{
    // The FileError is copied into the exception, so Error() and Cause() still hold every field
    // after the throw.
    throw EFileError(FileError{cause, error, path, folder, size, limit});
}

QString SystemErrorText(int error)
{
    // The phrases are lowercase and have no final stop, because callers place them after a colon
    // inside a larger sentence.
    switch (error) {
    case ENOENT:
        return QStringLiteral("o arquivo ou a pasta não existe");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("a cota de disco do usuário acabou");
#endif
    case EFBIG:
        return QStringLiteral("o arquivo passaria do tamanho máximo permitido");
    case EROFS:
        return QStringLiteral("o disco só permite leitura");
    case EISDIR:
        return QStringLiteral("é uma pasta");
    case ELOOP:
        return QStringLiteral("é um link simbólico");
    case ENXIO:
        return QStringLiteral("não é um arquivo comum, mas um dispositivo, um pipe ou um socket");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta");
    case EIO:
        return QStringLiteral("erro de leitura ou gravação no disco");
    case ENAMETOOLONG:
        return QStringLiteral("o nome é longo demais");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("há arquivos abertos demais");
    case ENOMEM:
        return QStringLiteral("falta memória");
    // SharingViolation is a Windows code above WindowsErrorBase, not an errno value, yet it is
    // matched in the same switch.
    case SharingViolation:
        return QStringLiteral("o arquivo está aberto em outro programa");
    default:
        return QStringLiteral("erro do sistema %1 (%2)")
            .arg(error >= WindowsErrorBase ? error - WindowsErrorBase : error)
            .arg(LibraryErrorText(error));
    }
}

QString LibraryErrorText(int error)
{
    // Windows codes go to qt_error_string with the base removed. errno values go to strerror,
    // whose text is decoded from the local 8-bit encoding.
    if (error >= WindowsErrorBase)
        return qt_error_string(error - WindowsErrorBase);
    return QString::fromLocal8Bit(std::strerror(error));
}

QString QuotedPath(const QString& path)
{
    // On Windows "C:/a/b" becomes "C:\a\b"; on other systems the separators stay as they are.
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}
