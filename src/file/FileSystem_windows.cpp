// Whole files and identities on Windows' calls, the twin of
// FileSystem_posix.cpp: what SystemFiles.h asks of each system, and nothing it
// decides (SafeFile.cpp does). Wide-character calls throughout, long paths
// through the "\\?\" form, Windows' errors told as the errno values that mean
// the same (or as WindowsErrorBase plus their own code).
#include "file/FileIdentity.h"
#include "file/SystemFiles.h"
#include "file/WinIo.h"

#include <cerrno>
#include <io.h>
#include <string>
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

// Sets *error to the last error and says false.
bool Failed(int* error)
{
    *error = LastError();
    return false;
}

// Whether another program holds the file open so that it can be neither
// removed nor renamed.
bool HeldOpen(const std::wstring& path)
{
    Handle file(::CreateFileW(path.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return !file.IsOpen() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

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
    identity.links = info.nNumberOfLinks;
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        identity.changedNs = NanosecondsOf(
            FILETIME{DWORD(basic.ChangeTime.LowPart), DWORD(basic.ChangeTime.HighPart)});
    return identity;
}

} // namespace

// Identities.

FileIdentity filesystem::IdentityOfPath(const QString& path, bool followLinks, int* error)
{
    Handle file(OpenForQuery(Wide(path), followLinks));
    const FileIdentity identity = file.IsOpen() ? IdentityOf(file.Get()) : FileIdentity();
    if (!identity.exists && error)
        *error = LastError();
    return identity;
}

FileIdentity filesystem::IdentityOfHandle(std::intptr_t handle, int* error)
{
    const FileIdentity identity = IdentityOf(HANDLE(handle));
    if (!identity.exists && error)
        *error = LastError();
    return identity;
}

FileIdentity filesystem::IdentityOfDescriptor(int descriptor)
{
    const intptr_t native = ::_get_osfhandle(descriptor);
    if (native == -1)
        return FileIdentity();
    return IdentityOf(HANDLE(native));
}

// Whole files.

SystemHandle filesystem::OpenToRead(const QString& path, int* error)
{
    SystemHandle file(
        std::intptr_t(::CreateFileW(Wide(path).c_str(), GENERIC_READ, ShareAll, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file.IsOpen())
        *error = LastError();
    return file;
}

SystemHandle filesystem::OpenToRewrite(const QString& path, int* error)
{
    SystemHandle file(std::intptr_t(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file.IsOpen())
        *error = LastError();
    return file;
}

bool filesystem::ReadAll(std::intptr_t handle, QByteArray& bytes, qint64 expected, qint64 limit,
                         int* error)
{
    bytes = QByteArray();
    bytes.reserve(qsizetype(expected) + 1);
    if (!Rewind(HANDLE(handle)))
        return Failed(error);
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(HANDLE(handle), chunk.data(), DWORD(chunk.size()), &n, nullptr))
            return Failed(error);
        if (n == 0)
            return true;
        bytes.append(chunk.constData(), qsizetype(n));
        if (limit >= 0 && bytes.size() > limit) {
            *error = EFBIG;
            return false;
        }
    }
}

bool filesystem::Overwrite(std::intptr_t handle, const QByteArray& bytes, int* error)
{
    const HANDLE file = HANDLE(handle);
    return (Rewind(file) && WriteAll(file, bytes.constData(), bytes.size()) &&
            ::SetEndOfFile(file) && ::FlushFileBuffers(file)) ||
           Failed(error);
}

bool filesystem::Close(SystemHandle& handle, int* error)
{
    return ::CloseHandle(HANDLE(handle.Release())) != 0 || Failed(error);
}

int filesystem::RemoveFile(const QString& path)
{
    return ::DeleteFileW(Wide(path).c_str()) ? 0 : LastError();
}

void filesystem::RemoveUnlessHeld(const QString& path)
{
    // A running save holds its temporary file open, unshared: Windows
    // refuses to remove it.
    ::DeleteFileW(Wide(path).c_str());
}

int filesystem::RefusesReplacement(const FileIdentity& existing)
{
    // The read-only attribute: the user asked that the file be kept as it is.
    return existing.exists && (existing.mode & 0222) == 0 ? EACCES : 0;
}

int filesystem::MakeOwnFolder(const QString& path)
{
    // The user's data folder is the user's alone on Windows: no permission
    // of the Unix kind to set, but a link there is refused all the same.
    if (!::CreateDirectoryW(Wide(path).c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
        return LastError();
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return LastError();
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return ELOOP;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? 0 : ENOTDIR;
}

// New files: always under a name of their own, beside the old one.

bool NewFile::Create(bool /*ownerOnly: the user's data folder is the user's alone*/)
{
    return WithNewName([&](const QString& name) {
        file_.Reset(std::intptr_t(::CreateFileW(Wide(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
        return file_.IsOpen() || Failed(&error_);
    });
}

bool NewFile::Write(const QByteArray& bytes)
{
    return WriteAll(HANDLE(file_.Get()), bytes.constData(), bytes.size()) || Failed(&error_);
}

bool NewFile::Finish(const FileIdentity& /*existing: kept by ReplaceFileW*/, bool /*ownerOnly*/)
{
    return ::FlushFileBuffers(HANDLE(file_.Get())) || Failed(&error_);
}

bool NewFile::Close()
{
    return filesystem::Close(file_, &error_);
}

bool NewFile::PutInPlace(const FileIdentity& existing)
{
    // ReplaceFileW keeps the old file's attributes, security and creation
    // time; where it cannot, the new file is moved over the old one.
    const std::wstring target = Wide(path_);
    const std::wstring temporary = Wide(temporary_);
    const bool replaced =
        existing.exists &&
        ::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr);
    if (!replaced && !::MoveFileExW(temporary.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error_ = LastError();
        // Windows refuses to replace a file another program holds open as it
        // refuses a file it may not write: the two are told apart.
        if (IsPermission(error_) && HeldOpen(target))
            error_ = SharingViolation;
        return false;
    }
    temporary_.clear();
    return true;
}

// Windows keeps no journal of rewrites in place yet: none is begun, so a
// rewrite in place keeps the old bytes in memory alone, and none is replayed.

std::unique_ptr<RewriteJournal> filesystem::BeginJournal(const QString&, const FileIdentity&,
                                                         const QByteArray&, const QByteArray&,
                                                         int* error)
{
    *error = 0;
    return nullptr;
}

bool filesystem::ReplayJournal(std::intptr_t, const QString&)
{
    return false;
}

QStringList filesystem::ReplayJournals()
{
    return {};
}
