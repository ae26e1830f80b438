/*
 * Tests a text-file class that opens a path with a C-style mode string, reads and writes lines as
 * Windows-1252 bytes, counts lines, splits fields and reports each failure as an exception with a
 * message. Each test sets up raw bytes with QFile, drives a TvxTextFile, then checks the bytes on
 * disk with QFile again, so the check never relies on the class under test. Failures are checked
 * by comparing the text that MessageOf gives for a call with the expected message, which always
 * ends in the file's path where one is involved.
 */
#include "Raised.h"
#include "rtl/Exceptions.h"
#include "util/Uvxtextfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The message of the Exception that call raises; empty when it raises none.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // Raw bytes go through QFile so the setup does not depend on TvxTextFile; WriteOnly truncates,
    // so a name reused by several rows always starts from exactly these bytes. A failing QVERIFY
    // here returns only from this helper and marks the test failed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns a marker instead of failing, so a comparison against expected bytes shows the problem in
// its diff.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// Messages for a read or write that the open mode does not allow.
const QString CannotRead = QStringLiteral("Não é permitido ler este arquivo !!!");
const QString CannotWrite = QStringLiteral("Não é permitido escrever neste arquivo !!!");

} // namespace

// One QTemporaryDir serves every test and row, so names such as "modes.txt" are reused and each
// test overwrites what an earlier one left.
class TestTextFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString Path(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    // Runs before any test; without a valid directory every Path below would be meaningless.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Only the exact texts r, w, a, r+ and w+ grant access; every row still opens without raising.
    void modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("canRead");
        QTest::addColumn<bool>("canWrite");
        QTest::newRow("r") << QStringLiteral("r") << true << false;
        QTest::newRow("w") << QStringLiteral("w") << false << true;
        QTest::newRow("a") << QStringLiteral("a") << false << true;
        QTest::newRow("r+") << QStringLiteral("r+") << true << true;
        QTest::newRow("w+") << QStringLiteral("w+") << true << true;
        // "a+" is treated as write-only: reading from it raises the read error.
        QTest::newRow("a+ is not readable") << QStringLiteral("a+") << false << true;
        // Binary variants open but allow neither reading nor writing.
        QTest::newRow("rb") << QStringLiteral("rb") << false << false;
        QTest::newRow("wb") << QStringLiteral("wb") << false << false;
        QTest::newRow("r+b") << QStringLiteral("r+b") << false << false;
    }

    // Every mode opens; reading and writing are allowed by the mode's exact text.
    void modes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, canRead);
        QFETCH(bool, canWrite);
        const QString path = Path(QStringLiteral("modes.txt"));
        // The file holds one line so "r" and "r+" can open it and ReadLn has something to return.
        WriteBytes(path, "linha\n");

        TvxTextFile file(path, mode);
        QCOMPARE(file.CanReadFromFile(), canRead);
        QCOMPARE(file.CanWriteInTheFile(), canWrite);
        // Only after ReadLn, so in "r+" and "w+" the write lands after the read position.
        QCOMPARE(MessageOf([&] { file.ReadLn(); }), canRead ? kNoException : CannotRead);
        QCOMPARE(MessageOf([&] { file.WriteLn(QStringLiteral("x"), true); }),
                 canWrite ? kNoException : CannotWrite);
        // Checked only where reading is refused; on a readable file GetLineNumbers would count
        // lines instead.
        if (!canRead)
            QCOMPARE(MessageOf([&] { file.GetLineNumbers(); }), CannotRead);
    }

    // Every row must fail in the constructor with one message that ends in the full path.
    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mode");
        QTest::newRow("missing file") << QStringLiteral("nao-existe.txt") << QStringLiteral("r");
        QTest::newRow("missing folder")
            << QStringLiteral("nao-existe/x.txt") << QStringLiteral("w");
        QTest::newRow("folder, reading") << QStringLiteral("pasta") << QStringLiteral("r");
        QTest::newRow("folder, writing") << QStringLiteral("pasta") << QStringLiteral("w");
        QTest::newRow("unknown mode") << QStringLiteral("existe.txt") << QStringLiteral("x");
        QTest::newRow("empty mode") << QStringLiteral("existe.txt") << QString();
        // Opening must fail even though the text before the NUL names a file that exists.
        QTest::newRow("NUL in the path")
            << QStringLiteral("existe.txt") + QChar(0) + QStringLiteral("x") << QStringLiteral("r");
    }

    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(QString, mode);
        // mkpath also succeeds when the folder already exists, so every row can repeat it.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("pasta")));
        WriteBytes(Path(QStringLiteral("existe.txt")), "a\n");
        const QString path = Path(name);
        QCOMPARE(MessageOf([&] { TvxTextFile file(path, mode); }),
                 QStringLiteral("Erro ao tentar abrir o arquivo: ") + path);
        // A failed open must leave an existing file untouched, for example the "x" and empty-mode
        // rows must not truncate it.
        QCOMPARE(ReadBytes(Path(QStringLiteral("existe.txt"))), QByteArray("a\n"));
    }

    // Rows cover LF and CR LF endings, long lines, NUL bytes and Windows-1252 text.
    void readLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QString line3000(3000, QLatin1Char('x'));
        const QString line1022(1022, QLatin1Char('y'));
        const QString line1023(1023, QLatin1Char('z'));

        QTest::newRow("LF") << QByteArray("um\ndois\n")
                            << QStringList{QStringLiteral("um"), QStringLiteral("dois"), QString()};
        QTest::newRow("CR LF") << QByteArray("um\r\ndois\r\n")
                               << QStringList{QStringLiteral("um"), QStringLiteral("dois"),
                                              QString()};
        QTest::newRow("no final line break")
            << QByteArray("um\ndois") << QStringList{QStringLiteral("um"), QStringLiteral("dois")};
        // An empty file is not at Eof before the first read, so it gives one empty line.
        QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
        QTest::newRow("empty lines")
            << QByteArray("\n\r\n\n") << QStringList{QString(), QString(), QString(), QString()};
        // A CR is stripped only right before LF; the last "\r" has no line break after it, so no
        // empty line follows.
        QTest::newRow("CR not before LF is kept")
            << QByteArray("a\rb\n\r") << QStringList{QStringLiteral("a\rb"), QStringLiteral("\r")};
        QTest::newRow("3000 characters") << (line3000.toLatin1() + "\r\nfim\n")
                                         << QStringList{line3000, QStringLiteral("fim"), QString()};
        // 1022 bytes plus CR end at offset 1022 and the LF is byte 1023, so the pair straddles a
        // 1023-byte boundary.
        QTest::newRow("CR LF split between chunks")
            << (line1022.toLatin1() + "\r\nfim") << QStringList{line1022, QStringLiteral("fim")};
        // Here the 1023 letters fill offsets 0 to 1022 and the LF, alone at offset 1023, must
        // still end that line.
        QTest::newRow("LF alone in the next chunk")
            << (line1023.toLatin1() + "\nfim") << QStringList{line1023, QStringLiteral("fim")};
        QTest::newRow("NUL bytes are kept")
            << QByteArray("a\0b\nc", 5)
            << QStringList{QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                           QStringLiteral("c")};
        // Bytes above 0x7F decode by Windows-1252, not Latin-1: 0x80 gives € and 0x93/0x94 give
        // curly quotes.
        QTest::newRow("Windows-1252") << QByteArray("a\xe7\xe3o \x80 \x93x\x94\n")
                                      << QStringList{QStringLiteral("ação € “x”"), QString()};
    }

    // ReadLn until Eof: the lines, then an empty text when the file ends with
    // a line break. GetLineNumbers counts the same calls and rewinds.
    void readLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString path = Path(QStringLiteral("read.txt"));
        WriteBytes(path, bytes);

        TvxTextFile file(path, QStringLiteral("r"));
        QStringList read;
        // Reads until Eof; the empty text after a final line break is one of the results.
        while (!file.Eof())
            read << file.ReadLn();
        QCOMPARE(read, lines);
        // GetLineCount equals the number of ReadLn calls made, the last empty one included.
        QCOMPARE(file.GetLineCount(), lines.size());

        // Reset rewinds and zeroes the count; GetLineNumbers then counts every line without
        // changing the count or the position.
        file.Reset();
        QCOMPARE(file.GetLineCount(), 0);
        QCOMPARE(file.GetLineNumbers(), lines.size());
        QCOMPARE(file.GetLineCount(), 0);
        QVERIFY(!file.Eof());
        QCOMPARE(file.ReadLn(), lines.first());
    }

    // After "um\n" the first ReadLn leaves Eof false; the second gives the empty last line and
    // reaches Eof; a third past the end still gives empty text, and all three calls count.
    void readLnAtTheEndIsEmptyAndCounts()
    {
        const QString path = Path(QStringLiteral("end.txt"));
        WriteBytes(path, "um\n");
        TvxTextFile file(path, QStringLiteral("r"));
        QCOMPARE(file.ReadLn(), QStringLiteral("um"));
        QVERIFY(!file.Eof());
        QCOMPARE(file.ReadLn(), QString());
        QVERIFY(file.Eof());
        QCOMPARE(file.ReadLn(), QString());
        QCOMPARE(file.GetLineCount(), 3);
    }

    // After reading "a", GetLineNumbers counts b, c and the empty text after the final break, 3,
    // and then rewinds, so "a" comes back.
    void getLineNumbersCountsFromThePosition()
    {
        const QString path = Path(QStringLiteral("count.txt"));
        WriteBytes(path, "a\nb\nc\n");
        TvxTextFile file(path, QStringLiteral("r"));
        QCOMPARE(file.ReadLn(), QStringLiteral("a"));
        QCOMPARE(file.GetLineNumbers(), 3);
        QCOMPARE(file.ReadLn(), QStringLiteral("a"));
    }

    // WriteLn with false adds no line break and leaves the count alone; with true it adds a lone
    // LF, never CR LF, and counts one line.
    void writeLnPieces()
    {
        const QString path = Path(QStringLiteral("pieces.txt"));
        {
            // The block ends the object's life before ReadBytes, so the test relies on the bytes
            // being on disk once it is destroyed.
            TvxTextFile file(path, QStringLiteral("w"));
            file.WriteLn(QStringLiteral("abc"), false);
            QCOMPARE(file.GetLineCount(), 0);
            file.WriteLn(QStringLiteral("def"), true);
            QCOMPARE(file.GetLineCount(), 1);
            file.WriteLn(QString(), true);
            QCOMPARE(file.GetLineCount(), 2);
        }
        QCOMPARE(ReadBytes(path), QByteArray("abcdef\n\n"));
    }

    // Characters outside Windows-1252 become '?'.
    void writeEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ç") << QStringLiteral("ç") << QByteArray("\xe7");
        QTest::newRow("ã") << QStringLiteral("ã") << QByteArray("\xe3");
        QTest::newRow("€") << QStringLiteral("€") << QByteArray("\x80");
        QTest::newRow("quotes and dash") << QStringLiteral("“–”") << QByteArray("\x93\x96\x94");
        QTest::newRow("Latin-1 letters")
            << QStringLiteral("ÁÉÍÓÚáéíóúÿ")
            << QByteArray("\xc1\xc9\xcd\xd3\xda\xe1\xe9\xed\xf3\xfa\xff");
        // Ω is not in the code page, so one '?' takes its place.
        QTest::newRow("not in the code page") << QStringLiteral("aΩb") << QByteArray("a?b");
        // A surrogate pair is one code point and gives one '?', not two.
        QTest::newRow("surrogate pair is one character")
            << QString::fromUtf8("a\xf0\x9f\x98\x80z") << QByteArray("a?z");
        // Each unpaired surrogate gives its own '?'.
        QTest::newRow("lone surrogates")
            << (QString(QChar(0xd800)) + QStringLiteral("x") + QChar(0xdc00)) << QByteArray("?x?");
        QTest::newRow("NUL is written")
            << (QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << QByteArray("a\0b", 3);
    }

    void writeEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const QString path = Path(QStringLiteral("encoding.txt"));
        {
            TvxTextFile file(path, QStringLiteral("w"));
            file.WriteLn(text, true);
        }
        // WriteLn with true always appends one LF after the encoded text.
        QCOMPARE(ReadBytes(path), bytes + '\n');
    }

    // Every character of the code page is written as its byte and read back.
    void codePageRoundTrip()
    {
        const QString path = Path(QStringLiteral("roundtrip.txt"));
        // Bytes 1 to 255 without LF and CR, 253 in all, so the whole text is one line.
        QByteArray all;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte != '\n' && byte != '\r')
                all.append(static_cast<char>(byte));
        }
        WriteBytes(path, all + '\n');
        QString text;
        {
            TvxTextFile file(path, QStringLiteral("r"));
            text = file.ReadLn();
        }
        // Every byte decodes to exactly one character: 253 bytes give 253 characters.
        QCOMPARE(text.size(), all.size());
        // Byte 0x80 sits at index 0x80 - 1 - 2 = 125: the bytes start at 1, and LF and CR, both
        // below 0x80, are missing.
        QCOMPARE(text[0x80 - 1 - 2], QStringLiteral("€")[0]);
        {
            TvxTextFile file(path, QStringLiteral("w"));
            file.WriteLn(text, true);
        }
        // Writing the decoded text back must restore every byte, so decoding and encoding match
        // for all 253 values.
        QCOMPARE(ReadBytes(path), all + '\n');
    }

    // The separator is a char compared in Windows-1252, so '\xa7' and '\x80' must match § and € in
    // the text.
    void fields_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("a;b;;c") << QStringLiteral("a;b;;c") << ';'
                                << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(),
                                               QStringLiteral("c")};
        QTest::newRow("no separator")
            << QStringLiteral("abc") << ';' << QStringList{QStringLiteral("abc")};
        // A separator at the end leaves the line empty after the first field, so no trailing empty
        // field appears.
        QTest::newRow("separator at the end")
            << QStringLiteral("a;") << ';' << QStringList{QStringLiteral("a")};
        // A separator at the start gives an empty first field.
        QTest::newRow("separator at the start")
            << QStringLiteral(";a") << ';' << QStringList{QString(), QStringLiteral("a")};
        QTest::newRow("empty line") << QString() << ';' << QStringList{QString()};
        QTest::newRow("accents") << QStringLiteral("ação,é") << ','
                                 << QStringList{QStringLiteral("ação"), QStringLiteral("é")};
        QTest::newRow("Windows-1252 separator §")
            << QStringLiteral("a§b") << '\xa7'
            << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("Windows-1252 separator €")
            << QStringLiteral("1€2") << '\x80'
            << QStringList{QStringLiteral("1"), QStringLiteral("2")};
    }

    // Repeated calls give the fields from left to right and leave the line empty.
    void fields()
    {
        QFETCH(QString, line);
        QFETCH(char, separator);
        QFETCH(QStringList, fields);
        QStringList taken;
        // do-while makes an empty line still give one field.
        do {
            taken << TvxTextFile::GetFieldValueFromFile(line, separator);
        } while (!line.isEmpty() && taken.size() <= fields.size());
        QCOMPARE(taken, fields);
        QVERIFY(line.isEmpty());
    }

    // The line is taken by reference and loses the field and its separator; the rest is kept as it
    // was.
    void firstFieldLeavesTheRest()
    {
        QString line = QStringLiteral("um;dois;três");
        QCOMPARE(TvxTextFile::GetFieldValueFromFile(line, ';'), QStringLiteral("um"));
        QCOMPARE(line, QStringLiteral("dois;três"));
    }

    // In an update mode reading and writing alternate on one stream.
    void readThenWriteInUpdateMode()
    {
        // C streams need a seek or flush between reading and writing on an update stream; this
        // checks that the class alternates them on one stream.
        const QString path = Path(QStringLiteral("update.txt"));
        WriteBytes(path, "abc\ndef\nghi\n");
        {
            TvxTextFile file(path, QStringLiteral("r+"));
            QCOMPARE(file.ReadLn(), QStringLiteral("abc"));
            // Writes over "def" at the read position; the same length keeps "ghi" intact.
            file.WriteLn(QStringLiteral("XYZ"), true);
            QCOMPARE(file.ReadLn(), QStringLiteral("ghi"));
            // Reading from the start shows the overwrite, so the write reached the file.
            file.Reset();
            QCOMPARE(file.ReadLn(), QStringLiteral("abc"));
            QCOMPARE(file.ReadLn(), QStringLiteral("XYZ"));
        }
        QCOMPARE(ReadBytes(path), QByteArray("abc\nXYZ\nghi\n"));
    }

    // Writes must be visible to GetLineNumbers and ReadLn after Reset on the same stream.
    void writeThenReadBackInW()
    {
        const QString path = Path(QStringLiteral("wplus.txt"));
        TvxTextFile file(path, QStringLiteral("w+"));
        file.WriteLn(QStringLiteral("um"), true);
        file.WriteLn(QStringLiteral("dois"), false);
        file.Reset();
        // "dois" has no line break after it, so there are two lines, with no empty third.
        QCOMPARE(file.GetLineNumbers(), 2);
        QCOMPARE(file.ReadLn(), QStringLiteral("um"));
        QCOMPARE(file.ReadLn(), QStringLiteral("dois"));
    }

    // "a" keeps the old contents and writes after them.
    void appendKeepsTheContents()
    {
        const QString path = Path(QStringLiteral("append.txt"));
        WriteBytes(path, "um\n");
        {
            TvxTextFile file(path, QStringLiteral("a"));
            file.WriteLn(QStringLiteral("dois"), true);
        }
        QCOMPARE(ReadBytes(path), QByteArray("um\ndois\n"));
    }

    // Close twice, or use after Close: clear errors, never a closed stream
    // handed to the C library; Open starts again.
    void useAfterClose()
    {
        // A second Close raises nothing; each operation afterwards raises the closed message and
        // leaves the file as it was.
        const QString path = Path(QStringLiteral("closed.txt"));
        WriteBytes(path, "um\n");
        TvxTextFile file(path, QStringLiteral("r+"));
        file.Close();
        file.Close();
        const QString closed = QStringLiteral("O arquivo está fechado: ") + path;
        QCOMPARE(MessageOf([&] { file.ReadLn(); }), closed);
        QCOMPARE(MessageOf([&] { file.WriteLn(QStringLiteral("x"), true); }), closed);
        QCOMPARE(MessageOf([&] { file.Eof(); }), closed);
        QCOMPARE(MessageOf([&] { file.Reset(); }), closed);
        QCOMPARE(MessageOf([&] { file.GetLineNumbers(); }), closed);
        QCOMPARE(ReadBytes(path), QByteArray("um\n"));

        // Open reuses the path and mode given to the constructor.
        file.Open();
        QCOMPARE(file.ReadLn(), QStringLiteral("um"));
    }

    // Open on an open file flushes and closes the held stream first.
    void openAgainReplacesTheStream()
    {
        const QString path = Path(QStringLiteral("reopen.txt"));
        // "a" creates the missing file; "um" may still be buffered when Open is called.
        TvxTextFile file(path, QStringLiteral("a"));
        file.WriteLn(QStringLiteral("um"), true);
        // Both lines in order show that the pending "um" reached the file before the stream was
        // replaced.
        file.Open();
        file.WriteLn(QStringLiteral("dois"), true);
        file.Close();
        QCOMPARE(ReadBytes(path), QByteArray("um\ndois\n"));
    }

    // When Open fails, the object is closed, not left with the old stream.
    void openFailureAfterCloseLeavesTheFileClosed()
    {
        const QString path = Path(QStringLiteral("vanishing.txt"));
        WriteBytes(path, "um\n");
        TvxTextFile file(path, QStringLiteral("r"));
        // The open stream survives the removal, but Open opens by name again and so must fail.
        QVERIFY(QFile::remove(path));
        QCOMPARE(MessageOf([&] { file.Open(); }),
                 QStringLiteral("Erro ao tentar abrir o arquivo: ") + path);
        QCOMPARE(MessageOf([&] { file.ReadLn(); }),
                 QStringLiteral("O arquivo está fechado: ") + path);
    }

    // Non-ASCII characters in the name must still reach the same file that QFile opens.
    void pathsAreInTheFileSystemEncoding()
    {
        const QString path = Path(QStringLiteral("Março çã €.txt"));
        {
            TvxTextFile file(path, QStringLiteral("w"));
            file.WriteLn(QStringLiteral("ok"), true);
        }
        QCOMPARE(ReadBytes(path), QByteArray("ok\n"));
    }

    // /dev/full takes the buffered line, then fails when it is flushed.
    void closeFailureIsReported()
    {
        // Writing to /dev/full succeeds into the buffer; the error appears when Close flushes it.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        TvxTextFile file(QStringLiteral("/dev/full"), QStringLiteral("w"));
        file.WriteLn(QStringLiteral("x"), true);
        QCOMPARE(MessageOf([&] { file.Close(); }),
                 QStringLiteral("Erro ao tentar fechar o arquivo: /dev/full"));
        // Outside MessageOf, so a second exception here would fail the test: after a failed Close
        // the file counts as closed.
        file.Close();
    }

    // 100000 characters are more than a stream buffer holds, so the failure shows up during
    // WriteLn itself.
    void writeFailureIsReported()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        TvxTextFile file(QStringLiteral("/dev/full"), QStringLiteral("w"));
        const QString line(100000, QLatin1Char('x'));
        QCOMPARE(MessageOf([&] { file.WriteLn(line, true); }),
                 QStringLiteral("Erro ao tentar escrever no arquivo: /dev/full"));
        // A line whose write failed is not counted.
        QCOMPARE(file.GetLineCount(), 0);
    }

    // Reading address 0 of the process's own memory fails with an I/O error,
    // even for root: GetLineNumbers must raise, not loop for ever.
    void readFailureIsReported()
    {
        const QString path = QStringLiteral("/proc/self/mem");
        if (!QFile::exists(path))
            QSKIP("no /proc/self/mem");
        TvxTextFile file(path, QStringLiteral("r"));
        const QString message = QStringLiteral("Erro ao tentar ler o arquivo: ") + path;
        QCOMPARE(MessageOf([&] { file.ReadLn(); }), message);
        // A failed read is not counted either.
        QCOMPARE(file.GetLineCount(), 0);
        QCOMPARE(MessageOf([&] { file.GetLineNumbers(); }), message);
    }

    // A FIFO cannot seek, so Reset must raise.
    void resetFailureIsReported()
    {
        const QString path = Path(QStringLiteral("fifo"));
        // Mode 0600 lets the owner read and write the FIFO.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Read and write: opening a FIFO so does not wait for the other end.
        TvxTextFile file(path, QStringLiteral("r+"));
        file.WriteLn(QStringLiteral("um"), true);
        QCOMPARE(MessageOf([&] { file.Reset(); }),
                 QStringLiteral("Erro ao tentar voltar ao início do arquivo: ") + path);
        // The failed Reset keeps the count of the line written before.
        QCOMPARE(file.GetLineCount(), 1);
    }
};

// Builds a main without a GUI that runs every private slot; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
