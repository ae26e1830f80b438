#include "Raised.h"
#include "TestFiles.h"
#include "file/FileError.h"
#include "file/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

namespace {

QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        QVERIFY(
            SystemErrorText(EXDEV).startsWith(QStringLiteral("erro do sistema %1 (").arg(EXDEV)));
    }

    void writeWholeCreatesAndReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
        FileError error;
        QVERIFY(SafeFile::WriteWhole(path, QByteArrayLiteral("primeiro"), &error));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("primeiro"));

        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(path, mode));
        QVERIFY(SafeFile::WriteWhole(path, QByteArrayLiteral("segundo"), &error));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("segundo"));
        QCOMPARE(QFile::permissions(path) & QFileDevice::Permissions(0x7077), mode);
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
        QVERIFY(SafeFile::WriteWhole(path, QByteArrayLiteral("novo"), nullptr));
        QCOMPARE(ReadAll(path), QByteArrayLiteral("novo"));
        QCOMPARE(ReadAll(other), QByteArrayLiteral("antigo"));

        SafeFile::Replace(other, QByteArrayLiteral("substituído"));
        QCOMPARE(ReadAll(other), QByteArrayLiteral("substituído"));
    }

    void writeWholeFailures()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        FileError error;
        QVERIFY(!SafeFile::WriteWhole(folder, QByteArrayLiteral("x"), &error));
        QCOMPARE(error.cause, FileFailure::FolderInPlace);
        QCOMPARE(error.Message(),
                 QStringLiteral("Existe uma pasta com o nome do arquivo \"%1\".").arg(folder));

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
            const FileSizeLimit limit(16);
            QVERIFY(!SafeFile::WriteWhole(path, QByteArray(64, 'x'), &error));
        }
        QCOMPARE(error.cause, FileFailure::WriteFailed);
        QCOMPARE(error.error, EFBIG);
        QCOMPARE(ReadAll(path), QByteArrayLiteral("antigo"));
        QCOMPARE(Names(dir.path()), QStringList{QStringLiteral("relatorio.pdf")});
    }

    void readWholeTellsWhatFailed()
    {
        QTemporaryDir dir;
        try {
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
};

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
