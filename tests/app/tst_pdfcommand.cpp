// `ofertis --pdf PROPOSTA.Ofertis SAIDA.pdf`: the program itself run without
// a display; its exit codes, its messages, and nothing half-written left at
// the output path.
#include "DamagedFiles.h"
#include "GuiTestMain.h"
#include "HeadlessRun.h"
#include "PdfText.h"
#include "ShownTime.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/CommandLine.h"
#include "app/PdfCommand.h"
#include "model/ProposalSettings.h"

#include <QCoreApplication>
#include <QDir>

using namespace window;
using headless::Ofertis;
using headless::Outcome;
using headless::Program;

namespace {

QString Sha256sum(const QString& path)
{
    // Keeps the first 64 characters of sha256sum's output, which are the hex digest before the
    // file name, and returns an empty string if the tool fails.
    const ProgramResult result = Run(QStringLiteral("sha256sum"), {path});
    return result.ok ? QString::fromLatin1(result.out.left(64)) : QString();
}

QStringList FilesIn(const QString& folder)
{
    // Lists files, folders and hidden entries by name, so a leftover temporary file or folder of
    // any kind changes the listing.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestPdfCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString WriteProposal(const QString& folder, const QString& name, int perFactor = 2)
    {
        // Builds three factors through FillThreeFactors with perFactor, adds a supplier with a CPF
        // and an accented name, saves the proposal at folder/name and returns what SaveProposal
        // returns.
        const QString path = QDir(folder).filePath(name);
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p, perFactor);
        p.DocumentoFornecedor = QStringLiteral("529.982.247-25");
        p.NomeFornecedor = QStringLiteral("Fornecedora Çédula");
        return SaveProposal(path, p);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Writing and reading proposals depends on the settings' password, so the cases cannot run
        // without a settings file.
        QVERIFY2(!ProposalSettings::Load().password.isEmpty(), "no settings file");
        // The headless cases start the program built beside the test binary, so it must exist and
        // be executable.
        QVERIFY2(QFileInfo(Program()).isExecutable(), qPrintable(Program()));
    }

    void commandLineReadsPdf()
    {
        const CommandLine line =
            CommandLine::Parse({QStringLiteral("ofertis"), QStringLiteral("--pdf"),
                                QStringLiteral("a.Ofertis"), QStringLiteral("b.pdf")});
        QVERIFY(line.action == CommandLine::Action::Pdf);
        QCOMPARE(line.file, QStringLiteral("a.Ofertis"));
        QCOMPARE(line.output, QStringLiteral("b.pdf"));
        // Each of these lines is invalid: too few or too many paths after --pdf, or an empty
        // proposal path.
        for (const QStringList& wrong :
             {QStringList{QStringLiteral("ofertis"), QStringLiteral("--pdf")},
              QStringList{QStringLiteral("ofertis"), QStringLiteral("--pdf"), QStringLiteral("a")},
              QStringList{QStringLiteral("ofertis"), QStringLiteral("--pdf"), QStringLiteral("a"),
                          QStringLiteral("b"), QStringLiteral("c")},
              QStringList{QStringLiteral("ofertis"), QStringLiteral("--pdf"), QString(),
                          QStringLiteral("b")}})
            QVERIFY(!CommandLine::Parse(wrong).valid());
        QVERIFY(CommandLine::Usage().contains(
            QStringLiteral("ofertis --pdf PROPOSTA.Ofertis SAIDA.pdf")));
    }

    void validFileWithoutADisplay()
    {
        QTemporaryDir folder;
        // Accented file names check that non-ASCII paths survive the command line and reach the
        // PDF text.
        const QString proposal = WriteProposal(folder.path(), QStringLiteral("válida.Ofertis"), 30);
        const QString pdf = folder.filePath(QStringLiteral("saída.pdf"));
        // The times taken just before and after the run bound the generation time printed in the
        // PDF.
        const QDateTime before = QDateTime::currentDateTime();
        const Outcome outcome = Ofertis({QStringLiteral("--pdf"), proposal, pdf});
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(outcome.code, 0);
        QVERIFY2(outcome.err.isEmpty(), qPrintable(outcome.err));
        QVERIFY(outcome.out.isEmpty());
        // Only the proposal and the new PDF remain, so no temporary or partial file is left beside
        // them.
        QCOMPARE(FilesIn(folder.path()),
                 QStringList({QStringLiteral("saída.pdf"), QStringLiteral("válida.Ofertis")}));
        QVERIFY(ReadAll(pdf).startsWith("%PDF-"));

        const int pages = PdfPages(pdf);
        QVERIFY(pages >= 2);
        const QString text = PdfText(pdf);
        const QString flat = Squeezed(text);
        QVERIFY(flat.contains(QStringLiteral("Prefeitura Municipal de Exemplo")));
        QVERIFY(flat.contains(QStringLiteral("Fornecedora Çédula")));
        QVERIFY(flat.contains(QStringLiteral("CPF 529.982.247-25")));
        // The footer numbers each page against the total, so the count from PdfPages must appear
        // in it.
        QVERIFY(flat.contains(QStringLiteral("Página 1 de %1").arg(pages)));
        QVERIFY(flat.contains(QStringLiteral("Arquivo: válida.Ofertis")));
        // When it was made, in the machine's time zone.
        QVERIFY2(ShownBetween(ShownTime(flat, QStringLiteral("Gerado em "),
                                        QStringLiteral("dd/MM/yyyy 'às' HH:mm")),
                              before, after, 60),
                 qPrintable(flat));
        const QStringList found = Fingerprints(text);
        // The proposal's hash is found once per page plus once more, and every occurrence must
        // equal sha256sum of the file on disk.
        QCOMPARE(found.size(), pages + 1);
        for (const QString& hash : found)
            QCOMPARE(hash, Sha256sum(proposal));

        // The same in process.
        const QString again = folder.filePath(QStringLiteral("de novo.pdf"));
        // Export gives the same exit code as the command, here 0, without starting a process, and
        // makes as many pages.
        QCOMPARE(PdfCommand::Export(proposal, again), 0);
        QCOMPARE(PdfPages(again), pages);
    }

