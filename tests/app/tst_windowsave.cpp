/*
 * Drives the proposal window through a save, from the checks that refuse one to what ends up on
 * disk. Each test writes a proposal into the shared temporary directory with WriteProposal or
 * Write and opens it in a Window fixture. It then types into the document, name and score controls
 * and calls Save. Afterwards it checks the message boxes the fixture records, whether Save is
 * enabled, and the file read back through Proposta::AbrirArquivoJSON. Several tests change,
 * replace or block the file between Open and Save to check that the window asks first and, on
 * refusal or failure, leaves the old bytes intact. The last test hands the saved file to python3
 * and unzip.
 */
#include "GuiTestMain.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "model/ProposalSettings.h"
#include "rtl/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace window;

namespace {

// Warning texts the save is expected to show; tests compare the recorded box text with these
// exactly, so a change of wording in the window must be made here too.
const QString kInforme = QStringLiteral("Informe um CNPJ/CPF válido.");
const QString kInvalido = QStringLiteral("CNPJ/CPF inválido.");
const QString kNome = QStringLiteral("Informar o Nome do Fornecedor.");

// Masked forms the window produces from the bare digits 52998224725 and 11222333000181, as
// validDocumentsAreSavedAndShownAgain confirms: 14 and 18 characters with their punctuation.
const QString kCpf = QStringLiteral("529.982.247-25");
const QString kCnpj = QStringLiteral("11.222.333/0001-81");

// Read and write for the owner, read for the group: set on a file before saving so writeFailure
// and wholeCycle can check that a save, failed or not, keeps that mode.
constexpr QFileDevice::Permissions kPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

// The permission bits of owner, group and others.
QFileDevice::Permissions Mode(const QString& path)
{
    // The mask keeps Qt's Owner, Group and Other bits and drops the User bits, which describe
    // whoever runs the test rather than the file's own mode.
    return QFile::permissions(path) & QFileDevice::Permissions(0x7077);
}

// The ways writeFailure blocks a save: a directory standing at the file's path, the file's folder
// renamed away, or a FileSizeLimit held during the save.
enum class Obstacle
{
    DirectoryInPlace,
    MissingFolder,
    FullDisk,
};

} // namespace

