/*
 * Tests TvxZip, the ZIP helper over ZipArchiver, in three roles: compressing one stream into an
 * in-memory archive and reading an entry back, compressing a folder by mask with an optional move,
 * and extracting an archive into a folder. Helper functions build file trees and archives, and
 * ziplayout::Parse finds header offsets so a test can patch bytes into forms other writers
 * produce. External tools check interoperability: python3's zipfile reads and writes archives, and
 * Info-ZIP zip makes one. Several tests rely on Linux facilities: /proc for the bytes a process
 * has written, fork with SIGKILL, umask, and setpriv to rerun a test as user nobody. The failure
 * tests check both the message that reaches the caller and that the folder tree is left as it was.
 */
#include "Raised.h"
#include "TestFiles.h"
#include "ZipLayout.h"
#include "model/Uvxzip.h"
#include "rtl/Exceptions.h"
#include "zip/ZipArchiver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes the file, creating its folders; true when it was written whole.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is ignored; if the folder cannot be made, open fails and the function
    // returns false.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncate lets shorter content replace longer content, and comparing the written count with
    // the size catches a partial write.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Repeats a numbered line tagged with the seed until the size is reached, then cuts at size. The
// number in each line is the length built so far, so the first line of Content(1, ...) ends in "nº
// 0", and different seeds give different bytes.
QByteArray Content(int seed, qsizetype size)
{
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += QByteArray::number(seed) + ": Atestado de capacidade técnica nº " +
                 QByteArray::number(bytes.size()) + "\r\n";
    bytes.truncate(size);
    return bytes;
}

// Every file below folder, as relative paths, sorted.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    const QDir base(folder);
    // The lambda is held in a std::function so it can call itself. A symbolic link to a folder is
    // listed as one entry and not entered, so a link leading elsewhere shows up by its own name.
    const std::function<void(const QString&)> walk = [&](const QString& dir) {
        // Hidden and system entries are included, so hidden temporary files left by a save or an
        // extraction are seen. Empty folders add nothing to the list.
        const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                              QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir() && !entry.isSymLink())
                walk(entry.filePath());
            else
                files << base.relativeFilePath(entry.filePath());
        }
    };
    walk(folder);
    files.sort();
    return files;
}

// Lists the entry names from the central directory, sorted; the list is empty when the bytes do
// not parse as an archive.
QStringList EntryNames(const QByteArray& archive)
{
    QStringList names;
    const auto layout = ziplayout::Parse(archive);
    if (layout)
        for (const auto& central : layout->centrals)
            names << QString::fromUtf8(central.name);
    names.sort();
    return names;
}

// Runs a Python script with the arguments; its standard output, or the
// reason it failed.
QByteArray RunPython(const QString& script, const QStringList& arguments, bool* ok)
{
    *ok = false;
    // Fails without running anything when python3 is not on PATH. The script is passed with -c,
    // and the arguments reach it as sys.argv[1] and onward.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return "python3 is needed";
    QProcess process;
    process.start(python, QStringList{QStringLiteral("-c"), script} + arguments);
    if (!process.waitForFinished(60000))
        return "python3 did not finish";
    // On failure, standard error is returned so QVERIFY2 can print the Python traceback; ok turns
    // true only on a clean exit with code 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return process.readAllStandardError();
    *ok = true;
    return process.readAllStandardOutput();
}

// An archive written by our own archiver, one entry per name, each holding
// its name as content.
QByteArray ArchiveWith(const QStringList& names, quint32 attr = 0x20,
                       const QDateTime& when = QDateTime())
{
    // Each entry holds its own UTF-8 name as content. attr and when go straight to AddFromStream;
    // dosReadOnlyBitAndTime passes 0x21 and a fixed time.
    QBuffer archive;
    ZipArchiver zip;
    zip.OpenArchive(archive, true);
    for (const QString& name : names) {
        QBuffer content;
        content.setData(name.toUtf8());
        content.open(QIODevice::ReadOnly);
        zip.AddFromStream(name, content, true, 0, 0, attr, when);
    }
    zip.CloseArchive();
    // The bytes are taken only after CloseArchive, so the central directory is included.
    return archive.data();
}

// The tree the mask tests search: files at the top, in sub-folders, hidden
// ones, and the archive's previous version.
void MakeTree(const QString& base)
{
    // Nine files, including hidden ones and a hidden folder, plus pacote.zip, which is where the
    // mask tests put the archive.
    for (const char* name : {"a.txt", "B.TXT", "c.log", "sem-extensao", ".oculto.txt", "sub/d.txt",
                             "sub/fundo/e.txt", "sub/fundo/f.log", ".pasta-oculta/g.txt"})
        QVERIFY(WriteFile(base + QLatin1Char('/') + QLatin1String(name),
                          QByteArray("conteúdo de ") + name));
    // The old pacote.zip holds plain text, so a test can tell whether it was replaced or left
    // alone.
    QVERIFY(WriteFile(base + QStringLiteral("/pacote.zip"), "versão anterior do pacote"));
}

// The bytes a process has written so far; 0 when it cannot be told.
qint64 WrittenBy(pid_t pid)
{
    // /proc/<pid>/io exists only on Linux; wchar there counts the bytes the process has passed to
    // write calls.
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

// Sets the process's umask for as long as it lives.
class UmaskGuard
{
public:
    // umask returns the mask it replaces, which the destructor puts back; copying is deleted so
    // the mask is restored exactly once.
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t saved_;
};

// A BlobField whose SaveToStream writes fixed bytes, so Decompress can read an archive from a
// field.
class ReadOnlyBlob : public BlobField
{
public:
    explicit ReadOnlyBlob(QByteArray bytes) : bytes_(std::move(bytes)) {}
    void SaveToStream(QIODevice& Stream) const override { Stream.write(bytes_); }

private:
    QByteArray bytes_;
};

// Throws from SaveToStream, to show that the field's exception reaches the caller and that the
// helper is still usable afterwards.
class FailingBlob : public BlobField
{
public:
    void SaveToStream(QIODevice&) const override
    {
        throw Exception(QStringLiteral("Campo indisponível."));
    }
};

// One value per case of errorsReachTheCaller, passed through the data table as an int.
enum Failure
{
    MissingArchive,
    NotAnArchive,
    ArchiveIsAFolder,
    MissingEntry,
    DamagedStream,
    EncryptedEntry,
    MissingFolderForArchive,
    FolderInArchivePlace,
    MaskOutsideFolder,
    FolderInFilePlace,
};

} // namespace

