/*
 * Qt tests drive ZipArchiver through whole archives on disk and in streams. They cover round trips
 * with and without a password, entry naming, DOS dates and attributes, masks for adding and
 * extracting, and reading archives made by Info-ZIP zip and Python. readFailures builds a good
 * archive, damages one thing in its bytes through ziplayout, then checks the message raised, that
 * no output is left behind and that the archiver ends closed. Other tests check that a new archive
 * replaces the target only at CloseArchive, and that a failure or abandonment leaves a file as it
 * was or a stream empty. TestZipArchiverHostile covers ambiguous names, 65,535 entries, Unix
 * folder modes and names through links.
 */
#include "Raised.h"
#include "TestFiles.h"
#include "ZipLayout.h"
#include "rtl/Exceptions.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipError.h"
#include "zip/ZipFormat.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <zlib.h>

namespace {

// Shared by writing and reading, so a round trip decrypts with the key it encrypted with.
const QByteArray TestPassword = QByteArrayLiteral("chave de teste 42");

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run, so failures repeat. Random bytes barely
    // compress, so the stored size stays close to the input size.
    QRandomGenerator generator(2638);
    for (char& c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray Text(qsizetype size)
{
    QByteArray text;
    // A repeated JSON-like record that compresses well and includes non-ASCII UTF-8 bytes.
    // truncate may cut a character in half, which is harmless for byte content.
    while (text.size() < size)
        text += "{\"CodFator\":1,\"DescricaoQuestao\":\"Atestados de capacidade técnica\"},";
    text.truncate(size);
    return text;
}

// Writes an archive of one entry. Start 0 and count 0 take the whole stream, as
// wholeStreamWhateverItsPosition shows with other values; AttrArchive becomes the stored external
// attributes.
void WriteArchive(const QString& path, const QByteArray& password, const QString& name,
                  const QByteArray& content, const QDateTime& when = QDateTime())
{
    ZipArchiver zip;
    zip.Password = password;
    zip.FileName = path;
    zip.OpenArchive(ZipArchiver::ModeCreate);
    QBuffer stream;
    stream.setData(content);
    stream.open(QIODevice::ReadOnly);
    zip.AddFromStream(name, stream, true, 0, 0, ZipArchiver::AttrArchive, when);
    // The archive reaches the file only at CloseArchive, as
    // newArchiveReplacesTheFileOnlyWhenComplete checks.
    zip.CloseArchive();
}

// Returns the named entry's bytes. Any failure throws out of here, so callers that expect a
// refusal wrap the call in MessageOf.
QByteArray Extract(const QString& path, const QByteArray& password, const QString& name)
{
    ZipArchiver zip;
    zip.Password = password;
    zip.FileName = path;
    zip.OpenArchive(ZipArchiver::ModeRead);
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    zip.ExtractToStream(name, stream);
    zip.CloseArchive();
    return stream.data();
}

// Returns an empty string on success. Otherwise it returns "failed: " and the program's standard
// error, also when it does not finish within 60 seconds or cannot start.
QString RunProgram(const QString& program, const QStringList& arguments,
                   const QString& folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString();
}

// A stream that can only be read in order, as from a pipe.
class SequentialStream : public QIODevice
{
public:
    explicit SequentialStream(QByteArray data = QByteArray()) : data_(std::move(data)) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        // Adds what QIODevice has already buffered to what readData has not yet handed out.
        return data_.size() - at_ + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        // Hands out at most what remains, and 0 once everything has been read.
        const qint64 n = std::min(size, qint64(data_.size() - at_));
        std::memcpy(data, data_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    // Accepts and drops writes, so the stream is writable yet still sequential, which
    // streamsThatCannotHoldANewArchive needs.
    qint64 writeData(const char*, qint64 size) override { return size; }

private:
    QByteArray data_;
    qsizetype at_ = 0;
};

// Names from the central directory, sorted so they compare independently of entry order. A byte
// array that does not parse gives an empty list.
QStringList EntryNames(const QByteArray& archive)
{
    QStringList names;
    if (const auto layout = ziplayout::Parse(archive))
        for (const auto& central : layout->centrals)
            names << QString::fromUtf8(central.name);
    names.sort();
    return names;
}

enum StreamKind
{
    OpenBuffer,
    ClosedBuffer,
    OpenFile,
};

// The order matters: readFailures takes every damage before CrcMismatch as a file or password
// failure and skips its folder extraction.
enum Damage
{
    NoFile,
    Directory,
    EmptyFile,
    NotZip,
    TruncatedArchive,
    WrongPassword,
    NoPassword,
    CrcMismatch,
    TruncatedEntry,
    ShorterThanDeclared,
    LongerThanDeclared,
    LongerWithTheCrcOfTheDeclaredPart,
    CorruptData,
    UnsupportedMethod,
    HugeDeclaredSize,
    MissingEntry,
};

} // namespace

class TestZipArchiver : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("content");
        // An empty entry and a single byte are the smallest contents the writer and reader must
        // agree on.
        QTest::newRow("empty entry") << TestPassword << QByteArray();
        QTest::newRow("one byte") << TestPassword << QByteArray("x");
        QTest::newRow("text") << TestPassword << Text(10000);
        // 3.5 million random bytes pass through the archiver over several reads and writes, not in
        // one piece.
        QTest::newRow("several chunks of random bytes") << TestPassword << RandomBytes(3500000);
        QTest::newRow("without password") << QByteArray() << Text(5000);
    }

    void roundTrip()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteArchive(path, password, QStringLiteral("proposta.txt"), content);
        QCOMPARE(Extract(path, password, QStringLiteral("proposta.txt")), content);

