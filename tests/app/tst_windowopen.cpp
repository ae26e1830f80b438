/*
 * Tests how the main window opens a proposal file. Each test first writes a proposal into a
 * temporary folder with the fixture's helpers, then opens it through `Window`. `Window` drives the
 * real form, records every message box in `boxes` and scripts the file dialog through `dialog`.
 * The tests then check the header edits, the supplier's document button and mask, the answers
 * table, its groups and sums, the title and the Save state. Many tests cover stopped or failed
 * opens, where the earlier proposal must stay intact and a later save must go to its file. A
 * scripted answer or a fill hook has to be set before the `Open` that needs it.
 */
#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "app/WindowTestHooks.h"
#include "rtl/MessageBox.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QSignalSpy>
#include <QTimer>

using namespace window;

namespace {

// The CNPJ mask's text with every position blank. `MaskedText` returns this when the document is
// empty.
const QString kVazioCnpj = QStringLiteral("  .   .   /    -  ");

// Ways the refused file can be made so that an open stops. They travel through the test data as
// `int`, which needs no metatype registration for `QFETCH`.
enum class Stop
{
    MissingFile,
    Directory,
    NotAnArchive,
    NotJson,
    NoRespostas,
    Version11,
    Version20,
    NegativeSubVersao,
    VersionBeyondRange,
};

} // namespace