class TestUvxZip : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The archive in memory is a plain ZIP archive, as Python's zipfile
    // reads it: one Deflate entry, not encrypted, the name with a forward
    // slash, the whole stream whatever its position.
    void memoryArchiveReadByPython()
    {
        const QByteArray content = Content(1, 70000);
        QBuffer source;
        source.open(QIODevice::ReadWrite);
        // After the write, the buffer's position is at its end, 70000; the Python output below
        // must still hold all 70000 bytes.
        source.write(content);

        TvxZip zip;
        // The name is given with a backslash; Python must see it as pasta/dados.txt.
        QBuffer& archive = zip.Compress(QStringLiteral("pasta\\dados.txt"), source);
        // Compress returns its own buffer rewound to 0, so readAll gets the whole archive.
        QCOMPARE(archive.pos(), qint64(0));
        QVERIFY(archive.isReadable());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memoria.zip"));
        QVERIFY(WriteFile(path, archive.readAll()));
        bool ok = false;
        // For each entry, Python prints the name, flag bit 0 (set when the entry is encrypted) and
        // the compression method, which is 8 for Deflate in the ZIP format. testzip checks every
        // entry's CRC.
        const QByteArray out =
            RunPython(QStringLiteral("import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                                     "    assert z.testzip() is None\n"
                                     "    for i in z.infolist():\n"
                                     "        print(i.filename, i.flag_bits & 1, i.compress_type)\n"
                                     "        print(z.read(i).hex())\n"),
                      {path}, &ok);
        QVERIFY2(ok, out.constData());
        // Exactly one entry: a line with name, 0 and 8, then the content as hex.
        QCOMPARE(out, "pasta/dados.txt 0 8\n" + content.toHex() + "\n");

        // Read back through the helper, the name compared without case.
        QBuffer back;
        back.open(QIODevice::WriteOnly);
        // readAll left the archive buffer at its end, so Decompress must read from the start on
        // its own; the lookup differs from the stored name in case only.
        zip.Decompress(QStringLiteral("PASTA/Dados.TXT"), archive, back);
        QCOMPARE(back.data(), content);
    }

    // Names are looked up in the form they are stored in: backslashes as
    // forward slashes, a trailing one dropped, letter case aside; names that
    // other tools stored with backslashes are found the same way.
    void entriesFoundByTheirStoredName_data()
    {
        // The columns are the name given to Compress, whether the stored bytes are then patched
        // back to backslashes, and the name used for the lookup.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("backslashesKept");
        QTest::addColumn<QString>("lookup");
        const QString name = QStringLiteral("pasta\\dados.txt");
        QTest::newRow("backslash") << name << false << name;
        QTest::newRow("forward slash") << name << false << QStringLiteral("pasta/dados.txt");
        QTest::newRow("trailing backslash") << QStringLiteral("pasta\\dados.txt\\") << false
                                            << QStringLiteral("pasta\\dados.txt\\");
        QTest::newRow("backslash, other case")
            << name << false << QStringLiteral("PASTA\\Dados.TXT");
        // With backslashesKept set, the archive looks as if another writer stored
        // "pasta\dados.txt" verbatim, and both spellings must still find it.
        QTest::newRow("stored with a backslash, forward slash")
            << name << true << QStringLiteral("pasta/dados.txt");
        QTest::newRow("stored with a backslash, backslash") << name << true << name;
    }

    void entriesFoundByTheirStoredName()
    {
        QFETCH(QString, stored);
        QFETCH(bool, backslashesKept);
        QFETCH(QString, lookup);
        const QByteArray content = Content(2, 3000);
        QBuffer source;
        source.setData(content);
        source.open(QIODevice::ReadOnly);
        TvxZip zip;
        // The bytes are copied out of the helper's buffer so they can be patched without touching
        // it.
        QByteArray bytes = zip.Compress(stored, source).data();
        if (backslashesKept) {
            // As written elsewhere: the name's slash put back as a backslash.
            const auto layout = ziplayout::Parse(bytes);
            QVERIFY(layout);
            // In the stored name "pasta/dados.txt" the slash is at index 5.
            const qsizetype slash = layout->locals[0].name.indexOf('/');
            QVERIFY(slash > 0);
            // In the ZIP format a local header's name starts 30 bytes after the header, and a
            // central header's name starts 46 bytes after. Both copies are patched so the two
            // names still agree.
            bytes[layout->locals[0].offset + 30 + slash] = '\\';
            bytes[layout->centrals[0].offset + 46 + slash] = '\\';
            QCOMPARE(EntryNames(bytes), QStringList{QStringLiteral("pasta\\dados.txt")});
        }
        QBuffer archive(&bytes);
        archive.open(QIODevice::ReadOnly);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        const QString none = kNoException;
        // MessageOf gives kNoException when the call raises nothing, so any failure's message
        // appears in the comparison.
        QCOMPARE(MessageOf([&] { zip.Decompress(lookup, archive, out); }), none);
        QCOMPARE(out.data(), content);

        // The same archive bytes go through the BlobField overload of Decompress, which must
        // behave the same way.
        const ReadOnlyBlob field(bytes);
        QBuffer fromField;
        fromField.open(QIODevice::WriteOnly);
        QCOMPARE(MessageOf([&] { zip.Decompress(lookup, field, fromField); }), none);
        QCOMPARE(fromField.data(), content);
    }

    void compressReusesItsStream()
    {
        TvxZip zip;
        QBuffer first;
        first.setData(Content(1, 50000));
        first.open(QIODevice::ReadOnly);
        // The first archive holds 50000 bytes of text.
        QBuffer& one = zip.Compress(QStringLiteral("um.txt"), first);
        const qint64 firstSize = one.size();

        QBuffer second;
        second.setData("pouco");
        second.open(QIODevice::ReadOnly);
        QBuffer& two = zip.Compress(QStringLiteral("dois.txt"), second);
        // Compress returns the same buffer object each time. Because the second archive is smaller
        // and holds only dois.txt, the buffer was emptied and not appended to.
        QCOMPARE(&two, &one);
        QVERIFY(two.size() < firstSize);
        QCOMPARE(EntryNames(two.data()), QStringList{QStringLiteral("dois.txt")});
    }

    void maskWithSubFolders_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QStringList>("entries");
        const QStringList everything{
            QStringLiteral(".oculto.txt"),    QStringLiteral(".pasta-oculta/g.txt"),
            QStringLiteral("B.TXT"),          QStringLiteral("a.txt"),
            QStringLiteral("c.log"),          QStringLiteral("sem-extensao"),
            QStringLiteral("sub/d.txt"),      QStringLiteral("sub/fundo/e.txt"),
            QStringLiteral("sub/fundo/f.log")};
        // "*.*" also matches names without a dot, hidden files and files in hidden folders, at
        // every depth. pacote.zip itself is never stored.
        QTest::newRow("every file, the archive left out") << "*.*" << false << everything;
        QTest::newRow("every file moved, the archive kept") << "*.*" << true << everything;
        // The extension matches in any case, so B.TXT is included.
        QTest::newRow("extension in any case")
            << "*.txt" << false
            << QStringList{QStringLiteral(".oculto.txt"), QStringLiteral(".pasta-oculta/g.txt"),
                           QStringLiteral("B.TXT"),       QStringLiteral("a.txt"),
                           QStringLiteral("sub/d.txt"),   QStringLiteral("sub/fundo/e.txt")};
        // '?' stands for exactly one character, matched at every depth: c.log and sub/fundo/f.log
        // but not longer names.
        QTest::newRow("one character")
            << "?.log" << true
            << QStringList{QStringLiteral("c.log"), QStringLiteral("sub/fundo/f.log")};
        // The mask's folder part is searched from there down, and the entries keep the sub/
        // prefix.
        QTest::newRow("sub-folder written with a backslash")
            << "sub\\*.txt" << false
            << QStringList{QStringLiteral("sub/d.txt"), QStringLiteral("sub/fundo/e.txt")};
        // Only pacote.zip matches, so the archive is empty, and with move set nothing is removed.
        QTest::newRow("only the archive matches") << "*.zip" << true << QStringList();
        QTest::newRow("nothing matches") << "*.doc" << false << QStringList();
    }

    void maskWithSubFolders()
    {
        QFETCH(QString, mask);
        QFETCH(bool, move);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        MakeTree(dir.path());
        const QStringList before = FilesBelow(dir.path());
        const QString archive = dir.filePath(QStringLiteral("pacote.zip"));

        TvxZip zip;
        // The archive's own folder is the folder searched, and the entry names are relative to it.
        zip.Compress(archive, mask, move);

        const QByteArray bytes = ReadAll(archive);
        QCOMPARE(EntryNames(bytes), entries);
        const auto layout = ziplayout::Parse(bytes);
        QVERIFY(layout);
        for (const auto& central : layout->centrals)
            QCOMPARE(central.flags & 1, 0); // not encrypted
        for (const QString& entry : entries) {
            QBuffer content;
            content.open(QIODevice::WriteOnly);
            QBuffer archiveStream;
            // A fresh, unopened buffer for each entry; Decompress still reads it from the start.
            archiveStream.setData(bytes);
            zip.Decompress(entry, archiveStream, content);
            QCOMPARE(content.data(), "conteúdo de " + entry.toUtf8());
        }

        // Moved files are gone, the others and the archive stay; folders stay.
        QStringList expected = before;
        // With move set, each archived file must be gone. pacote.zip stays because it is in before
        // and never an entry.
        if (move)
            for (const QString& entry : entries)
                expected.removeOne(entry);
        QCOMPARE(FilesBelow(dir.path()), expected);
        // Folders are kept even when every file in them was moved.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub/fundo"))).isDir());
    }

    // A failure half-way drops the new archive, keeps the old one and moves
    // nothing: the files already stored are still in place.
    void failedMoveKeepsEveryFile()
    {
        QTemporaryDir dir;
        MakeTree(dir.path());
        // Read fails even for root: memory address 0 of the reading process.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"),
                            dir.filePath(QStringLiteral("zz-ilegivel.bin"))));
        const QStringList before = FilesBelow(dir.path());
        const QString archive = dir.filePath(QStringLiteral("pacote.zip"));

        TvxZip zip;
        const QString error =
            MessageOf([&] { zip.Compress(archive, QStringLiteral("*.*"), true); });
        // The message names the file that could not be read.
        QVERIFY2(error.contains(QStringLiteral("zz-ilegivel.bin")), qPrintable(error));
        // With move set, the tree is unchanged: no file was deleted and no temporary archive was
        // left.
        QCOMPARE(FilesBelow(dir.path()), before);
        // The earlier pacote.zip keeps its text, so the failed archive never replaced it.
        QCOMPARE(ReadAll(archive), QByteArray("versão anterior do pacote"));
    }

    // Sub-folders are created, existing files replaced, and the archive's
    // own files come back byte for byte.
    void extractionRoundTrip()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("origem"));
        // 3,000,000 bytes, with an empty file and a non-ASCII name with spaces alongside.
        const QByteArray big = Content(7, 3000000);
        QVERIFY(WriteFile(source + QStringLiteral("/grande.bin"), big));
        QVERIFY(WriteFile(source + QStringLiteral("/vazio.txt"), QByteArray()));
        QVERIFY(WriteFile(source + QStringLiteral("/licitação/edital nº 5.txt"), "edital"));
        const QString archive = source + QStringLiteral("/pacote.zip");
        TvxZip zip;
        zip.Compress(archive, QStringLiteral("*.*"), false);

        const QString target = dir.filePath(QStringLiteral("destino/novo"));
        // These files already exist in the target: vazio.txt must be replaced by the empty entry,
        // and outro.txt, which is not in the archive, must stay.
        QVERIFY(WriteFile(target + QStringLiteral("/vazio.txt"), "será substituído"));
        QVERIFY(WriteFile(target + QStringLiteral("/outro.txt"), "fica"));
        zip.Decompress(archive, target);

        // pacote.zip is absent, so the archive was not stored inside itself.
        QCOMPARE(
            FilesBelow(target),
            (QStringList{QStringLiteral("grande.bin"), QStringLiteral("licitação/edital nº 5.txt"),
                         QStringLiteral("outro.txt"), QStringLiteral("vazio.txt")}));
        QCOMPARE(ReadAll(target + QStringLiteral("/grande.bin")), big);
        QCOMPARE(ReadAll(target + QStringLiteral("/vazio.txt")), QByteArray());
        QCOMPARE(ReadAll(target + QStringLiteral("/licitação/edital nº 5.txt")),
                 QByteArray("edital"));
        QCOMPARE(ReadAll(target + QStringLiteral("/outro.txt")), QByteArray("fica"));
    }

    // Root writes through any permission, so as root this case runs again as
    // the unprivileged user nobody; the file is read-only for that user.
    void extractionOverwritesReadOnlyFile()
    {
        // Under root the read-only check below would not hold, so the function reruns in a child
        // as nobody, and RunAsNobody checks that child's result.
        if (::geteuid() == 0) {
            RunAsNobody("extractionOverwritesReadOnlyFile");
            return;
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString source = dir.filePath(QStringLiteral("origem"));
        QVERIFY(WriteFile(source + QStringLiteral("/protegido.txt"), "novo"));
        QVERIFY(WriteFile(source + QStringLiteral("/sub/outro.txt"), "outro"));
        const QString archive = dir.filePath(QStringLiteral("origem/pacote.zip"));
        TvxZip zip;
        zip.Compress(archive, QStringLiteral("*.txt"), false);

        const QString target = dir.filePath(QStringLiteral("destino"));
        const QString readOnly = target + QStringLiteral("/protegido.txt");
        QVERIFY(WriteFile(readOnly, "antigo"));
        // Only read bits remain for owner and group; the probe confirms this user cannot open the
        // file for writing.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup));
        QFile probe(readOnly);
        QVERIFY2(!probe.open(QIODevice::WriteOnly | QIODevice::Append),
                 "the file must be read-only for this user");

        // Decompress must replace the read-only file, and FilesBelow then shows no leftover file
        // beside it.
        zip.Decompress(archive, target);
        QCOMPARE(ReadAll(readOnly), QByteArray("novo"));
        QCOMPARE(ReadAll(target + QStringLiteral("/sub/outro.txt")), QByteArray("outro"));
        QCOMPARE(FilesBelow(target),
                 (QStringList{QStringLiteral("protegido.txt"), QStringLiteral("sub/outro.txt")}));
    }

    void entriesOutsideTheFolderAreRefused_data()
    {
        // entry is the name as stored, where '|' marks a backslash; landing is where the file
        // would end up, relative to the temporary folder.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("landing"); // where it would land, from the work folder
        // From destino, "../fora.txt" climbs one level into the temporary folder.
        QTest::newRow("parent folder") << "../fora.txt"
                                       << "fora.txt";
        // From destino/a, two levels up also reach the temporary folder.
        QTest::newRow("climbing from a sub-folder") << "a/../../fora.txt"
                                                    << "fora.txt";
        QTest::newRow("backslashes") << "..|fora.txt"
                                     << "fora.txt";
        // <outside> is replaced by the absolute path of the folder outside.
        QTest::newRow("absolute path") << "<outside>/fora.txt"
                                       << "outside/fora.txt";
        // An empty landing skips the final existence check.
        QTest::newRow("drive letter") << "C:|fora.txt"
                                      << "";
    }

    void entriesOutsideTheFolderAreRefused()
    {
        QFETCH(QString, entry);
        QFETCH(QString, landing);
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside));
        entry.replace(QStringLiteral("<outside>"), outside);
        // '|' stands for a backslash kept in the stored name, which our
        // writer would turn into '/'.
        const QString written = QString(entry).replace(QLatin1Char('|'), QLatin1Char('/'));
        // primeiro.txt comes first, so an empty target at the end shows the refusal came before
        // anything was written.
        QByteArray bytes = ArchiveWith({QStringLiteral("primeiro.txt"), written});
        if (entry.contains(QLatin1Char('|'))) {
            const QByteArray stored = written.toUtf8();
            QByteArray raw = entry.toUtf8();
            raw.replace('|', '\\');
            // The name occurs twice, in the local and the central header. '/' and '\' are both one
            // byte, so the replacement keeps every offset valid.
            QCOMPARE(bytes.count(stored), 2); // local and central headers
            bytes.replace(stored, raw);
        }
        const QString archive = dir.filePath(QStringLiteral("hostil.zip"));
        QVERIFY(WriteFile(archive, bytes));

        const QString target = dir.filePath(QStringLiteral("destino"));
        TvxZip zip;
        const QString error = MessageOf([&] { zip.Decompress(archive, target); });
        // The message quotes the entry as stored, with its backslashes.
        QVERIFY2(error.contains(QString(entry).replace(QLatin1Char('|'), QLatin1Char('\\'))),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("fora da pasta")), qPrintable(error));
        QCOMPARE(FilesBelow(target), QStringList());
        // Only the archive exists anywhere below the temporary folder; empty folders such as
        // outside are not listed.
        QCOMPARE(FilesBelow(dir.path()), (QStringList{QStringLiteral("hostil.zip")}));
        if (!landing.isEmpty())
            QVERIFY(!QFileInfo::exists(dir.filePath(landing)));
    }

    // Stored permissions are restored less the umask, as for any new file.
    void storedModesLessTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("expected");
        // The stored mode is 0777, so the result is 0777 with the umask bits cleared: 027 leaves
        // 0750 and 022 leaves 0755.
        QTest::newRow("umask 027") << 027 << 0750;
        QTest::newRow("umask 022") << 022 << 0755;
        QTest::newRow("umask 0") << 0 << 0777;
    }

    void storedModesLessTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("origem/tudo.sh"));
        QVERIFY(WriteFile(file, "#!/bin/sh\n"));
        // chmod sets all nine permission bits, so the archive stores 0777 regardless of the umask
        // in force when the file was written.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0777) == 0);
        TvxZip zip;
        zip.Compress(dir.filePath(QStringLiteral("origem/pacote.zip")), QStringLiteral("*.sh"),
                     false);
        const QString target = dir.filePath(QStringLiteral("destino"));
        {
            // The guard's scope covers only the extraction, so the test's own umask is back
            // afterwards.
            const UmaskGuard guard{mode_t(mask)};
            zip.Decompress(dir.filePath(QStringLiteral("origem/pacote.zip")), target);
        }
        struct stat st
        {
        };
        QVERIFY(::stat(QFile::encodeName(target + QStringLiteral("/tudo.sh")).constData(), &st) ==
                0);
        // Masking with 07777 drops the file type bits and keeps the permissions plus setuid,
        // setgid and sticky.
        QCOMPARE(int(st.st_mode & 07777), expected);
    }

    // An archive that would write more than the limit in all, or an entry
    // that declares more than Deflate can make of its stored bytes, is
    // refused before anything is written.
    void sizeLimits_data()
    {
        QTest::addColumn<bool>("overTheTotal");
        QTest::addColumn<QString>("message");
        QTest::newRow("more than the total limit")
            << true << QStringLiteral("ocuparia mais de 100000 bytes ao ser extraído");
        QTest::newRow("declared beyond what Deflate makes")
            << false << QStringLiteral("declara um tamanho que os seus dados compactados não");
    }

    void sizeLimits()
    {
        QFETCH(bool, overTheTotal);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QBuffer archive;
        {
            ZipArchiver writer;
            writer.OpenArchive(archive, true);
            // Two entries of 60000 bytes each, so the archive extracts to 120000 bytes in all.
            for (const char* name : {"um.txt", "dois.txt"}) {
                QBuffer content;
                content.setData(Content(1, 60000));
                content.open(QIODevice::ReadOnly);
                writer.AddFromStream(QString::fromLatin1(name), content);
            }
            writer.CloseArchive();
        }
        QByteArray bytes = archive.data();
        if (!overTheTotal) {
            // The second entry says it holds 2000 bytes for each stored one.
            const auto layout = ziplayout::Parse(bytes);
            QVERIFY(layout);
            // The second entry's uncompressed size in both headers becomes 2000 times its
            // compressed size.
            const quint32 declared = layout->centrals[1].compressedSize * 2000;
            ziplayout::Put32(bytes, layout->locals[1].UncompressedSizeAt(), declared);
            ziplayout::Put32(bytes, layout->centrals[1].UncompressedSizeAt(), declared);
        }
        const QString path = dir.filePath(QStringLiteral("pacote.zip"));
        QVERIFY(WriteFile(path, bytes));
        const QString target = dir.filePath(QStringLiteral("destino"));
        ZipArchiver zip;
        // Only the first row sets a total limit, 100000, which is below the 120000 the archive
        // holds; the second row keeps the archiver's default limit.
        if (overTheTotal)
            zip.MaxExtractSize = 100000;
        zip.FileName = path;
        zip.BaseDir = target;
        const QString error = MessageOf([&] {
            zip.OpenArchive(ZipArchiver::ModeRead);
            zip.ExtractFiles();
        });
        QVERIFY2(error.contains(message), qPrintable(error));
        // Refused before writing: the target holds no file, not even the first entry, which is
        // within every limit.
        QCOMPARE(FilesBelow(target), QStringList());

        // Within the limits the same archive is written whole.
        if (overTheTotal) {
            // A limit equal to the total, 120000, is accepted, so the check allows exactly the
            // limit.
            zip.MaxExtractSize = 120000;
            zip.OpenArchive(ZipArchiver::ModeRead);
            zip.ExtractFiles();
            QCOMPARE(FilesBelow(target),
                     (QStringList{QStringLiteral("dois.txt"), QStringLiteral("um.txt")}));
        }
    }

    // A process killed while it extracts a large entry leaves no partly
    // written file, not even a hidden one.
    void killedExtractionLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grande.zip"));
        {
            QBuffer zeros;
            // 128 MiB of zeros compress to a small archive but take long enough to extract that
            // the child can be killed mid-write.
            zeros.setData(QByteArray(qsizetype(128) << 20, '\0'));
            zeros.open(QIODevice::ReadOnly);
            TvxZip zip;
            QVERIFY(WriteFile(path, zip.Compress(QStringLiteral("zeros.bin"), zeros).data()));
        }
        const QString target = dir.filePath(QStringLiteral("destino"));
        bool killed = false;
        for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
            QDir(target).removeRecursively();
            // The child extracts and leaves through _exit, skipping the parent's exit handlers and
            // destructors; the parent watches its write count.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                try {
                    TvxZip zip;
                    zip.Decompress(path, target);
                } catch (...) {
                }
                ::_exit(0);
            }
            int status = 0;
            for (;;) {
                // Past 4 MiB written, the child is sent SIGKILL. The attempt counts only if
                // waitpid shows the child died by that signal.
                if (WrittenBy(child) > (qint64(4) << 20)) {
                    killed = ::kill(child, SIGKILL) == 0;
                    ::waitpid(child, &status, 0);
                    killed = killed && WIFSIGNALED(status);
                    break;
                }
                // A non-blocking check: if the child already exited, this attempt is over and the
                // loop tries again, up to five times.
                if (::waitpid(child, &status, WNOHANG) == child)
                    break; // finished before it could be killed
                ::usleep(100);
            }
        }
        // When all five attempts finish first, the case is skipped rather than failed.
        if (!killed)
            QSKIP("the extraction ended before it could be killed");
        // Neither a partial zeros.bin nor any hidden file is left in the target.
        QCOMPARE(FilesBelow(target), QStringList());
    }

    // A folder swapped for a link to another place while a file is written
    // in it: the file still lands in the folder that was opened, and nothing
    // is written through the link (the next entry there is refused).
    void folderSwappedForALinkMeanwhile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pacote.zip"));
        {
            QBuffer archive;
            ZipArchiver writer;
            writer.OpenArchive(archive, true);
            QBuffer zeros;
            zeros.setData(QByteArray(qsizetype(128) << 20, '\0'));
            zeros.open(QIODevice::ReadOnly);
            // The large entry comes first, so the swap happens while it is being written, and
            // sub/b.txt follows in the same folder.
            writer.AddFromStream(QStringLiteral("sub/a.bin"), zeros);
            QBuffer small;
            small.setData("b");
            small.open(QIODevice::ReadOnly);
            writer.AddFromStream(QStringLiteral("sub/b.txt"), small);
            writer.CloseArchive();
            QVERIFY(WriteFile(path, archive.data()));
        }
        const QString target = dir.filePath(QStringLiteral("destino"));
        const QString outside = dir.filePath(QStringLiteral("fora"));
        QVERIFY(QDir().mkpath(outside));
        bool swapped = false;
        int status = 0;
        for (int attempt = 0; attempt < 5 && !swapped; ++attempt) {
            QDir(target).removeRecursively();
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                int code = 0;
                try {
                    TvxZip zip;
                    zip.Decompress(path, target);
                } catch (...) {
                    code = 1;
                }
                ::_exit(code);
            }
            for (;;) {
                if (WrittenBy(child) > (qint64(4) << 20)) {
                    // While a.bin is being written, sub is renamed to movida and a symbolic link
                    // named sub, leading to fora, takes its place.
                    swapped = QFile::rename(target + QStringLiteral("/sub"),
                                            target + QStringLiteral("/movida")) &&
                              QFile::link(outside, target + QStringLiteral("/sub"));
                    ::waitpid(child, &status, 0);
                    break;
                }
                if (::waitpid(child, &status, WNOHANG) == child)
                    break; // finished before the swap
                ::usleep(100);
            }
        }
        if (!swapped)
            QSKIP("the extraction ended before the folder could be swapped");
        // The child exits with 1 only when Decompress raised an error.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 1); // b.txt refused: its folder leads outside
        QCOMPARE(FilesBelow(outside), QStringList());
        // a.bin is whole under movida, and sub appears only as the link, which FilesBelow does not
        // follow.
        QCOMPARE(FilesBelow(target),
                 (QStringList{QStringLiteral("movida/a.bin"), QStringLiteral("sub")}));
        QCOMPARE(QFileInfo(target + QStringLiteral("/movida/a.bin")).size(), qint64(128) << 20);
    }

    // A link in the folder that leads out of it is not followed.
    void linkOutOfTheFolderIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        const QString target = dir.filePath(QStringLiteral("destino"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(target));
        // The link exists before extraction, so the entry atalho/fora.txt would pass through it.
        QVERIFY(QFile::link(outside, target + QStringLiteral("/atalho")));
        const QString archive = dir.filePath(QStringLiteral("a.zip"));
        QVERIFY(WriteFile(archive, ArchiveWith({QStringLiteral("atalho/fora.txt")})));

        TvxZip zip;
        const QString error = MessageOf([&] { zip.Decompress(archive, target); });
        // The error names the entry whose path runs through the link.
        QVERIFY2(error.contains(QStringLiteral("atalho/fora.txt")), qPrintable(error));
        QCOMPARE(FilesBelow(outside), QStringList());
    }

    // A link stored in an archive (Unix mode S_IFLNK) is written as a plain
    // file holding its target, so a later entry cannot write through it.
    void linkEntriesAreWrittenAsFiles()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        const QString target = dir.filePath(QStringLiteral("destino"));
        const QString archive = dir.filePath(QStringLiteral("a.zip"));
        QVERIFY(QDir().mkpath(outside));
        bool ok = false;
        // create_system 3 marks a Unix host, and the upper 16 bits of external_attr hold the mode:
        // a symbolic link with 0777 permissions. The entry's content is the path of outside, and a
        // second entry is written beneath it.
        const QByteArray out =
            RunPython(QStringLiteral("import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                     "    link = zipfile.ZipInfo('atalho')\n"
                                     "    link.create_system = 3\n"
                                     "    link.external_attr = 0o120777 << 16\n"
                                     "    z.writestr(link, sys.argv[2])\n"
                                     "    z.writestr('atalho/fora.txt', 'fora')\n"),
                      {archive, outside}, &ok);
        QVERIFY2(ok, out.constData());

        TvxZip zip;
        const QString error = MessageOf([&] { zip.Decompress(archive, target); });
        // The second entry fails because atalho is already a plain file.
        QVERIFY2(error.contains(QStringLiteral("já existe um arquivo")), qPrintable(error));
        const QFileInfo link(target + QStringLiteral("/atalho"));
        QVERIFY(link.isFile() && !link.isSymLink());
        QCOMPARE(ReadAll(link.filePath()), outside.toUtf8());
        // The stored 0777 does not make the plain file executable for its owner.
        QVERIFY(!(link.permissions() & QFile::ExeOwner));
        QCOMPARE(FilesBelow(outside), QStringList());
    }

    void restoresPermissionsAndTimes_data()
    {
        QTest::addColumn<bool>("infoZip");
        QTest::newRow("made by the helper") << false;
        QTest::newRow("made by Info-ZIP zip") << true;
    }

    void restoresPermissionsAndTimes()
    {
        QFETCH(bool, infoZip);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("origem"));
        struct Sample
        {
            const char* name;
            mode_t mode;
            qint64 modified;
        };
        // Each sample has its own mode and modification time, given in seconds since the epoch.
        const Sample samples[] = {{"programa.sh", 0750, 1600000001},
                                  {"somente-leitura.txt", 0444, 1262304000},
                                  {"sub/comum.txt", 0640, 946684799}};
        for (const Sample& sample : samples) {
            const QString path = source + QLatin1Char('/') + QLatin1String(sample.name);
            QVERIFY(WriteFile(path, sample.name));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), sample.mode) == 0);
            // Access and modification times are both set; flags 0 follow links, though these are
            // plain files.
            const timespec times[2] = {{sample.modified, 0}, {sample.modified, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        }
        const QString archive = dir.filePath(QStringLiteral("pacote.zip"));
        TvxZip zip;
        if (infoZip) {
            const QString program = QStandardPaths::findExecutable(QStringLiteral("zip"));
            QVERIFY2(!program.isEmpty(), "Info-ZIP zip is needed (package zip)");
            QProcess process;
            process.setWorkingDirectory(source);
            // -q keeps zip quiet and -r recurses, and "." makes the entry names relative to
            // source.
            process.start(program, {QStringLiteral("-qr"), archive, QStringLiteral(".")});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
        } else {
            zip.Compress(source + QStringLiteral("/pacote.zip"), QStringLiteral("*.*"), false);
            // The helper writes the archive into the folder it searches, then it is moved so both
            // rows extract the same path.
            QVERIFY(QFile::rename(source + QStringLiteral("/pacote.zip"), archive));
        }

        const QString target = dir.filePath(QStringLiteral("destino"));
        zip.Decompress(archive, target);
        for (const Sample& sample : samples) {
            const QString path = target + QLatin1Char('/') + QLatin1String(sample.name);
            struct stat st
            {
            };
            QVERIFY2(::stat(QFile::encodeName(path).constData(), &st) == 0, sample.name);
            // None of these modes has a group or other write bit, so a common 022 umask leaves
            // them whole and they must come back exactly.
            QCOMPARE(st.st_mode & 07777, sample.mode);
            // Only whole seconds are compared.
            QCOMPARE(qint64(st.st_mtim.tv_sec), sample.modified);
            QCOMPARE(ReadAll(path), QByteArray(sample.name));
        }
    }

    // Archives made on MS-DOS hosts carry the read-only bit and a local time.
    void dosReadOnlyBitAndTime()
    {
        QTemporaryDir dir;
        // A DOS time holds even seconds only, so 58 survives the round trip exactly.
        const QDateTime when(QDate(2019, 12, 31), QTime(23, 59, 58));
        QBuffer archive;
        // 0x21 differs from the default 0x20 only by the read-only bit, 0x01.
        archive.setData(ArchiveWith({QStringLiteral("leitura.txt")}, 0x21, when));
        const QByteArray writable = ArchiveWith({QStringLiteral("escrita.txt")}, 0x20, when);
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("a.zip")), archive.data()));
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("b.zip")), writable));

        TvxZip zip;
        const QString target = dir.filePath(QStringLiteral("destino"));
        // Both archives go to the same target, one after the other.
        zip.Decompress(dir.filePath(QStringLiteral("a.zip")), target);
        zip.Decompress(dir.filePath(QStringLiteral("b.zip")), target);
        const QFileInfo readOnly(target + QStringLiteral("/leitura.txt"));
        const QFileInfo normal(target + QStringLiteral("/escrita.txt"));
        QVERIFY(!(readOnly.permissions() &
                  (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)));
        QVERIFY(normal.permissions() & QFile::WriteOwner);
        // The time is compared as local time, which is how DOS times are stored.
        QCOMPARE(readOnly.lastModified(), when);
        QCOMPARE(normal.lastModified(), when);
    }

    void blobField()
    {
        TvxZip zip;
        QBuffer source;
        source.setData(Content(3, 5000));
        source.open(QIODevice::ReadOnly);
        // The field holds the bytes of the archive that Compress returned.
        const ReadOnlyBlob field(zip.Compress(QStringLiteral("campo.txt"), source).data());

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The name is looked up without regard to case.
        zip.Decompress(QStringLiteral("CAMPO.txt"), field, out);
        QCOMPARE(out.data(), Content(3, 5000));

        const QString error =
            MessageOf([&] { zip.Decompress(QStringLiteral("outro.txt"), field, out); });
        QVERIFY2(error.contains(QStringLiteral("\"outro.txt\" não foi encontrado")),
                 qPrintable(error));
        // The exception raised by the field's SaveToStream reaches the caller with its message
        // unchanged.
        QCOMPARE(
            MessageOf([&] { zip.Decompress(QStringLiteral("campo.txt"), FailingBlob(), out); }),
            QStringLiteral("Campo indisponível."));
        // The helper is usable after the failures.
        out.buffer().clear();
        // After clearing the bytes, the position goes back to 0 so the next write starts at the
        // beginning.
        out.seek(0);
        zip.Decompress(QStringLiteral("campo.txt"), field, out);
        QCOMPARE(out.data(), Content(3, 5000));
    }

    void errorsReachTheCaller_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        // <dir> is replaced by the temporary folder's path in the test.
        QTest::newRow("missing archive")
            << int(MissingArchive) << QStringLiteral("\"<dir>/nao-existe.zip\" não foi encontrado");
        QTest::newRow("file that is not an archive")
            << int(NotAnArchive) << QStringLiteral("não é um arquivo compactado válido");
        QTest::newRow("folder in the archive's place")
            << int(ArchiveIsAFolder) << QStringLiteral("não é um arquivo compactado válido");
        QTest::newRow("missing entry")
            << int(MissingEntry) << QStringLiteral("\"falta.txt\" não foi encontrado");
        QTest::newRow("damaged archive in a stream")
            << int(DamagedStream) << QStringLiteral("não contém um arquivo compactado válido");
        QTest::newRow("encrypted entry, no password")
            << int(EncryptedEntry) << QStringLiteral("criptografado e nenhuma senha foi informada");
        QTest::newRow("archive in a missing folder")
            << int(MissingFolderForArchive) << QStringLiteral("Não foi possível criar o arquivo");
        QTest::newRow("folder in the new archive's place")
            << int(FolderInArchivePlace) << QStringLiteral("Não foi possível criar o arquivo");
        QTest::newRow("mask leading out of the folder")
            << int(MaskOutsideFolder) << QStringLiteral("aponta para fora da pasta");
        QTest::newRow("folder in an extracted file's place")
            << int(FolderInFilePlace) << QStringLiteral("existe uma pasta com esse nome");
    }

    void errorsReachTheCaller()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        QTemporaryDir dir;
        message.replace(QStringLiteral("<dir>"), dir.path());
        const QString archive = dir.filePath(QStringLiteral("pacote.zip"));
        const QString target = dir.filePath(QStringLiteral("destino"));
        // dados/um.txt and a valid pacote.zip exist in every case; each case then adds its own
        // setup.
        QVERIFY(WriteFile(dir.filePath(QStringLiteral("dados/um.txt")), "um"));
        QVERIFY(WriteFile(archive, ArchiveWith({QStringLiteral("um.txt")})));
        TvxZip zip;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        std::function<void()> call;
        switch (Failure(failure)) {
        case MissingArchive:
            call = [&] {
                zip.Decompress(dir.filePath(QStringLiteral("nao-existe.zip")), target);
            };
            break;
        case NotAnArchive:
            // pacote.zip is overwritten with text, so it no longer parses as an archive.
            QVERIFY(WriteFile(archive, "não sou um arquivo compactado"));
            call = [&] {
                zip.Decompress(archive, target);
            };
            break;
        case ArchiveIsAFolder:
            call = [&] {
                zip.Decompress(dir.filePath(QStringLiteral("dados")), target);
            };
            break;
        case MissingEntry:
            call = [&] {
                // The QFile is not opened here, and the archive is valid, but it has no falta.txt.
                QFile file(archive);
                zip.Decompress(QStringLiteral("falta.txt"), file, out);
            };
            break;
        case DamagedStream:
            call = [&] {
                QBuffer cut;
                // Only the first 40 bytes are kept, so the central directory is lost.
                cut.setData(ReadAll(archive).left(40));
                zip.Decompress(QStringLiteral("um.txt"), cut, out);
            };
            break;
        case EncryptedEntry: {
            ZipArchiver writer;
            // The writer encrypts um.txt with its password; the TvxZip has none to give.
            writer.Password = "segredo";
            writer.FileName = archive;
            writer.OpenArchive(ZipArchiver::ModeCreate);
            QBuffer content;
            content.setData("sigiloso");
            content.open(QIODevice::ReadOnly);
            writer.AddFromStream(QStringLiteral("um.txt"), content);
            writer.CloseArchive();
            call = [&] {
                zip.Decompress(archive, target);
            };
            break;
        }
        case MissingFolderForArchive:
            call = [&] {
                // The archive's folder falta does not exist, and Compress must not create it.
                zip.Compress(dir.filePath(QStringLiteral("falta/pacote.zip")),
                             QStringLiteral("*.*"), true);
            };
            break;
        case FolderInArchivePlace:
            call = [&] {
                // The archive path names the existing folder dados.
                zip.Compress(dir.filePath(QStringLiteral("dados")), QStringLiteral("*.*"), true);
            };
            break;
        case MaskOutsideFolder:
            call = [&] {
                // The mask's "..\" climbs out of the archive's folder.
                zip.Compress(dir.filePath(QStringLiteral("dados/pacote.zip")),
                             QStringLiteral("..\\*.*"), true);
            };
            break;
        case FolderInFilePlace:
            // A folder with content stands where um.txt would be extracted.
            QVERIFY(QDir().mkpath(target + QStringLiteral("/um.txt/dentro")));
            call = [&] {
                zip.Decompress(archive, target);
            };
            break;
        }
        // before is taken after each case's setup, so only the call's own effects are compared.
        const QStringList before = FilesBelow(dir.path());
        const QString error = MessageOf(call);
        QVERIFY2(error.contains(message), qPrintable(error));
        // No partial data may reach the output stream.
        QVERIFY(out.data().isEmpty());
        // Nothing was written, moved or left half-done.
        QCOMPARE(FilesBelow(dir.path()), before);
        // The helper works again after the failure.
        QBuffer source;
        source.setData("depois");
        source.open(QIODevice::ReadOnly);
        // Compressing into memory works after any of the failures.
        QCOMPARE(EntryNames(zip.Compress(QStringLiteral("depois.txt"), source).data()),
                 QStringList{QStringLiteral("depois.txt")});
    }