    void theExampleProposal()
    {
        const QString example =
            QCoreApplication::applicationDirPath() + QStringLiteral("/exemplo.Ofertis");
        // Skipped rather than failed when the build has not produced the example file.
        if (!QFileInfo::exists(example))
            QSKIP("the example proposal is not built");
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("exemplo.pdf"));
        QCOMPARE(Ofertis({QStringLiteral("--pdf"), example, pdf}).code, 0);
        const QString flat = Squeezed(PdfText(pdf));
        QVERIFY(flat.contains(QStringLiteral("Prefeitura Municipal de Vale Verde do Sul")));
        QVERIFY(flat.contains(QStringLiteral("Licitação nº 12/2024")));
        // The example file's own hash must be among the fingerprints printed.
        QVERIFY(Fingerprints(flat).contains(Sha256sum(example)));
    }

    void aFileThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cause");
        // Every open failure begins with this two-line message and a newline; except for a newer
        // file, a one-line cause follows.
        const QString open = QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON\n");
        QTest::newRow("wrong password")
            << QStringLiteral("password") << open << QStringLiteral("foi gravado com outra senha");
        // For "missing" nothing is written, so the path does not exist when the program runs.
        QTest::newRow("missing") << QStringLiteral("missing") << open
                                 << QStringLiteral("não existe");
        QTest::newRow("not a proposal")
            << QStringLiteral("text") << open << QStringLiteral("não é um arquivo de proposta");
        QTest::newRow("newer version")
            << QStringLiteral("newer")
            << QStringLiteral("Ofertis desatualizado.\nBaixe o Ofertis atualizado no site da "
                              "Vertaluz Sistemas!\n")
            << QString();
    }

    void aFileThatCannotBeOpened()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, cause);
        QTemporaryDir folder;
        const QString proposal = folder.filePath(QStringLiteral("proposta.Ofertis"));
        TvxLicitacaoTecnicaProposta_Dados questions;
        FillThreeFactors(questions);
        if (kind == QStringLiteral("password")) {
            MakeDamaged(Damage::OtherPassword, proposal, questions);
        } else if (kind == QStringLiteral("text")) {
            MakeDamaged(Damage::PlainText, proposal, questions);
        } else if (kind == QStringLiteral("newer")) {
            Proposta p;
            FillThreeFactors(p);
            // A version field above what the program reads gives the outdated message alone, with
            // no cause line.
            p.Versao = 99;
            QVERIFY(Write(proposal, p));
        }
        const QStringList before = FilesIn(folder.path());
        const QString pdf = folder.filePath(QStringLiteral("saida.pdf"));
        const Outcome outcome = Ofertis({QStringLiteral("--pdf"), proposal, pdf});
        // Every kind of unreadable proposal exits with 1, while a wrong command line exits with 2.
        QCOMPARE(outcome.code, 1);
        // The main text, then the cause on one line, as in the window's box.
        if (cause.isEmpty()) {
            QCOMPARE(outcome.err, message);
        } else {
            QVERIFY2(outcome.err.startsWith(message), qPrintable(outcome.err));
            // Whatever follows the fixed message is the cause, which must hold the expected phrase
            // on exactly one line ending in a newline.
            const QString why = outcome.err.mid(message.size());
            QVERIFY2(why.contains(cause) && why.endsWith(QLatin1Char('\n')) &&
                         why.count(QLatin1Char('\n')) == 1,
                     qPrintable(outcome.err));
        }
        QVERIFY(outcome.out.isEmpty());
        // No PDF appears and the folder lists exactly as before the run, so a failed open leaves
        // nothing behind.
        QVERIFY(!QFileInfo::exists(pdf));
        QCOMPARE(FilesIn(folder.path()), before);
    }

    void anOutputThatCannotBeWritten()
    {
        QTemporaryDir folder;
        const QString proposal = WriteProposal(folder.path(), QStringLiteral("p.Ofertis"), 60);
        const QByteArray proposalBytes = ReadAll(proposal);

        // A folder that does not exist.
        Outcome outcome = Ofertis({QStringLiteral("--pdf"), proposal,
                                   folder.filePath(QStringLiteral("não existe/saida.pdf"))});
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.startsWith(QStringLiteral("Não foi possível gravar o PDF em ")),
                 qPrintable(outcome.err));
        // The command does not create the missing folder.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("não existe"))));

        // A folder in the output's place.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("pasta.pdf")));
        outcome = Ofertis(
            {QStringLiteral("--pdf"), proposal, folder.filePath(QStringLiteral("pasta.pdf"))});
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.startsWith(QStringLiteral("Não foi possível gravar o PDF em ")),
                 qPrintable(outcome.err));
        // The folder in the way is left as a folder, not replaced by a file.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("pasta.pdf"))).isDir());

        // The proposal itself.
        outcome = Ofertis({QStringLiteral("--pdf"), proposal, proposal});
        // Naming the proposal as the output fails, and the proposal keeps its exact bytes.
        QCOMPARE(outcome.code, 1);
        QCOMPARE(ReadAll(proposal), proposalBytes);

        // A disk that fills up midway: the earlier file stays as it was,
        // and no temporary file is left beside it.
        const QString pdf = folder.filePath(QStringLiteral("saida.pdf"));
        WriteAll(pdf, QByteArrayLiteral("PDF anterior"));
        const QStringList before = FilesIn(folder.path());
        {
            // Inherited by the program: its writes fail past 8 KiB.
            const FileSizeLimit full(8192);
            outcome = Ofertis({QStringLiteral("--pdf"), proposal, pdf});
        }
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.startsWith(QStringLiteral("Não foi possível gravar o PDF em ")),
                 qPrintable(outcome.err));
        // The earlier content survives byte for byte, and the listing matches the one taken
        // before, so no partial or temporary file remains.
        QCOMPARE(ReadAll(pdf), QByteArrayLiteral("PDF anterior"));
        QCOMPARE(FilesIn(folder.path()), before);
        QCOMPARE(ReadAll(proposal), proposalBytes);
    }

    // Qt's own reason would be English ("Unknown error", "File too large").
    void aFullDiskIsSaidInPortuguese()
    {
        QTemporaryDir folder;
        // With 60 per factor the PDF grows past the 8 KiB limit set below, which is what makes the
        // write fail.
        const QString proposal = WriteProposal(folder.path(), QStringLiteral("p.Ofertis"), 60);
        const QString pdf = folder.filePath(QStringLiteral("saida.pdf"));
        Outcome outcome;
        {
            const FileSizeLimit full(8192);
            outcome = Ofertis({QStringLiteral("--pdf"), proposal, pdf});
        }
        QCOMPARE(outcome.code, 1);
        // The reason for the size limit is given in Portuguese after the path and a colon, and
        // ends with a single newline.
        QCOMPARE(outcome.err, QStringLiteral("Não foi possível gravar o PDF em %1: o arquivo "
                                             "passaria do tamanho máximo permitido\n")
                                  .arg(pdf));
        outcome = Ofertis({QStringLiteral("--pdf"), proposal,
                           folder.filePath(QStringLiteral("não existe/saida.pdf"))});
        // For a missing folder, the reason names that folder in double quotes.
        QCOMPARE(outcome.err, QStringLiteral("Não foi possível gravar o PDF em %1: a pasta \"%2\" "
                                             "não existe\n")
                                  .arg(folder.filePath(QStringLiteral("não existe/saida.pdf")),
                                       folder.filePath(QStringLiteral("não existe"))));
    }

    void aWrongCommandLineGetsTheUsage()
    {
        // Each of these lists is rejected before any file is touched: exit code 2 and the usage
        // text on standard error, whether the count is wrong or an unknown option is given.
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("--pdf")},
              QStringList{QStringLiteral("--pdf"), QStringLiteral("a.Ofertis")},
              QStringList{QStringLiteral("--pdf"), QStringLiteral("a.Ofertis"),
                          QStringLiteral("b.pdf"), QStringLiteral("c.pdf")},
              QStringList{QStringLiteral("--pdf"), QStringLiteral("--nao-existe"),
                          QStringLiteral("a.Ofertis"), QStringLiteral("b.pdf")}}) {
            const Outcome outcome = Ofertis(arguments);
            QCOMPARE(outcome.code, 2);
            QVERIFY(outcome.err.contains(QStringLiteral("Uso: ofertis")));
            QVERIFY(outcome.err.contains(QStringLiteral("--pdf PROPOSTA.Ofertis SAIDA.pdf")));
        }
    }
};

OFERTIS_GUI_TEST_MAIN(TestPdfCommand)
#include "tst_pdfcommand.moc"
