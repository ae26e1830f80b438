// The printed record's long texts and its limits: every text whole, within
// the page's frame and never over the footer (each word read back with its
// box by pdftotext -bbox, against the layout's own geometry); the page limit
// refusing a record before anything is painted; the memory running out in
// the print preview said in Portuguese.
#include "GuiTestMain.h"
#include "PdfText.h"
#include "ScriptedMessageBox.h"
#include "TestFiles.h"
#include "report/ReportLayout.h"
#include "report/ReportPdf.h"
#include "report/ReportPrinting.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <new>

using ProposalReport::Document;
using ProposalReport::Question;

Q_DECLARE_METATYPE(ProposalReport::Document)

namespace {

const QString kHash = QStringLiteral("0123456789abcdef").repeated(4);
const QString kGenerated = QStringLiteral("05/03/2026 às 14:07");

Question MakeQuestion(int fator, int numero, const QString& descricaoFator, const QString& texto,
                      int maxima = 10, int fornecedor = 5)
{
    return Question{{fator, numero, descricaoFator, texto, maxima, fornecedor}, false};
}

Document Header()
{
    Document d;
    d.entity = QStringLiteral("Prefeitura Municipal de São João d'Aliança");
    d.tenderNumber = 37;
    d.tenderYear = 2024;
    d.tenderKind = QStringLiteral("Concorrência — técnica e preço");
    d.supplierDocument = QStringLiteral("11222333000181");
    d.supplierName = QStringLiteral("Construções Ação & Irmãos Ltda.");
    d.fileName = QStringLiteral("proposta açaí.Ofertis");
    d.sha256 = kHash;
    d.generatedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    ProposalReport::SetQuestions(
        d, {MakeQuestion(1, 1, QStringLiteral("Capacidade técnica"), QStringLiteral("Atestados")),
            MakeQuestion(1, 2, QStringLiteral("Capacidade técnica"), QStringLiteral("Equipe"))});
    return d;
}

// A text of exactly `length` characters in words of one to twelve letters,
// accents among them, each text its own (by `seed`).
QString Words(int length, quint32 seed)
{
    static const QStringList words = {
        QStringLiteral("a"),         QStringLiteral("de"),         QStringLiteral("ação"),
        QStringLiteral("técnica"),   QStringLiteral("proposta"),   QStringLiteral("execução"),
        QStringLiteral("critérios"), QStringLiteral("engenharia"), QStringLiteral("qualificação"),
    };
    QString text;
    for (quint32 i = seed; text.size() < length; i = i * 1103515245u + 12345u)
        text += words[qsizetype((i >> 16) % quint32(words.size()))] + QLatin1Char(' ');
    text.truncate(length - 3);
    return text + QStringLiteral("FIM");
}

// A text of `length` letters without a break opportunity.
QString Unbroken(int length)
{
    QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(length / 26 + 1);
    text.truncate(length - 3);
    return text + QStringLiteral("FIM");
}

QString NoSpaces(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

struct Word
{
    QString text;
    QRectF box;
};

// Every page's words with their boxes, in points from the page's top left.
std::vector<std::vector<Word>> PdfWords(const QString& pdf)
{
    const ProgramResult result =
        Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-enc"),
                                          QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    std::vector<std::vector<Word>> pages;
    if (!result.ok) {
        QTest::qFail(qPrintable(QStringLiteral("pdftotext: ") + result.error), __FILE__, __LINE__);
        return pages;
    }
    QXmlStreamReader xml(result.out);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            pages.emplace_back();
        } else if (xml.name() == QLatin1String("word") && !pages.empty()) {
            const QXmlStreamAttributes a = xml.attributes();
            const auto at = [&a](const char* name) {
                return a.value(QLatin1String(name)).toDouble();
            };
            const QPointF topLeft(at("xMin"), at("yMin"));
            const QPointF bottomRight(at("xMax"), at("yMax"));
            pages.back().push_back(Word{xml.readElementText(), QRectF(topLeft, bottomRight)});
        }
    }
    if (xml.hasError())
        QTest::qFail(qPrintable(xml.errorString()), __FILE__, __LINE__);
    return pages;
}

// The words of a record read back: the body's (without the running heads,
// the table's header and its numbers), and each page's footer.
struct Record
{
    QString body; // without white space
    QStringList footers;
};

