// Saves killed while they rewrite a file in place (a file with hard links, a
// folder that refuses new files) leave the old bytes or the new ones, whole,
// once the next read has replayed the journal. The kills are aimed at the
// rewrite: each follows the first new byte on disk.
#include "AsUser.h"
#include "TestFiles.h"
#include "file/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kChildArgument[] = "--regravar-filho";
constexpr uid_t kNobody = 65534;
constexpr int kKills = 50;

// Two contents of different sizes, each recognisable whole.
QByteArray Content(bool first)
{
    return first ? QByteArray(3 << 20, 'A') : QByteArray(2 << 20, 'B');
}

// The child: saves both contents over the file in turn until it is killed.
int SaveAsChild(const QString& path)
{
    std::fputs("pronto\n", stdout);
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        try {
            SafeFile::Replace(path, Content(i % 2 == 0));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
}

// The file's first byte, read without going through any cache of ours.
char FirstByte(const QString& path)
{
    QFile file(path);
    char c = 0;
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        file.getChar(&c);
    return c;
}

QString Setpriv()
{
    return QStandardPaths::findExecutable(QStringLiteral("setpriv"));
}

enum ReadBack
{
    Whole = 0,
    Restored = 1,
    Broken = 2
};

// Reads the file back as the user who saved it (only the user's own journal
// is replayed): whole, whole once its journal put the old bytes back, or
// neither content whole.
int ReadBackAs(const QString& path, bool asNobody)
{
    const auto read = [&] {
        SafeFile::ReadNote note;
        const QByteArray bytes = SafeFile::ReadWhole(path, &note);
        if (bytes != Content(true) && bytes != Content(false))
            return Broken;
        return note.restored ? Restored : Whole;
    };
    return asNobody ? asuser::Run(kNobody, kNobody, {}, read) : read();
}

} // namespace

class TestInPlaceKill : public QObject
{
    Q_OBJECT

    // The journals' folder of the children (maybe the user nobody) and of
    // this process, one per test.
    static bool UseJournals(const QTemporaryDir& journals)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(journals.path()));
        return journals.isValid() &&
               ::chmod(QFile::encodeName(journals.path()).constData(), 0777) == 0;
    }

    // Kills a child saving over path, at random moments of its saves, and
    // reads the file back each time; the number of reads that found neither
    // content whole.
    int KillRounds(const QString& path, bool asNobody, int* restored)
    {
        QRandomGenerator random(2404);
        int broken = 0;
        for (int round = 0; round < kKills; ++round) {
            QProcess child;
            const QString self = QCoreApplication::applicationFilePath();
            const QStringList arguments{QString::fromLatin1(kChildArgument), path};
            if (asNobody)
                child.start(Setpriv(), QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                                                   QStringLiteral("--regid=%1").arg(kNobody),
                                                   QStringLiteral("--clear-groups"),
                                                   QStringLiteral("--"), self} +
                                           arguments);
            else
                child.start(self, arguments);
            if (!child.waitForStarted() || !child.waitForReadyRead(60000)) {
                qWarning("the child did not start: %s", child.readAllStandardError().constData());
                return kKills;
            }
            // Aimed at the write: the kill follows the first new byte at once,
            // or a moment later, into the flush or the cut to the new size.
            const char was = FirstByte(path);
            QElapsedTimer waited;
            waited.start();
            while (FirstByte(path) == was && waited.elapsed() < 10000) {
            }
            if (round % 2 == 1)
                QTest::qSleep(int(random.bounded(4)));
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(60000);
            if (child.exitStatus() != QProcess::CrashExit)
                qWarning("the child ended by itself: %s", child.readAllStandardError().constData());

            const int read = ReadBackAs(path, asNobody);
            if (read != Whole && read != Restored)
                ++broken;
            *restored += read == Restored ? 1 : 0;
        }
        return broken;
    }

private Q_SLOTS:
    void hardLinkedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("proposta.Ofertis"));
        const QString other = dir.filePath(QStringLiteral("vinculo.Ofertis"));
        WriteAll(path, Content(true));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                 0);
        QTemporaryDir journals;
        QVERIFY(UseJournals(journals));
        int restored = 0;
        QCOMPARE(KillRounds(path, false, &restored), 0);
        qInfo("%d of %d kills left a journal that put the old bytes back", restored, kKills);
        QCOMPARE(ReadAll(other), ReadAll(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        CheckJournalsGo(false);
    }

    // The user may write the file but not create files in its folder: as
    // root, the children run as nobody in a folder of root's.
    void folderRefusingNewFiles()
    {
        const bool root = ::geteuid() == 0;
        if (root && Setpriv().isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        QTemporaryDir work;
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
        const QString folder = work.filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/proposta.Ofertis");
        WriteAll(path, Content(true));
        if (root)
            QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), root ? 0755 : 0555) == 0);
        QTemporaryDir journals;
        QVERIFY(UseJournals(journals));
        int restored = 0;
        const int broken = KillRounds(path, root, &restored);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(broken, 0);
        qInfo("%d of %d kills left a journal that put the old bytes back", restored, kKills);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("proposta.Ofertis")});
        CheckJournalsGo(root);
    }

private:
    // Journals a child was killed writing go at the next start (of the user
    // who saved).
    static void CheckJournalsGo(bool asNobody)
    {
        if (asNobody)
            QCOMPARE(asuser::Run(kNobody, kNobody, {},
                                 [] {
                                     SafeFile::RestoreInterrupted();
                                     return 0;
                                 }),
                     0);
        else
            SafeFile::RestoreInterrupted();
        QCOMPARE(QDir(SafeFile::JournalFolder())
                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kChildArgument) == 0)
        return SaveAsChild(QString::fromLocal8Bit(argv[2]));
    TestInPlaceKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inplacekill.moc"
