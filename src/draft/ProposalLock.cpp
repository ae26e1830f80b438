#include "draft/ProposalLock.h"

#include "draft/DraftStore.h"

#include <QHash>
#include <QLockFile>

#include <utility>

namespace {

// The locks this process holds, by proposal.
QHash<QString, std::weak_ptr<QLockFile>>& ProcessLocks()
{
    static QHash<QString, std::weak_ptr<QLockFile>> held;
    return held;
}

QString LockPath(const QString& file)
{
    const QString draft = DraftStore::PathFor(file);
    return draft.left(draft.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".lock");
}

} // namespace

ProposalLock::~ProposalLock()
{
    Release();
}

ProposalLock::ProposalLock(ProposalLock&& other) noexcept
    : file_(std::move(other.file_)), lock_(std::move(other.lock_)), shared_(other.shared_)
{
}

ProposalLock& ProposalLock::operator=(ProposalLock&& other) noexcept
{
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
        lock_ = std::move(other.lock_);
        shared_ = other.shared_;
    }
    return *this;
}

ProposalLock ProposalLock::Take(const QString& file, qint64* owner)
{
    ProposalLock taken;
    taken.file_ = file;
    if (std::shared_ptr<QLockFile> mine = ProcessLocks().value(file).lock()) {
        taken.lock_ = std::move(mine);
        taken.shared_ = true;
        return taken;
    }
    DraftStore::MakeFolder();
    auto lock = std::make_shared<QLockFile>(LockPath(file));
    // Only a lock whose process is gone is stale, however old.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        ProcessLocks().insert(file, lock);
        taken.lock_ = std::move(lock);
        return taken;
    }
    qint64 pid = 0;
    if (lock->error() == QLockFile::LockFailedError) {
        QString host;
        QString application;
        if (!lock->getLockInfo(&pid, &host, &application))
            pid = 0;
    } else {
        pid = -1;
    }
    if (owner)
        *owner = pid;
    return taken;
}

void ProposalLock::Release()
{
    if (lock_ && lock_.use_count() == 1) {
        lock_->unlock();
        ProcessLocks().remove(file_);
    }
    lock_.reset();
}
