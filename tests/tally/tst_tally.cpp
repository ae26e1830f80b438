// The committee's tally of one original's returned files, each built here to
// break one rule (or none): checked, ranked with ties, written as CSV and as
// the map's PDF, both read back cell by cell.
#include "GuiTestMain.h"
#include "PdfText.h"
#include "Proposals.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "TestSignatures.h"
#include "report/TallyMap.h"
#include "tally/QuestionnaireCsv.h"
#include "tally/Tally.h"
#include "tally/TallyOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The original: two factors, two questions each, 30 points in all.
TvxLicitacaoTecnicaProposta_Dados Original()
{
    // The cases' factor sums come from these maxima: factor 1 allows 10 + 5 and factor 2 allows 8
    // + 7. The third text carries a semicolon, a CR-LF and quotes, which the CSV must keep inside
    // one cell.
    TvxLicitacaoTecnicaProposta_Dados data;
    FillHeader(data);
    data.Respostas.Add(
        MakeQuestao(1, 1, QStringLiteral("Experiência"), QStringLiteral("Atestados de obras"), 10));
    data.Respostas.Add(
        MakeQuestao(1, 2, QStringLiteral("Experiência"), QStringLiteral("Obras públicas"), 5));
    data.Respostas.Add(MakeQuestao(2, 1, QStringLiteral("Equipe técnica"),
                                   QStringLiteral("Engenheiros;\r\ncom \"registro\""), 8));
    data.Respostas.Add(
        MakeQuestao(2, 2, QStringLiteral("Equipe técnica"), QStringLiteral("Arquitetos"), 7));
    return data;
}

// One returned file: how it is built (supplier, document, scores in question order, an optional
// signer and change) and what its row must show. Empty scores make initTestCase write a file that
// is not a proposal at all.
struct Case
{
    QString file;
    QString supplier;
    QString document;
    QList<int> scores;
    QString signer; // the certificate's base name; empty: unsigned
    std::function<void(TvxLicitacaoTecnicaProposta_Dados&)> change;
    // What the row must show.
    QString rank;       // "" for a row not apt
    QString reason;     // a part of its reasons ("" for an apt row)
    QString signature;  // a part of the Assinatura cell
    QString signerText; // a part of the Signatário cell
    // Points per factor, in factor order 1 then 2; rows() takes their sum as the expected total.
    QList<qint64> sums;
};

} // namespace