private:
    // Runs one test function of this program again as the unprivileged user
    // nobody (65534), from a copy of the program in a folder that user can
    // reach, with its own temporary folder.
    void RunAsNobody(const char* function)
    {
        QTemporaryDir dir(QStringLiteral("/tmp/tst_uvxzip-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("tst_uvxzip"));
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        // Owner read, write and execute, group and others read and execute, so nobody can enter
        // the folder and run the copy.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(dir.path(), open));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        QVERIFY(QFile::setPermissions(copy, open));
        QVERIFY(QDir().mkdir(temp));
        // The folder is given to 65534, so the rerun can create files in its own TMPDIR and HOME.
        QVERIFY(::chown(QFile::encodeName(temp).constData(), 65534, 65534) == 0);

        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        QVERIFY2(!setpriv.isEmpty(), "setpriv (util-linux) is needed");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temp);
        environment.insert(QStringLiteral("HOME"), temp);
        // The suppressions file may sit where that user cannot read it.
        environment.remove(QStringLiteral("LSAN_OPTIONS"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(temp);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // setpriv sets the real and effective user and group to 65534 and drops supplementary
        // groups. QtTest reads the function name as the only test to run.
        process.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), copy, QLatin1String(function)});
        QVERIFY(process.waitForFinished(120000));
        const QByteArray output = process.readAll();
        // A skipped test also exits with code 0, so the PASS line for this function must appear as
        // well.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 output.constData());
        QVERIFY2(output.contains(QByteArray("PASS   : TestUvxZip::") + function),
                 output.constData());
    }
};

// Builds main around a QCoreApplication, which applicationFilePath in RunAsNobody needs.
QTEST_GUILESS_MAIN(TestUvxZip)
#include "tst_uvxzip.moc"
