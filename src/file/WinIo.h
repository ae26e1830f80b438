#pragma once

// What the file layer's Windows files share: Windows' errors as errno values,
// wide paths, handles closed by scope, whole writes, file times. Included by
// the *_windows.cpp files alone.
#include "file/FileError.h"
#include "file/FolderHandle.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <windows.h>

namespace winio {

// Windows' error code as the errno value that means the same, else as
// WindowsErrorBase plus the code.
inline int ErrorNumber(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return EIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return SharingViolation;
    default:
        return WindowsErrorBase + int(code);
    }
}

inline int LastError()
{
    return ErrorNumber(::GetLastError());
}

inline bool IsPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// The path for the wide-character calls: absolute, with backslashes, and in
// the "\\?\" form when it is longer than the old limit.
inline std::wstring Wide(const QString& path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.size() >= MAX_PATH - 12 && !native.startsWith(QLatin1String("\\\\?\\"))) {
        native = native.startsWith(QLatin1String("\\\\"))
                     ? QStringLiteral("\\\\?\\UNC\\") + native.mid(2)
                     : QStringLiteral("\\\\?\\") + native;
    }
    return native.toStdWString();
}

// An open handle, closed when the scope ends.
class Handle
{
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle()
    {
        if (IsOpen())
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const { return handle_; }
    HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // Closes the handle held, if any, and holds this one.
    void Reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (IsOpen())
            ::CloseHandle(handle_);
        handle_ = handle;
    }
    // Closes now; false (the last error set) when the close fails.
    bool Close() { return ::CloseHandle(Release()) != 0; }

private:
    HANDLE handle_;
};

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes all of bytes at the current position; false on failure.
inline bool WriteAll(HANDLE handle, const char* data, qint64 size)
{
    while (size > 0) {
        const DWORD chunk = DWORD(std::min<qint64>(size, 1 << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// 100-nanosecond steps from 1601 to 1970.
constexpr std::int64_t FileTimeEpoch = 116444736000000000;

inline std::int64_t NanosecondsOf(const FILETIME& time)
{
    const std::int64_t ticks =
        std::int64_t(std::uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime);
    return (ticks - FileTimeEpoch) * 100;
}

inline FILETIME FileTimeOf(const FileTime& time)
{
    const std::uint64_t ticks =
        std::uint64_t(time.seconds * 10000000 + time.nanoseconds / 100 + FileTimeEpoch);
    return FILETIME{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
}

} // namespace winio