// Each private slot is one Qt test; dir lives for the whole run, so files written by earlier tests
// stay beside later ones and each test uses a file name of its own.
class TestWindowSave : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Three questions of two factors, maxima 10, 5 and 8, scores 2, 0 and 1.
    QString WriteProposal(const QString& name, const QString& documento = QString(),
                          const QString& nome = QString())
    {
        // FillHeader supplies the header. Omitted supplier fields stay null strings, so the window
        // opens with an untouched mask and an empty name. The path returned is the full path in
        // dir, ready for Window::Open.
        TvxLicitacaoTecnicaProposta_Dados p;
        FillHeader(p);
        p.DocumentoFornecedor = documento;
        p.NomeFornecedor = nome;
        p.Respostas.Add(
            MakeQuestao(1, 1, QStringLiteral("Experiência"), QStringLiteral("Atestados"), 10, 2));
        p.Respostas.Add(
            MakeQuestao(1, 2, QStringLiteral("Experiência"), QStringLiteral("Equipe"), 5, 0));
        p.Respostas.Add(
            MakeQuestao(2, 1, QStringLiteral("Prazo"), QStringLiteral("Cronograma"), 8, 1));
        return SaveProposal(dir.filePath(name), p);
    }

    // Posts a new score in the current row: something to save.
    static void ChangeAScore(Window& w, int row, const QString& value)
    {
        // Clicking selects the row's score cell and typing opens its editor. Return posts the
        // value to the table, which marks the proposal as changed. Without Return the value stays
        // in the open editor, as scoreAboveTheMaximumStopsTheSave shows.
        w.ClickScore(row);
        w.TypeInGrid(value);
        w.PressInGrid(Qt::Key_Return);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the run early when the temporary directory could not be made or the settings carry
        // no password; the last test uses that password to open saved files.
        QVERIFY(dir.isValid());
        QVERIFY2(!ProposalSettings::Load().password.isEmpty(), "no settings file");
    }

    // Each test of the save, in its order, with nothing written.
    void checksBeforeWriting_data()
    {
        // Rows follow the order in which the save checks. An untouched mask, CNPJ or CPF, gives
        // kInforme even when the name is also missing. Wrong check digits, including eleven CPF
        // digits under the CNPJ mask, give kInvalido. A valid document without a name gives kNome.
        // Empty digits or name mean that field is left as opened.
        QTest::addColumn<bool>("cpf");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("message");
        QTest::newRow("CNPJ mask untouched")
            << false << QString() << QStringLiteral("Empresa") << kInforme;
        QTest::newRow("CPF mask untouched")
            << true << QString() << QStringLiteral("Empresa") << kInforme;
        QTest::newRow("no document and no name, the document first")
            << false << QString() << QString() << kInforme;
        QTest::newRow("CNPJ with a wrong check digit")
            << false << QStringLiteral("11222333000182") << QStringLiteral("Empresa") << kInvalido;
        QTest::newRow("CPF with a wrong check digit")
            << true << QStringLiteral("52998224724") << QStringLiteral("Empresa") << kInvalido;
        QTest::newRow("alphanumeric CNPJ with a wrong check digit")
            << false << QStringLiteral("12ABC34501DE36") << QStringLiteral("Empresa") << kInvalido;
        QTest::newRow("CPF digits typed under the CNPJ mask")
            << false << QStringLiteral("52998224725") << QStringLiteral("Empresa") << kInvalido;
        QTest::newRow("valid CNPJ, no name")
            << false << QStringLiteral("11222333000181") << QString() << kNome;
        QTest::newRow("valid CPF, no name")
            << true << QStringLiteral("52998224725") << QString() << kNome;
    }

    void checksBeforeWriting()
    {
        QFETCH(bool, cpf);
        QFETCH(QString, digits);
        QFETCH(QString, nome);
        QFETCH(QString, message);
        // A score is changed first so that Save is enabled and the checks alone decide the
        // outcome, not an unchanged proposal.
        const QString path = WriteProposal(QStringLiteral("verificar.Ofertis"));
        const QByteArray before = ReadAll(path);
        Window w;
        w.Open(path);
        ChangeAScore(w, 1, QStringLiteral("3"));
        // The file has no document, so the window opens with CPF unchecked; the click switches
        // masks, confirmed by the next check.
        if (cpf)
            QTest::mouseClick(w.Cpf(), Qt::LeftButton);
        QCOMPARE(w.Cpf()->isChecked(), cpf);
        if (!digits.isEmpty())
            w.TypeDocumento(digits);
        if (!nome.isEmpty())
            w.TypeNome(nome);
        QVERIFY(w.SaveEnabled());

        // Exactly one warning box, Save still enabled, and the file byte for byte as before: a
        // refused save writes nothing and keeps the edits pending.
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, message);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
        QCOMPARE(w.boxes.last().flags, unsigned(MessageBox::IconWarning));
        QVERIFY(w.SaveEnabled());
        QCOMPARE(ReadAll(path), before);
    }

    // A blank between typed digits is no document: it is refused as an
    // invalid one and nothing is written.
    void documentWithAGapIsInvalid()
    {
        const QString path = WriteProposal(QStringLiteral("lacuna.Ofertis"));
        const QByteArray before = ReadAll(path);
        Window w;
        w.Open(path);
        // With the cursor at 3, just after the first dot, Delete blanks the third digit in place
        // instead of shifting the rest left, giving 11. 22.333/0001-81.
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.Documento()->setCursorPosition(3);
        QTest::keyClick(w.Documento(), Qt::Key_Delete);
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("11. 22.333/0001-81"));
        w.TypeNome(QStringLiteral("Empresa"));

        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
        QCOMPARE(w.boxes.last().flags, unsigned(MessageBox::IconWarning));
        QCOMPARE(w.boxes.last().text, kInvalido);
        QVERIFY(w.SaveEnabled());
        QCOMPARE(ReadAll(path), before);
    }

    // The stored value is the masked text, punctuation included.
    void validDocumentsAreSavedAndShownAgain_data()
    {
        QTest::addColumn<bool>("cpf");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("stored");
        QTest::newRow("CPF under the CPF mask") << true << QStringLiteral("52998224725") << kCpf;
        QTest::newRow("CNPJ under the CNPJ mask")
            << false << QStringLiteral("11222333000181") << kCnpj;
        // The letters come back upper-cased under the CNPJ mask, and that form is what gets saved.
        QTest::newRow("alphanumeric CNPJ typed in lower case")
            << false << QStringLiteral("12abc34501de35") << QStringLiteral("12.ABC.345/01DE-35");
    }

    void validDocumentsAreSavedAndShownAgain()
    {
        QFETCH(bool, cpf);
        QFETCH(QString, digits);
        QFETCH(QString, stored);
        const QString path = WriteProposal(QStringLiteral("documento.Ofertis"));
        {
            Window w;
            w.Open(path);
            if (cpf)
                QTest::mouseClick(w.Cpf(), Qt::LeftButton);
            w.TypeDocumento(digits);
            QCOMPARE(w.Documento()->MaskedText(), stored);
            w.TypeNome(QStringLiteral("Construtora Horizonte Ltda"));
            w.Save();
            QCOMPARE(w.boxes.count(), 0);
            // A successful save shows no box and disables Save.
            QVERIFY(!w.SaveEnabled());
        }
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.DocumentoFornecedor, stored);
        // 14 characters for a CPF and 18 for a CNPJ: the file holds the masked text, not the bare
        // digits.
        QCOMPARE(saved.DocumentoFornecedor.size(), cpf ? 14 : 18);
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Construtora Horizonte Ltda"));

        // A fresh window picks the CPF or CNPJ mask from the stored value and shows it unchanged.
        Window again;
        again.Open(path);
        QCOMPARE(again.Cpf()->isChecked(), cpf);
        QCOMPARE(again.Documento()->MaskedText(), stored);
        QCOMPARE(again.Nome()->text(), QStringLiteral("Construtora Horizonte Ltda"));
    }

    void storedCpfSavedUntouchedStaysTheSame()
    {
        // A CPF already in the file selects the CPF mask on open. Saving after a score change
        // alone writes document and name back as they were, with row 0's new score of 9.
        const QString path =
            WriteProposal(QStringLiteral("cpf.Ofertis"), kCpf, QStringLiteral("Maria Souza"));
        Window w;
        w.Open(path);
        QVERIFY(w.Cpf()->isChecked());
        ChangeAScore(w, 0, QStringLiteral("9"));
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.DocumentoFornecedor, kCpf);
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Maria Souza"));
        QCOMPARE(saved.Respostas.Items(0).PontuacaoFornecedor, 9);
    }

    // Every member, each with a value of its own, shown by the window and
    // written back by it unchanged.
    void everyMemberRoundTripsThroughTheWindow()
    {
        const TvxLicitacaoTecnicaProposta_Dados dados = EveryMemberDistinct();
        const QString path = dir.filePath(QStringLiteral("todos.Ofertis"));
        {
            // Written through Proposta rather than WriteProposal, so that every member, not only
            // those the helper sets, holds a distinct value.
            Proposta p;
            p.Dados() = dados;
            QVERIFY(Write(path, p));
        }
        Window w;
        w.Open(path);
        QCOMPARE(w.boxes.count(), 0);
        // A score changed and put back: something to save, the same data.
        // The row is the first one shown, so that Return posts it.
        const int score = dados.Respostas.Items(1).PontuacaoFornecedor;
        // Posting score - 1 and then score makes two real edits, so Save is enabled, yet the data
        // ends equal to dados; the == check then shows that nothing else changed on the way
        // through the window.
        ChangeAScore(w, 1, QString::number(score - 1));
        QCOMPARE(w.Score(1), score - 1);
        ChangeAScore(w, 1, QString::number(score));
        QCOMPARE(w.Score(1), score);
        QVERIFY(w.SaveEnabled());
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QVERIFY(saved.Dados() == dados);
    }

    void nameOfThreeBlanksIsKept()
    {
        // Blanks count as a name: no kNome box appears, and the three blanks are stored as typed,
        // not trimmed.
        const QString path = WriteProposal(QStringLiteral("brancos.Ofertis"));
        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("   "));
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("   "));
    }

    // The name is written back whole, whatever its length or characters.
    void longNameIsKept()
    {
        // 16 characters, with quotes, a tab and an accent, repeated 3000 times: 48000 characters
        // in all.
        const QString nome = QStringLiteral("Consórcio \"Sul\"\t").repeated(3000);
        const QString path = WriteProposal(QStringLiteral("longo.Ofertis"), kCnpj, nome);
        Window w;
        w.Open(path);
        QCOMPARE(w.Nome()->text(), nome);
        ChangeAScore(w, 1, QStringLiteral("4"));
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, nome);
    }

    void saveStateAndCurrentRow()
    {
        const QString path = WriteProposal(QStringLiteral("estado.Ofertis"));
        Window w;
        w.Open(path);
        // Freshly opened, Save is disabled; one typed character of the name enables it.
        QVERIFY(!w.SaveEnabled());
        w.TypeNome(QStringLiteral("E"));
        QVERIFY(w.SaveEnabled());
        w.TypeDocumento(QStringLiteral("11222333000181"));
        // The save must leave the current row alone: row 2 stays current in both the table and the
        // view after it.
        w.ClickScore(2);
        QCOMPARE(w.Table()->CurrentRow(), 2);

        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        QVERIFY(!w.SaveEnabled());
        QVERIFY(!w.Find<QPushButton>("btnSalvar")->isEnabled());
        QCOMPARE(w.Table()->CurrentRow(), 2);
        QCOMPARE(w.Model()->TableRow(w.View()->currentIndex()), 2);
        // After the save the window title carries the path written.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);

        // Typing continues after the earlier E, so the stored name is Empresa; Save being enabled
        // again shows the first save cleared the changed state.
        w.TypeNome(QStringLiteral("mpresa"));
        QVERIFY(w.SaveEnabled());
        w.Save();
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Empresa"));
    }

    // Only the user's changes mark the proposal: choosing the other kind of
    // document replaces the mask, which is not a change by itself.
    void documentChangesMarkTheProposal()
    {
        Window w;
        w.Open(WriteProposal(QStringLiteral("marcar.Ofertis")));
        // Switching to CPF installs its mask with a blank-filled text and leaves Save disabled,
        // since a mask swap alone is no edit.
        QTest::mouseClick(w.Cpf(), Qt::LeftButton);
        QCOMPARE(w.Documento()->EditMask(), QStringLiteral("999.999.999-99;1;_"));
        QCOMPARE(w.Documento()->MaskedText(), QStringLiteral("   .   .   -  "));
        QVERIFY(!w.SaveEnabled());
        w.TypeDocumento(QStringLiteral("5"));
        // One typed digit is an edit and enables Save.
        QVERIFY(w.SaveEnabled());
        QTest::mouseClick(w.Cnpj(), Qt::LeftButton);
        QCOMPARE(w.Documento()->EditMask(), QStringLiteral(">aa.aaa.aaa/aaaa-99;1"));
    }

    // Clicking into the empty part of the document and typing fills it; the
    // other kind of document takes the typed digits along, and that marks
    // the proposal.
    void documentEditKeepsWhatIsTyped()
    {
        const QString path = WriteProposal(QStringLiteral("digitar.Ofertis"));
        Window w;
        w.Open(path);
        // Shown and exposed so that the mouse click lands on the real geometry of the edit.
        w.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.form));
        MaskEdit* edit = w.Documento();
        // A click near the right end, in the empty part, still puts the cursor at 0, so typing
        // fills from the first position.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier,
                          QPoint(edit->width() - 3, edit->height() / 2));
        QCOMPARE(edit->cursorPosition(), 0);
        // A wrong check digit is accepted as text; only the save checks it.
        QTest::keyClicks(edit, QStringLiteral("11222333000182"));
        QCOMPARE(edit->MaskedText(), QStringLiteral("11.222.333/0001-82"));

        // The typed characters carry across in order. Under the CPF mask the first 11 fill
        // 112.223.330-00. Back under CNPJ only those 11 return, giving 11.222.333/000 and blanks,
        // so the last three typed are lost.
        QTest::mouseClick(w.Cpf(), Qt::LeftButton);
        QCOMPARE(edit->MaskedText(), QStringLiteral("112.223.330-00"));
        QTest::mouseClick(w.Cnpj(), Qt::LeftButton);
        QCOMPARE(edit->MaskedText(), QStringLiteral("11.222.333/000 -  "));
        QVERIFY(w.SaveEnabled());
    }

    // A file another program changed, replaced or removed after it was opened
    // is written over only when the user says so; No leaves file and window
    // as they are.
    void fileChangedSinceOpenedAsksFirst_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cause");
        QTest::newRow("rewritten")
            << QStringLiteral("rewritten") << QStringLiteral("foi alterado por outro programa");
        QTest::newRow("replaced") << QStringLiteral("replaced")
                                  << QStringLiteral("foi substituído por outro arquivo");
        QTest::newRow("link") << QStringLiteral("link")
                              << QStringLiteral("foi trocado por um link simbólico");
        QTest::newRow("removed") << QStringLiteral("removed") << QStringLiteral("não existe mais");
    }
    void fileChangedSinceOpenedAsksFirst()
    {
        QFETCH(QString, change);
        QFETCH(QString, cause);
        const QString path = WriteProposal(QStringLiteral("mudou.Ofertis"));
        // A second proposal with its own supplier name, used as the replacement content and as a
        // link target.
        const QString other = WriteProposal(QStringLiteral("outra.Ofertis"), QString(),
                                            QStringLiteral("Outro Fornecedor Ltda"));
        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));

        const QString target = dir.filePath(QStringLiteral("alvo.Ofertis"));
        if (change == QStringLiteral("rewritten")) {
            // The 20 ms pause lets the modification time move. The same bytes plus an x are then
            // written in place, changing the size and content but not the inode.
            QTest::qSleep(20);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const QByteArray bytes = file.readAll();
            file.seek(0);
            file.write(bytes);
            file.write("x");
        } else if (change == QStringLiteral("replaced")) {
            // As a program that saves through a new file does.
            QVERIFY(QFile::copy(other, target));
            // Renaming a copy over the path puts a different inode under the same name.
            QCOMPARE(::rename(QFile::encodeName(target).constData(),
                              QFile::encodeName(path).constData()),
                     0);
        } else if (change == QStringLiteral("link")) {
            // The path becomes a symbolic link to a copy of other.
            QVERIFY(QFile::copy(other, target));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(target, path));
        } else {
            QVERIFY(QFile::remove(path));
        }
        // What is on disk now, or nothing when the file was removed, to check that answering No
        // writes nothing.
        const QByteArray before = QFileInfo::exists(path) ? ReadAll(path) : QByteArray();

        // The fixture answers the next box with No. The confirmation must name the cause and the
        // path, and Save stays enabled.
        w.boxes.setNextAnswer(MessageBox::IdNo);
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Confirmação"));
        QVERIFY2(w.boxes.last().text.contains(cause), qPrintable(w.boxes.last().text));
        QVERIFY(w.boxes.last().text.contains(path));
        QVERIFY(w.SaveEnabled());
        QCOMPARE(QFileInfo::exists(path) ? ReadAll(path) : QByteArray(), before);

        // Yes writes the window's data over whatever is there, so the name read back is Empresa
        // and not the other file's.
        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Save();
        QCOMPARE(w.boxes.count(), 2);
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Empresa"));

        // Once saved, the file is the window's own again: no question.
        w.TypeNome(QStringLiteral(" SA"));
        w.Save();
        QCOMPARE(w.boxes.count(), 2);
        QVERIFY(!w.SaveEnabled());
    }

    // Changes the earlier identity missed: a link's target changed or
    // replaced, and another content put with the old size and time.
    void changesBehindALinkOrTheTimeAskFirst_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("cause");
        QTest::newRow("the link's target rewritten")
            << QStringLiteral("target") << QStringLiteral("foi alterado por outro programa");
        QTest::newRow("the link pointed elsewhere")
            << QStringLiteral("repointed") << QStringLiteral("foi substituído por outro arquivo");
        QTest::newRow("same size and time put back")
            << QStringLiteral("same time") << QStringLiteral("foi alterado por outro programa");
    }
    void changesBehindALinkOrTheTimeAskFirst()
    {
        QFETCH(QString, change);
        QFETCH(QString, cause);
        // Target and other are plain files. The window opens the link, except in the same-time
        // row, which opens the target directly.
        const QString target = WriteProposal(QStringLiteral("alvo-%1.Ofertis").arg(change));
        const QString other = WriteProposal(QStringLiteral("outro-%1.Ofertis").arg(change),
                                            QString(), QStringLiteral("Outro Fornecedor Ltda"));
        const QString link = dir.filePath(QStringLiteral("atalho-%1.Ofertis").arg(change));
        QVERIFY(QFile::link(target, link));
        // Opening the target directly for the same-time row leaves the restored size and times as
        // the only check that could miss the change.
        const QString path = change == QStringLiteral("same time") ? target : link;
        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        const QByteArray otherBytes = ReadAll(other);
        // The target's state before the change gives the size and times that the rows below
        // reproduce.
        struct stat was
        {
        };
        QCOMPARE(::stat(QFile::encodeName(target).constData(), &was), 0);
        // The link now names other while the target itself stays untouched.
        if (change == QStringLiteral("repointed")) {
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(other, link));
        } else {
            // The pause lets the modification time move before the in-place write; the same-time
            // row then sets it back.
            QTest::qSleep(20);
            // Another proposal of the same size, written in the file itself.
            QByteArray bytes = otherBytes;
            // Other's bytes, padded with blanks or cut to the target's old size, so the size alone
            // shows no change.
            bytes.resize(qsizetype(was.st_size), ' ');
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(bytes), bytes.size());
            file.close();
            // Access and modification times are set back to what stat reported, so only the
            // content differs from what was opened.
            if (change == QStringLiteral("same time")) {
                const timespec times[2] = {was.st_atim, was.st_mtim};
                QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
            }
        }
        // Each case must still be caught: one confirmation with the expected cause, and No keeps
        // Save enabled.
        w.boxes.setNextAnswer(MessageBox::IdNo);
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Confirmação"));
        QVERIFY2(w.boxes.last().text.contains(cause), qPrintable(w.boxes.last().text));
        QVERIFY(w.SaveEnabled());
    }

    // Every name of a hard-linked proposal sees the saved one; the owner,
    // group and mode of the file stay as they were.
    void saveKeepsLinksOwnerAndMode()
    {
        const QString path = WriteProposal(QStringLiteral("ligado.Ofertis"));
        const QString second = dir.filePath(QStringLiteral("segundo-nome.Ofertis"));
        // A hard link, second, names the same inode. A save that wrote a new file and renamed it
        // over path would leave second with the old content.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()),
                 0);
        const bool root = ::geteuid() == 0;
        // As root the file is given to uid and gid 65534, so the save must keep an owner other
        // than the one running it.
        if (root)
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        // Read-only for everyone: only root can still write into it.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ReadOther));
        struct stat before;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        w.Save();
        if (!root) {
            // A read-only file refuses an unprivileged save: nothing else to see.
            QVERIFY(w.SaveEnabled());
            return;
        }
        // Inode, link count, owner, group and mode all match the earlier stat, and second reads
        // the new name: the save wrote into the same file.
        QCOMPARE(w.boxes.count(), 0);
        Proposta viaSecond;
        QVERIFY(viaSecond.AbrirArquivoJSON(second));
        QCOMPARE(viaSecond.NomeFornecedor, QStringLiteral("Empresa"));
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_mode, before.st_mode);
    }

    // A replaced file keeps the owner and group it had.
    void replacedFileKeepsItsOwner()
    {
        if (::geteuid() != 0)
            QSKIP("only root may give a file to another user");
        // Without a hard link and with the default mode, the save must still leave uid and gid at
        // 65534.
        const QString path = WriteProposal(QStringLiteral("dono.Ofertis"));
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        struct stat after;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_uid, uid_t(65534));
        QCOMPARE(after.st_gid, gid_t(65534));
    }

    void emptyScoreIsWrittenAsZero()
    {
        const QString path = WriteProposal(QStringLiteral("vazio.Ofertis"));
        Window w;
        w.Open(path);
        // Typing 1 then Backspace leaves the editor empty; Return posts it and the cell reads as
        // nullopt.
        w.ClickScore(0);
        w.TypeInGrid(QStringLiteral("1"));
        w.PressInGrid(Qt::Key_Backspace);
        w.PressInGrid(Qt::Key_Return);
        QCOMPARE(w.Score(0), std::nullopt);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        w.Save();
        QCOMPARE(w.boxes.count(), 0);
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        // The empty cell is stored as 0, distinct from row 0's original score of 2.
        QCOMPARE(saved.Respostas.Items(0).PontuacaoFornecedor, 0);
    }

    // A score still in its cell is posted by the save, with its checks: a
    // refused one stops the save before anything is written.
    void scoreAboveTheMaximumStopsTheSave()
    {
        const QString path = WriteProposal(QStringLiteral("acima.Ofertis"));
        const QByteArray before = ReadAll(path);
        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        // Row 1 has a maximum of 5; the 7 is typed but not posted, so its editor is still open.
        w.ClickScore(1);
        w.TypeInGrid(QStringLiteral("7"));
        QVERIFY(w.View()->IsEditorOpen());

        // The button is clicked rather than calling Save, and the save posts the open editor
        // first; its refusal is the only box shown.
        QTest::mouseClick(w.Find<QPushButton>("btnSalvar"), Qt::LeftButton);
        QCOMPARE(w.boxes.count(), 1);
        // After the refusal the file is unchanged. The table stays in Edit on row 1 with 7 in the
        // field and its controls enabled, so the user corrects it in place.
        QCOMPARE(w.boxes.last().text, kAcima);
        QCOMPARE(ReadAll(path), before);
        QVERIFY(w.SaveEnabled());
        QCOMPARE(w.Table()->State(), DataSetState::Edit);
        QCOMPARE(w.Table()->CurrentRow(), 1);
        QCOMPARE(w.Field(AnswersTable::PONTOFORNECEDOR).AsString(), QStringLiteral("7"));
        QVERIFY(!w.Table()->ControlsDisabled());

        // Corrected, the save goes through with the score.
        w.ClickScore(1);
        // 5, the maximum, is accepted; the box count staying at 1 means this save showed nothing.
        w.TypeInGrid(QStringLiteral("5"));
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.Respostas.Items(1).PontuacaoFornecedor, 5);
    }

    // A failed write shows its message, keeps Save enabled and leaves the
    // old file as it was; once the cause is gone, saving again works.
    void writeFailure_data()
    {
        QTest::addColumn<int>("obstacle");
        QTest::newRow("a directory in the file's place") << int(Obstacle::DirectoryInPlace);
        QTest::newRow("the folder gone") << int(Obstacle::MissingFolder);
        QTest::newRow("no room for the new file") << int(Obstacle::FullDisk);
    }

    void writeFailure()
    {
        QFETCH(int, obstacle);
        // A temporary directory of its own, because its folder gets renamed, replaced or limited.
        QTemporaryDir work;
        const QString folder = work.filePath(QStringLiteral("propostas"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("falha.Ofertis"));
        Proposta p;
        // Written directly and given kPermissions, so the test can check the mode survives both
        // the failure and the retry.
        FillThreeFactors(p);
        QVERIFY(Write(path, p));
        QVERIFY(QFile::setPermissions(path, kPermissions));
        const QByteArray before = ReadAll(path);

        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        ChangeAScore(w, 0, QStringLiteral("1"));

        // moved is where the folder goes; aside holds the real file while a directory stands at
        // its path.
        const QString moved = work.filePath(QStringLiteral("movida"));
        const QString aside = work.filePath(QStringLiteral("guardado.Ofertis"));
        {
            // Declared inside the block, so any FileSizeLimit is destroyed right after the save,
            // before the checks and the retry.
            std::optional<FileSizeLimit> limit;
            switch (Obstacle(obstacle)) {
            case Obstacle::DirectoryInPlace:
                QVERIFY(QFile::rename(path, aside));
                QVERIFY(QDir().mkdir(path));
                break;
            case Obstacle::MissingFolder:
                QVERIFY(QDir().rename(folder, moved));
                break;
            case Obstacle::FullDisk:
                limit.emplace(64);
                break;
            }
            // A file gone or replaced since it was opened is written only
            // when the user says so: yes, here.
            if (Obstacle(obstacle) != Obstacle::FullDisk)
                w.boxes.setNextAnswer(MessageBox::IdYes);
            w.Save();
        }
        // A directory in place or a missing folder first asks for confirmation and then fails,
        // giving two boxes; the size limit only fails, giving one.
        QCOMPARE(w.boxes.count(), Obstacle(obstacle) == Obstacle::FullDisk ? 1 : 2);
        QCOMPARE(w.boxes.last().text, kErroSalvar);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
        QVERIFY(w.SaveEnabled());

        // Each case checks that the failure left nothing behind, then undoes its obstacle. The
        // directory is still empty and the real file intact aside. The moved folder still holds
        // the old file. Under the limit no other file, hidden ones included, sits beside the
        // proposal.
        switch (Obstacle(obstacle)) {
        case Obstacle::DirectoryInPlace:
            QVERIFY(QFileInfo(path).isDir());
            QVERIFY(QDir(path).isEmpty());
            QCOMPARE(ReadAll(aside), before);
            QVERIFY(QDir().rmdir(path));
            QVERIFY(QFile::rename(aside, path));
            break;
        case Obstacle::MissingFolder:
            QVERIFY(!QFileInfo::exists(folder));
            QCOMPARE(ReadAll(QDir(moved).filePath(QStringLiteral("falha.Ofertis"))), before);
            QVERIFY(QDir().rename(moved, folder));
            break;
        case Obstacle::FullDisk:
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("falha.Ofertis")});
            break;
        }
        // With the obstacle undone, the path holds the old bytes and the old mode.
        QCOMPARE(ReadAll(path), before);
        QCOMPARE(Mode(path), kPermissions);

        // The retry adds no box, not even a confirmation, and saves with the mode unchanged.
        w.Save();
        QCOMPARE(w.boxes.count(), Obstacle(obstacle) == Obstacle::FullDisk ? 1 : 2);
        QVERIFY(!w.SaveEnabled());
        QCOMPARE(Mode(path), kPermissions);
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Empresa"));
        QCOMPARE(saved.Respostas.Items(0).PontuacaoFornecedor, 1);
    }

    // Open, identify, score, save, open again: exactly what was typed comes
    // back, and what the window does not show passes through unchanged.
    void wholeCycle()
    {
        Proposta p;
        // Header values include a negative number, quotes and a backslash in the description, and
        // Versao 0; all must pass through unchanged.
        FillHeader(p, -7, QStringLiteral("Secretaria de Obras \"Centro\" \\ Anexo"));
        p.Versao = 0;
        p.SubVersao = 7;
        p.CodTipoLicitacao = 42;
        p.DocumentoFornecedor = kCnpj;
        p.NomeFornecedor = QStringLiteral("Antiga");
        // Four answers out of factor order, with CR LF, a tab, non-Latin text, an emoji, an empty
        // question and a negative score.
        p.Respostas.Add(MakeQuestao(10, 1, QStringLiteral("Prazo ≥ 30 dias"),
                                    QStringLiteral("Cronograma\r\nfísico\tfinanceiro"), 6, 0));
        p.Respostas.Add(MakeQuestao(1, 1, QStringLiteral("Experiência"),
                                    QStringLiteral("Atestados \"CAT\" \\ ART — 漢字 \U0001F3D7"), 9,
                                    4));
        p.Respostas.Add(
            MakeQuestao(2, 3, QStringLiteral("Equipe"), QStringLiteral("Engenheiro\nCivil"), 3, 0));
        p.Respostas.Add(MakeQuestao(1, 2, QStringLiteral("Experiência"), QString(), 5, -2));
        const QString path = dir.filePath(QStringLiteral("ciclo.Ofertis"));
        QVERIFY(Write(path, p));
        QVERIFY(QFile::setPermissions(path, kPermissions));

        const QString nome = QStringLiteral("José & Filhos Engenharia — Über Ltda");
        {
            Window w;
            w.Open(path);
            // The file holds a CNPJ and CPF is chosen, which carries its characters across;
            // select-all and Delete clear them before the CPF digits are typed.
            QTest::mouseClick(w.Cpf(), Qt::LeftButton);
            w.Documento()->setFocus();
            w.Documento()->selectAll();
            QTest::keyClick(w.Documento(), Qt::Key_Delete);
            w.TypeDocumento(QStringLiteral("52998224725"));
            // Select-all makes the typed name replace Antiga instead of being added after it.
            w.Nome()->setFocus();
            w.Nome()->selectAll();
            w.TypeNome(nome);
            // Grid order: factor 1 (rows 1, 3), factor 10 (row 0), factor 2 (row 2).
            w.ClickScore(1);
            w.TypeInGrid(QStringLiteral("8"));
            w.PressInGrid(Qt::Key_Return);
            QCOMPARE(w.Table()->CurrentRow(), 3);
            w.TypeInGrid(QStringLiteral("5"));
            w.PressInGrid(Qt::Key_Tab);
            QCOMPARE(w.Table()->CurrentRow(), 0);
            w.TypeInGrid(QStringLiteral("6"));
            w.PressInGrid(Qt::Key_Return);
            QCOMPARE(w.Table()->CurrentRow(), 2);
            w.Save();
            QCOMPARE(w.boxes.count(), 0);
            QVERIFY(!w.SaveEnabled());
        }

        // The expected proposal is built from scratch, differing only in document, name and three
        // scores; comparing whole JSON texts catches any member altered in passing.
        Proposta expected;
        FillHeader(expected, -7, p.DescricaoEntidade);
        expected.Versao = 0;
        expected.SubVersao = 7;
        expected.CodTipoLicitacao = 42;
        expected.DocumentoFornecedor = kCpf;
        expected.NomeFornecedor = nome;
        expected.Respostas = p.Respostas;
        expected.Respostas.Items(0).PontuacaoFornecedor = 6;
        expected.Respostas.Items(1).PontuacaoFornecedor = 8;
        expected.Respostas.Items(3).PontuacaoFornecedor = 5;
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.GetJSON(), expected.GetJSON());
        QCOMPARE(Mode(path), kPermissions);

        Window again;
        again.Open(path);
        QCOMPARE(again.boxes.count(), 0);
        QVERIFY(again.Cpf()->isChecked());
        QCOMPARE(again.Documento()->MaskedText(), kCpf);
        QCOMPARE(again.Nome()->text(), nome);
        // Row 1's new score and row 0's question, CR LF and tab included, come back as saved.
        QCOMPARE(again.Score(1), std::optional<int>(8));
        QCOMPARE(again.Text(0, AnswersTable::QUESTAO),
                 QStringLiteral("Cronograma\r\nfísico\tfinanceiro"));
    }

    // Python's zipfile and Info-ZIP's unzip read the saved file with the
    // password of the settings and find the typed values.
    void independentReadersFindTheTypedValues()
    {
        const QString path = WriteProposal(QStringLiteral("leitores.Ofertis"));
        {
            Window w;
            w.Open(path);
            QTest::mouseClick(w.Cpf(), Qt::LeftButton);
            w.TypeDocumento(QStringLiteral("52998224725"));
            w.TypeNome(QStringLiteral("Fornecedora São João"));
            // Rows 0 and 2 become 10 and 7 while row 1 keeps its 0, giving the list [10, 0, 7].
            ChangeAScore(w, 0, QStringLiteral("10"));
            ChangeAScore(w, 2, QStringLiteral("7"));
            w.Save();
            QCOMPARE(w.boxes.count(), 0);
        }
        const QString settings = ProposalSettings::FindFile();
        // Python reads the settings as INI with interpolation off and encodes Senha as cp1252 for
        // the zip password. It then lists the archive, reads proposta.txt and decodes it with
        // utf-8-sig.
        const ProgramResult python =
            Run(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import sys, json, zipfile, configparser\n"
                     "settings = configparser.ConfigParser(interpolation=None)\n"
                     "settings.read(sys.argv[2], encoding='utf-8')\n"
                     "password = settings['Proposta']['Senha'].encode('cp1252')\n"
                     "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                     "    print(z.namelist())\n"
                     "    data = z.read('proposta.txt', pwd=password)\n"
                     "d = json.loads(data.decode('utf-8-sig'))\n"
                     "print(d['DocumentoFornecedor'], d['NomeFornecedor'], d['CodEntidade'])\n"
                     "print([r['PontuacaoFornecedor'] for r in d['respostas']])\n"),
                 path, settings});
        QVERIFY2(python.ok, qPrintable(python.error));
        // One entry, proposta.txt; 12 is the CodEntidade carried by the header WriteProposal
        // wrote.
        QCOMPARE(QString::fromUtf8(python.out),
                 QStringLiteral("['proposta.txt']\n529.982.247-25 Fornecedora São João 12\n"
                                "[10, 0, 7]\n"));

        // Latin-1 text of the settings password, passed to unzip with -P, while -p sends the entry
        // to standard output.
        const QString password = QString::fromLatin1(ProposalSettings::Load().password);
        const ProgramResult unzip =
            Run(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("-P"), password,
                                          path, QStringLiteral("proposta.txt")});
        QVERIFY2(unzip.ok, qPrintable(unzip.error));
        // The entry begins with the three-byte UTF-8 byte order mark that utf-8-sig skips above;
        // mid(3) drops it before parsing.
        QVERIFY(unzip.out.startsWith("\xEF\xBB\xBF"));
        const QJsonObject document = QJsonDocument::fromJson(unzip.out.mid(3)).object();
        QCOMPARE(document.value(QStringLiteral("DocumentoFornecedor")).toString(), kCpf);
        QCOMPARE(document.value(QStringLiteral("NomeFornecedor")).toString(),
                 QStringLiteral("Fornecedora São João"));
        // Three answers in file order, the third holding the 7 typed into row 2.
        const QJsonArray respostas = document.value(QStringLiteral("respostas")).toArray();
        QCOMPARE(respostas.size(), 3);
        QCOMPARE(respostas[2].toObject().value(QStringLiteral("PontuacaoFornecedor")).toInt(), 7);
    }
};

// Runs TestWindowSave through the project's GUI test entry point.
OFERTIS_GUI_TEST_MAIN(TestWindowSave)
#include "tst_windowsave.moc"
