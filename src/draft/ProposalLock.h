#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One Ofertis at a time on a proposal: a QLockFile in the drafts' folder,
// keyed by the file's canonical path. Windows of one process share the
// process's lock; a lock left by a process that is gone, or one that names
// no owner, is taken over.
class ProposalLock
{
public:
    ProposalLock() = default;
    ~ProposalLock();
    ProposalLock(ProposalLock&&) noexcept;
    ProposalLock& operator=(ProposalLock&&) noexcept;

    // Takes the lock of the proposal at canonical path `file`. Held by
    // another process: not held, with its process id in *owner. A lock
    // whose owner cannot be read (empty, unreadable, a link: what a process
    // killed while making it leaves) is another process's for a few seconds
    // after it was written, waited for, then stale. A lock that cannot be
    // made at all (no folder) is not held and *owner is -1: nothing then
    // stops the proposal from opening.
    static ProposalLock Take(const QString& file, qint64* owner);

    bool Held() const { return lock_ != nullptr; }
    // Whether another window of this process held it already when taken.
    bool Shared() const { return shared_; }
    const QString& File() const { return file_; }

    void Release();

private:
    QString file_;
    std::shared_ptr<QLockFile> lock_;
    bool shared_ = false;
};
