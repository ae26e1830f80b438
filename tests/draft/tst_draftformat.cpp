// The draft's own format read back whole, bad drafts refused with a reason,
// and the store: where drafts go, their mode, and a folder that cannot be.
#include "TestFiles.h"
#include "draft/Draft.h"
#include "draft/DraftSchedule.h"
#include "draft/DraftStore.h"
#include "draft/ProposalLock.h"
#include "file/FileIdentity.h"
#include "file/SafeFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>
#ifndef _WIN32
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

// Every field is set to something awkward for a line format: a path with non-ASCII letters, spaces
// and brackets; a negative file time; a name with a newline, a percent sign and non-ASCII text;
// and scores that include a blank one, the largest int and a negative one. Each score is {factor,
// question, score}, the order the reader's reasons use for "fator, questão e nota".
Draft Sample()
{
    Draft draft;
    draft.file = QStringLiteral("/home/ana/Licitações/proposta 1 [*].Ofertis");
    draft.fileSize = 123456;
    // A negative modification time checks that the time is written and read back with its sign.
    draft.fileModifiedNs = -5;
    draft.fileSha256 = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
    // The time has milliseconds, so roundTrip's comparison also checks that the format keeps them.
    draft.written = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    draft.documentType = QStringLiteral("CPF");
    draft.document = QStringLiteral("529.982.247-2_");
    draft.name = QStringLiteral("Oficina Ávila & Filhos\nlinha 2 %41 ✓");
    draft.scores = {{2, 1, 0}, {2, 2, std::nullopt}, {10, 1, 2147483647}, {1, 3, -1}};
    return draft;
}

QByteArray SampleBytes()
{
    return DraftFormat::Write(Sample());
}

} // namespace

// Lets addColumn and QFETCH carry a whole Draft through the rows of everyValueRoundTrips.
Q_DECLARE_METATYPE(Draft)

class TestDraftFormat : public QObject
{
    Q_OBJECT

    QTemporaryDir data;

    // The folder above the program's data folder: the test's own.
    QString DataRoot() const
    {
#ifdef _WIN32
        // With test mode on, this is Qt's test folder inside the profile. It is not the temporary
        // folder, because Windows ignores XDG_DATA_HOME.
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
        // XDG_DATA_HOME points here, so every store folder the tests expect sits under the
        // temporary folder.
        return data.path();
#endif
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(data.isValid());
        // This must be set before any DraftStore or SafeFile folder is asked for, because those
        // folders are built from the data location.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
#ifdef _WIN32
        // Windows' data folder comes from the profile: Qt's test folder in it.
        QStandardPaths::setTestModeEnabled(true);
        // Test mode's folder outlives a run. Emptying it lets storeWritesOwnerOnlyFilesByPath
        // count exactly two entries.
        QDir(DataRoot() + QStringLiteral("/ofertis")).removeRecursively();
#endif
    }

