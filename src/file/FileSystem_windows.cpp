// Whole files and identities on Windows' calls, the twin of
// FileSystem_posix.cpp: wide-character calls throughout, long paths through
// the "\\?\" form, Windows' errors told as the errno values that mean the same
// (or as WindowsErrorBase plus their own code).
#include "file/FileIdentity.h"
#include "file/FolderHandle.h"
#include "file/SafeFile.h"
#include "file/SystemFiles.h"
#include "file/WinIo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <io.h>
#include <string>
#include <utility>
#include <windows.h>

using namespace filesystem;
using namespace winio;

namespace {

// Opens path only to ask about it: no access to its data, so that a file
// another program holds open is still seen.
HANDLE OpenForQuery(const std::wstring& path, bool followLinks)
{
    return ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

bool Rewind(HANDLE handle)
{
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) != 0;
}

// Reads the whole file from its start; false on failure.
bool ReadAllFrom(HANDLE handle, QByteArray& bytes)
{
    bytes.clear();
    if (!Rewind(handle))
        return false;
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(handle, chunk.data(), DWORD(chunk.size()), &n, nullptr))
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk.constData(), qsizetype(n));
    }
}

// Replaces the whole content of the open file with bytes, flushed to disk.
bool Overwrite(HANDLE handle, const QByteArray& bytes)
{
    return Rewind(handle) && WriteAll(handle, bytes.constData(), bytes.size()) &&
           ::SetEndOfFile(handle) && ::FlushFileBuffers(handle);
}

void (*afterReadHook)(const QString& path) = nullptr;

// Rewrites the existing file at path in place, putting its old bytes back
// when the rewrite fails. (The old bytes are kept in memory alone: Windows
// has no journal of rewrites in place yet.)
void RewriteInPlace(const QString& path, const QByteArray& bytes, const QString& folder,
                    const FileIdentity* expected)
{
    Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const int error = LastError();
        if (IsPermission(error))
            ThrowFileError(FileFailure::RewriteDenied, error, path, folder);
        FailWriting(path, error);
    }
    QByteArray old;
    if (!ReadAllFrom(file.Get(), old))
        ThrowFileError(FileFailure::RewriteUnreadable, LastError(), path);
    RequireUnchanged(path, expected);
    if (Overwrite(file.Get(), bytes) && file.Close())
        return;
    const int error = LastError();
    const bool restored = file.IsOpen() && Overwrite(file.Get(), old);
    ThrowFileError(restored ? FileFailure::WriteFailed : FileFailure::RewriteNotRestored, error,
                   path);
}