// Reads the record back, checking that every word lies within the page's
// frame and none crosses the footer's top; `why` says where one does.
Record ReadBack(const QString& pdf, const ProposalReport::PdfGeometry& geometry, QString* why)
{
    constexpr double kTolerance = 0.5; // points
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    // The table's header, repeated on its pages.
    static const QStringList header = {QStringLiteral("Questão"), QStringLiteral("Pontuação"),
                                       QStringLiteral("máxima"), QStringLiteral("fornecedor")};
    const QRectF frame = geometry.frame.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
    Record record;
    const std::vector<std::vector<Word>> pages = PdfWords(pdf);
    if (static_cast<int>(pages.size()) != geometry.pages)
        *why = QStringLiteral("%1 pages, %2 laid out").arg(pages.size()).arg(geometry.pages);
    for (size_t p = 0; p < pages.size(); ++p) {
        // In reading order: line by line, each from the left (pdftotext's
        // own order takes a row's short lines for a column of their own).
        std::vector<Word> words = pages[p];
        std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            return a.box.top() < b.box.top() ||
                   (a.box.top() == b.box.top() && a.box.left() < b.box.left());
        });
        QString footer;
        for (const Word& word : words) {
            const auto fail = [&](const char* what) {
                if (why->isEmpty())
                    *why = QStringLiteral("%1, page %2: \"%3\" at %4,%5-%6,%7")
                               .arg(QLatin1String(what))
                               .arg(p + 1)
                               .arg(word.text.left(40))
                               .arg(word.box.left())
                               .arg(word.box.top())
                               .arg(word.box.right())
                               .arg(word.box.bottom());
            };
            if (!frame.contains(word.box))
                fail("outside the frame");
            if (word.box.top() >= geometry.footerTop)
                footer += word.text;
            else if (word.box.bottom() > geometry.footerTop)
                fail("over the footer");
            else if ((p == 0 || word.box.center().y() > geometry.bodyTop) &&
                     !(word.box.left() >= geometry.numbersLeft &&
                       number.match(word.text).hasMatch()) &&
                     !header.contains(word.text))
                record.body += word.text;
        }
        record.footers << footer;
    }
    return record;
}

// The footer of page `page` of `pages`, without white space.
QString Footer(const Document& d, int page, int pages, const QString& signature)
{
    QString footer = QStringLiteral("Arquivo: %1 · Gerado em %2").arg(d.fileName, kGenerated) +
                     QStringLiteral("Página %1 de %2").arg(page).arg(pages) +
                     (d.draft ? QStringLiteral("RASCUNHO: difere do arquivo salvo")
                              : QStringLiteral("SHA-256 do arquivo salvo: ") + kHash) +
                     signature;
    return NoSpaces(footer);
}

