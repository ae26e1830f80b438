// The folders of the file layer on Windows' calls: folder handles that keep
// their folder from being renamed or removed, and the files written into
// them.
#include "file/FolderHandle.h"
#include "file/SystemFiles.h"
#include "file/WinIo.h"

using namespace filesystem;
using namespace winio;

namespace {

// The path of an open folder, in the "\\?\" form.
std::wstring PathOf(std::intptr_t handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(HANDLE(handle), path.data(), DWORD(path.size()),
                                                    VOLUME_NAME_DOS);
        if (n == 0)
            return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n + 1);
    }
}

std::wstring ChildPath(std::intptr_t folder, const QString& name)
{
    return PathOf(folder) + L'\\' + name.toStdWString();
}

// Opens a folder without following a link, held so that it can be neither
// renamed nor removed (no FILE_SHARE_DELETE) while its handle lives: names
// below it then lead where they led when it was opened.
std::intptr_t OpenFolder(const std::wstring& path, int& error)
{
    Handle folder(
        ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.IsOpen() || !::GetFileInformationByHandle(folder.Get(), &info)) {
        error = LastError();
        return -1;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = ELOOP;
        return -1;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = ENOTDIR;
        return -1;
    }
    error = 0;
    return std::intptr_t(folder.Release());
}

} // namespace

// Folders.

void filesystem::CloseSystemHandle(std::intptr_t handle)
{
    ::CloseHandle(HANDLE(handle));
}

FolderHandle FolderHandle::Open(const QString& path)
{
    int error = 0;
    const std::intptr_t handle = OpenFolder(Wide(path), error);
    return FolderHandle(handle, error);
}

FolderHandle FolderHandle::Duplicate() const
{
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), HANDLE(handle_), ::GetCurrentProcess(), &copy, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        return FolderHandle(-1, LastError());
    return FolderHandle(std::intptr_t(copy), 0);
}

FolderHandle FolderHandle::OpenChild(const QString& name) const
{
    int error = 0;
    const std::intptr_t handle = OpenFolder(ChildPath(handle_, name), error);
    return FolderHandle(handle, error);
}

int FolderHandle::MakeChild(const QString& name) const
{
    return ::CreateDirectoryW(ChildPath(handle_, name).c_str(), nullptr) ? 0 : LastError();
}

FolderHandle::Kind FolderHandle::KindOf(const QString& name, int* error) const
{
    const DWORD attributes = ::GetFileAttributesW(ChildPath(handle_, name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (error)
            *error = LastError();
        return Kind::Missing;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return attributes & FILE_ATTRIBUTE_DEVICE ? Kind::Other : Kind::File;
}

// Windows' folders have no permissions of the Unix kind (their read-only
// attribute means something else to Explorer): nothing to set.
int FolderHandle::SetMode(std::uint32_t) const
{
    return 0;
}

int FolderHandle::SetModifiedTime(const FileTime& modified) const
{
    // Opened again by its path, which leads to this very folder while the
    // handle keeps it from being renamed or removed.
    ::Handle folder(::CreateFileW(
        PathOf(handle_).c_str(), FILE_WRITE_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const FILETIME time = FileTimeOf(modified);
    if (!folder.IsOpen() || !::SetFileTime(folder.Get(), nullptr, nullptr, &time))
        return LastError();
    return 0;
}

// Files written into a folder: Windows has no file without a name, so the
// file is always written under a hidden name of its own, removed unless
// Commit renames it into place.

PartialFile::PartialFile(const FolderHandle& folder) : folder_(folder.Handle())
{
    for (int attempt = 0; attempt < 100 && !IsOpen(); ++attempt) {
        name_ = PartialName().toUtf8();
        const HANDLE file =
            ::CreateFileW(ChildPath(folder_, QString::fromUtf8(name_)).c_str(), GENERIC_WRITE, 0,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            handle_ = std::intptr_t(file);
        else if (::GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (!IsOpen()) {
        error_ = LastError();
        name_.clear();
    }
}

PartialFile::~PartialFile()
{
    if (IsOpen())
        ::CloseHandle(HANDLE(handle_));
    if (!name_.isEmpty())
        ::DeleteFileW(ChildPath(folder_, QString::fromUtf8(name_)).c_str());
}

bool PartialFile::Write(const char* data, std::int64_t size)
{
    if (WriteAll(HANDLE(handle_), data, size))
        return true;
    return Failed();
}

bool PartialFile::Commit(const QString& name, std::optional<std::uint32_t> mode, bool readOnly,
                         std::optional<FileTime> modified)
{
    if (modified) {
        const FILETIME time = FileTimeOf(*modified);
        if (!::SetFileTime(HANDLE(handle_), nullptr, nullptr, &time))
            return Failed();
    }
    if (!::FlushFileBuffers(HANDLE(handle_)) || !Close())
        return false;
    const std::wstring source = ChildPath(folder_, QString::fromUtf8(name_));
    const std::wstring target = ChildPath(folder_, name);
    if (!::MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Failed();
    name_.clear();
    // Without the owner's write permission, or marked so in MS-DOS terms.
    if ((mode ? !(*mode & 0200) : readOnly) &&
        !::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY))
        return Failed();
    return true;
}

bool PartialFile::Failed()
{
    error_ = LastError();
    return false;
}

bool PartialFile::Close()
{
    if (!::CloseHandle(HANDLE(std::exchange(handle_, -1))))
        return Failed();
    return true;
}

bool PartialFile::Link(const QByteArray&)
{
    // Every partial file has a name of its own on Windows.
    return false;
}