        const auto layout = ziplayout::Parse(ReadAll(path));
        QVERIFY(layout);
        QCOMPARE(layout->centrals.size(), std::size_t(1));
        // General-purpose flag bit 0 marks encryption and must follow the password. Bit 3 would
        // mean sizes and CRC come after the data; it must stay clear.
        QCOMPARE(bool(layout->centrals[0].flags & 1), !password.isEmpty());
        QCOMPARE(layout->centrals[0].flags & 8, 0);
    }

    // The names a Windows extraction refuses: devices, drives and streams,
    // names Windows would shorten to another.
    void windowsUnsafeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("unsafe");
        QTest::newRow("plain") << QStringLiteral("proposta.txt") << false;
        QTest::newRow("accents") << QStringLiteral("Proposta Licitação Nº 12.Ofertis") << false;
        // "." and ".." are not reported by this check.
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("dot dot") << QStringLiteral("..") << false;
        QTest::newRow("device") << QStringLiteral("CON") << true;
        QTest::newRow("device in lower case, extension") << QStringLiteral("aux.txt") << true;
        QTest::newRow("numbered device") << QStringLiteral("COM1") << true;
        // Only COM followed by one digit is a device name, so COM10 is an ordinary name, and
        // CONTRATO.txt only starts with one.
        QTest::newRow("not a device") << QStringLiteral("COM10") << false;
        QTest::newRow("printer") << QStringLiteral("lpt9.log") << true;
        QTest::newRow("device as a prefix") << QStringLiteral("CONTRATO.txt") << false;
        QTest::newRow("drive") << QStringLiteral("C:x") << true;
        QTest::newRow("stream") << QStringLiteral("a.txt:dados") << true;
        // A final dot or space is refused because Windows drops it, turning the name into another
        // one.
        QTest::newRow("final dot") << QStringLiteral("a.") << true;
        QTest::newRow("dots") << QStringLiteral("...") << true;
        QTest::newRow("final space") << QStringLiteral("a ") << true;
        QTest::newRow("wildcard") << QStringLiteral("a*b") << true;
        QTest::newRow("control character") << QStringLiteral("a\tb") << true;
    }

    void windowsUnsafeNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, unsafe);
        QCOMPARE(zipformat::IsWindowsUnsafeName(name), unsafe);
    }

    void entryNamesIgnoreCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteArchive(path, TestPassword, QStringLiteral("PROPOSTA.TXT"), "abc");
        // Stored as PROPOSTA.TXT and found under any case.
        QCOMPARE(Extract(path, TestPassword, QStringLiteral("proposta.txt")), QByteArray("abc"));
        QCOMPARE(Extract(path, TestPassword, QStringLiteral("Proposta.Txt")), QByteArray("abc"));
    }

    void wholeStreamWhateverItsPosition()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        stream.write("conteúdo inteiro");
        // The stream is left at its end, so adding it only works if the archiver reads from the
        // start, whatever the position.
        QCOMPARE(stream.pos(), stream.size());

        ZipArchiver zip;
        zip.Password = TestPassword;
        zip.FileName = path;
        zip.OpenArchive(ZipArchiver::ModeCreate);
        zip.AddFromStream(QStringLiteral("inteiro.txt"), stream);
        // Start 3 and count 4 take bytes 3 to 6 of the UTF-8 text: "t", "e" and the two bytes of
        // "ú", giving "teú".
        zip.AddFromStream(QStringLiteral("parte.txt"), stream, true, 3, 4);
        zip.CloseArchive();

        QCOMPARE(Extract(path, TestPassword, QStringLiteral("inteiro.txt")),
                 QByteArray("conteúdo inteiro"));
        QCOMPARE(Extract(path, TestPassword, QStringLiteral("parte.txt")), QByteArray("teú"));
    }

    void entryNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        ZipArchiver zip;
        zip.FileName = path;
        zip.OpenArchive(ZipArchiver::ModeCreate);
        QBuffer stream;
        stream.setData("x");
        stream.open(QIODevice::ReadOnly);
        zip.AddFromStream(QStringLiteral("pasta\\item.txt"), stream);
        zip.AddFromStream(QStringLiteral("outra\\"), stream);
        zip.AddFromStream(QStringLiteral("licitação.txt"), stream);
        zip.CloseArchive();

        const auto layout = ziplayout::Parse(ReadAll(path));
        QVERIFY(layout);
        QCOMPARE(layout->centrals.size(), std::size_t(3));
        // Backslashes are stored as slashes, and a name ending in a separator is stored without
        // it, as "outra".
        QCOMPARE(layout->centrals[0].name, QByteArray("pasta/item.txt"));
        QCOMPARE(layout->centrals[1].name, QByteArray("outra"));
        // Flag 0x0800 marks a UTF-8 name and is set only for names beyond ASCII.
        QCOMPARE(layout->centrals[0].flags & 0x0800, 0);
        // Beyond ASCII: UTF-8, flagged as such, and found again by its name.
        QCOMPARE(layout->centrals[2].name, QStringLiteral("licitação.txt").toUtf8());
        QCOMPARE(layout->centrals[2].flags & 0x0800, 0x0800);
        QCOMPARE(layout->locals[2].flags & 0x0800, 0x0800);
        // No password was set, and the upper-case, accented name still finds the entry, so the
        // case-insensitive match folds non-ASCII letters as well.
        QCOMPARE(Extract(path, QByteArray(), QStringLiteral("LICITAÇÃO.TXT")), QByteArray("x"));
    }

    void dateTimeAndAttributes_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<int>("dosDate");
        QTest::addColumn<int>("dosTime");
        QTest::newRow("leap day, odd second")
            << QDateTime(QDate(2024, 2, 29), QTime(13, 45, 59))
            << ((2024 - 1980) << 9 | 2 << 5 | 29) << (13 << 11 | 45 << 5 | 29);
        QTest::newRow("first DOS day")
            << QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)) << (1 << 5 | 1) << 0;
        // A date before 1980 cannot be stored, so it is expected as the first DOS day at midnight,
        // date value 33 and time 0.
        QTest::newRow("before 1980")
            << QDateTime(QDate(1970, 6, 1), QTime(10, 0, 0)) << (1 << 5 | 1) << 0;
        // 2150-1980 = 170 exceeds the 7-bit year field, so the year is expected as 127 while month
        // and day are kept; 58 seconds become 29.
        QTest::newRow("last DOS year") << QDateTime(QDate(2150, 12, 31), QTime(23, 59, 58))
                                       << (127 << 9 | 12 << 5 | 31) << (23 << 11 | 59 << 5 | 29);
    }

    void dateTimeAndAttributes()
    {
        QFETCH(QDateTime, when);
        QFETCH(int, dosDate);
        QFETCH(int, dosTime);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteArchive(path, TestPassword, QStringLiteral("a.txt"), "abc", when);
        const auto layout = ziplayout::Parse(ReadAll(path));
        QVERIFY(layout);
        QCOMPARE(int(layout->locals[0].date), dosDate);
        QCOMPARE(int(layout->locals[0].time), dosTime);
        QCOMPARE(int(layout->centrals[0].date), dosDate);
        QCOMPARE(int(layout->centrals[0].time), dosTime);
        // The AttrArchive given to WriteArchive is expected as 0x20 in the central external
        // attributes.
        QCOMPARE(layout->centrals[0].externalAttributes, quint32(0x20));
    }

    void readFailures_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("message");
        // Each message is a regular expression matched anywhere in the raised text.
        QTest::newRow("missing file") << int(NoFile) << QStringLiteral("não foi encontrado");
        QTest::newRow("directory")
            << int(Directory) << QStringLiteral("não é um arquivo compactado válido");
        QTest::newRow("empty file")
            << int(EmptyFile) << QStringLiteral("não é um arquivo compactado válido");
        QTest::newRow("not a ZIP archive")
            << int(NotZip) << QStringLiteral("não é um arquivo compactado válido");
        QTest::newRow("truncated archive")
            << int(TruncatedArchive) << QStringLiteral("não é um arquivo compactado válido");
        QTest::newRow("wrong password") << int(WrongPassword) << QStringLiteral("Senha incorreta");
        QTest::newRow("no password") << int(NoPassword) << QStringLiteral("Senha incorreta");
        QTest::newRow("CRC mismatch") << int(CrcMismatch) << QStringLiteral("o CRC não confere");
        QTest::newRow("truncated entry") << int(TruncatedEntry) << QStringLiteral("incompleto");
        QTest::newRow("entry shorter than declared")
            << int(ShorterThanDeclared) << QStringLiteral("incompleto");
        QTest::newRow("entry longer than declared")
            << int(LongerThanDeclared) << QStringLiteral("passam do tamanho declarado");
        // Without encryption, whose check byte repeats the CRC's high byte.
        QTest::newRow("entry longer than declared, CRC of the declared part")
            << int(LongerWithTheCrcOfTheDeclaredPart)
            << QStringLiteral("passam do tamanho declarado");
        // The encryption header is random, so a flipped byte decrypts to other
        // garbage each time: inflate either fails or ends the stream early.
        QTest::newRow("corrupt data")
            << int(CorruptData) << QStringLiteral("danificado|incompleto");
        QTest::newRow("unsupported method")
            << int(UnsupportedMethod) << QStringLiteral("não suportado");
        QTest::newRow("declared size beyond the limit")
            << int(HugeDeclaredSize) << QStringLiteral("grande demais");
        QTest::newRow("missing entry") << int(MissingEntry) << QStringLiteral("não foi encontrado");
    }

    void readFailures()
    {
        QFETCH(int, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        const QByteArray content = RandomBytes(20000);
        QByteArray password = TestPassword;
        QString entry = QStringLiteral("proposta.txt");
        // A missing file and a directory need no archive written first.
        if (damage != NoFile && damage != Directory)
            WriteArchive(path,
                         damage == LongerWithTheCrcOfTheDeclaredPart ? QByteArray() : TestPassword,
                         entry, content);
        // For most damages, bytes and layout describe the good archive just written, and the cases
        // below patch that copy.
        QByteArray bytes = ReadAll(path);
        const auto layout = ziplayout::Parse(bytes);
        // Patches the same field, through the given *At accessor, in both the local and the
        // central header so the two agree, then rewrites the whole file. wide picks 32 or 16 bits.
        const auto patchBoth = [&](auto localAt, auto centralAt, quint32 value, bool wide) {
            const qsizetype l = (layout->locals[0].*localAt)();
            const qsizetype c = (layout->centrals[0].*centralAt)();
            if (wide) {
                ziplayout::Put32(bytes, l, value);
                ziplayout::Put32(bytes, c, value);
            } else {
                ziplayout::Put16(bytes, l, quint16(value));
                ziplayout::Put16(bytes, c, quint16(value));
            }
            WriteAll(path, bytes);
        };
        using L = ziplayout::LocalHeader;
        using C = ziplayout::CentralHeader;

        switch (Damage(damage)) {
        case NoFile:
            break;
        case Directory:
            QVERIFY(QDir().mkpath(path));
            break;
        case EmptyFile:
            WriteAll(path, QByteArray());
            break;
        case NotZip:
            WriteAll(path, "{\"Versao\":1}\r\n");
            break;
        case TruncatedArchive:
            // Half the bytes lose the end record and the central directory.
            WriteAll(path, bytes.left(bytes.size() / 2));
            break;
        case WrongPassword:
            password = "outra senha";
            break;
        case NoPassword:
            password.clear();
            break;
        case CrcMismatch: // the low byte only: the password check uses the high one
            // The XOR changes only the low byte: 0x1234ABCD becomes 0x1234AB97.
            patchBoth(&L::CrcAt, &C::CrcAt, layout->centrals[0].crc ^ 0x5A, true);
            break;
        case TruncatedEntry:
            patchBoth(&L::CompressedSizeAt, &C::CompressedSizeAt,
                      layout->centrals[0].compressedSize / 2, true);
            break;
        case ShorterThanDeclared:
            patchBoth(&L::UncompressedSizeAt, &C::UncompressedSizeAt,
                      layout->centrals[0].uncompressedSize + 100, true);
            break;
        case LongerThanDeclared:
            patchBoth(&L::UncompressedSizeAt, &C::UncompressedSizeAt,
                      layout->centrals[0].uncompressedSize - 100, true);
            break;
        case LongerWithTheCrcOfTheDeclaredPart: {
            // The declared part is the first 19,900 of the 20,000 bytes, with its own CRC, so a
            // CRC check on the declared part alone would pass; only the length check catches the
            // extra 100 bytes.
            const QByteArray declared = content.left(content.size() - 100);
            patchBoth(&L::CrcAt, &C::CrcAt,
                      quint32(crc32(0, reinterpret_cast<const Bytef*>(declared.constData()),
                                    uInt(declared.size()))),
                      true);
            patchBoth(&L::UncompressedSizeAt, &C::UncompressedSizeAt, quint32(declared.size()),
                      true);
            break;
        }
        case CorruptData:
            // The +12 skips the encryption header, and 5,000 bytes further lands inside the
            // compressed data.
            bytes[layout->locals[0].dataOffset + 12 + 5000] ^= 0x21;
            WriteAll(path, bytes);
            break;
        case UnsupportedMethod:
            // Method 99 is neither stored nor deflated, and must be refused as unsupported.
            patchBoth(&L::MethodAt, &C::MethodAt, 99, false);
            break;
        case HugeDeclaredSize:
            // A declared size of 0x7FFFFFFF must be refused as too large before anything is
            // extracted to the stream.
            patchBoth(&L::UncompressedSizeAt, &C::UncompressedSizeAt, 0x7FFFFFFF, true);
            break;
        case MissingEntry:
            entry = QStringLiteral("outro.txt");
            break;
        }

        ZipArchiver zip;
        zip.Password = password;
        zip.FileName = path;
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        // Open and extract share one lambda, so whichever of them fails, its message is captured.
        const QString error = MessageOf([&] {
            zip.OpenArchive(ZipArchiver::ModeRead);
            zip.ExtractToStream(entry, stream);
        });
        // One wrong password in 256 passes the check byte; decrypting then
        // fails on the data instead.
        if (damage == WrongPassword && error.contains(QStringLiteral("danificado")))
            message = QStringLiteral("danificado");
        QVERIFY2(error.contains(QRegularExpression(message)), qPrintable(error));
        // The output stays empty on every failure, so nothing written before the entry fails its
        // check may reach the caller.
        QVERIFY(stream.data().isEmpty());
        zip.CloseArchive();
        // CloseArchive after a failure is accepted, and leaves the archiver closed.
        QVERIFY(!zip.IsOpen());

        // Extraction to a folder, which has no size limit, checks the entry
        // alike and leaves no file behind.
        if (damage < CrcMismatch || damage == HugeDeclaredSize || damage == MissingEntry)
            return;
        QTemporaryDir folder;
        zip.BaseDir = folder.path();
        const QString folderError = MessageOf([&] {
            zip.OpenArchive(ZipArchiver::ModeRead);
            zip.ExtractFiles();
        });
        QVERIFY2(folderError.contains(QRegularExpression(message)), qPrintable(folderError));
        // Not even a partial file may be left in the folder.
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    void unencryptedEntryReadWhateverThePassword()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteArchive(path, QByteArray(), QStringLiteral("proposta.txt"), "texto");
        // The password is ignored for an entry stored without encryption.
        QCOMPARE(Extract(path, TestPassword, QStringLiteral("proposta.txt")), QByteArray("texto"));
    }

    void newArchiveReplacesTheFileOnlyWhenComplete()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteAll(path, "conteúdo antigo");

        ZipArchiver zip;
        zip.Password = TestPassword;
        zip.FileName = path;
        zip.OpenArchive(ZipArchiver::ModeCreate);
        QBuffer stream;
        stream.setData("novo");
        stream.open(QIODevice::ReadOnly);
        zip.AddFromStream(QStringLiteral("proposta.txt"), stream);
        // Until CloseArchive the old file on disk is untouched.
        QCOMPARE(ReadAll(path), QByteArray("conteúdo antigo"));
        zip.CloseArchive();

        QCOMPARE(Extract(path, TestPassword, QStringLiteral("proposta.txt")), QByteArray("novo"));
        // No temporary file is left beside the archive.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.zip")});
    }

    void failedWriteDropsTheNewArchive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteAll(path, "conteúdo antigo");

        ZipArchiver zip;
        zip.FileName = path;
        zip.OpenArchive(ZipArchiver::ModeCreate);
        // A closed QBuffer cannot be read, so AddFromStream throws and the archiver closes itself.
        QBuffer unreadable; // never opened
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 zip.AddFromStream(QStringLiteral("proposta.txt"), unreadable));
        QVERIFY(!zip.IsOpen());
        // A close after the failure is still allowed and changes nothing.
        zip.CloseArchive();

        QCOMPARE(ReadAll(path), QByteArray("conteúdo antigo"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.zip")});
    }

    void abandonedArchiveLeavesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteAll(path, "conteúdo antigo");
        {
            ZipArchiver zip;
            zip.FileName = path;
            zip.OpenArchive(ZipArchiver::ModeCreate);
            // A new open, and the destructor, drop the unfinished archive.
            zip.OpenArchive(ZipArchiver::ModeCreate);
        }
        QCOMPARE(ReadAll(path), QByteArray("conteúdo antigo"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.zip")});
    }

    void createFailures_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("directoryInPlace");
        QTest::newRow("directory in the file's place") << QStringLiteral("a.zip") << true;
        QTest::newRow("missing folder") << QStringLiteral("nao/existe/a.zip") << false;
    }

    void createFailures()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, directoryInPlace);
        QTemporaryDir dir;
        const QString path = dir.filePath(relativePath);
        // A directory with a file inside stands where the archive should go; the file must survive
        // the failed create.
        if (directoryInPlace) {
            QVERIFY(QDir().mkpath(path));
            WriteAll(path + QStringLiteral("/dentro.txt"), "fica");
        }
        ZipArchiver zip;
        zip.FileName = path;
        QVERIFY_THROWS_EXCEPTION(Exception, zip.OpenArchive(ZipArchiver::ModeCreate));
        QVERIFY(!zip.IsOpen());
        if (directoryInPlace)
            QCOMPARE(ReadAll(path + QStringLiteral("/dentro.txt")), QByteArray("fica"));
        // Only files are listed, so the directory itself is not counted: no archive or temporary
        // file may remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void operationsOutOfPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        WriteArchive(path, TestPassword, QStringLiteral("a.txt"), "abc");
        ZipArchiver zip;
        zip.FileName = path;
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        // Extracting or adding before any OpenArchive throws.
        QVERIFY_THROWS_EXCEPTION(Exception, zip.ExtractToStream(QStringLiteral("a.txt"), stream));
        QVERIFY_THROWS_EXCEPTION(Exception, zip.AddFromStream(QStringLiteral("b.txt"), stream));
        QVERIFY_THROWS_EXCEPTION(Exception, zip.OpenArchive(1));
        zip.OpenArchive(ZipArchiver::ModeRead);
        // Adding to an archive opened for reading throws.
        QVERIFY_THROWS_EXCEPTION(Exception, zip.AddFromStream(QStringLiteral("b.txt"), stream));
        zip.CloseArchive();
        zip.FileName.clear();
        // An empty FileName is refused when opening.
        QVERIFY_THROWS_EXCEPTION(Exception, zip.OpenArchive(ZipArchiver::ModeRead));
    }

    // Archives in streams: emptied for a new archive, left empty when the
    // new archive fails, read back from any position and from sequential
    // streams.
    void streamArchives_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("open buffer") << int(OpenBuffer);
        QTest::newRow("buffer not yet open") << int(ClosedBuffer);
        QTest::newRow("open file") << int(OpenFile);
    }

    void streamArchives()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QBuffer buffer;
        QFile file(dir.filePath(QStringLiteral("a.zip")));
        QIODevice* stream = &buffer;
        // The old content is longer than the new archive, so if the stream were not emptied, old
        // bytes would remain after the archive.
        const QByteArray old =
            "conteúdo antigo, mais longo que o arquivo compactado novo " + QByteArray(2000, 'x');
        switch (StreamKind(kind)) {
        case OpenBuffer:
            buffer.setData(old);
            QVERIFY(buffer.open(QIODevice::ReadWrite));
            // A position other than 0 shows the create empties the stream from its start, not from
            // where it stands.
            buffer.seek(10);
            break;
        case ClosedBuffer:
            buffer.setData(old);
            break;
        case OpenFile:
            WriteAll(file.fileName(), old);
            QVERIFY(file.open(QIODevice::ReadWrite));
            stream = &file;
            break;
        }
        // QFile buffers writes, so it must be flushed before the file is read again by its name.
        const auto contents = [&]() {
            if (stream == &file) {
                file.flush();
                return ReadAll(file.fileName());
            }
            return buffer.data();
        };

        ZipArchiver zip;
        // Opening for a new archive empties the stream at once, before any entry is added.
        zip.OpenArchive(*stream, true);
        QVERIFY(contents().isEmpty());
        QBuffer content;
        content.setData(Text(5000));
        content.open(QIODevice::ReadOnly);
        zip.AddFromStream(QStringLiteral("pasta\\um.txt"), content);
        zip.CloseArchive();
        // The stream is left open after CloseArchive, even the buffer that was closed before.
        QVERIFY(stream->isOpen());
        const QByteArray archive = contents();
        QCOMPARE(EntryNames(archive), QStringList{QStringLiteral("pasta/um.txt")});

        // Reading back from the same stream, whose position is at the end after writing.
        zip.OpenArchive(*stream, false);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        zip.ExtractToStream(QStringLiteral("PASTA/UM.TXT"), out);
        zip.CloseArchive();
        QCOMPARE(out.data(), Text(5000));

        // A stream that cannot seek must still give the entry back.
        SequentialStream pipe(archive);
        pipe.open(QIODevice::ReadOnly);
        zip.OpenArchive(pipe, false);
        // Empty the output buffer so this extraction is compared alone.
        out.buffer().clear();
        out.seek(0);
        zip.ExtractToStream(QStringLiteral("pasta/um.txt"), out);
        zip.CloseArchive();
        QCOMPARE(out.data(), Text(5000));

        // A failure while writing drops the new archive: the stream is empty.
        zip.OpenArchive(*stream, true);
        // content is at its end after the first add, so this also checks that the whole stream is
        // added again.
        zip.AddFromStream(QStringLiteral("um.txt"), content);
        QBuffer unreadable;
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 zip.AddFromStream(QStringLiteral("dois.txt"), unreadable));
        // The failed add closes the archiver and empties the stream, including the entry added
        // before.
        QVERIFY(!zip.IsOpen());
        QVERIFY(contents().isEmpty());
    }

    void streamsThatCannotHoldANewArchive()
    {
        ZipArchiver zip;
        SequentialStream pipe;
        pipe.open(QIODevice::ReadWrite);
        // A sequential stream is refused for a new archive even though it accepts writes.
        QVERIFY_THROWS_EXCEPTION(Exception, zip.OpenArchive(pipe, true));
        QBuffer readOnly;
        readOnly.setData("abc");
        readOnly.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(Exception, zip.OpenArchive(readOnly, true));
        // The read-only buffer keeps its bytes, so it was refused before being emptied.
        QCOMPARE(readOnly.data(), QByteArray("abc"));
        QVERIFY(!zip.IsOpen());
    }

    // Hidden items only with the hidden bit; the exclusion mask; links to
    // folders not followed, links to files stored with their content.
    void searchAttributesExclusionAndLinks_data()
    {
        QTest::addColumn<int>("searchAttr");
        QTest::addColumn<QString>("exclusion");
        QTest::addColumn<QStringList>("entries");
        // With the default attributes the dot file counts as hidden and is added. The folder link
        // "atalho" gives no entry, and the file link elo.txt is stored; the lists hold files only,
        // with no entry for the folder sub.
        QTest::newRow("default attributes")
            << ZipArchiver::DefaultSearchAttr << QString()
            << QStringList{QStringLiteral(".oculto.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("b.log"), QStringLiteral("elo.txt"),
                           QStringLiteral("sub/c.txt")};
        QTest::newRow("without hidden items")
            << (ZipArchiver::DefaultSearchAttr & ~ZipArchiver::AttrHidden) << QString()
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.log"),
                           QStringLiteral("elo.txt"), QStringLiteral("sub/c.txt")};
        QTest::newRow("excluding a mask")
            << ZipArchiver::DefaultSearchAttr << QStringLiteral("*.LOG")
            << QStringList{QStringLiteral(".oculto.txt"), QStringLiteral("a.txt"),
                           QStringLiteral("elo.txt"), QStringLiteral("sub/c.txt")};
    }

    void searchAttributesExclusionAndLinks()
    {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut (.lnk) on Windows, a plain file");
#endif
        QFETCH(int, searchAttr);
        QFETCH(QString, exclusion);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const QString base = dir.filePath(QStringLiteral("base"));
        const QString outside = dir.filePath(QStringLiteral("fora"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/sub")));
        QVERIFY(QDir().mkpath(outside));
        WriteAll(base + QStringLiteral("/a.txt"), "a");
        WriteAll(base + QStringLiteral("/b.log"), "b");
        WriteAll(base + QStringLiteral("/.oculto.txt"), "oculto");
        WriteAll(base + QStringLiteral("/sub/c.txt"), "c");
        WriteAll(outside + QStringLiteral("/longe.txt"), "longe");
        // A link to a folder outside base: following it would add fora/longe.txt under atalho.
        QVERIFY(QFile::link(outside, base + QStringLiteral("/atalho")));
        QVERIFY(
            QFile::link(outside + QStringLiteral("/longe.txt"), base + QStringLiteral("/elo.txt")));

        ZipArchiver zip;
        zip.FileName = dir.filePath(QStringLiteral("a.zip"));
        zip.BaseDir = base;
        zip.OpenArchive(ZipArchiver::ModeCreate);
        // "*.*" reaches sub/c.txt, so adding recurses into subfolders.
        zip.AddFiles(QStringLiteral("*.*"), searchAttr, exclusion);
        zip.CloseArchive();
        QCOMPARE(EntryNames(ReadAll(zip.FileName)), entries);
        // The link is stored with its target's content, not as a link; no password was set.
        QCOMPARE(Extract(zip.FileName, QByteArray(), QStringLiteral("elo.txt")),
                 QByteArray("longe"));
    }

    void extractFilesByMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("exclusion");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("every entry")
            << "*.*" << QString()
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.log"),
                           QStringLiteral("sub/c.txt")};
        // "*.TXT" matches by name in every folder and ignores case.
        QTest::newRow("by name in every folder")
            << "*.TXT" << QString()
            << QStringList{QStringLiteral("a.txt"), QStringLiteral("sub/c.txt")};
        // A mask with a backslash matches the stored path with its slash.
        QTest::newRow("by path") << "sub\\*" << QString()
                                 << QStringList{QStringLiteral("sub/c.txt")};
        QTest::newRow("with an exclusion")
            << "*.*" << QStringLiteral("?.txt") << QStringList{QStringLiteral("b.log")};
    }

    void extractFilesByMask()
    {
        QFETCH(QString, mask);
        QFETCH(QString, exclusion);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        ZipArchiver zip;
        zip.FileName = dir.filePath(QStringLiteral("a.zip"));
        zip.OpenArchive(ZipArchiver::ModeCreate);
        for (const QString& name :
             {QStringLiteral("a.txt"), QStringLiteral("b.log"), QStringLiteral("sub/c.txt")}) {
            QBuffer content;
            content.setData(name.toUtf8());
            content.open(QIODevice::ReadOnly);
            zip.AddFromStream(name, content);
        }
        zip.CloseArchive();

        zip.OpenArchive(ZipArchiver::ModeRead);
        // The destination folder does not exist yet; extraction must create it.
        zip.BaseDir = dir.filePath(QStringLiteral("destino"));
        zip.ExtractFiles(mask, ZipArchiver::DefaultSearchAttr, exclusion);
        zip.CloseArchive();
        QStringList found;
        // Hidden files are listed too, so no extracted file escapes the comparison.
        QDirIterator it(zip.BaseDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(zip.BaseDir).relativeFilePath(it.next());
        found.sort();
        QCOMPARE(found, files);
        for (const QString& name : files)
            QCOMPARE(ReadAll(zip.BaseDir + QLatin1Char('/') + name), name.toUtf8());
    }

    // Archives written by other tools: Info-ZIP's zip encrypts with the check
    // byte taken from the time; Python writes stored and deflated entries.
    void readsArchivesOfOtherTools_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("Info-ZIP zip, encrypted") << QStringLiteral("zip");
        QTest::newRow("Python zipfile, stored") << QStringLiteral("stored");
        QTest::newRow("Python zipfile, deflated") << QStringLiteral("deflated");
    }

    void readsArchivesOfOtherTools()
    {
#ifdef Q_OS_WIN
        QSKIP("Info-ZIP zip and Python are Linux programs");
#endif
        QFETCH(QString, tool);
        QTemporaryDir dir;
        const QByteArray content = Text(30000);
        WriteAll(dir.filePath(QStringLiteral("PROPOSTA.TXT")), content);
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        QString error;
        if (tool == QLatin1String("zip")) {
            const QString zipProgram = QStandardPaths::findExecutable(QStringLiteral("zip"));
            QVERIFY2(!zipProgram.isEmpty(), "Info-ZIP zip is needed (package zip)");
            // Run in dir, so zip stores the bare name PROPOSTA.TXT; -q silences it and -P encrypts
            // with the test password.
            error = RunProgram(zipProgram,
                               {QStringLiteral("-q"), QStringLiteral("-P"),
                                QString::fromLatin1(TestPassword), path,
                                QStringLiteral("PROPOSTA.TXT")},
                               dir.path());
        } else {
            const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
            QVERIFY2(!python.isEmpty(), "python3 is needed");
            // The script writes one entry, stored or deflated as argv[2] says, and without
            // encryption, so Extract also shows the test password is ignored for it.
            error =
                RunProgram(python, {QStringLiteral("-c"),
                                    QStringLiteral("import sys, zipfile\n"
                                                   "method = zipfile.ZIP_STORED if sys.argv[2] "
                                                   "== 'stored' else zipfile.ZIP_DEFLATED\n"
                                                   "with zipfile.ZipFile(sys.argv[1], 'w', "
                                                   "method) as z:\n"
                                                   "    z.write(sys.argv[3], 'PROPOSTA.TXT')\n"),
                                    path, tool, dir.filePath(QStringLiteral("PROPOSTA.TXT"))});
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Found as proposta.txt although stored as PROPOSTA.TXT.
        QCOMPARE(Extract(path, TestPassword, QStringLiteral("proposta.txt")), content);
    }
};

