/*
 * Takes a snapshot of a path's file-system identity, and compares two snapshots by naming, in
 * Portuguese, the first difference found.
 */
#include "model/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

FileIdentity FileIdentity::Of(const QString& Path)
{
    FileIdentity identity;
    struct stat status;
    // lstat does not follow symbolic links, so a link is seen as itself. If the call fails, the
    // snapshot is returned without exists set.
    if (::lstat(QFile::encodeName(Path).constData(), &status) != 0)
        return identity;
    identity.exists = true;
    identity.symbolicLink = S_ISLNK(status.st_mode);
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    // The modification time in nanoseconds: 2 s and 5 ns give 2000000005.
    identity.modifiedNs =
        std::int64_t(status.st_mtim.tv_sec) * 1000000000 + std::int64_t(status.st_mtim.tv_nsec);
    return identity;
}

QString FileIdentity::ChangeTo(const FileIdentity& now) const
{
    // Checks run from the gravest change down. An empty result means either nothing changed or
    // there was no earlier file to compare with.
    if (!exists)
        return QString();
    if (!now.exists)
        return QStringLiteral("não existe mais");
    if (now.symbolicLink && !symbolicLink)
        return QStringLiteral("foi trocado por um link simbólico");
    if (now.device != device || now.inode != inode)
        return QStringLiteral("foi substituído por outro arquivo");
    if (now.size != size || now.modifiedNs != modifiedNs)
        return QStringLiteral("foi alterado por outro programa");
    return QString();
}
