#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// A moment as seconds and nanoseconds since 1970 (UTC).
struct FileTime
{
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

// A folder held open, so that names are created and opened relative to it and
// never through a link put in its place meanwhile. Every opening refuses a
// symbolic link. A handle that failed to open keeps the system's error.
class FolderHandle
{
public:
    enum class Kind
    {
        Missing,
        File,
        Folder,
        Link,
        Other
    };

    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder at path (absolute, its last part not a link).
    static FolderHandle Open(const QString& path);

    bool IsOpen() const { return handle_ >= 0; }
    // The system's error number of a failed opening.
    int Error() const { return error_; }

    // Another handle on the same folder.
    FolderHandle Duplicate() const;
    // The folder name inside this one.
    FolderHandle OpenChild(const QString& name) const;
    // Creates the folder name inside this one (modes 0777 less the umask);
    // 0, or the system's error number.
    int MakeChild(const QString& name) const;
    // What name inside this one is, the name itself (a link not followed);
    // *error set when it cannot be told.
    Kind KindOf(const QString& name, int* error = nullptr) const;

    // Sets this folder's permissions to mode less the process's umask; 0,
    // or the system's error number.
    int SetMode(std::uint32_t mode) const;
    // Sets this folder's modification time; 0, or the system's error number.
    int SetModifiedTime(const FileTime& modified) const;

    std::intptr_t Handle() const { return handle_; }

private:
    explicit FolderHandle(std::intptr_t handle, int error) : handle_(handle), error_(error) {}

    std::intptr_t handle_ = -1;
    int error_ = 0;
};

// A file being written into a folder, created without a name (O_TMPFILE)
// where the file system allows, so that nothing is left behind if the process
// dies before it is complete, and given its name by Commit; elsewhere created
// under a hidden name of its own (".zip-<16 hex digits>.part"), removed
// unless Commit renames it into place. The folder's handle must outlive it.
class PartialFile
{
public:
    explicit PartialFile(const FolderHandle& folder);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool IsOpen() const { return handle_ >= 0; }
    // The system's error number of the last failure.
    int Error() const { return error_; }

    bool Write(const char* data, std::int64_t size);

    // Sets the permissions (mode less the process's umask or, with no mode,
    // the new file's own, less the write permissions when readOnly) and the
    // modification time, and puts the file in the folder under name,
    // replacing what is there.
    bool Commit(const QString& name, std::optional<std::uint32_t> mode, bool readOnly,
                std::optional<FileTime> modified);

private:
    bool Failed();
    bool Close();
    bool Link(const QByteArray& name);

    std::intptr_t folder_;
    std::intptr_t handle_ = -1;
    QByteArray name_; // the file's temporary name, when it has one
    int error_ = 0;
};
