#include "model/ProposalStorage.h"

#include "rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProposalStorage {
namespace {

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(text) + QLatin1Char('"');
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// An open file descriptor, closed when the scope ends.
class Fd
{
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    // Closes now; false (errno set) when the close reports an error.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Writes all of Bytes at Offset; false with errno set on failure.
bool WriteAllAt(int fd, const QByteArray& bytes, off_t offset)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(left), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

// Reads the whole file from its start; false with errno set on failure.
bool ReadAllFrom(int fd, QByteArray& bytes)
{
    bytes.clear();
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk.constData(), n);
        offset += n;
    }
}

bool IsPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// Why writing the file at Path failed, after errno `error`.
QString WriteFailure(const QString& path, int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("Não há espaço livre no disco para gravar o arquivo %1.")
            .arg(Quoted(path));
    case EDQUOT:
        return QStringLiteral("A cota de disco do usuário acabou ao gravar o arquivo %1.")
            .arg(Quoted(path));
    case EFBIG:
        return QStringLiteral("O arquivo %1 passaria do tamanho máximo permitido para arquivos.")
            .arg(Quoted(path));
    case EROFS:
        return QStringLiteral("O disco do arquivo %1 só permite leitura.").arg(Quoted(path));
    default:
        if (IsPermission(error))
            return QStringLiteral("Sem permissão para gravar o arquivo %1.").arg(Quoted(path));
        return QStringLiteral("Não foi possível gravar o arquivo %1: %2.")
            .arg(Quoted(path), SystemErrorText(error));
    }
}

[[noreturn]] void FailWriting(const QString& path, int error)
{
    throw Exception(WriteFailure(path, error));
}

// Rewrites the existing file at Path in place, putting its old bytes back
// when the rewrite fails.
void RewriteInPlace(const QString& path, const QByteArray& bytes, const QString& folder)
{
    Fd fd(::open(Native(path).constData(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        if (IsPermission(error))
            throw Exception(QStringLiteral("Sem permissão para gravar o arquivo %1 nem para "
                                           "criar arquivos na pasta %2.")
                                .arg(Quoted(path), Quoted(folder)));
        FailWriting(path, error);
    }
    QByteArray old;
    if (!ReadAllFrom(fd.Get(), old))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo %1 antes de regravá-lo: "
                                       "%2.")
                            .arg(Quoted(path), SystemErrorText(errno)));
    if (WriteAllAt(fd.Get(), bytes, 0) && ::ftruncate(fd.Get(), off_t(bytes.size())) == 0 &&
        ::fsync(fd.Get()) == 0 && fd.Close())
        return;
    const int error = errno;
    QString reason = WriteFailure(path, error);
    const bool restored = fd.Get() >= 0 && WriteAllAt(fd.Get(), old, 0) &&
                          ::ftruncate(fd.Get(), off_t(old.size())) == 0 && ::fsync(fd.Get()) == 0;
    if (!restored)
        reason += QStringLiteral(" O conteúdo anterior do arquivo não pôde ser restaurado.");
    throw Exception(reason);
}

} // namespace

