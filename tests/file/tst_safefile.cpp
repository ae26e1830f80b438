/*
 * Tests SafeFile's saving and reading and the texts of its failures. WriteWhole reports failures
 * in a FileError out-parameter, while Replace and ReadWhole throw EFileError, which FailureOf
 * turns into an optional cause. Saves can be given the identity recorded by a read (ReadNote), and
 * must refuse when the file changed since. Files with a second hard link are rewritten in place
 * under a journal kept in SafeFile::JournalFolder, which the journal tests move by pointing
 * XDG_DATA_HOME at a temporary folder and unsetting it at their end. SetRewriteHook and
 * SetAfterReadHook let free functions act as another program at chosen moments, reading their
 * targets from the globals below, and each test clears its hook right after the call.
 */
#include "Raised.h"
#include "TestFiles.h"
#include "file/FileError.h"
#include "file/Process.h"
#include "file/SafeFile.h"
#include "file/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Sorted by name, with hidden entries but without . and .., so a hidden temporary file left behind
// by a save shows up in comparisons.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The path in the local file-name encoding, as POSIX calls take it.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// The cause of the EFileError that action raises.
template <typename Action> std::optional<FileError> FailureOf(Action action)
{
    // Only EFileError is caught: any other exception leaves the test. When action returns normally
    // the result is empty, so QVERIFY(failure) asserts that it threw.
    try {
        action();
    } catch (const EFileError& error) {
        return error.Error();
    }
    return std::nullopt;
}

// A POSIX access ACL (the system.posix_acl_access value): the owner's,
// group's and others' permissions, one named user's, and the mask.
QByteArray AccessAcl(quint16 owner, quint16 group, quint16 other, quint32 user, quint16 userPerm,
                     quint16 mask)
{
    // Each entry is a 16-bit tag, a 16-bit permission and a 32-bit id, in ascending tag order, so
    // the value is 4 + 5 × 8 = 44 bytes.
    QByteArray acl;
    const auto put32 = [&](quint32 v) {
        acl.append(reinterpret_cast<const char*>(&v), 4);
    };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char*>(&tag), 2);
        acl.append(reinterpret_cast<const char*>(&perm), 2);
        put32(id);
    };
    // Every entry but the named user's carries the id -1, all bits set.
    put32(2);                        // version
    entry(0x01, owner, quint32(-1)); // ACL_USER_OBJ
    entry(0x02, userPerm, user);     // ACL_USER
    entry(0x04, group, quint32(-1)); // ACL_GROUP_OBJ
    entry(0x10, mask, quint32(-1));  // ACL_MASK
    entry(0x20, other, quint32(-1)); // ACL_OTHER
    return acl;
}

QByteArray Attribute(const QString& path, const char* name)
{
    // A missing attribute, or one longer than the 4096-byte buffer, gives an empty array, so a
    // comparison fails instead of the helper throwing.
    QByteArray value(4096, '\0');
    const ssize_t n = ::getxattr(Native(path).constData(), name, value.data(), value.size());
    return n < 0 ? QByteArray() : value.left(n);
}

// The type of what is at path, the name itself.
mode_t TypeOf(const QString& path)
{
    // Value-initialised, so the fields lstat does not fill stay zero.
    struct stat st
    {
    };
    // lstat reports the name itself, so a link gives S_IFLNK and not its target's type; 0 when
    // nothing is at the path.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// Another program writing its own bytes in the file itself, at one step of
// a rewrite in place.
SafeFile::RewriteStep changeAt = SafeFile::RewriteStep::Opened;
// The path the rewrite hook acts on; calls for any other path or at any other step do nothing.
QString changeIn;
// 15000 bytes, a size unlike the 20000 old and 25000 new bytes of the test that uses it, so
// reading the file tells whose bytes are there.
const QByteArray kTheirs(15000, 't');
// Truncates the file and writes kTheirs in it, as another program would, but only at the step and
// path set in the globals above.
void ChangeDuringRewrite(SafeFile::RewriteStep step, const QString& path)
{
    if (step != changeAt || path != changeIn)
        return;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(kTheirs), kTheirs.size());
}