// Shows the print preview of `d` and returns the boxes it led to; a dialog
// still open after 20 s is closed.
QList<ScriptedMessageBox::Box> PreviewBoxes(const Document& d)
{
    ScriptedMessageBox boxes;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    watchdog.start(20000);
    try {
        ReportPrinting::Preview(nullptr, d);
    } catch (const EAbort&) {
        // Said in a box, then the action is ended.
    }
    return boxes.boxes();
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(Run(QStringLiteral("pdftotext"), {QStringLiteral("-v")})
                     .error.contains(QStringLiteral("pdftotext")),
                 "poppler-utils is not installed");
    }

    void cleanup() { ProposalReport::SetLayoutHooks({}); }

    // Texts at the proposal's 65,536-character cap, in words and without a
    // break opportunity, in every place of the record: each one whole in the
    // body (`times` times, or in every page's footer), wrapped within the
    // page, over as many pages as it takes, never over the footer.
    void everyTextPrintsWholeWithinTheFrame_data()
    {
        QTest::addColumn<Document>("document");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("footer"); // the signature's line in every footer

        const QString words = Words(65536, 1);
        const QString unbroken = Unbroken(65536);
        // In the heading and above the signature's line.
        Document d = Header();
        d.supplierName = words;
        QTest::newRow("supplier's name") << d << words << 2 << QString();
        d.supplierName = unbroken;
        QTest::newRow("supplier's name, unbroken") << d << unbroken << 2 << QString();
        d = Header();
        d.supplierDocument = words;
        QTest::newRow("supplier's document") << d << words << 2 << QString();
        d = Header();
        d.draft = true;
        d.sha256.clear();
        d.supplierName = words;
        QTest::newRow("supplier's name in a draft") << d << words << 2 << QString();

        d = Header();
        d.entity = words;
        QTest::newRow("entity") << d << words << 1 << QString();
        d.entity = unbroken;
        QTest::newRow("entity, unbroken") << d << unbroken << 1 << QString();
        d = Header();
        d.tenderKind = words;
        QTest::newRow("modality") << d << words << 1 << QString();

        d = Header();
        ProposalReport::SetQuestions(
            d, {MakeQuestion(1, 1, words, QStringLiteral("Atestados")),
                MakeQuestion(2, 1, QStringLiteral("Equipe"), Words(65536, 2)),
                MakeQuestion(2, 2, QStringLiteral("Equipe"), unbroken),
                MakeQuestion(2, 3, QStringLiteral("Equipe"), QStringLiteral("Depois"))});
        // The whole table, in order.
        QTest::newRow("factor and questions")
            << d
            << QStringLiteral("Fator 1) ") + words +
                   QStringLiteral(" 1.1) Atestados Fator 2) Equipe 2.1) ") + Words(65536, 2) +
                   QStringLiteral(" 2.2) ") + unbroken + QStringLiteral(" 2.3) Depois")
            << 1 << QString();

        // The footer's texts, on every page.
        d = Header();
        d.fileName = Words(251, 3) + QStringLiteral(".Ofertis");
        QTest::newRow("file's name") << d << d.fileName << 1 << QString();
        d = Header();
        d.signature = QStringLiteral("Assinado digitalmente por %1 (CPF 529.982.247-25) em "
                                     "05/03/2026 14:00, política AD-RB v2.4 (cadeia não "
                                     "verificada)")
                          .arg(Words(300, 4));
        d.signatureValid = true;
        QTest::newRow("signature") << d << QString() << 0 << d.signature;
        d.signature = QStringLiteral("A assinatura digital de %1 não corresponde a este arquivo: "
                                     "ele foi alterado depois de assinado.")
                          .arg(QStringLiteral("EMPRESA DE ENGENHARIA E CONSTRUÇÕES "
                                              "MUITO LONGA LTDA:11222333000181"));
        d.signatureValid = false;
        QTest::newRow("changed after signing") << d << QString() << 0 << d.signature;
        // Too long for a footer: whole after the signature, the footer says so.
        d.signature = Words(20000, 5);
        QTest::newRow("signature too long for the footer")
            << d << d.signature << 1
            << QStringLiteral("Assinatura digital: veja o texto inteiro no fim do documento.");
    }

    void everyTextPrintsWholeWithinTheFrame()
    {
        QFETCH(Document, document);
        QFETCH(QString, text);
        QFETCH(int, times);
        QFETCH(QString, footer);
        const QString pdf = dir.filePath(QStringLiteral("longo.pdf"));
        QString error;
        QVERIFY2(ProposalReport::WritePdf(document, pdf, &error), qPrintable(error));
        const ProposalReport::PdfGeometry geometry = ProposalReport::Geometry(document);
        QCOMPARE(PdfPages(pdf), geometry.pages);

        QString why;
        const Record record = ReadBack(pdf, geometry, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        if (times > 0) {
            QVERIFY2(record.body.count(NoSpaces(text)) >= times,
                     qPrintable(QStringLiteral("found %1 times in %2 pages")
                                    .arg(record.body.count(NoSpaces(text)))
                                    .arg(geometry.pages)));
        }
        for (int page = 1; page <= geometry.pages; ++page) {
            const QString number = QStringLiteral("Página%1de%2").arg(page).arg(geometry.pages);
            QVERIFY(record.footers[page - 1].contains(number));
            QCOMPARE(NoSpaces(record.footers[page - 1]).remove(number),
                     Footer(document, page, geometry.pages, footer).remove(number));
        }
    }

    // An ordinary record's words, in a draft and not, all within the frame
    // and above the footer.
    void anOrdinaryRecordStaysWithinItsFrame()
    {
        for (const bool draft : {false, true}) {
            Document d = Header();
            d.draft = draft;
            std::vector<Question> questions;
            for (int i = 0; i < 300; ++i)
                questions.push_back(MakeQuestion(
                    i / 7 + 1, i % 7 + 1, QStringLiteral("Fator %1").arg(i / 7 + 1),
                    i % 3 ? QStringLiteral("Questão %1").arg(i) : Words(400, quint32(i)), 10,
                    i % 11));
            ProposalReport::SetQuestions(d, questions);
            const QString pdf = dir.filePath(QStringLiteral("comum.pdf"));
            QVERIFY(ProposalReport::WritePdf(d, pdf));
            const ProposalReport::PdfGeometry geometry = ProposalReport::Geometry(d);
            QVERIFY(geometry.pages >= 5);
            QString why;
            const Record record = ReadBack(pdf, geometry, &why);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            for (int page = 1; page <= geometry.pages; ++page) {
                const QString number = QStringLiteral("Página%1de%2").arg(page).arg(geometry.pages);
                QVERIFY(record.footers[page - 1].contains(number));
                QCOMPARE(NoSpaces(record.footers[page - 1]).remove(number),
                         Footer(d, page, geometry.pages, QString()).remove(number));
            }
        }
    }

    // A factor whose first question is longer than a page starts that
    // question on its own page, never alone at the foot of the one before.
    void aGroupStaysWithItsLongFirstQuestion()
    {
        Document d = Header();
        std::vector<Question> questions;
        for (int i = 0; i < 30; ++i)
            questions.push_back(MakeQuestion(1, i + 1, QStringLiteral("Curtas"),
                                             QStringLiteral("Questão %1").arg(i)));
        questions.push_back(MakeQuestion(2, 1, QStringLiteral("Longa"), Words(20000, 6)));
        ProposalReport::SetQuestions(d, questions);
        const QString pdf = dir.filePath(QStringLiteral("grupo.pdf"));
        QVERIFY(ProposalReport::WritePdf(d, pdf));
        const int pages = PdfPages(pdf);
        bool seen = false;
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfText(pdf, page, page, true);
            if (text.contains(QStringLiteral("Fator 2) Longa"))) {
                seen = true;
                QVERIFY2(text.contains(QStringLiteral("2.1) ")), qPrintable(QString::number(page)));
            }
        }
        QVERIFY(seen);
    }

    // A score's sum too wide for its column is drawn smaller, within it.
    void aWideNumberStaysInItsColumn()
    {
        Document d = Header();
        std::vector<Question> questions;
        for (int i = 0; i < 40; ++i)
            questions.push_back(MakeQuestion(1, i + 1, QStringLiteral("Fator"),
                                             QStringLiteral("Questão %1").arg(i), 2147483647,
                                             2147483647));
        ProposalReport::SetQuestions(d, questions);
        const QString pdf = dir.filePath(QStringLiteral("numeros.pdf"));
        QVERIFY(ProposalReport::WritePdf(d, pdf));
        const ProposalReport::PdfGeometry geometry = ProposalReport::Geometry(d);
        QString why;
        ReadBack(pdf, geometry, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        const QString text = Squeezed(PdfText(pdf, 0, 0, true));
        QVERIFY(text.contains(QStringLiteral("Pontuação máxima total 85899345880")));
    }

    // Past the page limit, a record is refused before anything is painted,
    // in the same words for the PDF, the print preview and the command line
    // (which prints WritePdf's reason); at the limit, it is made.
    void aRecordPastThePageLimitIsRefused()
    {
        Document d = Header();
        std::vector<Question> questions;
        for (int i = 0; i < 200; ++i)
            questions.push_back(MakeQuestion(1, i + 1, QStringLiteral("Fator"),
                                             QStringLiteral("Questão %1").arg(i)));
        ProposalReport::SetQuestions(d, questions);
        const int pages = ProposalReport::Geometry(d).pages;
        QVERIFY(pages >= 4);

        ProposalReport::SetLayoutHooks({pages - 1, {}});
        const QString limit = QString::number(pages - 1);
        const QString reason =
            QStringLiteral("a proposta é grande demais para ser impressa (o documento passaria de "
                           "%1 páginas, o máximo que o Ofertis imprime)")
                .arg(limit);
        const QString path = dir.filePath(QStringLiteral("limite.pdf"));
        WriteAll(path, QByteArrayLiteral("older file"));
        QString error;
        QVERIFY(!ProposalReport::WritePdf(d, path, &error));
        QCOMPARE(error, reason);
        QCOMPARE(ReadAll(path), QByteArrayLiteral("older file"));

        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        bool refused = false;
        {
            QPdfWriter writer(&buffer);
            ProposalReport::SetUpPage(writer);
            try {
                ProposalReport::Render(d, writer);
            } catch (const ProposalReport::ETooManyPages& e) {
                refused = true;
                QCOMPARE(e.Limit(), pages - 1);
            }
        }
        QVERIFY(refused);
        QVERIFY(bytes.isEmpty());

        const QList<ScriptedMessageBox::Box> boxes = PreviewBoxes(d);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("A") + reason.mid(1) + QLatin1Char('.'));

        ProposalReport::SetLayoutHooks({pages, {}});
        QVERIFY2(ProposalReport::WritePdf(d, path, &error), qPrintable(error));
        QCOMPARE(PdfPages(path), pages);
    }

    // Memory running out while the preview's pages are drawn: a Portuguese
    // sentence, as for the other out-of-memory failures, never the C++
    // library's "std::bad_alloc"; the PDF says it too.
    void memoryRunningOutInThePreviewIsSaidInPortuguese()
    {
        Document d = Header();
        ProposalReport::SetLayoutHooks({0, [](int page) {
                                            if (page == 0)
                                                throw std::bad_alloc();
                                        }});
        const QList<ScriptedMessageBox::Box> boxes = PreviewBoxes(d);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("O arquivo \"proposta açaí.Ofertis\" é grande "
                                               "demais para o Ofertis: falta memória para "
                                               "visualizar a impressão."));
        QString error;
        QVERIFY(!ProposalReport::WritePdf(d, dir.filePath(QStringLiteral("m.pdf")), &error));
        QCOMPARE(error, QStringLiteral("falta memória para gerar o PDF"));
    }
};

OFERTIS_GUI_TEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