    void roundTrip()
    {
        QString error;
        // The whole sample must come back equal, including the negative time, the blank score and
        // the milliseconds.
        const std::optional<Draft> read = DraftFormat::Read(SampleBytes(), &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(*read, Sample());

        // A minimal draft: no hash, no scores, and an empty document and name. It still needs a
        // file path and a known document type, because an empty path or an unknown type is
        // refused, as badDraftsAreRefused shows.
        Draft empty;
        empty.file = QStringLiteral("/a");
        empty.written = QDateTime::currentDateTimeUtc();
        empty.documentType = QStringLiteral("CNPJ");
        const std::optional<Draft> none = DraftFormat::Read(DraftFormat::Write(empty), &error);
        QVERIFY2(none, qPrintable(error));
        // An empty hash must come back empty and must not be refused as a malformed SHA-256.
        QVERIFY(none->fileSha256.isEmpty());
        QCOMPARE(none->written, empty.written.addMSecs(0));
    }

    // Every value a proposal's draft can hold comes back as it was written.
    void everyValueRoundTrips_data()
    {
        QTest::addColumn<Draft>("draft");
        constexpr int kMin = std::numeric_limits<int>::min();
        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr qint64 kLongMin = std::numeric_limits<qint64>::min();
        constexpr qint64 kLongMax = std::numeric_limits<qint64>::max();
        // Each row starts from the sample and changes one aspect, so a failing row points at that
        // aspect alone.
        const auto with = [](auto change) {
            Draft draft = Sample();
            change(draft);
            return draft;
        };
        // Negative factors and questions, with scores that are positive, negative and zero.
        QTest::newRow("negative codes") << with([](Draft& d) {
            d.scores = {{-1, -5, 3}, {-1, 0, -7}, {0, -1, 0}};
        });
        // Factor, question and score all at the int minimum, whose digits have no positive
        // counterpart in int.
        QTest::newRow("smallest codes and scores") << with([&](Draft& d) {
            d.scores = {{kMin, kMin, kMin}, {kMin, kMax, std::nullopt}};
        });
        QTest::newRow("largest codes and scores") << with([&](Draft& d) {
            d.scores = {{kMax, kMax, kMax}, {kMax, kMin, kMin}};
        });
        // "scores 0" followed straight by "end" must be read as an empty list.
        QTest::newRow("no scores") << with([](Draft& d) { d.scores.clear(); });
        QTest::newRow("only blank scores") << with([](Draft& d) {
            d.scores = {{1, 1, std::nullopt}, {1, 2, std::nullopt}};
        });
        QTest::newRow("empty texts") << with([](Draft& d) {
            d.document.clear();
            d.name.clear();
        });
        // Size at the qint64 maximum and time at the qint64 minimum. Both extremes must be parsed
        // without overflowing.
        QTest::newRow("file size and time at their limits") << with([&](Draft& d) {
            d.fileSize = kLongMax;
            d.fileModifiedNs = kLongMin;
        });
        QTest::newRow("empty file, times zero") << with([](Draft& d) {
            d.fileSize = 0;
            d.fileModifiedNs = 0;
            d.fileSha256.clear();
        });
        // The first 0x800 code units cover NUL, every control character and every one- and
        // two-byte UTF-8 sequence. Then come a BOM, the replacement character, U+FFFF, astral
        // characters as surrogate pairs, and percent signs that look like escapes.
        QTest::newRow("every kind of character") << with([](Draft& d) {
            QString all;
            for (char16_t c = 0; c < 0x800; ++c)
                all += QChar(c);
            all += QStringLiteral("\uFEFF\uFFFD\uFFFF 𝄞 😀 %25 %%");
            d.name = all;
            // Tab, CR, LF and space are the characters a line format splits on, so the writer must
            // escape them inside a text.
            d.document = QStringLiteral("\t\r\n \0");
            // A path with a plus, a space and a literal "%20", which must not come back as a
            // decoded space.
            d.file = QStringLiteral("/tmp/ç a+b%20 ~.Ofertis");
        });
        // These units are not valid UTF-16. The "surrogate pair written apart" row shows that
        // their plain three-byte UTF-8 spelling is refused, so this row needs the writer to use a
        // spelling that Read turns back into the same code units.
        QTest::newRow("lone surrogates") << with([](Draft& d) {
            d.name = QString(QChar(0xD800)) + QChar(0xDFFF) + QLatin1Char('x') + QChar(0xDBFF) +
                     QStringLiteral("😀") + QChar(0xDC00);
        });
        // What a proposal holds at most: texts of 64 Ki UTF-16 code units, a
        // million questions.
        QTest::newRow("longest texts") << with([](Draft& d) {
            // 32768 units that alternate D83D and DE00 form 16384 astral characters, each four
            // bytes in UTF-8.
            d.name = QString(32768, QChar(0xD83D));
            for (qsizetype i = 1; i < d.name.size(); i += 2)
                d.name[i] = QChar(0xDE00);
            // 65536 euro signs, each three bytes in UTF-8, so 196608 bytes for this one text.
            d.document = QString(65536, QChar(0x20AC));
            d.file = QLatin1Char('/') + QString(65535, QChar(0xE7));
        });
        QTest::newRow("a million questions") << with([&](Draft& d) {
            d.scores.clear();
            for (int i = 0; i < 1'000'000; ++i)
                d.scores.push_back({kMin + i, kMin, kMin});
        });
        // A local time with no offset. QDateTime's equality compares instants, so a draft stored
        // in UTC still compares equal.
        QTest::newRow("written at a local time") << with(
            [](Draft& d) { d.written = QDateTime(QDate(2026, 2, 21), QTime(23, 59, 59, 999)); });
    }

    void everyValueRoundTrips()
    {
        QFETCH(Draft, draft);
        const QByteArray bytes = DraftFormat::Write(draft);
        // Whatever a proposal can hold must fit under the size that Read refuses, which is
        // 67108864 bytes going by the "too large" reason.
        QVERIFY(bytes.size() <= DraftFormat::MaxSize);
        QString error;
        const std::optional<Draft> read = DraftFormat::Read(bytes, &error);
        QVERIFY2(read, qPrintable(error));
        // Compared member by member, so that a failure names the member.
        QCOMPARE(read->file, draft.file);
        QCOMPARE(read->fileSize, draft.fileSize);
        QCOMPARE(read->fileModifiedNs, draft.fileModifiedNs);
        QCOMPARE(read->fileSha256, draft.fileSha256);
        QCOMPARE(read->written, draft.written);
        QCOMPARE(read->documentType, draft.documentType);
        QCOMPARE(read->document, draft.document);
        QCOMPARE(read->name, draft.name);
        QCOMPARE(read->scores.size(), draft.scores.size());
        // The score list is checked whole. The size comparison before it names a count mismatch on
        // its own.
        QVERIFY(read->scores == draft.scores);
        // Writing the read draft gives back the same bytes: each value has one spelling. The
        // refusals of a leading zero, "-0" and needless escapes hold the reader to that.
        QCOMPARE(DraftFormat::Write(*read), bytes);
    }

    // Each bad draft refused for its own fault, named with its line.
    void badDraftsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = SampleBytes();
        // Copies the good bytes and replaces every occurrence of `from`. The patterns are chosen
        // to occur once in the sample.
        const auto replaced = [&](const QByteArray& from, const QByteArray& to) {
            QByteArray bytes = good;
            return bytes.replace(from, to);
        };
        const QString intRange =
            QStringLiteral("está fora dos limites (de -2147483648 a 2147483647)");
        // An empty input is refused before any line is read, so the reason has no line number.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("rascunho vazio");
        QTest::newRow("another format")
            << replaced("ofertis-draft 1", "ofertis-draft 2")
            << QStringLiteral("linha 1: não é um rascunho do Ofertis desta versão");
        QTest::newRow("cut short")
            << good.left(good.indexOf("\n2 2 -") + 4)
            << QStringLiteral("linha 12: o rascunho termina no meio da linha");
        QTest::newRow("no end") << replaced("end\n", "")
                                << QStringLiteral("linha 15: o rascunho termina antes do fim");
        QTest::newRow("after the end") << good + "x\n"
                                       << QStringLiteral("linha 16: conteúdo depois do fim");
        QTest::newRow("no final newline")
            << good.chopped(1) << QStringLiteral("linha 15: o rascunho termina no meio da linha");
        QTest::newRow("key renamed")
            << replaced("\nname ", "\nnome ") << QStringLiteral("linha 9: esperado \"name\"");
        Draft noFile = Sample();
        noFile.file.clear();
        QTest::newRow("empty file")
            << DraftFormat::Write(noFile) << QStringLiteral("linha 2: arquivo vazio");
        QTest::newRow("size not a number") << replaced("size 123456", "size 12x456")
                                           << QStringLiteral("linha 3: \"size\" não é um número");
        // A leading zero is refused as not a number, so each size has exactly one spelling.
        QTest::newRow("leading zero") << replaced("size 123456", "size 0123456")
                                      << QStringLiteral("linha 3: \"size\" não é um número");
        QTest::newRow("negative size")
            << replaced("size 123456", "size -1")
            << QStringLiteral(
                   "linha 3: \"size\" está fora dos limites (de 0 a 9223372036854775807)");
        // Twenty nines overflow qint64. This is reported as out of range, the same as -1, not as
        // "not a number".
        QTest::newRow("huge number")
            << replaced("size 123456", "size 99999999999999999999")
            << QStringLiteral(
                   "linha 3: \"size\" está fora dos limites (de 0 a 9223372036854775807)");
        // Dropping the hash's first two characters leaves a value of the wrong length.
        QTest::newRow("short sha256")
            << replaced("sha256 2d", "sha256 ") << QStringLiteral("linha 5: SHA-256 inválido");
        QTest::newRow("bad date") << replaced("2026-03-04", "2026-13-04")
                                  << QStringLiteral("linha 6: data inválida");
        // The same instant with a -03:00 offset is refused: only times ending in Z are read.
        QTest::newRow("time not in UTC")
            << replaced("2026-03-04T05:06:07.089Z", "2026-03-04T02:06:07.089-03:00")
            << QStringLiteral("linha 6: data inválida");
        // Only the types the reader knows are accepted. The sample's CPF and roundTrip's CNPJ are
        // among them.
        QTest::newRow("document type") << replaced("document-type CPF", "document-type RG")
                                       << QStringLiteral("linha 7: tipo de documento inválido");
        // A raw space inside a text is refused. Spaces must be escaped there.
        QTest::newRow("raw space in a text")
            << replaced("document 529", "document 5 29")
            << QStringLiteral("linha 8: codificação inválida em \"document\"");
        // Escaping plain digits is refused, because they need no escape, which keeps one spelling
        // per text.
        QTest::newRow("needless escape")
            << replaced("document 529", "document %35%32%39")
            << QStringLiteral("linha 8: codificação inválida em \"document\"");
        // The bytes decode as escapes but do not form valid UTF-8, a fault the reader reports
        // apart from bad escapes.
        QTest::newRow("invalid UTF-8") << replaced("document 529", "document %FF529")
                                       << QStringLiteral("linha 8: UTF-8 inválido em \"document\"");
        // A surrogate pair written as two three-byte sequences is refused as invalid UTF-8, even
        // though each escape is well formed.
        QTest::newRow("surrogate pair written apart")
            << replaced("document 529", "document %ED%A0%BD%ED%B8%80529")
            << QStringLiteral("linha 8: UTF-8 inválido em \"document\"");
        Draft longName = Sample();
        // One character more than MaxText. Write still produces it, and Read refuses it on the
        // name's line.
        longName.name = QString(DraftFormat::MaxText + 1, QLatin1Char('a'));
        QTest::newRow("text too long")
            << DraftFormat::Write(longName)
            << QStringLiteral("linha 9: texto com mais de 1048576 caracteres em \"name\"");
        QTest::newRow("count too high")
            << replaced("scores 4", "scores 5")
            << QStringLiteral("linha 15: esperados fator, questão e nota");
        QTest::newRow("count too low")
            << replaced("scores 4", "scores 3") << QStringLiteral("linha 14: esperado \"end\"");
        // A count over the limit is refused on its own line, before any score is read.
        QTest::newRow("count beyond the limit")
            << replaced("scores 4", "scores 2000001")
            << QStringLiteral("linha 10: mais de 2000000 notas");
        QTest::newRow("score not a number") << replaced("\n2 1 0\n", "\n2 1 zero\n")
                                            << QStringLiteral("linha 11: a nota não é um número");
        QTest::newRow("score too large") << replaced("2147483647", "2147483648")
                                         << QStringLiteral("linha 13: a nota ") + intRange;
        // One below the int minimum in the factor field.
        QTest::newRow("factor beyond 32 bits") << replaced("\n2 1 0\n", "\n-2147483649 1 0\n")
                                               << QStringLiteral("linha 11: o fator ") + intRange;
        QTest::newRow("question beyond 32 bits")
            << replaced("\n2 1 0\n", "\n2 2147483648 0\n")
            << QStringLiteral("linha 11: a questão ") + intRange;
        // "-0" is refused like a leading zero, although it reads as the same value as 0.
        QTest::newRow("negative zero") << replaced("\n2 1 0\n", "\n2 1 -0\n")
                                       << QStringLiteral("linha 11: a nota não é um número");
        QTest::newRow("missing score")
            << replaced("\n2 1 0\n", "\n2 1\n")
            << QStringLiteral("linha 11: esperados fator, questão e nota");
        QTest::newRow("extra field") << replaced("\n2 1 0\n", "\n2 1 0 0\n")
                                     << QStringLiteral("linha 11: esperados fator, questão e nota");
        QTest::newRow("repeated question")
            << replaced("\n2 2 -\n", "\n2 1 -\n") << QStringLiteral("linha 12: questão repetida");
        // A NUL byte after the score makes the score field unreadable as a number.
        QTest::newRow("NUL") << replaced("\n2 1 0\n", QByteArray("\n2 1 0\0\n", 8))
                             << QStringLiteral("linha 11: a nota não é um número");
        // One byte over MaxSize is refused before any parsing, so the reason has no line number.
        QTest::newRow("too large") << QByteArray(DraftFormat::MaxSize + 1, 'x')
                                   << QStringLiteral("rascunho maior que 67108864 bytes");
    }

