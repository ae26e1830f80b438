// The printed proposal: the document's content and layout read back from
// its PDF by poppler's pdftotext, as a person reads the page.
#include "GuiTestMain.h"
#include "PdfText.h"
#include "Proposals.h"
#include "TestFiles.h"
#include "document/OpenProposal.h"
#include "report/ReportPdf.h"

#include <QDir>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <new>

using ProposalReport::Document;
using ProposalReport::Question;

namespace {

// A 64-character hex string, the length of a SHA-256 digest, that non-draft headers carry as the
// saved file's fingerprint; fingerprintOnEveryPage requires every fingerprint read back from the
// PDF to equal it.
const QString kHash = QStringLiteral("0123456789abcdef").repeated(4);

// Builds a question from its grid fields. A missing supplier score is stored as 0, and the
// trailing flag is true exactly when `fornecedor` is empty.
Question MakeQuestion(int fator, int numero, const QString& descricaoFator, const QString& texto,
                      int maxima, std::optional<int> fornecedor)
{
    // Because an absent score becomes 0 here, question "a2" in
    // groupsFollowTheGridOrderWithTheirSums adds nothing to its factor's supplier sum: factor A
    // gives 0 + 2 = 2.
    return Question{{fator, numero, descricaoFator, texto, maxima, fornecedor.value_or(0)},
                    !fornecedor.has_value()};
}

// Heading fields with accents, an apostrophe, an ampersand and a dash, so the read-back checks
// show that each one survives the PDF. The CNPJ is stored as bare digits and only appears
// formatted in the output.
Document Header(bool rascunho = false)
{
    Document d;
    d.entity = QStringLiteral("Prefeitura Municipal de São João d'Aliança");
    d.tenderNumber = 37;
    d.tenderYear = 2024;
    d.tenderKind = QStringLiteral("Concorrência — técnica e preço");
    d.supplierDocument = QStringLiteral("11222333000181");
    d.supplierName = QStringLiteral("Construções Ação & Irmãos Ltda.");
    d.fileName = QStringLiteral("proposta açaí.Ofertis");
    d.draft = rascunho;
    // A draft has no fingerprint: draftNoticeOnEveryPageAndNoFingerprint requires that no
    // "SHA-256" appears anywhere in its PDF.
    d.sha256 = rascunho ? QString() : kHash;
    // A fixed generation time, so the footer check in textReadsBackWhole can expect one exact
    // string.
    d.generatedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    return d;
}

// A text of more than `length` characters in words, ending in `end`.
QString LongText(int length, const QString& end)
{
    QString text;
    for (int i = 1; text.size() < length; ++i)
        text += QStringLiteral("critério%1 de avaliação ").arg(i);
    return text + end;
}

// `count` questions over factors of `perFactor` each, scores (i % 4).
std::vector<Question> ManyQuestions(int count, int perFactor)
{
    std::vector<Question> questions;
    for (int i = 0; i < count; ++i) {
        // Numbers factors from 1 in blocks of `perFactor`. With perFactor 7, i = 0..6 fall in
        // factor 1 as questions 1..7, and i = 7 starts factor 2 as question 1. Every third
        // question gets the long text, so row heights vary across a page.
        const int fator = i / perFactor + 1;
        questions.push_back(MakeQuestion(
            fator, i % perFactor + 1, QStringLiteral("Fator de avaliação número %1").arg(fator),
            i % 3 == 0 ? QStringLiteral("Questão %1 com um texto mais longo, que ocupa duas ou "
                                        "três linhas da coluna, para que as linhas da tabela "
                                        "tenham alturas diferentes umas das outras.")
                             .arg(i)
                       : QStringLiteral("Questão curta %1").arg(i),
            10, i % 4));
    }
    return questions;
}

// The lines of a page's text (layout mode) that begin a table row: a
// factor's line or a question's.
QStringList TableLines(const QString& pageText)
{
    // Anchored at the line start after indentation. A wrapped continuation line of a question's
    // text never starts with "Fator N)" or "N.M)", so only the first line of each row is kept.
    static const QRegularExpression row(QStringLiteral("^\\s*(Fator \\d+\\)|\\d+\\.\\d+\\))"));
    QStringList lines;
    for (const QString& line : pageText.split(QLatin1Char('\n')))
        if (row.match(line).hasMatch())
            lines << line.trimmed();
    return lines;
}

// The table header's first line as pdftotext lays it out ("Questão" is
// centred on the header's two lines).
const QRegularExpression kHeaderLine(QStringLiteral("^\\s*Pontuação\\s+Pontuação\\s*$"),
                                     QRegularExpression::MultilineOption);

// A device that runs out of memory once `room` bytes are written to it, as
// the PDF of a proposal too large for the memory left.
class ExhaustedDevice : public QIODevice
{
public:
    // Opened at construction, so the QPdfWriter given this device can write at once.
    explicit ExhaustedDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    // Write-only: any read fails.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        // Counts bytes across all writes. The write that would carry the total past `room_` throws
        // instead of returning a short count, and its bytes are not counted.
        if (written_ + size > room_)
            throw std::bad_alloc();
        written_ += size;
        return size;
    }

private:
    qint64 room_;
    qint64 written_ = 0;
};

} // namespace

