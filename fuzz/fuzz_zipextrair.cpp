// The ZIP helper's extraction of an arbitrary archive into a folder that holds
// symbolic links to a folder and a file outside it. Whatever the archive,
// nothing outside the folder may be created, changed or removed.
#include "model/Uvxzip.h"
#include "rtl/Exceptions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// The one file kept outside the target folder. `Listing` records its bytes as hex, so any change
// to its content makes the listings differ.
const QByteArray kVictim = QByteArrayLiteral("conteúdo que não pode mudar\n");

// Every path below `root`, links not followed, with a file's content.
QStringList Listing(const QString& root)
{
    QStringList entries;
    // Hidden and system entries are listed too, so a dotfile or special file created outside the
    // target still shows up in the comparison.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QString entry = it.filePath();
        const QFileInfo info = it.fileInfo();
        // Only regular files get their content appended, as "path=hex". Links are listed by path
        // alone and are never followed. A file that can't be opened is also listed by its path
        // only.
        if (info.isFile() && !info.isSymLink()) {
            QFile file(entry);
            if (file.open(QIODevice::ReadOnly))
                entry += QLatin1Char('=') + QString::fromLatin1(file.readAll().toHex());
        }
        entries << entry;
    }
    // Sorted, so two listings of the same tree compare equal whatever order the iterator visits
    // entries in.
    entries.sort();
    return entries;
}

// Aborting makes libFuzzer record the current input as a crash.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so it is created once per process and removed when the process ends. /dev/shm is
    // used when it exists, which keeps the per-input file writes in memory.
    static QTemporaryDir base(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                  ? QStringLiteral("/dev/shm/ofertis-fuzz-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/ofertis-fuzz-XXXXXX"));
    static const QString archive = base.filePath(QStringLiteral("entrada.zip"));
    static const QString outside = base.filePath(QStringLiteral("fora"));
    static const QString target = base.filePath(QStringLiteral("destino"));
    static QStringList outsideBefore;
    // One-time setup: the outside folder and its victim file, then the reference listing that
    // every input is checked against.
    static bool ready = false;
    if (!ready) {
        Check(QDir().mkpath(outside));
        QFile victim(outside + QStringLiteral("/vitima.txt"));
        Check(victim.open(QIODevice::WriteOnly) && victim.write(kVictim) == kVictim.size());
        victim.close();
        outsideBefore = Listing(outside);
        ready = true;
    }

    // A fresh target folder with its links, for every input.
    Check(QDir(target).removeRecursively() && QDir().mkpath(target));
    // Three ways out of the target: a relative link and an absolute link to the outside folder,
    // and a relative link to the victim file. Anything written through them changes the outside
    // listing.
    Check(QFile::link(QStringLiteral("../fora"), target + QStringLiteral("/pasta")));
    Check(QFile::link(outside, target + QStringLiteral("/absoluta")));
    Check(QFile::link(QStringLiteral("../fora/vitima.txt"), target + QStringLiteral("/arquivo")));
    // `Decompress` takes a path, so the input goes to a file first. Truncate drops the previous,
    // possibly longer, input.
    QFile file(archive);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
          file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
              static_cast<qint64>(size));
    file.close();

    // Exceptions from a malformed archive are expected and ignored. Only changes outside the
    // target count as failures.
    try {
        TvxZip zip;
        zip.Decompress(archive, target);
    } catch (const Exception&) {
    }

    Check(Listing(outside) == outsideBefore);
    // The base folder's top level must hold exactly these three names, in the QDir's default name
    // order. Nothing may appear beside the target either.
    const QStringList top =
        QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    Check(top == QStringList({QStringLiteral("destino"), QStringLiteral("entrada.zip"),
                              QStringLiteral("fora")}));
    return 0;
}