    void badDraftsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QString error;
        // Read returns nothing and fills error with the reason, which must match exactly.
        QVERIFY(!DraftFormat::Read(bytes, &error));
        QCOMPARE(error, reason);
    }

    void storeWritesOwnerOnlyFilesByPath()
    {
        const QString file = QStringLiteral("/tmp/a.Ofertis");
        // Drafts and SafeFile's journal are siblings under the program's folder in the data root.
        QCOMPARE(DraftStore::Folder(), DataRoot() + QStringLiteral("/ofertis/rascunhos"));
        QCOMPARE(SafeFile::JournalFolder(), DataRoot() + QStringLiteral("/ofertis/journal"));
        // Paths that differ by a single character must map to different drafts.
        QVERIFY(DraftStore::PathFor(file) != DraftStore::PathFor(file + QLatin1Char('x')));
#ifdef _WIN32
        // On Windows, paths that differ only in case name the same file, so they share one draft.
        QCOMPARE(DraftStore::PathFor(QStringLiteral("C:/Propostas/A.Ofertis")),
                 DraftStore::PathFor(QStringLiteral("c:/propostas/a.ofertis")));
#endif
        FileError error;
        // Write is expected to create the folder if needed, because nothing made it before this
        // point.
        QVERIFY(DraftStore::Write(file, SampleBytes(), &error));
        const QString path = DraftStore::PathFor(file);
#ifndef _WIN32
        // The mask keeps Qt's owner, group and other bits and drops the user bits. Only read and
        // write for the owner may remain.
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The folder itself allows only the owner to list, write and enter it.
        QCOMPARE(QFileInfo(DraftStore::Folder()).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
        QString why;
        QCOMPARE(DraftStore::Read(path, &why), std::optional<Draft>(Sample()));

        // Listed with the unreadable ones, which say why.
        WriteAll(DraftStore::Folder() + QStringLiteral("/0.rascunho"), "lixo");
        const std::vector<DraftStore::Entry> entries = DraftStore::List();
        QCOMPARE(entries.size(), size_t(2));
        // List's order is not fixed, so the good entry is found first and the other is judged from
        // it.
        const bool firstGood = entries[0].draft.has_value();
        QCOMPARE(entries[firstGood ? 0 : 1].path, path);
        QVERIFY(!entries[firstGood ? 1 : 0].error.isEmpty());

        // Removal goes by proposal path, the same key Write used.
        DraftStore::Remove(file);
        QVERIFY(!QFile::exists(path));
        // Removing the stray file leaves the folder as the later tests expect to find it.
        QVERIFY(SafeFile::Remove(DraftStore::Folder() + QStringLiteral("/0.rascunho")));
    }

    void folderThatCannotBeMade()
    {
#ifdef _WIN32
        // On Windows the data folder cannot be moved through the environment.
        QSKIP("Windows' data folder comes from the user's profile, not from XDG_DATA_HOME");
#endif
        // The data folder's path goes through a regular file: root cannot
        // make it either.
        const QString blocker = data.filePath(QStringLiteral("blocker"));
        WriteAll(blocker, "x");
        // The path needs a folder inside a regular file, so creating it fails whatever the user's
        // rights.
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocker + QStringLiteral("/data")));
        FileError error;
        QVERIFY(!DraftStore::Write(QStringLiteral("/tmp/a.Ofertis"), SampleBytes(), &error));
        // The cause is that the folder is missing, and the message names the full drafts folder
        // under the path that cannot exist.
        QCOMPARE(error.cause, FileFailure::FolderMissing);
        QCOMPARE(
            error.Message(),
            QStringLiteral("A pasta \"%1/data/ofertis/rascunhos\" não existe mais.").arg(blocker));
        qint64 owner = 0;
        // The lock lives in the same folder, so it fails too, and owner is set to -1 instead of a
        // process id.
        const ProposalLock lock = ProposalLock::Take(QStringLiteral("/tmp/a.Ofertis"), &owner);
        QVERIFY(!lock.Held());
        QCOMPARE(owner, qint64(-1));
        // Restored for the tests that follow, which rely on the temporary data folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    }

    void locksAreSharedWithinTheProcess()
    {
        const QString file = QStringLiteral("/tmp/b.Ofertis");
        qint64 owner = 0;
        // The first Take in this process holds the lock alone.
        ProposalLock first = ProposalLock::Take(file, &owner);
        QVERIFY(first.Held());
        QVERIFY(!first.Shared());
        // A second Take of the same file in the same process is not refused. It succeeds and is
        // marked shared.
        ProposalLock second = ProposalLock::Take(file, &owner);
        QVERIFY(second.Held());
        QVERIFY(second.Shared());
        // After both holders release it, the next Take holds the lock alone again, not shared.
        first.Release();
        second.Release();
        ProposalLock again = ProposalLock::Take(file, &owner);
        QVERIFY(again.Held());
        QVERIFY(!again.Shared());
    }