class TestTally : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Created in initTestCase; it issues every certificate and CRL under dir_'s pki folder.
    std::unique_ptr<TestPki> pki_;
    QString original_;
    QString returned_;
    QList<Case> cases_;
    // Trust and revocation settings, filled in initTestCase and shared by every Tally::Run here.
    Tally::Options options_;
    Tally::Original originalFile_;
    // The tally of the returned folder that rows(), ranking(), csv() and pdf() all read;
    // sameFileTwice and formulaAndQuotes build their own results instead.
    std::unique_ptr<Tally::Result> result_;

    // Issues a certificate under the authority "ac", with key "p256" and one otherName, and
    // returns what TestPki::Issue returns; initTestCase treats an empty result as a failure.
    QString Issue(const QString& base, const QString& name, const QString& otherName)
    {
        TestPki::Holder holder;
        holder.name = name;
        holder.otherNames = {otherName};
        holder.issuer = QStringLiteral("ac");
        holder.key = QStringLiteral("p256");
        return pki_->Issue(base, holder);
    }

    // The otherName text for a company: a fixed prefix before the bare CNPJ digits, in the form
    // TestPki takes.
    static QString Cnpj(const QString& digits)
    {
        return QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:") + digits;
    }

    void Sign(const QString& file, const QString& base)
    {
        // A detached signature over the file's current bytes by the holder named base, with AD-RB
        // policy 2.4 and "ac"'s certificate passed along. It is written beside the file as .p7s,
        // where the tally looks for it.
        const QByteArray signature = TestSignatures::Make(
            ReadAll(file), {TestSignatures::AdRb(pki_->Pem(base), QStringLiteral("2.4"))},
            {pki_->Pem(QStringLiteral("ac"))});
        QVERIFY(!signature.isEmpty());
        WriteAll(file + QStringLiteral(".p7s"), signature);
    }

    const TallyRow* Row(const QString& file) const
    {
        // A linear search by file name, giving null when the tally has no such row; the pointer
        // lives only as long as result_ is left unchanged.
        for (const TallyRow& row : result_->Rows())
            if (row.fileName == file)
                return &row;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QDir root(dir_.path());
        // pki holds the authorities and certificates, lcrs the CRL folder the tally reads, and
        // devolvidas the returned files.
        QVERIFY(root.mkpath(QStringLiteral("pki")) && root.mkpath(QStringLiteral("lcrs")) &&
                root.mkpath(QStringLiteral("devolvidas")));
        pki_ = std::make_unique<TestPki>(root.filePath(QStringLiteral("pki")),
                                         QStringLiteral("AC Raiz Teste v1"));
        // The authority "ac" that Issue names as issuer and Sign passes along.
        QVERIFY(!pki_->IssueAuthority(QStringLiteral("ac"), QStringLiteral("AC Teste")).isEmpty());
        const QList<std::pair<QString, QString>> companies = {
            {QStringLiteral("alfa"), QStringLiteral("11222333000181")},
            {QStringLiteral("beta"), QStringLiteral("22333444000181")},
            {QStringLiteral("gama"), QStringLiteral("33444555000181")},
            {QStringLiteral("delta"), QStringLiteral("44555666000181")},
            {QStringLiteral("epsilon"), QStringLiteral("55666777000181")},
            {QStringLiteral("zeta"), QStringLiteral("11222333000180")},
            {QStringLiteral("outra"), QStringLiteral("12345678000195")},
        };
        // Each company gets a certificate named BASE LTDA carrying its CNPJ. Zeta's digits equal
        // cnpj_invalido's document, and outra's differ from outra_empresa's supplier.
        for (const auto& [base, cnpj] : companies)
            QVERIFY(!Issue(base, base.toUpper() + QStringLiteral(" LTDA"), Cnpj(cnpj)).isEmpty());
        const QList<std::pair<QString, QString>> people = {
            {QStringLiteral("teta"), QStringLiteral("11144477735")},
            {QStringLiteral("lambda"), QStringLiteral("52998224725")},
            {QStringLiteral("mu"), QStringLiteral("00000000191")},
            {QStringLiteral("maria"), QStringLiteral("12345678909")},
        };
        // People carry a CPF instead; maria signs for the representante case, whose supplier is a
        // company.
        for (const auto& [base, cpf] : people)
            QVERIFY(
                !Issue(base, base.toUpper() + QStringLiteral(" DA SILVA"), TestPki::CpfName(cpf))
                     .isEmpty());
        QVERIFY(!pki_->Crl(QStringLiteral("ca"), QStringLiteral("raiz")).isEmpty());
        QVERIFY(!pki_->Crl(QStringLiteral("ac"), QStringLiteral("ac")).isEmpty());
        // The two CRLs are copied into the folder set as options_.revocation.crlFolder, so
        // revocation is checked from there.
        for (const char* name : {"raiz.crl", "ac.crl"})
            QVERIFY(QFile::copy(pki_->Folder() + QLatin1Char('/') + QLatin1String(name),
                                root.filePath(QStringLiteral("lcrs/")) + QLatin1String(name)));
        options_.trust.caFiles << pki_->CaPem();
        options_.revocation.crlFolder = root.filePath(QStringLiteral("lcrs"));
        options_.revocation.cacheFolder = root.filePath(QStringLiteral("cache"));

        // The original that the returned files are compared against; it is also passed to
        // Tally::Inputs below.
        original_ = SaveProposal(root.filePath(QStringLiteral("original.Ofertis")), Original());
        returned_ = root.filePath(QStringLiteral("devolvidas"));

        // The Assinatura cell that every validly signed case must start with.
        const QString valid = QStringLiteral("válida (ICP-Brasil, política AD-RB v2.4)");
        using Data = TvxLicitacaoTecnicaProposta_Dados;
        cases_ = {
            {QStringLiteral("limpa.Ofertis"),
             QStringLiteral("Alfa"),
             QStringLiteral("11.222.333/0001-81"),
             {10, 5, 8, 7},
             QStringLiteral("alfa"),
             {},
             QStringLiteral("1 (empate)"),
             {},
             valid,
             QStringLiteral("ALFA LTDA (CNPJ 11.222.333/0001-81)"),
             {15, 15}},
            {QStringLiteral("maxima.Ofertis"),
             QStringLiteral("Beta"),
             QStringLiteral("22.333.444/0001-81"),
             {15, 5, 8, 7},
             QStringLiteral("beta"),
             [](Data& d) { d.Respostas.Items(0).PontuacaoMaxima = 20; },
             {},
             QStringLiteral("questão 1.1: pontuação máxima alterada de 10 para 20"),
             valid,
             {},
             {20, 15}},
            {QStringLiteral("texto.Ofertis"),
             QStringLiteral("Gama"),
             QStringLiteral("33.444.555/0001-81"),
             {1, 1, 1, 1},
             QStringLiteral("gama"),
             [](Data& d) {
                 d.Respostas.Items(1).DescricaoQuestao += QStringLiteral(" ou privadas");
             },
             {},
             QStringLiteral("questão 1.2: texto alterado"),
             valid,
             {},
             {2, 2}},
            {QStringLiteral("removida.Ofertis"),
             QStringLiteral("Delta"),
             QStringLiteral("44.555.666/0001-81"),
             {1, 1, 1, 1},
             QStringLiteral("delta"),
             [](Data& d) { d.Respostas.Delete(3); },
             {},
             QStringLiteral("questão 2.2 removida"),
             valid,
             {},
             {2, 1}},
            {QStringLiteral("outra_licitacao.Ofertis"),
             QStringLiteral("Epsilon"),
             QStringLiteral("55.666.777/0001-81"),
             {1, 1, 1, 1},
             QStringLiteral("epsilon"),
             [](Data& d) { d.CodLicitacao = 38; },
             {},
             QStringLiteral("outra licitação: licitação nº 38 (a do original é 37)"),
             valid,
             {},
             {2, 2}},
            {QStringLiteral("cnpj_invalido.Ofertis"),
             QStringLiteral("Zeta"),
             QStringLiteral("11.222.333/0001-80"),
             {1, 1, 1, 1},
             QStringLiteral("zeta"),
             {},
             {},
             QStringLiteral("CPF/CNPJ do fornecedor inválido: 11.222.333/0001-80"),
             valid,
             {},
             {2, 2}},
            {QStringLiteral("sem_assinatura.Ofertis"),
             QStringLiteral("Eta"),
             QStringLiteral("123.456.789-09"),
             {1, 1, 1, 1},
             {},
             {},
             {},
             QStringLiteral("sem assinatura digital (sem_assinatura.Ofertis.p7s não encontrado)"),
             QStringLiteral("ausente"),
             {},
             {2, 2}},
            {QStringLiteral("alterada.Ofertis"),
             QStringLiteral("Teta"),
             QStringLiteral("111.444.777-35"),
             {1, 1, 1, 1},
             QStringLiteral("teta"),
             {},
             {},
             QStringLiteral("inválida: o arquivo foi alterado depois de assinado"),
             QStringLiteral("inválida"),
             {},
             {10, 2}},
            {QStringLiteral("outra_empresa.Ofertis"),
             QStringLiteral("Iota"),
             QStringLiteral("66.777.888/0001-81"),
             {1, 1, 1, 1},
             QStringLiteral("outra"),
             {},
             {},
             QStringLiteral("assinada por OUTRA LTDA (CNPJ 12.345.678/0001-95), que não é o "
                            "fornecedor (66.777.888/0001-81)"),
             valid,
             QStringLiteral("OUTRA LTDA"),
             {2, 2}},
            {QStringLiteral("representante.Ofertis"),
             QStringLiteral("Kapa"),
             QStringLiteral("12.ABC.345/01DE-35"),
             {10, 5, 8, 7},
             QStringLiteral("maria"),
             {},
             QStringLiteral("1 (empate)"),
             {},
             valid,
             QStringLiteral("MARIA DA SILVA (CPF 123.456.789-09), representante da empresa"),
             {15, 15}},
            {QStringLiteral("repetida_1.Ofertis"),
             QStringLiteral("Lambda"),
             QStringLiteral("529.982.247-25"),
             {2, 2, 2, 2},
             QStringLiteral("lambda"),
             {},
             {},
             QStringLiteral("o mesmo fornecedor (529.982.247-25) também em repetida_2.Ofertis"),
             valid,
             {},
             {4, 4}},
            {QStringLiteral("repetida_2.Ofertis"),
             QStringLiteral("Lambda"),
             QStringLiteral("529.982.247-25"),
             {3, 3, 3, 3},
             QStringLiteral("lambda"),
             {},
             {},
             QStringLiteral("o mesmo fornecedor (529.982.247-25) também em repetida_1.Ofertis"),
             valid,
             {},
             {6, 6}},
            {QStringLiteral("menor.Ofertis"),
             QStringLiteral("Mu"),
             QStringLiteral("000.000.001-91"),
             {3, 2, 4, 3},
             QStringLiteral("mu"),
             {},
             QStringLiteral("3"),
             {},
             valid,
             QStringLiteral("MU DA SILVA (CPF 000.000.001-91)"),
             {5, 7}},
            {QStringLiteral("corrompida.Ofertis"),
             {},
             {},
             {},
             {},
             {},
             {},
             QStringLiteral("não abre: "),
             {},
             {},
             {0, 0}},
        };
        // Each case starts from the original and takes its supplier, document and scores (score i
        // goes to question i), then its change. A change can therefore override a score or a
        // maximum.
        for (const Case& each : cases_) {
            const QString path = QDir(returned_).filePath(each.file);
            // corrompida has no scores: its bytes are plain text, so opening it fails with "não
            // abre:".
            if (each.scores.isEmpty()) {
                WriteAll(path, QByteArrayLiteral("isto não é um arquivo de proposta"));
                continue;
            }
            Data data = Original();
            data.NomeFornecedor = each.supplier;
            data.DocumentoFornecedor = each.document;
            for (int i = 0; i < each.scores.size(); ++i)
                data.Respostas.Items(i).PontuacaoFornecedor = each.scores.at(i);
            if (each.change)
                each.change(data);
            SaveProposal(path, data);
            // Cases with no signer, such as sem_assinatura, get no .p7s file.
            if (!each.signer.isEmpty())
                Sign(path, each.signer);
            // After this resave the sums become 9 + 1 = 10 for factor 1 and 1 + 1 = 2 for factor
            // 2.
            if (each.file == QLatin1String("alterada.Ofertis")) {
                // Its bytes changed after signing: a score raised.
                data.Respostas.Items(0).PontuacaoFornecedor = 9;
                SaveProposal(path, data);
            }
        }
        // The original among the returned files, and a file named twice,
        // count once and not at all.
        QVERIFY(QFile::copy(original_, QDir(returned_).filePath(QStringLiteral("x.txt"))));

        QString error;
        // Result is built on the opened original, so Open must succeed first; error says why it
        // did not.
        QVERIFY2(originalFile_.Open(original_, &error), qPrintable(error));
        result_ = std::make_unique<Tally::Result>(originalFile_);
        // A fixed generation time makes the PDF's generated-at line, which pdf() looks for,
        // predictable.
        result_->madeAt = QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15));
        // The inputs mix the folder, one file from inside it and the original itself. The count of
        // 14, together with rows() finding each case, shows that limpa.Ofertis comes out once and
        // that the original, its copy x.txt and the .p7s files never become rows.
        const QStringList files = Tally::Inputs(
            {returned_, QDir(returned_).filePath(QStringLiteral("limpa.Ofertis")), original_},
            original_);
        QCOMPARE(files.size(), cases_.size());
        Tally::Run(*result_, files, options_);
        // Setting OFERTIS_TALLY_DUMP to a path prefix writes the table, the CSV and the map's PDF
        // there, for reading by eye.
        if (qEnvironmentVariableIsSet("OFERTIS_TALLY_DUMP")) {
            const QString dump = qEnvironmentVariable("OFERTIS_TALLY_DUMP");
            WriteAll(dump + QStringLiteral(".txt"), TallyOutput::Table(*result_).toUtf8());
            WriteAll(dump + QStringLiteral(".csv"), TallyOutput::Csv(*result_));
            QVERIFY(TallyMap::WritePdf(*result_, dump + QStringLiteral(".pdf")));
        }
    }

    void rows_data()
    {
        QTest::addColumn<int>("index");
        // One data row per case, named by its file, so a failure names the file.
        for (int i = 0; i < cases_.size(); ++i)
            QTest::newRow(qPrintable(cases_.at(i).file)) << i;
    }

    void rows()
    {
        QFETCH(int, index);
        const Case& expected = cases_.at(index);
        // Rows are matched by file name, not by position, since the ranking reorders them.
        const TallyRow* row = Row(expected.file);
        QVERIFY(row);
        QCOMPARE(TallyOutput::RankText(*row), expected.rank);
        // A rank text is given exactly when the row is apt.
        QCOMPARE(row->Apt(), !expected.rank.isEmpty());
        const QString reasons = row->reasons.join(QLatin1Char('\n'));
        // An empty expected reason demands no reasons at all; otherwise the expected text only
        // needs to appear somewhere in the joined reasons.
        if (expected.reason.isEmpty())
            QVERIFY2(reasons.isEmpty(), qPrintable(reasons));
        else
            QVERIFY2(reasons.contains(expected.reason), qPrintable(reasons));
        // Empty expected texts match any value here, as corrompida's signature and most cases'
        // signer do.
        QVERIFY2(row->signature.startsWith(expected.signature), qPrintable(row->signature));
        QVERIFY2(row->signer.contains(expected.signerText), qPrintable(row->signer));
        QCOMPARE(row->factorSums, expected.sums);
        // value() gives 0 for a missing factor, so the total is sums[0] + sums[1]; for menor that
        // is 5 + 7 = 12.
        QCOMPARE(row->total, expected.sums.value(0) + expected.sums.value(1));
        QCOMPARE(row->sha256.size(), 64);
        // The fingerprint is the lowercase hexadecimal SHA-256 of the file as it lies on disk now;
        // for alterada that means the bytes written after signing.
        QCOMPARE(row->sha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(ReadAll(QDir(returned_).filePath(expected.file)),
                                              QCryptographicHash::Sha256)
                         .toHex()));
    }

    void ranking()
    {
        // The apt rows first, by total, the tie sharing first place; the
        // others after them in the order found.
        QStringList order;
        for (const TallyRow& row : result_->Rows())
            order << row.fileName + QLatin1Char(':') + QString::number(row.rank);
        // Two apt rows tie at 30 and both take rank 1. Menor, with 12, takes 3, not 2, because the
        // tie uses up the second place.
        QCOMPARE(order.mid(0, 3), (QStringList{QStringLiteral("limpa.Ofertis:1"),
                                               QStringLiteral("representante.Ofertis:1"),
                                               QStringLiteral("menor.Ofertis:3")}));
        // The tie flag marks only the shared place; menor, alone at 12, has none.
        QVERIFY(result_->Rows().at(0).tie && result_->Rows().at(1).tie &&
                !result_->Rows().at(2).tie);
    }

    void sameFileTwice()
    {
        // A separate result, so result_ stays as the other tests expect it.
        Tally::Result result(originalFile_);
        const QString file = QDir(returned_).filePath(QStringLiteral("limpa.Ofertis"));
        // The copy lies outside the returned folder and has its own .p7s, so only identical bytes
        // link the two files.
        const QString copy = dir_.filePath(QStringLiteral("copia.Ofertis"));
        QVERIFY(QFile::copy(file, copy));
        QVERIFY(QFile::copy(file + QStringLiteral(".p7s"), copy + QStringLiteral(".p7s")));
        Tally::Run(result, {file, copy}, options_);
        // Neither copy is dropped: both rows appear, and both are refused.
        QCOMPARE(result.Rows().size(), 2);
        for (const TallyRow& row : result.Rows()) {
            QVERIFY(!row.Apt());
            QVERIFY(
                row.reasons.join(QLatin1Char('\n')).contains(QStringLiteral("arquivo idêntico a")));
        }
    }

    void csv()
    {
        const QByteArray bytes = TallyOutput::Csv(*result_);
        // The CSV opens with a UTF-8 byte-order mark, which mid(3) skips before the text is parsed
        // with ';' as the separator.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QString error;
        const QList<QuestionnaireCsv::Record> records =
            QuestionnaireCsv::Records(QString::fromUtf8(bytes.mid(3)), QLatin1Char(';'), &error);
        QVERIFY(error.isEmpty());
        // One heading record plus one record per case.
        QCOMPARE(records.size(), cases_.size() + 1);
        // Headings are read from the first record and then used to locate each column, so the
        // checks below depend on column order only through this list.
        const QStringList headings = records.front().cells;
        QCOMPARE(headings,
                 (QStringList{QStringLiteral("Arquivo"), QStringLiteral("SHA-256"),
                              QStringLiteral("Fornecedor"), QStringLiteral("CPF/CNPJ"),
                              QStringLiteral("Assinatura"), QStringLiteral("Signatário"),
                              QStringLiteral("Apta"), QStringLiteral("Motivos"),
                              QStringLiteral("1 - Experiência"),
                              QStringLiteral("2 - Equipe técnica"), QStringLiteral("Total"),
                              QStringLiteral("Classificação"), QStringLiteral("Empate")}));
        for (const Case& expected : cases_) {
            const QuestionnaireCsv::Record* found = nullptr;
            for (const QuestionnaireCsv::Record& record : records)
                if (record.cells.value(0) == expected.file)
                    found = &record;
            QVERIFY2(found, qPrintable(expected.file));
            // Looks up a cell by its heading; an unknown heading or a short record gives an empty
            // string, which fails any comparison that expects a value.
            const auto cell = [&](const char* heading) {
                return found->cells.value(headings.indexOf(QString::fromUtf8(heading)));
            };
            const TallyRow* row = Row(expected.file);
            QCOMPARE(found->cells.size(), headings.size());
            QCOMPARE(cell("SHA-256"), row->sha256);
            // Supplier and document come straight from the file's data; corrompida, which does not
            // open, must show both empty.
            QCOMPARE(cell("Fornecedor"), expected.supplier);
            QCOMPARE(cell("CPF/CNPJ"), expected.document);
            QCOMPARE(cell("Assinatura"), row->signature);
            QCOMPARE(cell("Apta"),
                     expected.rank.isEmpty() ? QStringLiteral("Não") : QStringLiteral("Sim"));
            // Motivos holds every reason in one cell, joined by line breaks, just as rows() joins
            // them.
            QCOMPARE(cell("Motivos"), row->reasons.join(QLatin1Char('\n')));
            // Only the rank number is kept: "1 (empate)" becomes "1", and an empty rank stays
            // empty.
            QCOMPARE(cell("Classificação"), expected.rank.section(QLatin1Char(' '), 0, 0));
            QCOMPARE(cell("Empate"), expected.rank.contains(QStringLiteral("empate"))
                                         ? QStringLiteral("Sim")
                                         : QString());
            // A file that did not open leaves its factor and total cells empty rather than 0,
            // though its row's sums are {0, 0}.
            const bool opened = !expected.scores.isEmpty();
            QCOMPARE(cell("1 - Experiência"),
                     opened ? QString::number(expected.sums.at(0)) : QString());
            QCOMPARE(cell("2 - Equipe técnica"),
                     opened ? QString::number(expected.sums.at(1)) : QString());
            QCOMPARE(cell("Total"), opened
                                        ? QString::number(expected.sums.at(0) + expected.sums.at(1))
                                        : QString());
        }
    }

    void formulaAndQuotes()
    {
        // A supplier's text never runs as a spreadsheet's formula, and a
        // quote or separator in it stays within its cell.
        Tally::Result result(originalFile_);
        TallyRow row;
        // A separator and a quote in the file name must survive quoting and come back as they
        // were.
        row.fileName = QStringLiteral("a;b\".Ofertis");
        row.supplier = QStringLiteral("=HYPERLINK(\"x\")");
        row.reasons << QStringLiteral("motivo");
        // The row is added directly, with no Run, so only the CSV writer is exercised.
        result.Add(row);
        const QByteArray bytes = TallyOutput::Csv(result);
        const QList<QuestionnaireCsv::Record> records =
            QuestionnaireCsv::Records(QString::fromUtf8(bytes.mid(3)), QLatin1Char(';'));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(1).cells.value(0), row.fileName);
        // Column 2 is Fornecedor; the writer puts an apostrophe before text that starts with '=',
        // so a spreadsheet shows it as text.
        QCOMPARE(records.at(1).cells.value(2), QStringLiteral("'=HYPERLINK(\"x\")"));
    }

    void pdf()
    {
        // kPdfToolsRun is false in Windows builds, where the poppler tools cannot be waited for.
        if (!kPdfToolsRun)
            QSKIP("pdftotext does not run here");
        const QString pdf = dir_.filePath(QStringLiteral("mapa.pdf"));
        QString error;
        QVERIFY2(TallyMap::WritePdf(*result_, pdf, &error), qPrintable(error));
        // The text is squeezed so that a phrase broken across lines or columns in the PDF still
        // matches as one.
        const QString text = Squeezed(PdfText(pdf));
        for (const QString& part :
             {QStringLiteral("Mapa de apuração"), QStringLiteral("Licitação nº 37/2024"),
              QStringLiteral("Prefeitura Municipal de Exemplo (entidade 12, modalidade 3)"),
              QStringLiteral("Gerado pelo Ofertis em 04/03/2026 às 09:30:15"),
              QStringLiteral("Classificação das propostas aptas"),
              QStringLiteral("Propostas não aptas"), QStringLiteral("Arquivos conferidos"),
              QStringLiteral("Comissão de contratação"), QStringLiteral("cabe à comissão"),
              originalFile_.sha256})
            QVERIFY2(text.contains(part), qPrintable(part));
        QCOMPARE(Occurrences(text, QStringLiteral("Nome:")), 4);
        // Every file's fingerprint, and each reason of every file not apt.
        for (const TallyRow& row : result_->Rows()) {
            // Every file, apt or not, is listed by name.
            QVERIFY2(text.contains(row.fileName), qPrintable(row.fileName));
            // A row without a fingerprint has none to look for among the text's 64-digit
            // hexadecimal words.
            if (!row.sha256.isEmpty())
                QVERIFY2(Fingerprints(text).contains(row.sha256), qPrintable(row.fileName));
            // Reasons are squeezed too, so that they match the equally squeezed PDF text.
            for (const QString& reason : row.reasons)
                QVERIFY2(text.contains(Squeezed(reason)), qPrintable(reason));
        }
        // The ranking's rows, cell by cell, on their lines.
        const QStringList lines = PdfText(pdf, 0, 0, true).split(QLatin1Char('\n'));
        // Gives the first line whose squeezed form starts with start, or an empty string, so that
        // the comparison reports the miss.
        const auto line = [&lines](const QString& start) {
            for (const QString& each : lines)
                if (Squeezed(each).trimmed().startsWith(start))
                    return Squeezed(each).trimmed();
            return QString();
        };
        // The cells in order: rank, file, supplier, document, factor 1 sum, factor 2 sum and
        // total.
        QCOMPARE(line(QStringLiteral("1 (empate) limpa")),
                 QStringLiteral("1 (empate) limpa.Ofertis Alfa 11.222.333/0001-81 15 15 30"));
        QCOMPARE(
            line(QStringLiteral("1 (empate) representante")),
            QStringLiteral("1 (empate) representante.Ofertis Kapa 12.ABC.345/01DE-35 15 15 30"));
        QCOMPARE(line(QStringLiteral("3 menor")),
                 QStringLiteral("3 menor.Ofertis Mu 000.000.001-91 5 7 12"));
    }
};

OFERTIS_GUI_TEST_MAIN(TestTally)
#include "tst_tally.moc"