QString SystemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("o arquivo ou a pasta não existe");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EDQUOT:
        return QStringLiteral("a cota de disco do usuário acabou");
    case EFBIG:
        return QStringLiteral("o arquivo passaria do tamanho máximo permitido");
    case EROFS:
        return QStringLiteral("o disco só permite leitura");
    case EISDIR:
        return QStringLiteral("é uma pasta");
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
    default:
        return QStringLiteral("erro do sistema %1 (%2)")
            .arg(error)
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QByteArray ReadFile(const QString& Path)
{
    const QString folder = QFileInfo(Path).absolutePath();
    // Not blocking on a named pipe; regular files ignore the flag.
    Fd fd(::open(Native(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        const int error = errno;
        if (error == ENOENT && !QFileInfo(folder).isDir())
            throw Exception(QStringLiteral("A pasta %1 não existe mais.").arg(Quoted(folder)));
        if (error == ENOENT)
            throw Exception(QStringLiteral("O arquivo %1 não existe.").arg(Quoted(Path)));
        if (IsPermission(error))
            throw Exception(
                QStringLiteral("Sem permissão para ler o arquivo %1.").arg(Quoted(Path)));
        throw Exception(QStringLiteral("Não foi possível ler o arquivo %1: %2.")
                            .arg(Quoted(Path), SystemErrorText(error)));
    }
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode))
        throw Exception(QStringLiteral("%1 é uma pasta, não um arquivo.").arg(Quoted(Path)));
    if (::fstat(fd.Get(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Exception(QStringLiteral("%1 não é um arquivo comum.").arg(Quoted(Path)));
    QByteArray bytes;
    if (!ReadAllFrom(fd.Get(), bytes))
        throw Exception(QStringLiteral("Não foi possível ler o arquivo %1: %2.")
                            .arg(Quoted(Path), SystemErrorText(errno)));
    return bytes;
}

void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    // A link is followed: its target gets the new content.
    QString path = QFileInfo(Path).absoluteFilePath();
    if (QFileInfo(path).isSymLink() && !QFileInfo(path).canonicalFilePath().isEmpty())
        path = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(path).absolutePath();

    struct stat existing
    {
    };
    const bool exists = ::stat(Native(path).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw Exception(
            QStringLiteral("Existe uma pasta com o nome do arquivo %1.").arg(Quoted(path)));
    struct stat folderInfo
    {
    };
    if (::stat(Native(folder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == 0)
            throw Exception(QStringLiteral("A pasta %1 não existe mais.").arg(Quoted(folder)));
        throw Exception(QStringLiteral("Não foi possível usar a pasta %1: %2.")
                            .arg(Quoted(folder), SystemErrorText(error)));
    }

    // A file with other names (hard links) is rewritten where it is, so that
    // every name sees the new proposal.
    if (exists && S_ISREG(existing.st_mode) && existing.st_nlink > 1) {
        RewriteInPlace(path, Bytes, folder);
        return;
    }

    // The new file, beside the old one: without a name while it is written
    // (O_TMPFILE), where the file system allows, so that a program killed
    // meanwhile leaves nothing behind; else under a name of its own.
    const auto temporaryName = [&] {
        return Native(folder +
                      QStringLiteral("/.%1.%2.tmp")
                          .arg(QFileInfo(path).fileName())
                          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    };
    QByteArray temporary;
    // 0666: the user's umask decides, as for any new file.
    int fd = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = temporaryName();
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (exists && S_ISREG(existing.st_mode) && IsPermission(error)) {
            RewriteInPlace(path, Bytes, folder);
            return;
        }
        if (IsPermission(error))
            throw Exception(QStringLiteral("Sem permissão para criar arquivos na pasta %1.")
                                .arg(Quoted(folder)));
        if (error == ENOENT)
            throw Exception(QStringLiteral("A pasta %1 não existe mais.").arg(Quoted(folder)));
        FailWriting(path, error);
    }
    Fd file(fd);
    const auto fail = [&](int error) {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        FailWriting(path, error);
    };
    if (!WriteAllAt(file.Get(), Bytes, 0))
        fail(errno);
    // The old file's owner and group where the process may give them (root,
    // or a group of the user's own), then its mode.
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0)
        (void)::fchown(file.Get(), ::geteuid(), existing.st_gid);
    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0)
        fail(errno);
    if (::fsync(file.Get()) != 0)
        fail(errno);
    if (unnamed) {
        // Complete: it gets a name beside the file, then takes its place.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Get());
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = temporaryName();
            linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(),
                              AT_SYMLINK_FOLLOW) == 0 ||
                     (errno == ENOENT && ::linkat(file.Get(), "", AT_FDCWD, temporary.constData(),
                                                  AT_EMPTY_PATH) == 0);
            if (!linked && errno != EEXIST)
                break;
        }
        if (!linked) {
            temporary.clear();
            fail(errno);
        }
    }
    if (!file.Close())
        fail(errno);
    if (::rename(temporary.constData(), Native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (error == EISDIR)
            throw Exception(
                QStringLiteral("Existe uma pasta com o nome do arquivo %1.").arg(Quoted(path)));
        FailWriting(path, error);
    }
    // A save killed between naming its new file and putting it in place
    // leaves that file under its temporary name: the next save clears it.
    const QString prefix = QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (name.size() == prefix.size() + 16 + 4)
            ::unlink(Native(dir.filePath(name)).constData());
    }
}

} // namespace ProposalStorage