#ifndef _WIN32
    // A lock that names no owner (what a process killed between making it
    // and writing it leaves, or a link put in its place) is taken over once
    // a few seconds old; one made a moment ago is waited for first. Never
    // "held by process 0".
    void jammedLockIsTakenOver_data()
    {
        // kind chooses what sits at the lock's path. old says whether its time is moved an hour
        // back.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("old");
        QTest::newRow("empty") << QStringLiteral("empty") << true;
        QTest::newRow("garbage") << QStringLiteral("garbage") << true;
        QTest::newRow("process 0") << QStringLiteral("zero") << true;
        QTest::newRow("a folder's name") << QStringLiteral("unreadable") << true;
        QTest::newRow("a link to nothing") << QStringLiteral("dangling") << true;
        QTest::newRow("a link to a live process's lock") << QStringLiteral("live link") << true;
        QTest::newRow("empty, made a moment ago") << QStringLiteral("empty") << false;
    }
    void jammedLockIsTakenOver()
    {
        QFETCH(QString, kind);
        QFETCH(bool, old);
        // The row's tag goes into the file name, so each row has its own lock path.
        const QString file = QStringLiteral("/tmp/travada-%1.Ofertis")
                                 .arg(QString::fromUtf8(QTest::currentDataTag()));
        // The folder must exist before a lock file or link can be placed in it.
        QVERIFY(DraftStore::MakeFolder());
        const QString draft = DraftStore::PathFor(file);
        // The lock's path is the draft's path with its extension replaced by ".lock".
        const QString lock =
            draft.left(draft.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".lock");
        // What a live process of this program writes in its lock.
        const QByteArray live = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                QCoreApplication::applicationName().toUtf8() + '\n' +
                                QSysInfo::machineHostName().toUtf8() + '\n';
        // A real file outside the store. In the "live link" row the lock is a link to it.
        const QString elsewhere = data.filePath(QStringLiteral("outra-trava"));
        // A lock that is a folder ("unreadable") or a link ("dangling", "live link") cannot be
        // read as a plain file.
        if (kind == QLatin1String("empty"))
            WriteAll(lock, QByteArray());
        else if (kind == QLatin1String("garbage"))
            WriteAll(lock, "não é uma trava");
        else if (kind == QLatin1String("zero"))
            WriteAll(lock, "0\nofertis\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        else if (kind == QLatin1String("unreadable"))
            QVERIFY(QDir().mkpath(lock));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(data.filePath(QStringLiteral("nada")), lock));
        else if (kind == QLatin1String("live link")) {
            // This file's content is exactly this process's own lock content, so following the
            // link would look like a live owner.
            WriteAll(elsewhere, live);
            QVERIFY(QFile::link(elsewhere, lock));
        }
        // An hour back counts as old. The young row keeps its fresh time and tests the wait before
        // takeover.
        if (old) {
            // Access and modification times are both set to an hour ago. AT_SYMLINK_NOFOLLOW
            // changes a link's own time and not its target's.
            const timespec times[2] = {{::time(nullptr) - 3600, 0}, { ::time(nullptr) - 3600, 0 }};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(lock).constData(), times,
                                 AT_SYMLINK_NOFOLLOW),
                     0);
        }
        // Take changes owner only when it refuses the lock, so a value left at 12345 shows the
        // lock was taken without naming anyone.
        qint64 owner = 12345;
        ProposalLock taken = ProposalLock::Take(file, &owner);
        // A folder at the lock's path cannot be replaced. Take gives up with owner -1, and the
        // folder is removed here so later rows start clean.
        if (kind == QLatin1String("unreadable")) {
            // A folder in its place cannot be removed: no lock, and nothing
            // stops the proposal from opening.
            QVERIFY(!taken.Held());
            QCOMPARE(owner, qint64(-1));
            QVERIFY(QDir(lock).removeRecursively());
            return;
        }
        QVERIFY(taken.Held());
        QCOMPARE(owner, qint64(12345));
        // After takeover, the lock path holds a regular file. A link there has been replaced, not
        // written through.
        QVERIFY(FileIdentity::Of(lock).regularFile);
        // The file a link pointed to is left exactly as it was.
        if (kind == QLatin1String("live link"))
            QCOMPARE(ReadAll(elsewhere), live);
        taken.Release();
    }
