/*
 * Tests that saving and opening a proposal file behave as expected: SalvarArquivoJSON writes one
 * encrypted ZIP entry named "proposta.txt", and AbrirArquivoJSON reads it back into the model. The
 * helpers write and read archives directly through ZipArchiver with the settings' password, so the
 * tests can check the stored bytes without relying on the model that made them. ziplayout::Parse
 * checks every header field of a saved file, and the external python3 and unzip programs confirm
 * other readers can open it. Each test works in its own QTemporaryDir. initTestCase stops the run
 * when no password is configured.
 */
#include "DamagedFiles.h"
#include "Proposals.h"
#include "TestFiles.h"
#include "ZipLayout.h"
#include "model/ProposalSettings.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "zip/ZipArchiver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zlib.h>

using Model = TvxLicitacaoTecnicaProposta;

namespace {

// The UTF-8 byte-order mark that saved entries start with; tests put it in front of expected entry
// bytes and use it to build documents by hand.
const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// Lists hidden and system files too, so any stray temporary file left beside the target shows up
// in comparisons; directories are not listed, so a folder made by a test does not count.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// An archive with one entry, written with the given password (the one of the
// settings by default).
void WriteArchive(const QString& path, const QString& name, const QByteArray& content,
                  const QByteArray& password = ProposalSettings::Load().password)
{
    ZipArchiver zip;
    // An empty password, as the unencrypted row of entriesThatOpen passes, is the case where the
    // entry is expected to be written without encryption.
    zip.Password = password;
    zip.FileName = path;
    zip.OpenArchive(ZipArchiver::ModeCreate);
    QBuffer stream;
    stream.setData(content);
    stream.open(QIODevice::ReadOnly);
    zip.AddFromStream(name, stream);
    zip.CloseArchive();
}

// Extracts the lowercase "proposta.txt" with the settings' password through the archiver alone, so
// tests compare the bytes actually stored rather than what the model parses from them.
QByteArray ReadEntry(const QString& path)
{
    ZipArchiver zip;
    zip.Password = ProposalSettings::Load().password;
    zip.FileName = path;
    zip.OpenArchive(ZipArchiver::ModeRead);
    QBuffer stream;
    // The buffer starts empty and write-only, so after extraction it holds exactly the entry's
    // bytes.
    stream.open(QIODevice::WriteOnly);
    zip.ExtractToStream(QStringLiteral("proposta.txt"), stream);
    return stream.data();
}

// Packs the current local time into the MS-DOS form: years since 1980, month and day in the high
// 16 bits; hour, minute and seconds halved in the low 16 bits. Example for the low half at
// 02:30:17: 2<<11 = 4096, 30<<5 = 960, 17/2 = 8, giving 5064.
quint32 DosNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return quint32((d.year() - 1980) << 9 | d.month() << 5 | d.day()) << 16 |
           quint32(t.hour() << 11 | t.minute() << 5 | t.second() / 2);
}

// Starts from the example and replaces its questions with `questions` generated ones whose codes
// and texts vary with i. For i = 3: codes 3 and 3, factor text "Fator 458" (23757 % 1013),
// question text "Questão 314187 de 3", and the last two values 3 and 3.
void FillLarge(Model& model, int questions)
{
    FillExample(model);
    model.Respostas.Clear();
    for (int i = 0; i < questions; ++i)
        model.Respostas.Add(MakeQuestao(i % 7, i, QStringLiteral("Fator %1").arg(i * 7919 % 1013),
                                        QStringLiteral("Questão %1 de %2").arg(i * 104729).arg(i),
                                        i % 100, i % 50));
}

// The entry in its documented form, from GetJSON's text: the BOM, the text in
// UTF-8 with every line break (CR LF, a lone CR, a lone LF) as CR LF, and a
// final CR LF.
QByteArray DocumentedEntry(const QString& json)
{
    // The order of the replacements matters: CR LF first becomes LF and lone CR then becomes LF,
    // so the final LF-to-CR LF step turns each break into exactly one CR LF. Example:
    // "a\r\nb\rc\n\r" becomes "a\nb\nc\n\n" and then "a\r\nb\r\nc\r\n\r\n"; starting with the last
    // step would double the existing CR LFs.
    QString text = json;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The trailing CR LF is added after the document's own text, so a document that ends in a
    // break ends in two.
    return Bom + text.toUtf8() + "\r\n";
}

} // namespace

class TestProposalFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every save and read in these tests needs the configured password, so without it the whole
    // run is stopped before any test starts.
    void initTestCase()
    {
        QVERIFY2(!ProposalSettings::Load().password.isEmpty(), "no settings file");
    }

    // Every row of the container table, field by field, on the written bytes.
    void savedFileHeaders()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("proposta.Ofertis"));
        Model model;
        FillExample(model);
        // The stamps taken before and after the save bound the header's time; all three drop odd
        // seconds the same way, so the ordering check holds even when the save crosses a second.
        const quint32 before = DosNow();
        QVERIFY(model.SalvarArquivoJSON(path));
        const quint32 after = DosNow();

        const QByteArray bytes = ReadAll(path);
        const QByteArray entry = ReadEntry(path);
        // Parse splits the raw bytes into local headers, central headers and the end record; an
        // empty result means the bytes could not be laid out as a ZIP archive.
        const auto layout = ziplayout::Parse(bytes);
        QVERIFY(layout);

        // One entry, "proposta.txt", at the root.
        QCOMPARE(layout->end.entries, quint16(1));
        QCOMPARE(layout->end.entriesOnDisk, quint16(1));
        QCOMPARE(layout->centrals.size(), std::size_t(1));
        // Only the first local header is read, after the end record and central directory are
        // checked to hold a single entry.
        const ziplayout::LocalHeader& local = layout->locals[0];
        const ziplayout::CentralHeader& central = layout->centrals[0];
        QCOMPARE(local.signature, ziplayout::LocalSignature);
        QCOMPARE(central.signature, ziplayout::CentralSignature);
        QCOMPARE(local.offset, qsizetype(0));
        QCOMPARE(local.name, QByteArray("proposta.txt"));
        QCOMPARE(central.name, QByteArray("proposta.txt"));

        // Deflate at the fastest level (flag bits 1-2 both set), encrypted
        // (bit 0), no data descriptor (bit 3), nothing else.
        QCOMPARE(local.method, quint16(8));
        QCOMPARE(central.method, quint16(8));
        QCOMPARE(local.flags, quint16(0x0007));
        QCOMPARE(central.flags, quint16(0x0007));

        // Version made by 2.0 on MS-DOS, version needed 2.0.
        QCOMPARE(central.versionMadeBy, quint16(20));
        QCOMPARE(central.versionNeeded, quint16(20));
        QCOMPARE(local.versionNeeded, quint16(20));

        // Archive bit as the external attributes.
        QCOMPARE(central.externalAttributes, quint32(0x20));

        // The local time of the save, in MS-DOS form.
        const quint32 stamp = quint32(local.date) << 16 | local.time;
        QCOMPARE(quint32(central.date) << 16 | central.time, stamp);
        QVERIFY(before <= stamp && stamp <= after);

        // The CRC and sizes known in the local header (no data descriptor),
        // and the data followed at once by the central directory.
        const auto crc = quint32(
            crc32(0, reinterpret_cast<const Bytef*>(entry.constData()), uInt(entry.size())));
        // The CRC is of the plain entry bytes returned by ReadEntry, computed with zlib's crc32
        // from a zero seed, not of the compressed or encrypted data.
        QCOMPARE(local.crc, crc);
        QCOMPARE(central.crc, crc);
        QCOMPARE(local.uncompressedSize, quint32(entry.size()));
        QCOMPARE(central.uncompressedSize, quint32(entry.size()));
        QCOMPARE(local.compressedSize, central.compressedSize);
        QVERIFY(local.compressedSize >= 12); // the encryption header
        // The entry data ending exactly where the central directory starts leaves no room for a
        // data descriptor between them.
        QCOMPARE(local.dataOffset + local.compressedSize, qsizetype(layout->end.centralOffset));
        QVERIFY(!ziplayout::Contains(bytes, ziplayout::DescriptorSignature));

        // No Zip64 records or extra fields.
        QVERIFY(local.extra.isEmpty());
        QVERIFY(central.extra.isEmpty());
        QVERIFY(!ziplayout::Contains(bytes, ziplayout::Zip64EndSignature));
        QVERIFY(!ziplayout::Contains(bytes, ziplayout::Zip64LocatorSignature));
        QCOMPARE(layout->end.disk, quint16(0));
        QCOMPARE(layout->end.centralDisk, quint16(0));
        QCOMPARE(central.diskStart, quint16(0));
        QCOMPARE(central.localHeaderOffset, quint32(0));
        // With one central header, the declared central directory size must equal the distance
        // from that header to the end record.
        QCOMPARE(qsizetype(layout->end.centralSize), layout->end.offset - central.offset);
        QVERIFY(central.comment.isEmpty());
        QVERIFY(layout->end.comment.isEmpty());
        // The end record is 22 bytes when its comment is empty, so this shows nothing follows it
        // in the file.
        QCOMPARE(layout->end.offset + 22, bytes.size());
    }

    // Python's zipfile and Info-ZIP's unzip open the file with the password
    // of the settings and find the same bytes.
    void independentReadersOpenTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("proposta.Ofertis"));
        Model model;
        FillTricky(model);
        QVERIFY(model.SalvarArquivoJSON(path));
        const QByteArray entry = ReadEntry(path);
        // The Python script reads this settings file itself, so the password reaches it through a
        // separate reader rather than through ProposalSettings.
        const QString settings = ProposalSettings::FindFile();
        const QString extracted = dir.filePath(QStringLiteral("python.txt"));

        const ProgramResult python = Run(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral(
                 "import sys, zipfile, configparser\n"
                 "settings = configparser.ConfigParser(interpolation=None)\n"
                 "settings.read(sys.argv[2], encoding='utf-8')\n"
                 "password = settings['Proposta']['Senha'].encode('cp1252')\n"
                 "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                 "    for i in z.infolist():\n"
                 "        print(i.filename, i.create_system, i.create_version, i.extract_version,\n"
                 "              i.flag_bits, i.compress_type, i.external_attr, i.file_size)\n"
                 "    z.setpassword(password)\n"
                 "    print(z.testzip())\n"
                 "    open(sys.argv[3], 'wb').write(z.read('proposta.txt'))\n"),
             path, settings, extracted});
        QVERIFY2(python.ok, qPrintable(python.error));
        // Expected per-entry line: system 0 (MS-DOS), versions 20 and 20, flags 7, method 8,
        // external attributes 32 (0x20), then the plain size; testzip prints None when every CRC
        // matches.
        QCOMPARE(python.out, QByteArray("proposta.txt 0 20 20 7 8 32 ") +
                                 QByteArray::number(entry.size()) + "\nNone\n");
        QCOMPARE(ReadAll(extracted), entry);

        // unzip takes the password as a command-line argument, so it is passed as a string
        // converted from the settings' bytes as Latin-1.
        const QString password = QString::fromLatin1(ProposalSettings::Load().password);
        // -Z1 prints only the entry names, one per line, which must be just "proposta.txt".
        const ProgramResult list = Run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
        QVERIFY2(list.ok, qPrintable(list.error));
        QCOMPARE(list.out, QByteArray("proposta.txt\n"));
        // -t decrypts and checks every entry's CRC, failing the program on a mismatch.
        const ProgramResult test = Run(
            QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-P"), password, path});
        QVERIFY2(test.ok, qPrintable(test.error));
        // -p writes the extracted entry to standard output, which is compared with the bytes
        // ReadEntry gave.
        const ProgramResult unzip =
            Run(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("-P"), password,
                                          path, QStringLiteral("proposta.txt")});
        QVERIFY2(unzip.ok, qPrintable(unzip.error));
        QCOMPARE(unzip.out, entry);
    }

    // Each row sets either the supplier's name or the first question's text and gives the exact
    // raw bytes expected in the entry. A CR LF inside a question is escaped in the JSON, while a
    // lone CR in a question and every break in the name are written as raw CR LF. CR CR LF and LF
    // CR each count as two breaks.
    void entryBytes_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("questao");
        QTest::addColumn<QByteArray>("fragment");
        QTest::newRow("CR LF in a question is escaped, not a break")
            << QString() << QStringLiteral("a\r\nb") << QByteArray("\"a\\r\\nb\"");
        QTest::newRow("LF in the name stored as CR LF")
            << QStringLiteral("a\nb") << QString() << QByteArray("\"a\r\nb\"");
        QTest::newRow("CR LF in the name stays")
            << QStringLiteral("a\r\nb") << QString() << QByteArray("\"a\r\nb\"");
        QTest::newRow("lone CR in the name stored as CR LF")
            << QStringLiteral("a\rb") << QString() << QByteArray("\"a\r\nb\"");
        QTest::newRow("CR CR LF in the name")
            << QStringLiteral("a\r\r\nb") << QString() << QByteArray("\"a\r\n\r\nb\"");
        QTest::newRow("LF CR in the name")
            << QStringLiteral("a\n\rb") << QString() << QByteArray("\"a\r\n\r\nb\"");
        QTest::newRow("lone CR in a question stored as CR LF")
            << QString() << QStringLiteral("a\rb") << QByteArray("\"a\r\nb\"");
        QTest::newRow("break at the end of the name")
            << QStringLiteral("a\n") << QString() << QByteArray("\"a\r\n\"");
        QTest::newRow("UTF-8 beyond ASCII") << QStringLiteral("Açaí € \U0001F600") << QString()
                                            << QByteArray("\"A\xC3\xA7\x61\xC3\xAD \xE2\x82\xAC "
                                                          "\xF0\x9F\x98\x80\"");
    }

    void entryBytes()
    {
        QFETCH(QString, nome);
        QFETCH(QString, questao);
        QFETCH(QByteArray, fragment);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model model;
        FillExample(model);
        model.NomeFornecedor = nome;
        model.Respostas.Items(0).DescricaoQuestao = questao;
        QVERIFY(model.SalvarArquivoJSON(path));
        const QByteArray entry = ReadEntry(path);
        // The BOM at the start and the "}" followed by CR LF at the end frame the one-line
        // document.
        QVERIFY(entry.startsWith(Bom));
        QVERIFY(entry.endsWith("}\r\n"));
        QVERIFY2(entry.contains(fragment), entry.constData());
        // Every line break is CR LF.
        QCOMPARE(entry.count('\r'), entry.count("\r\n"));
        QCOMPARE(entry.count('\n'), entry.count("\r\n"));
    }

    // The saved entry is, byte for byte, GetJSON's text in its documented
    // form, whatever the texts hold.
    void entryIsTheDocumentInUtf8_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("example") << 0;
        QTest::newRow("tricky: quotes, backslashes, breaks, controls, extremes") << 1;
        QTest::newRow("lone and paired surrogates, every break at every edge") << 2;
        QTest::newRow("no questions, empty texts") << 3;
        QTest::newRow("many questions") << 4;
    }

    // The kind column picks the fill: the example, the tricky texts, those texts with surrogates
    // and breaks placed at the ends of texts, an empty model, or 3000 generated questions.
    void entryIsTheDocumentInUtf8()
    {
        QFETCH(int, kind);
        Model model;
        switch (kind) {
        case 0:
            FillExample(model);
            break;
        case 1:
            FillTricky(model);
            break;
        case 2: {
            FillTricky(model);
            // 0xD83D and 0xDE00 are the high and low halves of one surrogate pair; `pair` is the
            // valid combination, and each half used alone is an unpaired surrogate.
            const QChar high(0xD83D), low(0xDE00);
            const QString pair = QString(high) + low;
            model.DescricaoEntidade = QString(low) + QStringLiteral("a") + high;
            model.NomeFornecedor = QString(high) + high + low + QStringLiteral("\r") + low + high;
            model.DocumentoFornecedor =
                QStringLiteral("\n\r\n\r\r\\\"\x7F\u0080\u07FF\u0800\uFFFF");
            model.Respostas.Items(0).DescricaoFator = QStringLiteral("\r\n\n\r") + pair + high;
            model.Respostas.Items(0).DescricaoQuestao =
                QString(low) + QStringLiteral("\r\r\n\\\n\"");
            model.DescricaoTipoLicitacao =
                QStringLiteral("0123456\"89abcdef0123456789\\bcdef01234567\r\nabcdef0123456\n"
                               "89abcdef01\u00E734567");
            model.Respostas.Items(1).DescricaoFator = QStringLiteral("\r");
            model.Respostas.Items(1).DescricaoQuestao = QStringLiteral("\n");
            break;
        }
        case 3:
            // A negative version with no questions checks the empty case and a number with a sign.
            model.Versao = -1;
            model.Respostas.Clear();
            break;
        default:
            FillLarge(model, 3000);
            break;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        QVERIFY(model.SalvarArquivoJSON(path));
        // The expected bytes come from GetJSON's own text, so saving may only add the BOM,
        // normalise breaks, encode as UTF-8 and append CR LF.
        QCOMPARE(ReadEntry(path), DocumentedEntry(model.GetJSON()));
    }

    void oneLineWithoutRawBreaks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model model;
        FillExample(model);
        QVERIFY(model.SalvarArquivoJSON(path));
        // ExampleDocument is the example's document text; the entry is exactly that text between
        // the BOM and one CR LF.
        QCOMPARE(ReadEntry(path), Bom + ExampleDocument().toUtf8() + "\r\n");
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model model;
        FillExample(model);
        model.DocumentoFornecedor = QStringLiteral("123.456.789-09");
        // A quote, a backslash and non-ASCII letters in the name check escaping and UTF-8 in both
        // directions.
        model.NomeFornecedor = QStringLiteral("Fornecedor \"Ltda\" \\ Açaí");
        QVERIFY(model.SalvarArquivoJSON(path));
        Model read;
        QVERIFY(read.AbrirArquivoJSON(path));
        QCOMPARE(Describe(read), Describe(model));
    }

    // Every member, each with a value of its own: none lost or swapped.
    void everyMemberRoundTrips()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("todos.Ofertis"));
        const TvxLicitacaoTecnicaProposta_Dados dados = EveryMemberDistinct();
        // Without this check, a default-built fixture could compare equal after a read that lost
        // every member.
        QVERIFY(dados != TvxLicitacaoTecnicaProposta_Dados());
        Model model;
        model.Dados() = dados;
        QVERIFY(model.SalvarArquivoJSON(path));
        Model read;
        QVERIFY(read.AbrirArquivoJSON(path));
        QCOMPARE(Describe(read), Describe(model));
        QVERIFY(read.Dados() == dados);
    }

    // Raw line breaks come back as CR LF: the lone CR of a question and any
    // break of the four header texts.
    void roundTripNormalisesRawBreaks()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model model;
        FillTricky(model);
        // LF, lone CR and CR LF in one header text, each expected back as CR LF.
        model.NomeFornecedor = QStringLiteral("a\nb\rc\r\nd");
        QVERIFY(model.SalvarArquivoJSON(path));

        // The expected model repeats FillTricky and changes only the texts whose breaks come back
        // changed; every other member must come back as it was saved.
        Model expected;
        FillTricky(expected);
        expected.NomeFornecedor = QStringLiteral("a\r\nb\r\nc\r\nd");
        expected.Respostas.Items(0).DescricaoQuestao = QStringLiteral("a\r\nb\nc\r\nd\\e\"f");
        expected.Respostas.Items(2).DescricaoQuestao = QStringLiteral("\r\n\r\n\n\r\n");
        Model read;
        QVERIFY(read.AbrirArquivoJSON(path));
        QCOMPARE(Describe(read), Describe(expected));
    }

    void savingReplacesTheWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        // A large file is saved before a small one, so any bytes of the large file that outlived
        // the second save would show up as a second entry or as a different entry.
        Model large;
        FillLarge(large, 500);
        QVERIFY(large.SalvarArquivoJSON(path));
        Model small;
        FillExample(small);
        QVERIFY(small.SalvarArquivoJSON(path));

        const auto layout = ziplayout::Parse(ReadAll(path));
        QVERIFY(layout);
        QCOMPARE(layout->centrals.size(), std::size_t(1));
        QCOMPARE(ReadEntry(path), Bom + ExampleDocument().toUtf8() + "\r\n");
        // The single listed file also shows no temporary file from the save is left beside it.
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("p.Ofertis")});
    }

    void savingKeepsThePermissions()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        // The existing file holds plain bytes rather than an archive, so saving over it must not
        // depend on reading it first.
        WriteAll(path, "antigo");
        // Permissions that differ from the usual defaults, including read for others, must be the
        // same after the file is replaced.
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                 QFile::WriteUser | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(path, permissions));
        Model model;
        FillExample(model);
        QVERIFY(model.SalvarArquivoJSON(path));
        QCOMPARE(QFile::permissions(path), permissions);
        QCOMPARE(ReadEntry(path), Bom + ExampleDocument().toUtf8() + "\r\n");
    }

    void saveFailures_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("directoryInPlace");
        QTest::newRow("directory in the file's place") << QStringLiteral("p.Ofertis") << true;
        QTest::newRow("missing folder") << QStringLiteral("nao/existe/p.Ofertis") << false;
        QTest::newRow("empty path") << QString() << false;
    }

    void saveFailures()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, directoryInPlace);
        QTemporaryDir dir;
        // An empty relative path stays an empty path; passing it to dir.filePath would instead
        // give the folder itself.
        const QString path = relativePath.isEmpty() ? QString() : dir.filePath(relativePath);
        if (directoryInPlace) {
            // A non-empty folder stands where the file would go, so a save that removed or
            // replaced it would lose "dentro.txt".
            QVERIFY(QDir().mkpath(path));
            WriteAll(path + QStringLiteral("/dentro.txt"), "fica");
        }
        Model model;
        FillExample(model);
        QVERIFY(!model.SalvarArquivoJSON(path));
        // No file appears in the folder after a failed save; the folder made for the first row is
        // not listed because FilesIn lists files only.
        QCOMPARE(FilesIn(dir.path()), QStringList());
        if (directoryInPlace)
            QCOMPARE(ReadAll(path + QStringLiteral("/dentro.txt")), QByteArray("fica"));
    }

    // A write that fails half-way (here the file size limit, as on a full
    // disk) leaves the old file byte for byte and no stray file.
    void failedWriteKeepsTheExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model model;
        FillExample(model);
        QVERIFY(model.SalvarArquivoJSON(path));
        const QByteArray old = ReadAll(path);

        Model large;
        // 5000 questions make the entry large enough for the write to hit the limit set below.
        FillLarge(large, 5000);
        {
            // FileSizeLimit applies only inside this block, so the limit is lifted before the next
            // save, which must succeed.
            const FileSizeLimit limit(8192);
            QVERIFY(!large.SalvarArquivoJSON(path));
        }
        QCOMPARE(ReadAll(path), old);
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("p.Ofertis")});
        // Nothing is left open: the next save works.
        QVERIFY(large.SalvarArquivoJSON(path));
        Model read;
        QVERIFY(read.AbrirArquivoJSON(path));
        QCOMPARE(read.Respostas.Count(), 5000);
    }

    void openFailuresLeaveTheModel_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("missing path") << int(Damage::Missing);
        QTest::newRow("directory") << int(Damage::Folder);
        QTest::newRow("empty file") << int(Damage::Empty);
        QTest::newRow("not a ZIP archive") << int(Damage::Document);
        QTest::newRow("truncated archive") << int(Damage::Truncated);
        QTest::newRow("wrong password") << int(Damage::OtherPassword);
        QTest::newRow("no entry proposta.txt") << int(Damage::NoEntry);
        QTest::newRow("damaged entry") << int(Damage::FlippedByte);
    }

    void openFailuresLeaveTheModel()
    {
        QFETCH(int, damage);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model saved;
        // The saved model differs from the tricky one, so the last comparison shows the good file
        // was really read in.
        FillLarge(saved, 200);
        MakeDamaged(Damage(damage), path, saved.Dados());

        Model model;
        FillTricky(model);
        // A snapshot of every member taken before the failed open; the open must leave all of them
        // exactly as they were.
        const QString before = Describe(model);
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(Describe(model), before);
        // The archiver is closed again: a valid file opens next.
        const QString good = dir.filePath(QStringLiteral("bom.Ofertis"));
        QVERIFY(saved.SalvarArquivoJSON(good));
        QVERIFY(model.AbrirArquivoJSON(good));
        QCOMPARE(Describe(model), Describe(saved));
    }

    // Entries that decrypt but are not a proposal document.
    void entryNotADocument_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("versao");
        QTest::addColumn<QString>("nome");
        QTest::newRow("text that is not JSON") << QByteArray("não é JSON\r\n") << 0 << QString();
        QTest::newRow("empty entry") << QByteArray() << 0 << QString();
        // A second BOM after the first leaves text that is not valid JSON, so nothing is taken
        // from it and every member stays zero or empty.
        QTest::newRow("two byte-order marks")
            << Bom + Bom + "{\"Versao\":3,\"NomeFornecedor\":\"X\",\"respostas\":[]}\r\n"
            << 0 << QString();
        QTest::newRow("JSON without respostas")
            << QByteArray("\xEF\xBB\xBF{\"Versao\":3,\"NomeFornecedor\":\"X\"}\r\n") << 3
            << QStringLiteral("X");
    }

    // Here the model ends up reset, not kept: members found in a document that parsed as JSON are
    // kept (Versao 3 and name "X" in the last row), and every other member is zero or empty with
    // no questions.
    void entryNotADocument()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, versao);
        QFETCH(QString, nome);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteArchive(path, QStringLiteral("proposta.txt"), content);
        Model model;
        FillTricky(model);
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(model.Versao, versao);
        QCOMPARE(model.SubVersao, 0);
        QCOMPARE(model.CodEntidade, 0);
        QCOMPARE(model.Exercicio, 0);
        QCOMPARE(model.CodLicitacao, 0);
        QCOMPARE(model.CodTipoLicitacao, 0);
        QCOMPARE(model.DescricaoEntidade, QString());
        QCOMPARE(model.DescricaoTipoLicitacao, QString());
        QCOMPARE(model.DocumentoFornecedor, QString());
        QCOMPARE(model.NomeFornecedor, nome);
        QCOMPARE(model.Respostas.Count(), 0);
    }

    // Entries that open: other names in letter case, without encryption,
    // and the decoding of the bytes.
    void entriesThatOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("PROPOSTA.TXT")
            << QStringLiteral("PROPOSTA.TXT") << true << QByteArray("A") << QStringLiteral("A");
        QTest::newRow("Proposta.Txt")
            << QStringLiteral("Proposta.Txt") << true << QByteArray("A") << QStringLiteral("A");
        QTest::newRow("stored without encryption")
            << QStringLiteral("proposta.txt") << false << QByteArray("A") << QStringLiteral("A");
        // Each invalid or overlong byte here becomes its own U+FFFD, which is why both rows expect
        // two replacement characters between "a" and "z".
        QTest::newRow("invalid UTF-8 becomes U+FFFD")
            << QStringLiteral("proposta.txt") << true << QByteArray("a\xFF\xC3z")
            << QStringLiteral("a\uFFFD\uFFFDz");
        QTest::newRow("overlong form becomes U+FFFD")
            << QStringLiteral("proposta.txt") << true << QByteArray("a\xC0\xAFz")
            << QStringLiteral("a\uFFFD\uFFFDz");
        QTest::newRow("raw CR LF in a text") << QStringLiteral("proposta.txt") << true
                                             << QByteArray("a\r\nb") << QStringLiteral("a\r\nb");
    }

    void entriesThatOpen()
    {
        QFETCH(QString, name);
        QFETCH(bool, encrypted);
        QFETCH(QByteArray, nome);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        // The name bytes are placed into the JSON unescaped, so invalid UTF-8 and raw CR LF reach
        // the decoder as they are.
        const QByteArray content =
            Bom + "{\"Versao\":1,\"NomeFornecedor\":\"" + nome + "\",\"respostas\":[]}\r\n";
        WriteArchive(path, name, content,
                     encrypted ? ProposalSettings::Load().password : QByteArray());
        Model model;
        QVERIFY(model.AbrirArquivoJSON(path));
        QCOMPARE(model.NomeFornecedor, expected);
    }

    void entryWithoutBomOpens()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        // The example document is stored without a BOM and must still open to the same model as
        // FillExample gives.
        WriteArchive(path, QStringLiteral("proposta.txt"), ExampleDocument().toUtf8());
        Model model;
        QVERIFY(model.AbrirArquivoJSON(path));
        Model example;
        FillExample(example);
        QCOMPARE(Describe(model), Describe(example));
    }

    // Without the password setting nothing is read and nothing is written.
    void missingPasswordSetting()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model example;
        FillExample(example);
        QVERIFY(example.SalvarArquivoJSON(path));
        const QByteArray old = ReadAll(path);

        Model model;
        // Clearing the password on this model alone acts as a missing setting without touching the
        // settings file the other tests use.
        model.Zip.Password.clear();
        FillTricky(model);
        const QString before = Describe(model);
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(Describe(model), before);
        // A failed save over an existing file leaves its bytes unchanged, and a failed save to a
        // new name creates no file.
        QVERIFY(!model.SalvarArquivoJSON(path));
        QCOMPARE(ReadAll(path), old);
        QVERIFY(!model.SalvarArquivoJSON(dir.filePath(QStringLiteral("novo.Ofertis"))));
        QCOMPARE(FilesIn(dir.path()), QStringList{QStringLiteral("p.Ofertis")});
    }

    // Limits checked before the memory is taken: one question or one value
    // too many is refused as too large, and the model keeps what it had.
    void tooLargeIsRefusedBeforeItIsHeld_data()
    {
        QTest::addColumn<QByteArray>("entry");
        // The loop runs MaxQuestoes + 1 times (i <= MaxQuestoes), giving one empty question over
        // the limit; three bytes are reserved per ",{}".
        QByteArray questions = "{\"respostas\":[";
        questions.reserve(3 * Model::MaxQuestoes + 32);
        for (int i = 0; i <= Model::MaxQuestoes; ++i)
            questions += i == 0 ? "{}" : ",{}";
        questions += "]}";
        QTest::newRow("one question too many") << questions;
        // The zeros alone number MaxValoresJson, and the root object and the two arrays add
        // further values around them.
        QByteArray values = "{\"respostas\":[],\"x\":[";
        values.reserve(qsizetype(2 * Model::MaxValoresJson + 32));
        for (std::size_t i = 0; i < Model::MaxValoresJson; ++i)
            values += i == 0 ? "0" : ",0";
        values += "]}";
        QTest::newRow("one value too many") << values;
    }
    void tooLargeIsRefusedBeforeItIsHeld()
    {
        QFETCH(QByteArray, entry);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grande.Ofertis"));
        Model writer;
        QBuffer stream(&entry);
        stream.open(QIODevice::ReadOnly);
        // Compress stores the raw bytes as the entry directly, so the oversized document reaches
        // the file even though a save of the same content would be refused.
        writer.Compress(path, stream);

        Model model;
        FillExample(model);
        QVERIFY(!model.AbrirArquivoJSON(path));
        QVERIFY2(model.ErrorString().contains(QStringLiteral("grande demais para o Ofertis")),
                 qPrintable(model.ErrorString()));
        // The example's entity text and two questions are still there, showing the refusal came
        // before anything was taken into the model.
        QCOMPARE(model.DescricaoEntidade, QStringLiteral("Prefeitura Municipal de Exemplo"));
        QCOMPARE(model.Respostas.Count(), 2);
    }

    // A million questions open; a save of more writes nothing.
    void aMillionQuestionsAndNoMore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("milhao.Ofertis"));
        Model model;
        FillExample(model);
        model.Respostas.Clear();
        // The capacity includes one question beyond the limit for the later Add, so that Add does
        // not need to grow the list.
        model.Respostas.Reserve(Model::MaxQuestoes + 1);
        for (int i = 0; i < Model::MaxQuestoes; ++i)
            model.Respostas.Add(
                MakeQuestao(i / 1000 + 1, i + 1, QStringLiteral("F"), QStringLiteral("Q"), 5, 1));
        QVERIFY2(model.SalvarArquivoJSON(path), qPrintable(model.ErrorString()));
        Model read;
        QVERIFY2(read.AbrirArquivoJSON(path), qPrintable(read.ErrorString()));
        QCOMPARE(read.Respostas.Count(), Model::MaxQuestoes);

        const QByteArray before = ReadAll(path);
        model.Respostas.Add(MakeQuestao(1, 0, QStringLiteral("F"), QStringLiteral("Q"), 5, 1));
        // One question over the limit makes the save fail, and the file on disk keeps the bytes of
        // the previous save.
        QVERIFY(!model.SalvarArquivoJSON(path));
        QVERIFY2(model.ErrorString().contains(QStringLiteral("não pode ser gravada")),
                 qPrintable(model.ErrorString()));
        QCOMPARE(ReadAll(path), before);
    }

    // Why a file operation failed, cleared by the next success.
    void errorStringSaysWhyAndIsClearedOnSuccess()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        // These messages show the path in double quotes, as built here, with no separator
        // conversion applied.
        const auto quoted = [](const QString& p) {
            return QLatin1Char('"') + p + QLatin1Char('"');
        };
        Model model;
        FillExample(model);
        QCOMPARE(model.ErrorString(), QString());
        QVERIFY(model.SalvarArquivoJSON(path));
        QCOMPARE(model.ErrorString(), QString());

        const QString missing = dir.filePath(QStringLiteral("nao.Ofertis"));
        QVERIFY(!model.AbrirArquivoJSON(missing));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo %1 não existe.").arg(quoted(missing)));
        QVERIFY(model.AbrirArquivoJSON(path));
        QCOMPARE(model.ErrorString(), QString());

        // The "falta" folder is never created, so a save into it fails for the missing folder.
        const QString gone = dir.filePath(QStringLiteral("falta"));
        QVERIFY(!model.SalvarArquivoJSON(gone + QStringLiteral("/p.Ofertis")));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("A pasta %1 não existe mais.").arg(quoted(gone)));
        QVERIFY(model.SalvarArquivoJSON(path));
        QCOMPARE(model.ErrorString(), QString());

        // An archive without the proposal's entry is no proposal file.
        const QString other = dir.filePath(QStringLiteral("outro.Ofertis"));
        WriteArchive(other, QStringLiteral("outro.txt"), QByteArrayLiteral("{}"));
        QVERIFY(!model.AbrirArquivoJSON(other));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo %1 não é um arquivo de proposta do Ofertis.")
                     .arg(quoted(other)));
        // A document without "respostas" neither.
        WriteArchive(other, QStringLiteral("proposta.txt"), QByteArrayLiteral("{\"Versao\":1}"));
        QVERIFY(!model.AbrirArquivoJSON(other));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo %1 não é um arquivo de proposta do Ofertis.")
                     .arg(quoted(other)));
        // A directory.
        QVERIFY(!model.AbrirArquivoJSON(dir.path()));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("%1 é uma pasta, não um arquivo.").arg(quoted(dir.path())));

        // With the password cleared, even a valid file fails to open, and the message names the
        // missing setting.
        model.Zip.Password.clear();
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("A senha dos arquivos de proposta não está configurada."));
    }

    void compressAndDecompressTakeTheWholeStream()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        Model model;
        QBuffer in;
        // After the write, the buffer's position is at its end; Compress must still store every
        // byte, so it reads the whole stream and not just what follows the current position.
        in.open(QIODevice::ReadWrite);
        in.write("conteúdo qualquer");
        model.Compress(path, in);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        model.Decompress(path, out);
        QCOMPARE(out.data(), QByteArray("conteúdo qualquer"));
        // Decompress leaves the archiver closed, so the same model can open another archive next.
        QVERIFY(!model.Zip.IsOpen());
    }
};

// Runs the tests with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestProposalFile)
#include "tst_proposalfile.moc"