class TestWindowOpen : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Every test writes into the same temporary folder, so a name reused by another test or data
    // row overwrites the earlier file.
    QString PathOf(const QString& name) const { return dir.filePath(name); }

    // The three-factor proposal with some scores, written to `name`.
    QString WriteThreeFactors(const QString& name)
    {
        // `opensAndShowsTheProposal` shows this proposal has six rows with factors 2, 2, 10, 10,
        // 1, 1 and maxima 1 to 6. The three scores below put one supplier score in each factor.
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.Respostas.Items(0).PontuacaoFornecedor = 1; // factor 2
        p.Respostas.Items(3).PontuacaoFornecedor = 4; // factor 10
        p.Respostas.Items(5).PontuacaoFornecedor = 5; // factor 1
        const QString path = PathOf(name);
        return SaveProposal(path, p);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Opens into a fresh window. Nothing has been edited yet, so Save must stay disabled even
    // though a file is loaded.
    void opensAndShowsTheProposal()
    {
        const QString path = WriteThreeFactors(QStringLiteral("tres.Ofertis"));
        Window w;
        QVERIFY(w.ok);
        w.Open(path);

        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
        QCOMPARE(w.Edit("edtEntidade")->text(), QStringLiteral("Prefeitura Municipal de Exemplo"));
        QCOMPARE(w.Edit("edtNumeroLicitacao")->text(), QStringLiteral("37"));
        QCOMPARE(w.Edit("edtExercicioLicitacao")->text(), QStringLiteral("2024"));
        QCOMPARE(w.Edit("edtModalidadeLicitacao")->text(),
                 QStringLiteral("Concorrência — técnica e preço"));
        // With no supplier document in the file, the CNPJ button is chosen and the mask shows all
        // blanks.
        QVERIFY(w.Cnpj()->isChecked());
        QCOMPARE(w.Documento()->EditMask(), QStringLiteral(">aa.aaa.aaa/aaaa-99;1"));
        QCOMPARE(w.Documento()->MaskedText(), kVazioCnpj);
        QCOMPARE(w.Nome()->text(), QString());
        QVERIFY(w.Fornecedor()->isEnabled());
        QVERIFY(!w.SaveEnabled());

        // The table in the file's order, with the derived texts.
        MemTable* table = w.Table();
        QVERIFY(table->Active());
        QCOMPARE(table->RecordCount(), 6);
        QCOMPARE(table->CurrentRow(), 0);
        // Rows keep the file's order rather than the grid's group order, so row 0 is factor 2.
        const QList<int> fatores{2, 2, 10, 10, 1, 1};
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(w.Stored(row, AnswersTable::CODFATOR), FieldValue(qint32(fatores[row])));
            QCOMPARE(w.Stored(row, AnswersTable::PONTUACAOMAXIMA), FieldValue(qint32(row + 1)));
        }
        QCOMPARE(w.Text(2, AnswersTable::FATORDESC), QStringLiteral("10) Critério 10"));
        QCOMPARE(w.Text(3, AnswersTable::QUESTAODESC), QStringLiteral("10.2) Questão 10.2"));
        QCOMPARE(w.Text(3, AnswersTable::DESCRICAOFATOR), QStringLiteral("Critério 10"));
        QCOMPARE(w.Text(3, AnswersTable::QUESTAO), QStringLiteral("Questão 10.2"));

        // Groups ordered as text, all expanded, with their sums; the footer.
        QCOMPARE(w.GroupTexts(), QStringList({QStringLiteral("Fator 1) Critério 1"),
                                              QStringLiteral("Fator 10) Critério 10"),
                                              QStringLiteral("Fator 2) Critério 2")}));
        const int maxima = w.Column(AnswersTable::PONTUACAOMAXIMA);
        const int fornecedor = w.Column(AnswersTable::PONTOFORNECEDOR);
        // Sums per group in text order. "Fator 1" holds rows 4 and 5, with maxima 5+6=11 and
        // supplier 5. "Fator 10" holds rows 2 and 3, with 3+4=7 and 4. "Fator 2" holds rows 0 and
        // 1, with 1+2=3 and 1. The footer adds up to 21 and 10.
        const QStringList maximaSums{QStringLiteral("11"), QStringLiteral("7"),
                                     QStringLiteral("3")};
        const QStringList fornecedorSums{QStringLiteral("5"), QStringLiteral("4"),
                                         QStringLiteral("1")};
        for (int group = 0; group < 3; ++group) {
            // Every group must be expanded after an open, or rows would be hidden from the user.
            QVERIFY(w.View()->isExpanded(w.Model()->GroupIndex(group)));
            QCOMPARE(w.Model()->GroupSummaryText(group, maxima), maximaSums[group]);
            QCOMPARE(w.Model()->GroupSummaryText(group, fornecedor), fornecedorSums[group]);
        }
        // Footer sums cover all rows across groups.
        QCOMPARE(w.FooterSum(AnswersTable::PONTUACAOMAXIMA), QStringLiteral("21"));
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), QStringLiteral("10"));
        // The current row is the table's first, in the grid too.
        QCOMPARE(w.Model()->TableRow(w.View()->currentIndex()), 0);
    }

    // An open whose fill of the answers fails part-way leaves the earlier
    // proposal everywhere: table, header, supplier, title, Save target and
    // Save state; a later save writes the earlier proposal into its own file.
    void failedFillLeavesTheEarlierProposal()
    {
        const QString first = WriteThreeFactors(QStringLiteral("primeira.Ofertis"));
        // A second proposal with 50 answers, so the fill hook can fail after 30 rows have already
        // gone in.
        Proposta other;
        FillHeader(other);
        other.DescricaoEntidade = QStringLiteral("Outra Entidade");
        other.NomeFornecedor = QStringLiteral("Outro");
        // `i / 10 + 1` spreads the 50 questions over factors 1 to 5, ten each. Question numbers
        // run from 1 to 50.
        for (int i = 0; i < 50; ++i)
            other.Respostas.Add(
                MakeQuestao(i / 10 + 1, i + 1, QStringLiteral("F"), QStringLiteral("Q"), 3, 1));
        const QString second = PathOf(QStringLiteral("segunda.Ofertis"));
        QVERIFY(Write(second, other));

        Window w;
        w.Open(first);
        // Typing a name makes the earlier proposal dirty, so the next open first asks whether to
        // drop the changes.
        w.TypeNome(QStringLiteral("Empresa"));
        QVERIFY(w.SaveEnabled());
        const QString title = w.form.windowTitle();
        const QString entidade = w.Edit("edtEntidade")->text();
        const int rows = w.Table()->RecordCount();
        const QString footer = w.FooterSum(AnswersTable::PONTOFORNECEDOR);

        // The hook runs for each row filled. Throwing at row 30 stops the fill after part of the
        // second proposal is already in the table.
        WindowTestHooks::SetFillRowHook([](int row) {
            if (row == 30)
                throw std::bad_alloc();
        });
        // Sim to the unsaved-changes question, so the open actually begins filling.
        w.boxes.setNextAnswer(MessageBox::IdYes); // open it without saving
        w.Open(second);
        // Reset right away so the hook cannot throw in later opens or tests.
        WindowTestHooks::SetFillRowHook(nullptr);

        // Two boxes: the unsaved-changes question, then the error report. Everything below must
        // match the values captured before the failed open.
        QCOMPARE(w.boxes.count(), 2); // then the error, in the application's box
        QCOMPARE(w.form.windowTitle(), title);
        QCOMPARE(w.Edit("edtEntidade")->text(), entidade);
        QCOMPARE(w.Nome()->text(), QStringLiteral("Empresa"));
        QCOMPARE(w.Table()->RecordCount(), rows);
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), footer);
        // The score typed before the failed open is still in row 0. This shows the table was
        // restored, not reloaded from the file.
        QCOMPARE(w.Score(0), std::optional<int>(1));
        QVERIFY(w.SaveEnabled());

        w.TypeDocumento(QStringLiteral("11222333000181"));
        // A successful save adds no box, so the count stays at 2.
        w.Save();
        QCOMPARE(w.boxes.count(), 2);
        Proposta saved;
        // The save went to the first file with the first file's row count. The second file keeps
        // its own supplier, so nothing was written there.
        QVERIFY(saved.AbrirArquivoJSON(first));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Empresa"));
        QCOMPARE(saved.Respostas.Count(), rows);
        Proposta untouched;
        QVERIFY(untouched.AbrirArquivoJSON(second));
        QCOMPARE(untouched.NomeFornecedor, QStringLiteral("Outro"));
    }

    // Each row gives a supplier document from the file, whether it should select CPF, and the mask
    // text shown.
    void supplierDocumentChoosesTheButton_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<bool>("cpf");
        QTest::addColumn<QString>("shown");
        // An empty document falls back to CNPJ with a blank mask.
        QTest::newRow("empty") << QString() << false << kVazioCnpj;
        QTest::newRow("CPF, 14 characters")
            << QStringLiteral("529.982.247-25") << true << QStringLiteral("529.982.247-25");
        QTest::newRow("CNPJ, 18 characters") << QStringLiteral("11.222.333/0001-81") << false
                                             << QStringLiteral("11.222.333/0001-81");
        // Characters off the mask's positions fill its positions in order.
        QTest::newRow("11 digits without punctuation")
            << QStringLiteral("52998224725") << false << QStringLiteral("52.998.224/725 -  ");
        QTest::newRow("alphanumeric CNPJ") << QStringLiteral("12.ABC.345/01DE-35") << false
                                           << QStringLiteral("12.ABC.345/01DE-35");
        // Punctuation in CPF positions still selects CPF even with a blank digit. The blank stays
        // where it was instead of closing up.
        QTest::newRow("CPF with a gap, kept in place")
            << QStringLiteral("529. 82.247-25") << true << QStringLiteral("529. 82.247-25");
        // Even a CPF mask with no digits selects the CPF button.
        QTest::newRow("untouched CPF mask")
            << QStringLiteral("   .   .   -  ") << true << QStringLiteral("   .   .   -  ");
    }

    void supplierDocumentChoosesTheButton()
    {
        QFETCH(QString, documento);
        QFETCH(bool, cpf);
        QFETCH(QString, shown);
        Window w;
        // Opened over a proposal of the other kind, so that the button changes.
        Proposta before;
        FillThreeFactors(before);
        before.DocumentoFornecedor =
            cpf ? QStringLiteral("11.222.333/0001-81") : QStringLiteral("529.982.247-25");
        QVERIFY(Write(PathOf(QStringLiteral("antes.Ofertis")), before));
        w.Open(PathOf(QStringLiteral("antes.Ofertis")));
        QCOMPARE(w.Cpf()->isChecked(), !cpf);

        Proposta p;
        FillThreeFactors(p);
        p.DocumentoFornecedor = documento;
        p.NomeFornecedor = QStringLiteral("Fornecedor");
        QVERIFY(Write(PathOf(QStringLiteral("documento.Ofertis")), p));
        w.Open(PathOf(QStringLiteral("documento.Ofertis")));

        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.Cpf()->isChecked(), cpf);
        QCOMPARE(w.Cnpj()->isChecked(), !cpf);
        // The mask follows the chosen button: digits only for CPF, and an uppercased alphanumeric
        // layout for CNPJ.
        QCOMPARE(w.Documento()->EditMask(), cpf ? QStringLiteral("999.999.999-99;1;_")
                                                : QStringLiteral(">aa.aaa.aaa/aaaa-99;1"));
        QCOMPARE(w.Documento()->MaskedText(), shown);
        QCOMPARE(w.Nome()->text(), QStringLiteral("Fornecedor"));
        // Loading a file, even one that switches the button, does not count as an edit.
        QVERIFY(!w.SaveEnabled());
    }

    // A proposal with a header but no answers still opens. The table is active but empty, with no
    // groups and empty footer sums.
    void emptyQuestionnaire()
    {
        Proposta p;
        FillHeader(p);
        p.NomeFornecedor = QStringLiteral("Construtora Horizonte");
        QVERIFY(Write(PathOf(QStringLiteral("vazia.Ofertis")), p));
        Window w;
        w.Open(PathOf(QStringLiteral("vazia.Ofertis")));

        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.Edit("edtEntidade")->text(), QStringLiteral("Prefeitura Municipal de Exemplo"));
        QCOMPARE(w.Nome()->text(), QStringLiteral("Construtora Horizonte"));
        QVERIFY(w.Table()->Active());
        QCOMPARE(w.Table()->RecordCount(), 0);
        QCOMPARE(w.Model()->GroupCount(), 0);
        QCOMPARE(w.FooterSum(AnswersTable::PONTUACAOMAXIMA), QString());
        QCOMPARE(w.FooterSum(AnswersTable::PONTOFORNECEDOR), QString());
        QVERIFY(w.Fornecedor()->isEnabled());
        QVERIFY(!w.SaveEnabled());
    }

    // The rows fix the gate's edges. 1.0 and everything below it opens, including 0.1000, which
    // the row name says joins to the same value. 1.1 and higher, 1.1000, a negative SubVersao and
    // a Versao of 2147483 are refused. A negative Versao counts as older and opens.
    void versionGate_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<int>("subVersao");
        QTest::addColumn<bool>("opens");
        QTest::newRow("1.0, the program's own") << 1 << 0 << true;
        QTest::newRow("0.0") << 0 << 0 << true;
        QTest::newRow("0.999") << 0 << 999 << true;
        QTest::newRow("0.1000 joins to 1000") << 0 << 1000 << true;
        QTest::newRow("1.1") << 1 << 1 << false;
        QTest::newRow("2.0") << 2 << 0 << false;
        QTest::newRow("1.1000") << 1 << 1000 << false;
        QTest::newRow("negative SubVersao") << 1 << -5 << false;
        QTest::newRow("beyond the 32-bit range") << 2147483 << 0 << false;
        QTest::newRow("negative Versao, older") << -1 << 0 << true;
    }

    void versionGate()
    {
        QFETCH(int, versao);
        QFETCH(int, subVersao);
        QFETCH(bool, opens);
        Proposta p;
        FillThreeFactors(p);
        p.Versao = versao;
        p.SubVersao = subVersao;
        const QString path = PathOf(QStringLiteral("versao.Ofertis"));
        QVERIFY(Write(path, p));

        Window w;
        w.Open(path);
        // A refused version shows one warning box. The window stays as it was before any proposal:
        // table inactive, bare title, supplier disabled.
        if (opens) {
            QCOMPARE(w.boxes.count(), 0);
            QCOMPARE(w.Table()->RecordCount(), 6);
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
        } else {
            QCOMPARE(w.boxes.count(), 1);
            QCOMPARE(w.boxes.last().text, kDesatualizado);
            QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
            QCOMPARE(w.boxes.last().flags, unsigned(MessageBox::IconWarning));
            QVERIFY(!w.Table()->Active());
            QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis"));
            QVERIFY(!w.Fornecedor()->isEnabled());
        }
    }

    // A document with no Versao or SubVersao keys passes the gate. Numeric header fields it lacks
    // show as 0.
    void documentWithoutVersionOpens()
    {
        const QString path = PathOf(QStringLiteral("semversao.Ofertis"));
        WriteDocument(path, QStringLiteral("{\"DescricaoEntidade\":\"Câmara\",\"respostas\":[]}"));
        Window w;
        w.Open(path);
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(w.Edit("edtEntidade")->text(), QStringLiteral("Câmara"));
        QCOMPARE(w.Edit("edtNumeroLicitacao")->text(), QStringLiteral("0"));
    }

    // A stopped open leaves the earlier proposal on screen, its file name and
    // title, the Save state, and the earlier proposal in the model: a save
    // afterwards writes the shown proposal, header included, into the
    // earlier file.
    void stoppedOpenKeepsTheEarlierProposal_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("message");
        // Every row that fails to read gives the read error. Every row that reads but fails the
        // version gate gives the out-of-date warning.
        QTest::newRow("missing file") << int(Stop::MissingFile) << true << kErroAbrir;
        QTest::newRow("a directory") << int(Stop::Directory) << false << kErroAbrir;
        QTest::newRow("not an archive") << int(Stop::NotAnArchive) << true << kErroAbrir;
        QTest::newRow("entry not JSON") << int(Stop::NotJson) << true << kErroAbrir;
        QTest::newRow("header read, no respostas") << int(Stop::NoRespostas) << true << kErroAbrir;
        QTest::newRow("version 1.1, unchanged") << int(Stop::Version11) << false << kDesatualizado;
        QTest::newRow("version 2.0, changed") << int(Stop::Version20) << true << kDesatualizado;
        QTest::newRow("negative SubVersao")
            << int(Stop::NegativeSubVersao) << true << kDesatualizado;
        QTest::newRow("version beyond range")
            << int(Stop::VersionBeyondRange) << true << kDesatualizado;
    }

    void stoppedOpenKeepsTheEarlierProposal()
    {
        QFETCH(int, stop);
        QFETCH(bool, changed);
        QFETCH(QString, message);

        // The earlier proposal, from `FillThreeFactors`. The assertions at the end show its
        // CodEntidade is 12, with a CNPJ supplier.
        const QString earlier = PathOf(QStringLiteral("anterior.Ofertis"));
        Proposta first;
        FillThreeFactors(first);
        QVERIFY(Write(earlier, first));

        // The refused file's header differs in every field checked later: entity 99, a CPF
        // document and another name. Any leak into the window or the saved file would therefore
        // show.
        const QString refused = PathOf(QStringLiteral("recusado.Ofertis"));
        // Clears both a file and a folder left by an earlier data row under this name, since the
        // Directory row makes a folder there.
        QFile::remove(refused);
        QDir(dir.path()).rmdir(QStringLiteral("recusado.Ofertis"));
        Proposta other;
        FillHeader(other, 99, QStringLiteral("Outra Entidade"));
        other.DocumentoFornecedor = QStringLiteral("529.982.247-25");
        other.NomeFornecedor = QStringLiteral("Outro");
        other.Respostas.Add(MakeQuestao(7, 1, QStringLiteral("Outro fator"),
                                        QStringLiteral("Outra questão"), 9, 9));
        switch (Stop(stop)) {
        case Stop::MissingFile:
            break;
        case Stop::Directory:
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("recusado.Ofertis")));
            break;
        case Stop::NotAnArchive: {
            QFile file(refused);
            // Raw JSON bytes are written with `QFile` instead of `WriteDocument`, so the file is
            // not in the container that `WriteDocument` produces and the reader expects.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"respostas\":[]}");
            break;
        }
        case Stop::NotJson:
            WriteDocument(refused, QStringLiteral("não é JSON"));
            break;
        case Stop::NoRespostas:
            // The header keys are valid, but there is no "respostas" key. The open must still stop
            // before any header value reaches the window.
            WriteDocument(refused,
                          QStringLiteral("{\"Versao\":1,\"SubVersao\":0,\"CodEntidade\":99,"
                                         "\"DescricaoEntidade\":\"Outra Entidade\","
                                         "\"NomeFornecedor\":\"Outro\"}"));
            break;
        case Stop::Version11:
            other.SubVersao = 1;
            QVERIFY(Write(refused, other));
            break;
        case Stop::Version20:
            other.Versao = 2;
            QVERIFY(Write(refused, other));
            break;
        case Stop::NegativeSubVersao:
            other.SubVersao = -1;
            QVERIFY(Write(refused, other));
            break;
        case Stop::VersionBeyondRange:
            other.Versao = 2147483;
            QVERIFY(Write(refused, other));
            break;
        }

        Window w;
        w.Open(earlier);
        // Makes the earlier proposal dirty, so Save is on and the next open will ask first.
        if (changed) {
            w.TypeNome(QStringLiteral("Minha Empresa"));
            QVERIFY(w.SaveEnabled());
        }
        const QString title = w.form.windowTitle();
        const QString nome = w.Nome()->text();

        // Over unsaved changes the open asks first: Sim.
        if (changed)
            w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Open(refused);
        // With changes, the question is one box and the refusal is a second. Without changes, only
        // the refusal shows.
        QCOMPARE(w.boxes.count(), changed ? 2 : 1);
        QCOMPARE(w.boxes.last().text, message);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
        QCOMPARE(w.form.windowTitle(), title);
        // Save stays exactly as it was: on only when the earlier proposal had unsaved changes.
        QCOMPARE(w.SaveEnabled(), changed);
        QCOMPARE(w.Edit("edtEntidade")->text(), QStringLiteral("Prefeitura Municipal de Exemplo"));
        QCOMPARE(w.Nome()->text(), nome);
        QVERIFY(w.Cnpj()->isChecked());
        QCOMPARE(w.Table()->RecordCount(), 6);
        QCOMPARE(w.GroupTexts().first(), QStringLiteral("Fator 1) Critério 1"));

        // Saving now writes the proposal on screen into the earlier file.
        w.TypeDocumento(QStringLiteral("11222333000181"));
        // A clean window needs an edit before Save has anything to do. Both paths then save the
        // same header.
        if (!changed)
            w.TypeNome(QStringLiteral("Minha Empresa"));
        // Drops the boxes from the open, so the count below shows the save raised none.
        w.boxes.clear();
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(earlier));
        // The saved header is the earlier one with the typed supplier and version 1.0. None of the
        // refused file's values, such as 99 or a version of 2.0, are in it.
        QCOMPARE(saved.CodEntidade, 12);
        QCOMPARE(saved.DescricaoEntidade, QStringLiteral("Prefeitura Municipal de Exemplo"));
        QCOMPARE(saved.Versao, 1);
        QCOMPARE(saved.SubVersao, 0);
        QCOMPARE(saved.DocumentoFornecedor, QStringLiteral("11.222.333/0001-81"));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Minha Empresa"));
        QCOMPARE(saved.Respostas.Count(), first.Respostas.Count());
        // Answers are compared field by field with what was first written, so the refused open
        // left no row changed.
        for (int i = 0; i < first.Respostas.Count(); ++i)
            QCOMPARE(saved.Respostas.Items(i), first.Respostas.Items(i));
        // Only the 2.0 row is checked here, to show that the refused file itself was never
        // overwritten.
        if (stop == int(Stop::Version20)) {
            Proposta untouched;
            QVERIFY(untouched.AbrirArquivoJSON(refused));
            QCOMPARE(untouched.CodEntidade, 99);
        }
    }

    void stoppedFirstOpenLeavesTheWindowEmpty()
    {
        Window w;
        w.Open(PathOf(QStringLiteral("nao-existe.Ofertis")));
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, kErroAbrir);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis"));
        QVERIFY(!w.Fornecedor()->isEnabled());
        QVERIFY(!w.Table()->Active());
        // Save has no file to write into.
        w.Action("acArquivoSalvar")->setEnabled(true);
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
    }

    void cancelledDialogChangesNothing()
    {
        const QString path = WriteThreeFactors(QStringLiteral("cancelar.Ofertis"));
        Window w;
        // The scripted dialog returns as if cancelled. The window stays empty.
        w.dialog.setNextCancel();
        w.Action("acArquivoAbrir")->trigger();
        QCOMPARE(w.dialog.calls(), 1);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis"));
        QVERIFY(!w.Fornecedor()->isEnabled());

        // `Open` also goes through the dialog, which is why the next trigger brings its call count
        // to 3.
        w.Open(path);
        w.TypeNome(QStringLiteral("Minha Empresa"));
        w.TypeDocumento(QStringLiteral("11222333000181"));
        // Sim is queued for the unsaved-changes question that comes before the dialog. Cancelling
        // the dialog after that still leaves the edits in place.
        w.boxes.setNextAnswer(MessageBox::IdYes); // open another without saving
        w.dialog.setNextCancel();
        w.Action("acArquivoAbrir")->trigger();
        QCOMPARE(w.dialog.calls(), 3);
        QCOMPARE(w.boxes.count(), 1);
        // The trailing " *" shows that the unsaved mark survives the cancelled open.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path + QStringLiteral(" *"));
        QVERIFY(w.SaveEnabled());
        QCOMPARE(w.Nome()->text(), QStringLiteral("Minha Empresa"));
        QCOMPARE(w.Table()->RecordCount(), 6);

        // The unsaved work can still be saved, into the same file.
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Minha Empresa"));
    }

    // Opening over unsaved changes asks first (tst_windowundo): Sim drops them.
    void openingOverUnsavedChangesDropsThemOnSim()
    {
        const QString first = WriteThreeFactors(QStringLiteral("primeiro.Ofertis"));
        Proposta p;
        FillHeader(p, 5, QStringLiteral("Consórcio Intermunicipal"));
        p.Respostas.Add(
            MakeQuestao(3, 1, QStringLiteral("Prazo"), QStringLiteral("Cronograma"), 8));
        const QString second = PathOf(QStringLiteral("segundo.Ofertis"));
        QVERIFY(Write(second, p));

        Window w;
        w.Open(first);
        // Edits score 0 in the grid. Return commits the editor, which makes the proposal dirty.
        w.ClickScore(0);
        w.TypeInGrid(QStringLiteral("0"));
        w.PressInGrid(Qt::Key_Return);
        QVERIFY(w.SaveEnabled());

        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Open(second);
        QCOMPARE(w.boxes.count(), 1);
        // The single box is the question. Answering Sim replaces the proposal fully, and the new
        // one starts clean.
        QCOMPARE(w.boxes.last().text, QStringLiteral("Deseja abrir outra proposta sem salvar?"));
        QVERIFY(!w.SaveEnabled());
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + second);
        QCOMPARE(w.Edit("edtEntidade")->text(), QStringLiteral("Consórcio Intermunicipal"));
        QCOMPARE(w.Table()->RecordCount(), 1);
        QCOMPARE(w.GroupTexts(), QStringList{QStringLiteral("Fator 3) Prazo")});
    }

    void groupsAndTextsAsTheTableHoldsThem()
    {
        Proposta p;
        FillHeader(p);
        // "Descreva " repeated 60 times is 540 characters, plus "fim" makes 543. After the "1.1) "
        // prefix the derived text is 548 characters before the cut.
        const QString longa = QStringLiteral("Descreva ").repeated(60) + QStringLiteral("fim");
        // Accents, CJK, a character outside the BMP, quotes, a backslash and CRLF. Together they
        // check that the JSON and the table keep every character.
        const QString unicode =
            QStringLiteral("Índice ≥ 90% — 漢字 \U0001F3D7 \"aspas\" \\ barra\r\nlinha 2");
        p.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Experiência"), longa, 10, 7));
        // Same factor code as the row above, with an unaccented description. Its score of 7 is
        // above its maximum of 5.
        p.Respostas.Add(MakeQuestao(1, 2, QStringLiteral("Experiencia"), unicode, 5, 7));
        QVERIFY(Write(PathOf(QStringLiteral("textos.Ofertis")), p));

        Window w;
        w.Open(PathOf(QStringLiteral("textos.Ofertis")));
        // One factor code, two descriptions: two groups.
        QCOMPARE(w.GroupTexts(), QStringList({QStringLiteral("Fator 1) Experiencia"),
                                              QStringLiteral("Fator 1) Experiência")}));
        // The derived text is cut at 500 characters; the question keeps all.
        QCOMPARE(w.Text(0, AnswersTable::QUESTAO), longa);
        QCOMPARE(w.Text(0, AnswersTable::QUESTAODESC), (QStringLiteral("1.1) ") + longa).left(500));
        // Every character kept, none replaced by a code page.
        QCOMPARE(w.Text(1, AnswersTable::QUESTAO), unicode);
        QCOMPARE(w.Text(1, AnswersTable::QUESTAODESC), QStringLiteral("1.2) ") + unicode);
        // A score beyond the maximum is shown as the file holds it.
        QCOMPARE(w.Score(1), std::optional<int>(7));
        QCOMPARE(w.boxes.count(), 0);
    }

    // The rows of a factor share its texts, yet each row keeps its own
    // description when a factor code comes back with another one.
    void factorTextsFollowEachRow()
    {
        // Factor 1 comes back after factor 2, and twice with a different description in between.
        // This checks that texts are taken per row and not reused from an earlier row of the same
        // code.
        Proposta p;
        FillHeader(p);
        const QString a = QStringLiteral("Experiência");
        const QString b = QStringLiteral("Equipe");
        int numero = 0;
        for (const auto& [fator, descricao] :
             {std::pair{1, a}, std::pair{1, b}, std::pair{1, a}, std::pair{2, a}, std::pair{1, a}})
            p.Respostas.Add(MakeQuestao(fator, ++numero, descricao, QStringLiteral("Q"), 5, 1));
        QVERIFY(Write(PathOf(QStringLiteral("fatores.Ofertis")), p));

        Window w;
        w.Open(PathOf(QStringLiteral("fatores.Ofertis")));
        // Row 1 keeps "Equipe", while rows 0, 2 and 4 keep "Experiência" even though they share
        // factor 1 with row 1.
        const QStringList descricoes{a, b, a, a, a};
        const QStringList fatores{QStringLiteral("1) Experiência"), QStringLiteral("1) Equipe"),
                                  QStringLiteral("1) Experiência"),
                                  QStringLiteral("2) Experiência"),
                                  QStringLiteral("1) Experiência")};
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(w.Text(row, AnswersTable::DESCRICAOFATOR), descricoes[row]);
            QCOMPARE(w.Text(row, AnswersTable::FATORDESC), fatores[row]);
            // The question prefix is factor.number. Only row 3 is factor 2, and numbers run 1 to 5
            // in file order.
            QCOMPARE(w.Text(row, AnswersTable::QUESTAODESC),
                     QStringLiteral("%1.%2) Q").arg(row == 3 ? 2 : 1).arg(row + 1));
        }
        // The three groups come from the distinct pairs of code and description. Rows 0, 2 and 4
        // share one group even though they are not next to each other.
        QCOMPARE(w.GroupTexts(), QStringList({QStringLiteral("Fator 1) Equipe"),
                                              QStringLiteral("Fator 1) Experiência"),
                                              QStringLiteral("Fator 2) Experiência")}));
    }

    // Filling the table rebuilds the grid once; the other rebuilds come from
    // closing and opening the table, when it has no rows.
    void gridRebuiltOncePerOpen()
    {
        const QString path = WriteThreeFactors(QStringLiteral("rebuild.Ofertis"));
        Window w;
        QList<int> rowsAtReset;
        // Records the table's row count at each model reset, so a rebuild during the fill would
        // show as an extra entry.
        QObject::connect(w.Model(), &QAbstractItemModel::modelReset, w.Model(),
                         [&] { rowsAtReset << w.Table()->RecordCount(); });
        w.Open(path);
        // The first open makes one reset at 0 rows, when the table opens empty, and one at 6 after
        // the fill.
        QCOMPARE(rowsAtReset, QList<int>({0, 6}));
        rowsAtReset.clear();
        w.Open(path);
        // Opening over a loaded table adds a reset at 0 for closing it first. The fill still
        // rebuilds only once.
        QCOMPARE(rowsAtReset, QList<int>({0, 0, 6}));
    }

    void dialogFilter()
    {
        const QString path = WriteThreeFactors(QStringLiteral("filtro.Ofertis"));
        Window w;
        w.Open(path);
        // Each extension letter is a bracket pair, so the glob matches any mix of letter case
        // whatever the platform's case rules.
        QCOMPARE(w.dialog.lastFilter(),
                 QStringLiteral("Ofertis (*.[Oo][Ff][Ee][Rr][Tt][Ii][Ss]);;Todos (*)"));
        QCOMPARE(w.dialog.lastFilter(), TfrmPrincipal::FiltroArquivo);
        QCOMPARE(w.dialog.lastMimeTypes(), QStringList{QStringLiteral("application/x-ofertis")});
    }

    // Qt's own dialog with the window's filter lists proposal files in any
    // letter case and nothing else; its second filter lists every file.
    void realDialogListsProposalsInAnyCase()
    {
        QTemporaryDir folder;
        for (const char* name : {"a.Ofertis", "b.OFERTIS", "c.oFeRtIs", "d.txt", "e.Ofertis.bak"}) {
            QFile file(folder.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The widget-based Qt dialog, not the native one, so its internal list view and filter
        // combo can be found by object name.
        QFileDialog dialog(nullptr, QString(), folder.path(), TfrmPrincipal::FiltroArquivo);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        const auto names = [list] {
            QStringList shown;
            for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
                shown << list->model()->index(i, 0, list->rootIndex()).data().toString();
            shown.sort();
            return shown;
        };
        // Only names ending in the extension match. "e.Ofertis.bak" and "d.txt" are left out. The
        // list fills asynchronously, hence the retrying compare.
        QTRY_COMPARE(names(), QStringList({QStringLiteral("a.Ofertis"), QStringLiteral("b.OFERTIS"),
                                           QStringLiteral("c.oFeRtIs")}));
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->itemText(1), QStringLiteral("Todos (*)"));

        // The second entry lists every file, whatever its extension.
        dialog.selectNameFilter(types->itemText(1));
        QTRY_COMPARE(names(), QStringList({QStringLiteral("a.Ofertis"), QStringLiteral("b.OFERTIS"),
                                           QStringLiteral("c.oFeRtIs"), QStringLiteral("d.txt"),
                                           QStringLiteral("e.Ofertis.bak")}));
    }

    // The real dialog returns a typed name even when no such file exists;
    // the open then reports that it could not read it.
    void realDialogReturnsATypedMissingName()
    {
        const QString missing = PathOf(QStringLiteral("digitado.Ofertis"));
        // Records the boxes the form shows. It is created before the form, so the form's boxes go
        // to it.
        ScriptedMessageBox boxes;
        TfrmPrincipal form;
        form.show();
        bool typed = false;
        // A zero-delay timer fires only once the modal dialog's own event loop runs. By then
        // `trigger` below is blocked inside the dialog. If it finds no file dialog, `typed` stays
        // false and the check after `trigger` fails.
        QTimer::singleShot(0, &form, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog->reject();
                return;
            }
            name->setText(missing);
            typed = true;
            // Queued, so the dialog accepts after this lambda returns, inside its own loop, with
            // the typed name already set.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        form.findChild<QAction*>(QStringLiteral("acArquivoAbrir"))->trigger();
        QVERIFY(typed);
        // The dialog accepted a name that does not exist, and the open that followed reported the
        // read error once.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, kErroAbrir);
    }

    // The example proposal made by the build opens as a newcomer sees it.
    void exampleProposalOpens()
    {
        // The example file sits next to the test executable. The failure message prints the path
        // looked for.
        const QString path = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("exemplo.Ofertis"));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        Window w;
        w.Open(path);
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.Edit("edtEntidade")->text().isEmpty());
        QVERIFY(w.Table()->RecordCount() >= 10);
        const QStringList groups = w.GroupTexts();
        QVERIFY(groups.size() >= 4);
        // Text order puts factor 10 between 1 and 2, so at least three groups with these codes are
        // expected first.
        QVERIFY(groups[0].startsWith(QStringLiteral("Fator 1) ")));
        QVERIFY(groups[1].startsWith(QStringLiteral("Fator 10) ")));
        QVERIFY(groups[2].startsWith(QStringLiteral("Fator 2) ")));
        // At least one question must hold a line break, so multi-line texts are shown in the
        // example.
        bool lineBreak = false;
        for (int row = 0; row < w.Table()->RecordCount(); ++row)
            lineBreak = lineBreak || w.Text(row, AnswersTable::QUESTAO).contains(QLatin1Char('\n'));
        QVERIFY(lineBreak);
        QVERIFY(!w.SaveEnabled());
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowOpen)
#include "tst_windowopen.moc"