#endif

#ifndef _WIN32
    // A link where a draft goes, or in the drafts' folder's place, is never
    // followed: nothing is written where it leads, and no mode changed.
    void draftsNeverFollowALink()
    {
        // Nothing may be written through a link at the draft's path.
        const QString file = QStringLiteral("/tmp/ligada.Ofertis");
        QVERIFY(DraftStore::MakeFolder());
        const QString draft = DraftStore::PathFor(file);
        const QString target = data.filePath(QStringLiteral("alvo-do-rascunho"));
        WriteAll(target, "do usuário");
        // The draft's own path is made a link to a file of the user's.
        QVERIFY(QFile::link(target, draft));
        FileError error;
        QVERIFY(!DraftStore::Write(file, SampleBytes(), &error));
        // ELOOP is the error POSIX open gives with O_NOFOLLOW on a link, so Write refused the link
        // itself.
        QCOMPARE(error.error, ELOOP);
        QCOMPARE(ReadAll(target), QByteArray("do usuário"));
        QVERIFY(QFileInfo(draft).isSymLink());
        // QFile::remove deletes the link, not the file it points to.
        QVERIFY(QFile::remove(draft));

        // The drafts' folder a link to the user's documents: they keep their
        // mode, and get neither draft nor lock.
        const QString documents = data.filePath(QStringLiteral("Documentos"));
        QVERIFY(QDir().mkpath(documents));
        // A distinct mode (0755), so any chmod by the store would show in the check below.
        QCOMPARE(::chmod(QFile::encodeName(documents).constData(), 0755), 0);
        QVERIFY(QDir(DraftStore::Folder()).removeRecursively());
        // The drafts folder itself is now a link to another folder.
        QVERIFY(QFile::link(documents, DraftStore::Folder()));
        QVERIFY(!DraftStore::Write(file, SampleBytes(), &error));
        // The folder exists but is refused as unusable, again with ELOOP from not following it.
        QCOMPARE(error.cause, FileFailure::FolderUnusable);
        QCOMPARE(error.error, ELOOP);
        qint64 owner = 0;
        // The lock fails too and names no owner.
        QVERIFY(!ProposalLock::Take(file, &owner).Held());
        QCOMPARE(owner, qint64(-1));
        // The linked folder keeps its 0755 bits. MakeFolder's owner-only mode was not applied
        // through the link.
        QCOMPARE(QFileInfo(documents).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                     QFileDevice::ExeOther);
        // Neither a draft nor a lock landed in the folder the link points to.
        QVERIFY(QDir(documents).isEmpty());
        QVERIFY(QFile::remove(DraftStore::Folder()));
        // Removes the link and recreates a real folder for the tests after this one.
        QVERIFY(DraftStore::MakeFolder());
    }