// The only path whose read gets four bytes appended after it, so the file's size no longer matches
// what the read started with.
QString changedPath;
void AppendWhileRead(const QString& path)
{
    if (path == changedPath) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("mais");
    }
}

} // namespace

// Each private slot is one test case; a slot ending in _data gives the rows of the slot of the
// same name.
class TestSafeFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // EACCES and EPERM share one text.
    void systemErrorText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << ENOENT << QStringLiteral("o arquivo ou a pasta não existe");
        QTest::newRow("access") << EACCES << QStringLiteral("permissão negada");
        QTest::newRow("not permitted") << EPERM << QStringLiteral("permissão negada");
        QTest::newRow("disk full") << ENOSPC << QStringLiteral("não há espaço livre no disco");
        QTest::newRow("read-only") << EROFS << QStringLiteral("o disco só permite leitura");
        QTest::newRow("folder") << EISDIR << QStringLiteral("é uma pasta");
        QTest::newRow("open files") << EMFILE << QStringLiteral("há arquivos abertos demais");
    }
    void systemErrorText()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(SystemErrorText(error), text);
    }

    void unknownSystemErrorKeepsItsNumber()
    {
        // EXDEV has no text of its own, so it gets the generic form that starts with its number;
        // only that start is checked.
        QVERIFY(
            SystemErrorText(EXDEV).startsWith(QStringLiteral("erro do sistema %1 (").arg(EXDEV)));
    }

    void writeWholeCreatesAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
        FileError error;
        // The first write creates the file.
        QVERIFY(SafeFile::WriteWhole(path, QByteArrayLiteral("primeiro"), &error));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("primeiro"));

        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        // Permissions set by hand between the two writes must survive the second one.
        QVERIFY(QFile::setPermissions(path, mode));
        QVERIFY(SafeFile::WriteWhole(path, QByteArrayLiteral("segundo"), &error));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("segundo"));
        QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), mode);
        // No temporary file is left beside the result.
        QCOMPARE(Names(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
    }

    // Unlike Replace, the file gets a name of its own: the other name keeps
    // the old bytes.
    void writeWholeReplacesAHardLink()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.pdf"));
        const QString other = dir.filePath(QStringLiteral("b.pdf"));
        WriteAll(path, QByteArrayLiteral("antigo"));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                 0);
        // WriteWhole gives the path a file of its own, so the other name keeps the old bytes.
        QVERIFY(SafeFile::WriteWhole(path, QByteArrayLiteral("novo"), nullptr));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("novo"));
        QCOMPARE(ReadAll(other), QByteArrayLiteral("antigo"));

        // Replace on the other name changes what that name reads.
        SafeFile::Replace(other, QByteArrayLiteral("substituído"));
        QCOMPARE(ReadAll(other), QByteArrayLiteral("substituído"));
    }

    void writeWholeFailures()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        FileError error;
        // A folder at the path is refused as FolderInPlace.
        QVERIFY(!SafeFile::WriteWhole(folder, QByteArrayLiteral("x"), &error));
        QCOMPARE(error.cause, FileFailure::FolderInPlace);
        QCOMPARE(error.Message(),
                 QStringLiteral("Existe uma pasta com o nome do arquivo \"%1\".").arg(folder));

        // With the parent folder missing, error.path names that folder and not the file.
        const QString lost = dir.filePath(QStringLiteral("sumiu/relatorio.pdf"));
        QVERIFY(!SafeFile::WriteWhole(lost, QByteArrayLiteral("x"), &error));
        QCOMPARE(error.cause, FileFailure::FolderMissing);
        QCOMPARE(error.path, dir.filePath(QStringLiteral("sumiu")));
        QCOMPARE(error.Message(),
                 QStringLiteral("A pasta \"%1\" não existe mais.").arg(error.path));
    }

    void writeWholeFailingMidwayLeavesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
        WriteAll(path, QByteArrayLiteral("antigo"));
        FileError error;
        {
            // The limit lives only in this block, so it is lifted before the checks; the 64-byte
            // write goes past 16 bytes and fails with EFBIG.
            const FileSizeLimit limit(16);
            QVERIFY(!SafeFile::WriteWhole(path, QByteArray(64, 'x'), &error));
        }
        QCOMPARE(error.cause, FileFailure::WriteFailed);
        QCOMPARE(error.error, EFBIG);
        QCOMPARE(ReadAll(path), QByteArrayLiteral("antigo"));
        // The failed write leaves no temporary file.
        QCOMPARE(Names(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
    }

    // What is at the path a write is given is never followed: a link is
    // refused, its target untouched and the link left, and so is a device, a
    // named pipe or a socket, never renamed over. A proposal's own link still
    // takes its save to its target.
    void writesNeverFollowWhatIsThere_data()
    {
        // ownerOnly is passed as WriteWhole's fourth argument, to check that the refusal does not
        // depend on it.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        const QString link = QStringLiteral("é um link simbólico");
        const QString special =
            QStringLiteral("não é um arquivo comum, mas um dispositivo, um pipe ou um socket");
        // Links fail with ELOOP; pipes, sockets and device nodes with ENXIO.
        QTest::newRow("a link to a file") << QStringLiteral("link") << false << ELOOP << link;
        QTest::newRow("a link to a file, owner-only")
            << QStringLiteral("link") << true << ELOOP << link;
        QTest::newRow("a link to nothing") << QStringLiteral("dangling") << false << ELOOP << link;
        QTest::newRow("a named pipe") << QStringLiteral("fifo") << false << ENXIO << special;
        QTest::newRow("a socket") << QStringLiteral("socket") << false << ENXIO << special;
        QTest::newRow("a device node") << QStringLiteral("device") << false << ENXIO << special;
    }
    void writesNeverFollowWhatIsThere()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ownerOnly);
        QFETCH(int, error);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("saida.pdf"));
        const QString target = dir.filePath(QStringLiteral("alvo"));
        WriteAll(target, QByteArrayLiteral("do usuário"));
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup));
        // Stays -1 unless a socket is bound here; it is closed at the end of the test.
        int socket = -1;
        if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(target, path));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nada")), path));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(Native(path).constData(), 0644), 0);
        } else if (kind == QLatin1String("socket")) {
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = Native(path);
            // The path must fit in sun_path with room for the terminating zero that the zeroed
            // address supplies.
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::copy(name.begin(), name.end(), address.sun_path);
            QCOMPARE(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                     0);
        } else if (kind == QLatin1String("device")) {
            // QSKIP ends this row here, before any check.
            if (::geteuid() != 0)
                QSKIP("only root may make a device node");
            // The null device's numbers, in the test's own folder.
            QCOMPARE(::mknod(Native(path).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        }
        // What is at the path, and the folder's names, before the write, to show afterwards that
        // nothing was renamed over, added or removed.
        const mode_t type = TypeOf(path);
        const QStringList names = Names(dir.path());

        FileError failure;
        QVERIFY(!SafeFile::WriteWhole(path, QByteArrayLiteral("novo"), &failure, ownerOnly));
        QCOMPARE(failure.cause, FileFailure::WriteFailed);
        QCOMPARE(failure.error, error);
        QCOMPARE(failure.Message(),
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, reason));
        // The link, pipe, socket or device is still there, of the same type.
        QCOMPARE(TypeOf(path), type);
        // The target keeps its bytes and permissions, though the path was a link to it.
        QCOMPARE(ReadAll(target), QByteArrayLiteral("do usuário"));
        QCOMPARE(QFile::permissions(target) & QFileDevice::Permissions(0x7077),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QCOMPARE(Names(dir.path()), names);

        // Replace, unlike WriteWhole, goes through a link to its target and leaves the link itself
        // in place.
        if (kind == QLatin1String("link")) {
            // A proposal saved through its link: its target gets the bytes.
            SafeFile::Replace(path, QByteArrayLiteral("novo"));
            QCOMPARE(ReadAll(target), QByteArrayLiteral("novo"));
            QCOMPARE(TypeOf(path), mode_t(S_IFLNK));
        } else {
            // For the other kinds Replace fails with the same error and leaves the thing in place.
            const auto replaced =
                FailureOf([&] { SafeFile::Replace(path, QByteArrayLiteral("novo")); });
            QVERIFY(replaced);
            QCOMPARE(replaced->error, error);
            QCOMPARE(TypeOf(path), type);
        }
        QCOMPARE(Names(dir.path()), names);
        if (socket >= 0)
            ::close(socket);
    }

    void readWholeTellsWhatFailed()
    {
        QTemporaryDir dir;
        try {
            // ReadWhole must throw here; QFAIL is reached only if it returned.
            SafeFile::ReadWhole(dir.path());
            QFAIL("a folder was read");
        } catch (const EFileError& error) {
            QCOMPARE(error.Cause(), FileFailure::IsFolder);
            QCOMPARE(error.Message(),
                     QStringLiteral("\"%1\" é uma pasta, não um arquivo.").arg(dir.path()));
        }
        const QString missing = dir.filePath(QStringLiteral("nada"));
        QCOMPARE(MessageOf([&] { SafeFile::ReadWhole(missing); }),
                 QStringLiteral("O arquivo \"%1\" não existe.").arg(missing));
    }

    void readWholeRefusesALargeFileBeforeReadingIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("enorme.Ofertis"));
        WriteAll(path, QByteArrayLiteral("PK\x03\x04"));
        // 3 GiB, sparse: nothing but its first bytes is on disk.
        QVERIFY(QFile::resize(path, qint64(3) << 30));
        // The 3 << 30 = 3,221,225,472-byte size is refused from the size alone, before any of it
        // is read.
        const auto failure = FailureOf([&] { SafeFile::ReadWhole(path); });
        QVERIFY(failure);
        QCOMPARE(failure->cause, FileFailure::TooLarge);
        QCOMPARE(failure->Message(),
                 QStringLiteral("O arquivo \"%1\" é grande demais para o Ofertis: tem "
                                "3.221.225.472 bytes (3,0 GiB), e o Ofertis abre arquivos de até "
                                "258 MiB.")
                     .arg(path));
        // Just below the limit, it is read.
        QVERIFY(QFile::resize(path, 4096));
        // The third argument is the largest size accepted: a 4096-byte file is read with a limit
        // of 4096 and refused with 4095.
        QCOMPARE(SafeFile::ReadWhole(path, nullptr, 4096).size(), 4096);
        QCOMPARE(FailureOf([&] { SafeFile::ReadWhole(path, nullptr, 4095); })->cause,
                 FileFailure::TooLarge);
    }

    void readWholeRefusesAFileChangedWhileRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteAll(path, QByteArray(100000, 'a'));
        // AppendWhileRead acts only on this path.
        changedPath = path;
        SafeFile::SetAfterReadHook(AppendWhileRead);
        const auto failure = FailureOf([&] { SafeFile::ReadWhole(path); });
        // Removed before the checks, so a failing QVERIFY cannot leave the hook set for later
        // tests.
        SafeFile::SetAfterReadHook(nullptr);
        QVERIFY(failure);
        QCOMPARE(failure->cause, FileFailure::ChangedWhileReading);
        QCOMPARE(failure->Message(),
                 QStringLiteral("O arquivo \"%1\" mudou durante a leitura: outro programa o "
                                "alterou. Abra-o de novo.")
                     .arg(path));
    }

    // The identity is the file the bytes came from: a link's target, which
    // the link pointed elsewhere afterwards does not hide.
    void aLinkIsFollowedOnceAndItsTargetKept()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("alvo.Ofertis"));
        const QString other = dir.filePath(QStringLiteral("outro.Ofertis"));
        const QString link = dir.filePath(QStringLiteral("atalho.Ofertis"));
        // Both files hold the same bytes, so only the identity tells which one a save is about.
        WriteAll(target, QByteArrayLiteral("proposta"));
        WriteAll(other, QByteArrayLiteral("proposta"));
        QVERIFY(QFile::link(target, link));
        SafeFile::ReadNote note;
        QCOMPARE(SafeFile::ReadWhole(link, &note), QByteArrayLiteral("proposta"));
        // The identity is that of the file the link pointed to when read.
        QCOMPARE(note.identity.inode, FileIdentity::OfTarget(target).inode);
        // The name read was a link; the identity is its target's.
        QVERIFY(note.identity.symbolicLink);
        // An untouched link reports no change.
        QCOMPARE(note.identity.ChangeOnDisk(link), QString());

        QVERIFY(QFile::remove(link));
        // The link now points to the other file, of the same bytes and size.
        QVERIFY(QFile::link(other, link));
        QCOMPARE(note.identity.ChangeOnDisk(link),
                 QStringLiteral("foi substituído por outro arquivo"));
        const auto failure =
            FailureOf([&] { SafeFile::Replace(link, QByteArrayLiteral("nova"), &note.identity); });
        QVERIFY(failure);
        QCOMPARE(failure->cause, FileFailure::ChangedSinceRead);
        QCOMPARE(ReadAll(other), QByteArrayLiteral("proposta"));
        QCOMPARE(Names(dir.path()),
                 (QStringList{QStringLiteral("alvo.Ofertis"), QStringLiteral("atalho.Ofertis"),
                              QStringLiteral("outro.Ofertis")}));
    }

    // Another program rewrote the file with bytes of the same size and put
    // its time back: the content's digest tells.
    void sameSizeAndTimeRestoredIsStillAChange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        // Both contents are 11 bytes in UTF-8, so the rewrite keeps the size.
        WriteAll(path, QByteArrayLiteral("conteúdo A"));
        SafeFile::ReadNote note;
        SafeFile::ReadWhole(path, &note);
        QCOMPARE(note.identity.ChangeOnDisk(path), QString());
        struct stat was
        {
        };
        QCOMPARE(::stat(Native(path).constData(), &was), 0);
        // The wait makes the rewrite's own time differ from the one put back below.
        QTest::qSleep(20);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(QByteArrayLiteral("conteúdo B")), qint64(11));
        file.close();
        // The access and modification times from before the rewrite.
        const timespec times[2] = {was.st_atim, was.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, Native(path).constData(), times, 0), 0);
        // Size and times alone now match, so ChangeTo sees no change; ChangeOnDisk still does.
        QCOMPARE(note.identity.ChangeTo(FileIdentity::OfTarget(path)), QString());
        QCOMPARE(note.identity.ChangeOnDisk(path),
                 QStringLiteral("foi alterado por outro programa"));
        const auto failure =
            FailureOf([&] { SafeFile::Replace(path, QByteArrayLiteral("nova"), &note.identity); });
        QVERIFY(failure);
        QCOMPARE(failure->Message(),
                 QStringLiteral("O arquivo \"%1\" foi alterado por outro programa depois de "
                                "aberto; nada foi gravado nele.")
                     .arg(path));
        // The refused save left the other program's bytes and no temporary file.
        QCOMPARE(ReadAll(path), QByteArrayLiteral("conteúdo B"));
        QCOMPARE(Names(dir.path()), QStringList{QStringLiteral("p.Ofertis")});

        // Touched without a change: saved.
        SafeFile::ReadWhole(path, &note);
        // After a new read of the current bytes, only the times differ, and the save goes through.
        QCOMPARE(::utimensat(AT_FDCWD, Native(path).constData(), times, 0), 0);
        SafeFile::Replace(path, QByteArrayLiteral("nova"), &note.identity);
        QCOMPARE(ReadAll(path), QByteArrayLiteral("nova"));
    }

    void replaceKeepsExtendedAttributesAndTheAcl()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteAll(path, QByteArrayLiteral("antigo"));
        QCOMPARE(::chmod(Native(path).constData(), 0640), 0);
        // Read and write for the owner and for user 12345, read for the group and the mask,
        // nothing for others.
        const QByteArray acl = AccessAcl(6, 4, 0, 12345, 6, 4);
        // Either attribute refused means the file system cannot show what this test checks.
        if (::setxattr(Native(path).constData(), "user.ofertis", "marca", 5, 0) != 0 ||
            ::setxattr(Native(path).constData(), "system.posix_acl_access", acl.constData(),
                       size_t(acl.size()), 0) != 0)
            QSKIP("the file system keeps no extended attributes or ACLs");
        struct stat was
        {
        };
        QCOMPARE(::stat(Native(path).constData(), &was), 0);

        SafeFile::Replace(path, QByteArrayLiteral("novo"));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("novo"));
        QCOMPARE(Attribute(path, "user.ofertis"), QByteArrayLiteral("marca"));
        QCOMPARE(Attribute(path, "system.posix_acl_access"), acl);
        struct stat now
        {
        };
        QCOMPARE(::stat(Native(path).constData(), &now), 0);
        // Same mode but a new inode: Replace wrote a new file here, yet carried the attributes and
        // the ACL over.
        QCOMPARE(now.st_mode, was.st_mode);
        QVERIFY(now.st_ino != was.st_ino);
    }

    // A save running meanwhile holds its temporary file: no other save's
    // cleanup removes it; a killed save's file, held by no one, goes.
    void leftoversGoUnlessASaveHoldsThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteAll(path, QByteArrayLiteral("antigo"));
        // Both names follow the pattern of a save's temporary files: a dot, the file's name, 16
        // hex digits and .tmp.
        const QString held = dir.filePath(QStringLiteral(".p.Ofertis.00000000000000aa.tmp"));
        const QString left = dir.filePath(QStringLiteral(".p.Ofertis.00000000000000bb.tmp"));
        WriteAll(held, QByteArrayLiteral("de outra gravação"));
        WriteAll(left, QByteArrayLiteral("de uma gravação interrompida"));
        const int lock = ::open(Native(held).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(lock >= 0);
        // An exclusive lock on the file, as a save running meanwhile would hold it, for the whole
        // Replace below.
        QCOMPARE(::flock(lock, LOCK_EX), 0);
        SafeFile::Replace(path, QByteArrayLiteral("novo"));
        ::close(lock);
        // The locked file survives Replace's cleanup; the unlocked one is removed.
        QCOMPARE(ReadAll(held), QByteArrayLiteral("de outra gravação"));
        QVERIFY(!QFileInfo::exists(left));
    }

    // A rewrite in place killed midway: its journal puts the old bytes back at
    // the next read, which says so.
    void anInterruptedRewriteIsUndoneByTheNextRead()
    {
        QTemporaryDir dir;
        QTemporaryDir journals;
        qputenv("XDG_DATA_HOME", QFile::encodeName(journals.path()));
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        const QString other = dir.filePath(QStringLiteral("vinculo.Ofertis"));
        const QByteArray old(50000, 'o');
        WriteAll(path, old);
        // The second name makes Replace rewrite the file in place rather than write a new one.
        QCOMPARE(::link(Native(path).constData(), Native(other).constData()), 0);
        const FileIdentity identity = FileIdentity::OfTarget(path);
        {
            int error = 0;
            const QByteArray replacement(60000, 'n');
            // The journal is begun directly, as a save does before writing over the old bytes,
            // with the 50000 old bytes and the 60000 new ones.
            const std::unique_ptr<filesystem::RewriteJournal> journal =
                filesystem::BeginJournal(path, identity, old, replacement, &error);
            QVERIFY(journal);
            QCOMPARE(QDir(SafeFile::JournalFolder()).entryList(QDir::Files).size(), 1);
            // Half rewritten when the process dies (the journal's lock goes).
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Only the first 8192 new bytes are written; leaving the block destroys the journal
            // object.
            file.write(replacement.left(8192));
        }
        SafeFile::ReadNote note;
        // Reading through the other name replays the journal: the old bytes come back, the note
        // says so and the journal is gone.
        QCOMPARE(SafeFile::ReadWhole(other, &note), old);
        QVERIFY(note.restored);
        QVERIFY(QDir(SafeFile::JournalFolder()).isEmpty());
        // The journal already replayed, a second read restores nothing.
        SafeFile::ReadWhole(other, &note);
        QVERIFY(!note.restored);

        // A whole rewrite in place leaves no journal.
        SafeFile::Replace(path, QByteArrayLiteral("novo"));
        // The other name sees the new bytes, so the file was rewritten in place.
        QCOMPARE(ReadAll(other), QByteArrayLiteral("novo"));
        QVERIFY(QDir(SafeFile::JournalFolder()).isEmpty());
        QCOMPARE(Names(dir.path()),
                 (QStringList{QStringLiteral("p.Ofertis"), QStringLiteral("vinculo.Ofertis")}));
        qunsetenv("XDG_DATA_HOME");
    }

    // Another program changing the file at any step of a rewrite in place (a
    // file with two names): its change is never lost nor taken for the
    // save's; the save fails as when the file changed before it (and the
    // window asks), and done again it writes its bytes whole.
    void aChangeDuringARewriteInPlaceIsNeverLost_data()
    {
        // The four steps of a rewrite in place at which the hook writes.
        QTest::addColumn<SafeFile::RewriteStep>("step");
        QTest::newRow("opened") << SafeFile::RewriteStep::Opened;
        QTest::newRow("old bytes read") << SafeFile::RewriteStep::Read;
        QTest::newRow("journal written") << SafeFile::RewriteStep::Journaled;
        QTest::newRow("new bytes written") << SafeFile::RewriteStep::Written;
    }
    void aChangeDuringARewriteInPlaceIsNeverLost()
    {
        QFETCH(SafeFile::RewriteStep, step);
        QTemporaryDir dir;
        QTemporaryDir journals;
        qputenv("XDG_DATA_HOME", QFile::encodeName(journals.path()));
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        const QString other = dir.filePath(QStringLiteral("vinculo.Ofertis"));
        WriteAll(path, QByteArray(20000, 'o'));
        QCOMPARE(::link(Native(path).constData(), Native(other).constData()), 0);
        SafeFile::ReadNote note;
        // The read records the identity the save is then checked against.
        SafeFile::ReadWhole(path, &note);
        const QByteArray ours(25000, 'n');
        changeAt = step;
        changeIn = path;
        SafeFile::SetRewriteHook(ChangeDuringRewrite);
        // Replace is given the identity from the read, so a change by the hook at any step must
        // make it refuse.
        const auto failure = FailureOf([&] { SafeFile::Replace(path, ours, &note.identity); });
        SafeFile::SetRewriteHook(nullptr);
        QVERIFY(failure);
        QCOMPARE(failure->cause, FileFailure::ChangedSinceRead);
        // The other program's bytes are what the file holds, and neither a journal nor a temporary
        // file is left.
        QCOMPARE(ReadAll(other), kTheirs);
        QCOMPARE(Names(SafeFile::JournalFolder()), QStringList());
        QCOMPARE(Names(dir.path()),
                 (QStringList{QStringLiteral("p.Ofertis"), QStringLiteral("vinculo.Ofertis")}));

        // Asked, the user saves anyway.
        const FileIdentity now = FileIdentity::OfTarget(path);
        // With an identity of the file as it is now, the same save goes through and writes its
        // bytes whole.
        SafeFile::Replace(path, ours, &now);
        QCOMPARE(ReadAll(other), ours);
        QCOMPARE(Names(SafeFile::JournalFolder()), QStringList());
        qunsetenv("XDG_DATA_HOME");
    }

    // A rewrite in place that fails midway (no room for all the new bytes)
    // puts the old ones back.
    void aRewriteInPlaceThatFailsPutsTheOldBytesBack()
    {
        QTemporaryDir dir;
        QTemporaryDir journals;
        qputenv("XDG_DATA_HOME", QFile::encodeName(journals.path()));
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        const QString other = dir.filePath(QStringLiteral("vinculo.Ofertis"));
        const QByteArray old(10000, 'o');
        WriteAll(path, old);
        QCOMPARE(::link(Native(path).constData(), Native(other).constData()), 0);
        // Declared outside the block so the failure outlives the size limit.
        std::optional<FileError> failure;
        {
            // Room for the journal (the old bytes), not for the new bytes.
            const FileSizeLimit limit(50000);
            // Under the 50000-byte limit, the 10000 old bytes fit and the 100000 new ones do not.
            failure = FailureOf([&] { SafeFile::Replace(path, QByteArray(100000, 'n')); });
        }
        QVERIFY(failure);
        QCOMPARE(failure->cause, FileFailure::WriteFailed);
        QCOMPARE(failure->error, EFBIG);
        // The old bytes are back and the journal is gone.
        QCOMPARE(ReadAll(other), old);
        QCOMPARE(Names(SafeFile::JournalFolder()), QStringList());
        qunsetenv("XDG_DATA_HOME");
    }

    void coreDumpsAreDisabled()
    {
        // The soft and hard core-size limits must both be 0.
        Process::DisableCoreDumps();
        rlimit core{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t(0));
        QCOMPARE(core.rlim_max, rlim_t(0));
#ifndef __SANITIZE_ADDRESS__
        // Not checked in AddressSanitizer builds.
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
    }
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