// Runs a Python script with arguments; empty, or why it failed.
QString RunPython(const QString& script, const QStringList& arguments)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("python3 is needed");
    // Empty on success; otherwise why the run failed.
    return RunProgram(python, QStringList{QStringLiteral("-c"), script} + arguments);
}

// Adds an entry holding its own name for each name, and completes the archive.
void AddNamed(ZipArchiver& zip, const QStringList& names)
{
    // Each entry holds its own name, so a test can tell which entry it read.
    for (const QString& name : names) {
        QBuffer content;
        content.setData(name.toUtf8());
        content.open(QIODevice::ReadOnly);
        zip.AddFromStream(name, content);
    }
    zip.CloseArchive();
}

// Archives made with Python or built with unusual names and links, checked for refusals, limits
// and kept modes.
class TestZipArchiverHostile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Other tools read the entry of the exact name: which one is meant is
    // not for the archiver to guess.
    void twoEntriesOfTheSameNameInAnyCaseAreRefused()
    {
        QBuffer archive;
        {
            ZipArchiver zip;
            zip.OpenArchive(archive, true);
            // Two names that differ only in case are written without complaint; the refusal comes
            // on reading.
            AddNamed(zip, {QStringLiteral("PROPOSTA.TXT"), QStringLiteral("proposta.txt")});
        }
        ZipArchiver zip;
        zip.OpenArchive(archive, false);
        try {
            // ExtractToBytes must throw EZipError with cause Ambiguous instead of picking one of
            // the entries.
            zip.ExtractToBytes(QStringLiteral("proposta.txt"));
            QFAIL("an ambiguous entry was read");
        } catch (const EZipError& error) {
            QCOMPARE(error.Cause(), ZipFailure::Ambiguous);
            // The message names the sought name and every matching name in archive order.
            QCOMPARE(error.Message(),
                     QStringLiteral("O arquivo em memória tem mais de um item chamado "
                                    "\"proposta.txt\" (\"PROPOSTA.TXT\" e \"proposta.txt\", sem "
                                    "distinguir maiúsculas de minúsculas)."));
        }
    }

    // The end record counts entries in 16 bits: 65,535 is the most it holds
    // without Zip64 records.
    void anArchiveOf65535Entries()
    {
#ifdef Q_OS_WIN
        QSKIP("Python is a Linux program");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("muitos.zip"));
        // Writes 65,536 entries, the last of them proposta.txt with content "ultimo".
        const QString error =
            RunPython(QStringLiteral("import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                     "    for i in range(65535):\n"
                                     "        z.writestr('item%05d.txt' % i, b'')\n"
                                     "    z.writestr('proposta.txt', b'ultimo')\n"),
                      {path});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Python wrote 65,536: the first goes, leaving exactly 65,535.
        const QString trim =
            RunPython(QStringLiteral("import sys, zipfile\n"
                                     "src = zipfile.ZipFile(sys.argv[1])\n"
                                     "with zipfile.ZipFile(sys.argv[2], 'w') as z:\n"
                                     "    for info in src.infolist()[1:]:\n"
                                     "        z.writestr(info, src.read(info))\n"),
                      {path, dir.filePath(QStringLiteral("65535.zip"))});
        QVERIFY2(trim.isEmpty(), qPrintable(trim));
        const QByteArray bytes = ReadAll(dir.filePath(QStringLiteral("65535.zip")));
        // The Zip64 end signature occurs nowhere, so the count below must come from the plain end
        // record alone.
        QVERIFY(!ziplayout::Contains(bytes, ziplayout::Zip64EndSignature));
        // With no archive comment the end record starts at size-22, and +10 is its entries field:
        // 65535, the largest 16-bit value.
        QCOMPARE(ziplayout::U16(bytes, bytes.size() - 22 + 10), quint16(65535));
        QCOMPARE(Extract(dir.filePath(QStringLiteral("65535.zip")), QByteArray(),
                         QStringLiteral("proposta.txt")),
                 QByteArrayLiteral("ultimo"));
    }

    // A folder stored as 0700 is made 0700 (less the umask), and keeps its
    // time.
    void storedFolderModesAndTimes()
    {
#ifdef Q_OS_WIN
        QSKIP("Python is a Linux program");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pastas.zip"));
        // create_system 3 marks Unix attributes, whose mode sits in the high 16 bits of
        // external_attr: 0o40700 is a folder with rwx for the owner only, and 0x10 is the DOS
        // folder bit.
        const QString error = RunPython(
            QStringLiteral("import sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                           "    d = zipfile.ZipInfo('privada/', (2001, 2, 3, 4, 5, 6))\n"
                           "    d.create_system = 3\n"
                           "    d.external_attr = (0o40700 << 16) | 0x10\n"
                           "    z.writestr(d, b'')\n"
                           "    f = zipfile.ZipInfo('privada/a.txt', (2001, 2, 3, 4, 5, 6))\n"
                           "    f.create_system = 3\n"
                           "    f.external_attr = 0o100600 << 16\n"
                           "    z.writestr(f, b'dados')\n"),
            {path});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZipArchiver zip;
        zip.FileName = path;
        zip.OpenArchive(ZipArchiver::ModeRead);
        zip.BaseDir = dir.filePath(QStringLiteral("destino"));
        zip.ExtractFiles();
        zip.CloseArchive();
        const QFileInfo folder(zip.BaseDir + QStringLiteral("/privada"));
        // Masking with 0x0777 keeps the user, group and other flags and drops Qt's owner flags,
        // leaving exactly user read, write and execute.
        QCOMPARE(folder.permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        // Writing a.txt into the folder changes the folder's time, so the stored date only holds
        // if it is set after the folder's contents.
        QCOMPARE(folder.lastModified().date(), QDate(2001, 2, 3));
        QCOMPARE(ReadAll(zip.BaseDir + QStringLiteral("/privada/a.txt")), QByteArray("dados"));
    }

    // A name that would lead out of the folder through a link already there
    // refuses the archive before anything is written.
    void everyNameIsCheckedBeforeAnythingIsWritten()
    {
#ifdef Q_OS_WIN
        QSKIP("QFile::link makes a shortcut (.lnk) on Windows, a plain file");
#endif
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("fora"));
        const QString base = dir.filePath(QStringLiteral("destino"));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(base));
        // A link already in the destination leads to fora, so writing atalho/x.txt would land
        // outside the destination.
        QVERIFY(QFile::link(outside, base + QStringLiteral("/atalho")));
        const QString path = dir.filePath(QStringLiteral("a.zip"));
        {
            ZipArchiver zip;
            zip.FileName = path;
            zip.OpenArchive(ZipArchiver::ModeCreate);
            // antes.txt comes first, so extracting entry by entry would write it before reaching
            // the dangerous name.
            AddNamed(zip, {QStringLiteral("antes.txt"), QStringLiteral("atalho/x.txt")});
        }
        ZipArchiver zip;
        zip.FileName = path;
        zip.OpenArchive(ZipArchiver::ModeRead);
        zip.BaseDir = base;
        // The message names the item, the destination and the link, and says that nothing was
        // extracted.
        QCOMPARE(MessageOf([&] { zip.ExtractFiles(); }),
                 QStringLiteral("O item \"atalho/x.txt\" seria gravado fora da pasta \"%1\", "
                                "através do vínculo \"%2\"; nada foi extraído.")
                     .arg(base, base + QStringLiteral("/atalho")));
        // The destination holds only the link it had, with no antes.txt.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("atalho")});
        QVERIFY(QDir(outside).isEmpty());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestZipArchiver archiver;
    TestZipArchiverHostile hostile;
    // Runs both classes with the same arguments. qExec returns the failure count, so the OR is
    // nonzero when either class has a failure.
    return QTest::qExec(&archiver, argc, argv) | QTest::qExec(&hostile, argc, argv);
}

#include "tst_ziparchiver.moc"