#endif

    void scheduleQuietAndDeadline()
    {
        DraftSchedule schedule;
        int due = 0;
        connect(&schedule, &DraftSchedule::Due, this, [&] { ++due; });
        // Quiet waits 5 s after a change, and Deadline caps the wait at 60 s from the first
        // unsaved change.
        QCOMPARE(schedule.Quiet()->interval(), 5000);
        QCOMPARE(schedule.Deadline()->interval(), 60000);
        QVERIFY(!schedule.Pending());
        // The first change starts both timers.
        schedule.Changed();
        QVERIFY(schedule.Quiet()->isActive());
        QVERIFY(schedule.Deadline()->isActive());
        // A further change restarts only the quiet timer. The deadline keeps running, which is
        // what makes a draft come at least once a minute.
        schedule.Changed();
        QVERIFY(schedule.Deadline()->isActive());
        // Elapse acts as if the wait ran out: Due is emitted once, and both timers stop until the
        // next change.
        schedule.Elapse();
        QCOMPARE(due, 1);
        QVERIFY(!schedule.Quiet()->isActive());
        QVERIFY(!schedule.Deadline()->isActive());
        // A change after a draft starts a fresh deadline.
        schedule.Changed();
        QVERIFY(schedule.Deadline()->isActive());
        // Stop cancels what is pending without emitting Due, so the count stays at one.
        schedule.Stop();
        QVERIFY(!schedule.Pending());
        QCOMPARE(due, 1);
    }

    // Changes every second, never a pause of five: a draft all the same once
    // a minute, the deadline's timer started for what is left of it. The
    // schedule runs on the test's clock.
    void aSteadyStreamOfChangesGetsADraftEachMinute()
    {
        const qint64 start = 1'000'000;
        qint64 now = start;
        // The schedule reads time from this function, so the test moves "now" by hand instead of
        // waiting.
        DraftSchedule schedule(nullptr, [&] { return now; });
        std::vector<qint64> drafts;
        connect(&schedule, &DraftSchedule::Due, this, [&] { drafts.push_back(now - start); });
        for (qint64 second = 0; second <= 150; ++second) {
            now = start + second * 1000;
            // Poll comes first, so a wait that ran out at this second emits Due before the new
            // change is counted.
            schedule.Poll();
            schedule.Changed();
            // The deadline is started for what remains of the current minute. At second 37 that is
            // 60000 - 37000 = 23000 ms.
            QCOMPARE(schedule.Quiet()->interval(), 5000);
            QCOMPARE(schedule.Deadline()->interval(), int(60000 - second % 60 * 1000));
            // DueAt is the earlier of the two waits. At second 58 it is now + min(5000, 2000) =
            // now + 2000. At second 10 it is now + 5000.
            QCOMPARE(schedule.DueAt(),
                     std::optional<qint64>(now + qMin<qint64>(5000, 60000 - second % 60 * 1000)));
        }
        // Drafts come at 60 s and 120 s. The third would be at 180 s, beyond the 150 s the loop
        // runs.
        QCOMPARE(drafts, (std::vector<qint64>{60000, 120000}));
    }

    // Changes that stop: one draft, five seconds after the last.
    void aPauseGetsADraftFiveSecondsAfterTheLastChange()
    {
        qint64 now = 0;
        DraftSchedule schedule(nullptr, [&] { return now; });
        std::vector<qint64> drafts;
        connect(&schedule, &DraftSchedule::Due, this, [&] { drafts.push_back(now); });
        // Steps of 100 ms up to 30 s, with Poll at each step standing in for the timers.
        for (; now <= 30000; now += 100) {
            schedule.Poll();
            // Changes at 0, 1000, …, 9000 ms, then none.
            if (now <= 9000 && now % 1000 == 0)
                schedule.Changed();
        }
        // The last change at 9000 plus 5000 of quiet gives 14000. That draft stops the deadline,
        // which would have run to 60000, and no later change starts another.
        QCOMPARE(drafts, std::vector<qint64>{14000});
        QVERIFY(!schedule.DueAt());
        // A change followed by Stop leaves nothing due and no deadline running.
        schedule.Changed();
        schedule.Stop();
        QVERIFY(!schedule.DueAt());
        QVERIFY(!schedule.Deadline()->isActive());
    }
};

QTEST_GUILESS_MAIN(TestDraftFormat)
#include "tst_draftformat.moc"