// Each test writes its PDFs into the shared `dir` and reads them back through pdftotext. Calls
// with layout set to true keep columns on their lines, and TableLines and kHeaderLine are written
// for that form.
class TestProposalReport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Any failure to write stops the whole run with the error text, since the following checks
    // need the file. The returned path lies inside `dir`.
    QString Write(const Document& document, const QString& name)
    {
        const QString path = dir.filePath(name);
        QString error;
        if (!ProposalReport::WritePdf(document, path, &error))
            qFatal("could not write %s: %s", qPrintable(path), qPrintable(error));
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // pdftotext prints its version on the error stream, so that stream must name the program.
        // When it does not, every later test would fail, and the message says why.
        QVERIFY2(Run(QStringLiteral("pdftotext"), {QStringLiteral("-v")})
                     .error.contains(QStringLiteral("pdftotext")),
                 "poppler-utils is not installed");
    }

    void groupsFollowTheGridOrderWithTheirSums()
    {
        Document d = Header();
        // The questions are given out of order, mixing codes 1, 2 and 10. Factor code 1 also
        // appears with two descriptions.
        ProposalReport::SetQuestions(
            d, {MakeQuestion(2, 1, QStringLiteral("B"), QStringLiteral("b1"), 5, 1),
                MakeQuestion(10, 1, QStringLiteral("C"), QStringLiteral("c1"), 7, 7),
                MakeQuestion(1, 2, QStringLiteral("A"), QStringLiteral("a2"), 3, std::nullopt),
                MakeQuestion(2, 2, QStringLiteral("B"), QStringLiteral("b2"), 4, 2),
                MakeQuestion(1, 1, QStringLiteral("A"), QStringLiteral("a1"), 2, 2),
                // Same code, another description: another group, as in the grid.
                MakeQuestion(1, 3, QStringLiteral("A2"), QStringLiteral("x"), 1, 0)});
        QStringList order;
        for (const auto& f : d.factors)
            order << QString::number(f.code) + QStringLiteral(") ") + f.description;
        // The grid's order: by the text "N) description", code unit by code unit.
        QCOMPARE(order, QStringList({QStringLiteral("1) A"), QStringLiteral("1) A2"),
                                     QStringLiteral("10) C"), QStringLiteral("2) B")}));
        // Questions in table order inside their factor.
        QCOMPARE(d.factors[0].questions[0].DescricaoQuestao, QStringLiteral("a2"));
        // "a2" comes before "a1" because each question keeps its input order inside its factor,
        // not its number.
        QCOMPARE(d.factors[0].questions[1].DescricaoQuestao, QStringLiteral("a1"));
        // Factor "1) A" sums the maximums 3 + 2 = 5. Its supplier sum is 0 (a2, no score) + 2 = 2.
        QCOMPARE(d.factors[0].maximum, 5);
        QCOMPARE(d.factors[0].supplier, 2);
        // Factor "2) B" is fourth, because "10) C" sorts before "2) B" as text. Its sums are 5 + 4
        // = 9 and 1 + 2 = 3.
        QCOMPARE(d.factors[3].maximum, 9);
        QCOMPARE(d.factors[3].supplier, 3);
        // The maximums are 5 + 7 + 3 + 4 + 2 + 1 = 22, and the supplier scores are 1 + 7 + 0 + 2 +
        // 2 + 0 = 12.
        QCOMPARE(d.totalMaximum, 22);
        QCOMPARE(d.totalSupplier, 12);
        QCOMPARE(d.QuestionCount(), 6);
    }

    void supplierDocumentIsFormatted_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CNPJ digits")
            << QStringLiteral("11222333000181") << QStringLiteral("CNPJ 11.222.333/0001-81");
        QTest::newRow("CNPJ as typed")
            << QStringLiteral("11.222.333/0001-81") << QStringLiteral("CNPJ 11.222.333/0001-81");
        QTest::newRow("CPF as typed")
            << QStringLiteral("529.982.247-25") << QStringLiteral("CPF 529.982.247-25");
        QTest::newRow("CPF digits")
            << QStringLiteral("52998224725") << QStringLiteral("CPF 529.982.247-25");
        QTest::newRow("alphanumeric CNPJ")
            << QStringLiteral("12.ABC.345/01DE-35") << QStringLiteral("CNPJ 12.ABC.345/01DE-35");
        // A blank value, or one that is only the empty input mask, counts as not given.
        QTest::newRow("blank") << QString() << QStringLiteral("CPF/CNPJ não informado");
        QTest::newRow("empty mask")
            << QStringLiteral("  .   .   /    -  ") << QStringLiteral("CPF/CNPJ não informado");
        // A partly typed mask is shown as typed without a CPF or CNPJ prefix. Only its trailing
        // spaces are dropped.
        QTest::newRow("partial") << QStringLiteral("11.222.3  /    -  ")
                                 << QStringLiteral("11.222.3  /    -");
    }

    void supplierDocumentIsFormatted()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(ProposalReport::SupplierDocument(stored), shown);
    }

    void textReadsBackWhole()
    {
        Document d = Header();
        const QString longText = LongText(620, QStringLiteral("fim-do-texto-longo."));
        QVERIFY(longText.size() > 500);
        const QString multiLine = QStringLiteral(
            "Projetos de drenagem urbana já executados:\r\n- até 5 km: 5 pontos;\r\n"
            "- de 5 a 20 km: 10 pontos;\r\n- acima de 20 km de vias pavimentadas, com "
            "projeto executivo aprovado pela prefeitura e responsável técnico habilitado: "
            "15 pontos.");
        // Five questions across factors 1, 2 and 10, given out of grid order. They include a text
        // with CRLF line breaks and one of more than 500 characters.
        ProposalReport::SetQuestions(
            d,
            {MakeQuestion(2, 1, QStringLiteral("Metodologia de execução"),
                          QStringLiteral("Plano de trabalho"), 8, 6),
             // "fi" and "fl" without ligatures; an accent typed apart (NFD).
             MakeQuestion(10, 1, QStringLiteral("Sustentabilidade"),
                          QStringLiteral("Certificação de fluxos e gesta\u0303o de resi\u0301duos"),
                          4, 4),
             MakeQuestion(1, 1, QStringLiteral("Capacidade técnico-operacional"), multiLine, 15,
                          10),
             MakeQuestion(1, 2, QStringLiteral("Capacidade técnico-operacional"), longText, 20, 3),
             MakeQuestion(2, 2, QStringLiteral("Metodologia de execução"),
                          QStringLiteral("Cronograma físico"), 5, 1)});
        const QString pdf = Write(d, QStringLiteral("readback.pdf"));
        const int pages = PdfPages(pdf);
        QVERIFY(pages >= 1);
        const QString text = PdfText(pdf);
        // Both the page text and the expected strings go through Squeezed, so a match does not
        // depend on where the layout broke the lines.
        const QString flat = Squeezed(text);

        // The heading, accents intact.
        QVERIFY(flat.contains(QStringLiteral("Proposta técnica")));
        QVERIFY(flat.contains(QStringLiteral("Prefeitura Municipal de São João d'Aliança")));
        QVERIFY(flat.contains(QStringLiteral("Licitação nº 37/2024")));
        QVERIFY(flat.contains(QStringLiteral("Concorrência — técnica e preço")));
        QVERIFY(flat.contains(QStringLiteral("Construções Ação & Irmãos Ltda.")));
        QVERIFY(flat.contains(QStringLiteral("CNPJ 11.222.333/0001-81")));

        // Every factor line, in the grid's order.
        const QStringList fatores = {QStringLiteral("Fator 1) Capacidade técnico-operacional"),
                                     QStringLiteral("Fator 10) Sustentabilidade"),
                                     QStringLiteral("Fator 2) Metodologia de execução")};
        // Starting at -1, each factor must be found after the one before. A missing factor gives
        // -1 and fails, and so does a factor found out of order.
        qsizetype at = -1;
        for (const QString& fator : fatores) {
            const qsizetype found = flat.indexOf(fator);
            QVERIFY2(found > at, qPrintable(fator));
            at = found;
        }

        // The question that spans several lines, and the one of over 500
        // characters, whole.
        QVERIFY(flat.contains(QStringLiteral("1.1) ") + Squeezed(multiLine)));
        QVERIFY(flat.contains(QStringLiteral("1.2) ") + Squeezed(longText)));
        // More than 20 line breaks show that the long texts were wrapped over several lines rather
        // than set on one line.
        QVERIFY(text.count(QLatin1Char('\n')) > 20);
        // The text typed with combining accents must read back in its precomposed spelling.
        QVERIFY(flat.contains(QStringLiteral("10.1) Certificação de fluxos e gestão de resíduos")));
        // U+FB01 and U+FB02 are the "fi" and "fl" ligature characters. Their absence shows that
        // those letter pairs read back as separate letters.
        QVERIFY(!text.contains(QChar(0xFB01)));
        QVERIFY(!text.contains(QChar(0xFB02)));

        // Sums and totals, on their lines.
        const QString layout = PdfText(pdf, 0, 0, true);
        // Patterns are anchored per line (MultilineOption), so a sum only matches when it is
        // printed on the same line as its label.
        const auto hasLine = [&layout](const QString& pattern) {
            return QRegularExpression(pattern, QRegularExpression::MultilineOption)
                .match(layout)
                .hasMatch();
        };
        // Factor 1 sums 15 + 20 = 35 maximum and 10 + 3 = 13 supplier. Factor 2 sums 8 + 5 = 13
        // and 6 + 1 = 7.
        QVERIFY(hasLine(
            QStringLiteral("^\\s*Fator 1\\) Capacidade técnico-operacional\\s+35\\s+13\\s*$")));
        QVERIFY(hasLine(QStringLiteral("^\\s*Fator 10\\) Sustentabilidade\\s+4\\s+4\\s*$")));
        QVERIFY(hasLine(QStringLiteral("^\\s*Fator 2\\) Metodologia de execução\\s+13\\s+7\\s*$")));
        QVERIFY(hasLine(QStringLiteral("^\\s*2\\.1\\) Plano de trabalho\\s+8\\s+6\\s*$")));
        // The totals are 35 + 4 + 13 = 52 and 13 + 4 + 7 = 24.
        QVERIFY(hasLine(QStringLiteral("^\\s*Pontuação máxima total\\s+52\\s*$")));
        QVERIFY(hasLine(QStringLiteral("^\\s*Pontuação total do fornecedor\\s+24\\s*$")));

        // The footer.
        QVERIFY(flat.contains(QStringLiteral("Página 1 de %1").arg(pages)));
        QVERIFY(flat.contains(QStringLiteral("Arquivo: proposta açaí.Ofertis")));
        QVERIFY(flat.contains(QStringLiteral("Gerado em 05/03/2026 às 14:07")));
    }

    void headerRepeatsOnEveryPage()
    {
        Document d = Header();
        // 400 questions, seven per factor, which needs at least four pages.
        ProposalReport::SetQuestions(d, ManyQuestions(400, 7));
        const QString pdf = Write(d, QStringLiteral("long.pdf"));
        const int pages = PdfPages(pdf);
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        const QString layout = PdfText(pdf, 0, 0, true);
        int headers = 0;
        // Counts the header's first line across the whole document, to compare with the number of
        // pages that hold table rows.
        for (auto it = kHeaderLine.globalMatch(layout); it.hasNext(); it.next())
            ++headers;
        // Every page with rows of the table has the header once (the last
        // page may hold the signature alone).
        int withRows = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfText(pdf, page, page, true);
            if (!TableLines(text).isEmpty()) {
                ++withRows;
                // Each page with rows must carry the header itself, not only the first page.
                QVERIFY2(kHeaderLine.match(text).hasMatch(), qPrintable(QString::number(page)));
            }
            QVERIFY(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(pages)));
        }
        // At most one page, the last, may lack rows.
        QVERIFY(withRows >= pages - 1);
        // Equal counts mean that no page repeats the header, and that none with rows lacks it.
        QCOMPARE(headers, withRows);
        // Every question is there once.
        const QString flat = Squeezed(layout);
        // Samples the first two, a middle and the last two questions. Either wording is accepted,
        // since questions with i % 3 == 0 use the long text.
        for (const int i : {0, 1, 199, 398, 399})
            QVERIFY(flat.contains(QStringLiteral("Questão curta %1").arg(i)) ||
                    flat.contains(QStringLiteral("Questão %1 com").arg(i)));
    }

    void aGroupNeverStartsOnTheLastLineOfAPage()
    {
        // Factors of 1 to 4 questions, so that group lines fall at every
        // height of a page in one of the documents.
        for (const int perFactor : {1, 2, 3, 4}) {
            Document d = Header();
            ProposalReport::SetQuestions(d, ManyQuestions(160, perFactor));
            const QString pdf = Write(d, QStringLiteral("groups%1.pdf").arg(perFactor));
            const int pages = PdfPages(pdf);
            QVERIFY(pages >= 2);
            for (int page = 1; page <= pages; ++page) {
                const QStringList rows = TableLines(PdfText(pdf, page, page, true));
                if (rows.isEmpty())
                    continue;
                // The last row of a page must not be a factor line. A factor's heading must share
                // its page with at least its first question.
                QVERIFY2(!rows.back().startsWith(QStringLiteral("Fator ")),
                         qPrintable(QStringLiteral("page %1: %2").arg(page).arg(rows.back())));
            }
        }
    }

    void aQuestionLongerThanAPageGoesOnTheNext()
    {
        Document d = Header();
        // Over 12,000 characters, more than one page can hold, with an end marker to show that
        // nothing after the break is lost.
        const QString huge = LongText(12000, QStringLiteral("último-trecho."));
        ProposalReport::SetQuestions(
            d, {MakeQuestion(1, 1, QStringLiteral("Único"), QStringLiteral("Curta"), 1, 1),
                MakeQuestion(1, 2, QStringLiteral("Único"), huge, 2, 1),
                MakeQuestion(1, 3, QStringLiteral("Único"), QStringLiteral("Depois"), 3, 0)});
        const QString pdf = Write(d, QStringLiteral("huge.pdf"));
        const int pages = PdfPages(pdf);
        QVERIFY(pages >= 3);
        // The text is whole once the footers and repeated headers are taken out.
        QString body;
        for (int page = 1; page <= pages; ++page) {
            // Plain (non-layout) text is used here. Only the lines with the filler word, the end
            // marker or the row's start are kept, which drops footers and repeated headers that
            // would otherwise split the text.
            for (const QString& line : PdfText(pdf, page, page).split(QLatin1Char('\n'))) {
                if (line.contains(QStringLiteral("critério")) ||
                    line.contains(QStringLiteral("último-trecho")) ||
                    line.startsWith(QStringLiteral("1.2)")))
                    body += line + QLatin1Char(' ');
            }
        }
        // The whole text must follow its number, in order, across at least three pages.
        QVERIFY(Squeezed(body).contains(QStringLiteral("1.2) ") + Squeezed(huge)));
    }

    void fingerprintOnEveryPage()
    {
        Document d = Header();
        ProposalReport::SetQuestions(d, ManyQuestions(150, 5));
        const QString pdf = Write(d, QStringLiteral("fingerprint.pdf"));
        const int pages = PdfPages(pdf);
        QVERIFY(pages >= 2);
        const QString text = PdfText(pdf);
        // The count expects one fingerprint in page 1's heading plus one in every page's footer.
        const QStringList found = Fingerprints(text);
        // Page 1's heading and every page's footer.
        QCOMPARE(found.size(), pages + 1);
        for (const QString& hash : found)
            QCOMPARE(hash, kHash);
        QVERIFY(Squeezed(text).contains(QStringLiteral("SHA-256 do arquivo salvo: ") + kHash));
        QVERIFY(!text.contains(QStringLiteral("RASCUNHO")));
    }

    void draftNoticeOnEveryPageAndNoFingerprint()
    {
        Document d = Header(true);
        ProposalReport::SetQuestions(d, ManyQuestions(150, 5));
        const QString pdf = Write(d, QStringLiteral("draft.pdf"));
        const int pages = PdfPages(pdf);
        QVERIFY(pages >= 2);
        // The notice is compared in squeezed form, because the page may wrap it over lines.
        const QString notice = Squeezed(QString::fromUtf8(ProposalReport::kDraftNotice));
        for (int page = 1; page <= pages; ++page) {
            const QString text = Squeezed(PdfText(pdf, page, page));
            QVERIFY2(text.contains(notice), qPrintable(QString::number(page)));
        }
        const QString text = PdfText(pdf);
        QVERIFY(Fingerprints(text).isEmpty());
        QVERIFY(!text.contains(QStringLiteral("SHA-256")));
    }

    void emptyProposalHasItsTotals()
    {
        Document d = Header();
        // With no questions there are no factors, yet the PDF still has one page with zero totals
        // and its footer.
        ProposalReport::SetQuestions(d, {});
        const QString pdf = Write(d, QStringLiteral("empty.pdf"));
        QCOMPARE(PdfPages(pdf), 1);
        const QString layout = PdfText(pdf, 0, 0, true);
        QVERIFY(layout.contains(QRegularExpression(QStringLiteral("Pontuação máxima total\\s+0"))));
        QVERIFY(Squeezed(layout).contains(QStringLiteral("Página 1 de 1")));
    }

    // The fingerprint the record prints is the file's sha256sum.
    void fileFingerprintEqualsSha256sum()
    {
        const QString path = dir.filePath(QStringLiteral("bytes.Ofertis"));
        TvxLicitacaoTecnicaProposta model;
        model.Dados() = EveryMemberDistinct();
        // Saves a model whose members all differ, so that the file's bytes are concrete. The
        // digest is then taken by the external tool.
        QVERIFY2(model.SalvarArquivoJSON(path), qPrintable(model.ErrorString()));
        const ProgramResult sum = Run(QStringLiteral("sha256sum"), {path});
        QVERIFY2(sum.ok, qPrintable(sum.error));
        // sha256sum prints the 64-character hex digest before the file name, so only those
        // characters are kept.
        const QString expected = QString::fromLatin1(sum.out.left(64));
        OpenProposal proposal;
        QVERIFY(proposal.Open(path));
        QCOMPARE(ProposalReport::Of(proposal).sha256, expected);
        // Opening a path that does not exist must fail and leave an error text.
        OpenProposal none;
        QVERIFY(!none.Open(dir.filePath(QStringLiteral("none"))));
        QVERIFY(!none.ErrorString().isEmpty());
    }

    void nothingHalfWrittenIsLeft()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("saida.pdf"));
        // A file already sits at the target path. A failed write must leave it as it was.
        WriteAll(path, QByteArrayLiteral("older file"));
        Document d = Header();
        ProposalReport::SetQuestions(d, ManyQuestions(300, 5));
        QString error;
        {
            const FileSizeLimit full(4096);
            QVERIFY(!ProposalReport::WritePdf(d, path, &error));
        }
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadAll(path), QByteArrayLiteral("older file"));
        // Hidden files are listed too, so no partial or temporary file may be left beside the old
        // one.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("saida.pdf")});

        error.clear();
        // A path in a directory that does not exist fails, and so does a path that is itself a
        // directory. Neither may leave a file behind.
        QVERIFY(
            !ProposalReport::WritePdf(d, folder.filePath(QStringLiteral("no/such.pdf")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ProposalReport::WritePdf(d, folder.path(), &error));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("saida.pdf")});

        // A complete write replaces it.
        QVERIFY(ProposalReport::WritePdf(d, path, &error));
        // The replacement must be a complete PDF, from its "%PDF-" start to its "%%EOF" end.
        QVERIFY(ReadAll(path).startsWith("%PDF-"));
        QVERIFY(ReadAll(path).trimmed().endsWith("%%EOF"));
    }

    // A word of a million letters: laid out a chunk at a time, so in time
    // linear in its length, and cut where no proposal's text reaches, saying
    // so; every line stays within the column.
    void anEndlessWordIsCutAndBroken()
    {
        Document d = Header();
        // One million letters with no space, then "FIM". The cut must fall before "FIM".
        const QString word = QStringLiteral("abcdefghij").repeated(100000) + QStringLiteral("FIM");
        ProposalReport::SetQuestions(
            d, {MakeQuestion(1, 1, QStringLiteral("Fator"), word, 10, 5),
                MakeQuestion(1, 2, QStringLiteral("Fator"), QStringLiteral("Seguinte"), 10, 5)});
        const QString path = Write(d, QStringLiteral("palavra.pdf"));
        const QString text = Squeezed(PdfText(path));
        QVERIFY(text.contains(QStringLiteral("(texto cortado: passa de 65.600 caracteres)")));
        QVERIFY(!text.contains(QStringLiteral("FIM")));
        // The next question still prints after the cut text.
        QVERIFY(text.contains(QStringLiteral("1.2) Seguinte")));
        // 65,600 characters: all of them on the pages, none dropped.
        QString letters = PdfText(path);
        // Only the letters a to j are kept. Other words on the pages also contain some of these
        // letters, so the check is at least 65,600 rather than exactly 65,600.
        letters.remove(QRegularExpression(QStringLiteral("[^a-j]")));
        QVERIFY2(letters.size() >= 65600, qPrintable(QString::number(letters.size())));
    }

    // Memory running out while the pages are painted, and again when the
    // painter ends them: raised to the caller, who refuses the proposal as
    // too large, rather than ending the program from a destructor.
    void memoryRunningOutWhilePaintingIsRaised()
    {
#ifdef __SANITIZE_ADDRESS__
        // Under AddressSanitizer the abandoned painter's memory is reported as a leak, so the test
        // does not run there.
        QSKIP("the painter given up on stays allocated, which the leak check reports");
#endif
        Document d = Header();
        ProposalReport::SetQuestions(d, ManyQuestions(600, 5));
        // Room for 100,000 bytes, well below what 600 questions need, so painting exhausts the
        // device.
        ExhaustedDevice device(100000);
        bool raised = false;
        {
            QPdfWriter writer(&device);
            ProposalReport::SetUpPage(writer);
            try {
                // The bad_alloc thrown by the device must pass out of Render to this catch.
                ProposalReport::Render(d, writer);
            } catch (const std::bad_alloc&) {
                raised = true;
            }
        }
        QVERIFY(raised);
    }
};

OFERTIS_GUI_TEST_MAIN(TestProposalReport)
#include "tst_proposalreport.moc"