// Whether another program holds the file open so that it can be neither
// removed nor renamed.
bool HeldOpen(const std::wstring& path)
{
    Handle file(::CreateFileW(path.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return !file.IsOpen() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// The number of names (hard links) of the file at path; 1 when it cannot be
// told.
DWORD LinkCount(const QString& path)
{
    Handle file(OpenForQuery(Wide(path), true));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file.IsOpen() || !::GetFileInformationByHandle(file.Get(), &info))
        return 1;
    return info.nNumberOfLinks;
}

} // namespace

// SafeFile::Replace, and without its rewrites in place SafeFile::WriteWhole.
// ownerOnly changes nothing here: the user's data folder is the user's alone.
void filesystem::WriteThroughTemporary(const QString& Path, const QByteArray& Bytes, bool inPlace,
                                       const FileIdentity* expected, bool /*ownerOnly*/)
{
    // A symbolic link is followed: its target gets the new content.
    const QString path = WrittenPath(Path);
    const QString folder = QFileInfo(path).absolutePath();

    WIN32_FILE_ATTRIBUTE_DATA existing{};
    const bool exists =
        ::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &existing) != 0;
    if (exists && (existing.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        ThrowFileError(FileFailure::FolderInPlace, 0, path);
    const DWORD folderAttributes = ::GetFileAttributesW(Wide(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        FailFolder(folder, LastError());
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        FailFolder(folder, 0);
    // The read-only attribute: the user asked that the file be kept as it is.
    if (exists && (existing.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        FailWriting(path, EACCES);

    // A file with other names (hard links) is rewritten where it is, so that
    // every name sees the new content.
    const bool rewritable = inPlace && exists;
    if (rewritable && LinkCount(path) > 1) {
        RewriteInPlace(path, Bytes, folder, expected);
        return;
    }

    // The new file, beside the old one, under a name of its own.
    std::wstring temporary;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
        temporary = Wide(TemporaryName(path, folder));
        file.Reset(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen() && ::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!file.IsOpen()) {
        const int error = LastError();
        if (rewritable && IsPermission(error)) {
            RewriteInPlace(path, Bytes, folder, expected);
            return;
        }
        FailCreating(path, folder, error);
    }
    const auto fail = [&](int error) {
        file.Reset();
        ::DeleteFileW(temporary.c_str());
        FailWriting(path, error);
    };
    if (!WriteAll(file.Get(), Bytes.constData(), Bytes.size()) || !::FlushFileBuffers(file.Get()))
        fail(LastError());
    if (!file.Close())
        fail(LastError());
    if (exists && expected && !expected->ChangeOnDisk(path).isEmpty()) {
        ::DeleteFileW(temporary.c_str());
        ThrowFileError(FileFailure::ChangedSinceRead, 0, path);
    }
    // ReplaceFileW keeps the old file's attributes, security and creation
    // time; where it cannot, the new file is moved over the old one.
    const std::wstring target = Wide(path);
    const bool replaced =
        exists && ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                 REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                 nullptr, nullptr);
    if (!replaced && !::MoveFileExW(temporary.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        int error = LastError();
        ::DeleteFileW(temporary.c_str());
        // Windows refuses to replace a file another program holds open as it
        // refuses a file it may not write: the two are told apart.
        if (IsPermission(error) && HeldOpen(target))
            error = SharingViolation;
        FailWriting(path, error);
    }
    // A save killed between writing its new file and putting it in place
    // leaves that file under its temporary name: the next save clears it.
    const QString prefix = QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (name.size() == prefix.size() + 16 + 4)
            ::DeleteFileW(Wide(dir.filePath(name)).c_str());
    }
}

namespace {

// The Unix type and permission bits that the rest of the program reads
// (st_mode), made from the attributes.
std::uint32_t ModeOf(DWORD attributes)
{
    std::uint32_t mode = 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        mode = 0120777;
    else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        mode = 0040755;
    else
        mode = 0100644;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~std::uint32_t(0222);
    return mode;
}

FileIdentity IdentityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return FileIdentity();
    FileIdentity identity;
    identity.exists = true;
    identity.symbolicLink = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    identity.folder = !identity.symbolicLink && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    identity.regularFile =
        !identity.symbolicLink && !identity.folder && ::GetFileType(handle) == FILE_TYPE_DISK;
    identity.mode = ModeOf(info.dwFileAttributes);
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    identity.size = std::int64_t(std::uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    identity.modifiedNs = NanosecondsOf(info.ftLastWriteTime);
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        identity.changedNs = NanosecondsOf(
            FILETIME{DWORD(basic.ChangeTime.LowPart), DWORD(basic.ChangeTime.HighPart)});
    return identity;
}

FileIdentity IdentityOfPath(const QString& path, bool followLinks)
{
    Handle file(OpenForQuery(Wide(path), followLinks));
    return file.IsOpen() ? IdentityOf(file.Get()) : FileIdentity();
}

} // namespace

// Whole files.

QByteArray SafeFile::ReadWhole(const QString& path, ReadNote* note, qint64 limit)
{
    const std::wstring name = Wide(path);
    Handle file(::CreateFileW(name.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) {
        const int error = LastError();
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            ThrowFileError(FileFailure::IsFolder, 0, path);
        FailOpening(path, error);
    }
    // A device or a pipe (CON, \\.\pipe\...), not a file on a disk.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK)
        ThrowFileError(FileFailure::NotRegular, 0, path);
    const FileIdentity before = IdentityOf(file.Get());
    if (!before.exists)
        ThrowFileError(FileFailure::ReadFailed, LastError(), path);
    if (limit >= 0 && before.size > limit)
        ThrowFileError(FileFailure::TooLarge, 0, path, QString(), before.size, limit);
    QByteArray bytes;
    try {
        if (!ReadAllFrom(file.Get(), bytes))
            ThrowFileError(FileFailure::ReadFailed, LastError(), path);
    } catch (const std::bad_alloc&) {
        ThrowFileError(FileFailure::TooLarge, ENOMEM, path, QString(), before.size);
    }
    if (afterReadHook)
        afterReadHook(path);
    // The same file, untouched, from before the read to after it.
    const FileIdentity identity = IdentityOf(file.Get());
    if (!before.ChangeTo(identity).isEmpty() || before.changedNs != identity.changedNs ||
        bytes.size() != identity.size)
        ThrowFileError(FileFailure::ChangedWhileReading, 0, path);
    if (note) {
        note->identity = identity;
        note->identity.symbolicLink = FileIdentity::Of(path).symbolicLink;
        note->identity.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        // No journal of rewrites in place on Windows: nothing to restore.
        note->restored = false;
    }
    return bytes;
}

QStringList SafeFile::RestoreInterrupted()
{
    // Windows' rewrites in place keep the old bytes in memory alone (no
    // journal yet): nothing is ever left to restore.
    return {};
}

void SafeFile::SetAfterReadHook(void (*hook)(const QString& path))
{
    afterReadHook = hook;
}

bool SafeFile::Remove(const QString& path, int* error)
{
    if (::DeleteFileW(Wide(path).c_str()))
        return true;
    const int failure = LastError();
    if (failure == ENOENT)
        return true;
    if (error)
        *error = failure;
    return false;
}

// Identities.

FileIdentity FileIdentity::Of(const QString& Path)
{
    return IdentityOfPath(Path, false);
}

FileIdentity FileIdentity::OfTarget(const QString& Path)
{
    FileIdentity identity = IdentityOfPath(Path, true);
    identity.symbolicLink = identity.exists && IdentityOfPath(Path, false).symbolicLink;
    return identity;
}

FileIdentity FileIdentity::OfHandle(int handle)
{
    if (handle < 0)
        return FileIdentity();
    const intptr_t native = ::_get_osfhandle(handle);
    if (native == -1)
        return FileIdentity();
    return IdentityOf(HANDLE(native));
}

QString FileIdentity::ChangeOnDisk(const QString& Path) const
{
    const FileIdentity now = OfTarget(Path);
    const QString change = ChangeTo(now);
    if (!change.isEmpty() || sha256.isEmpty() || now.changedNs == changedNs)
        return change;
    // Size and time as they were, yet touched since: the content decides.
    try {
        if (QCryptographicHash::hash(SafeFile::ReadWhole(Path), QCryptographicHash::Sha256) ==
            sha256)
            return QString();
    } catch (const EFileError&) {
    }
    return QStringLiteral("foi alterado por outro programa");
}
