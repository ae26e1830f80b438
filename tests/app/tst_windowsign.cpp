// The window's digital signature: Arquivo → "Assinar digitalmente…" and
// "Verificar assinatura…" driven through the dialog seams, the signature
// checked by the openssl program, the record's footer read back from the PDF,
// and a save that leaves a stale signature.
#include "GuiTestMain.h"
#include "PdfText.h"
#include "ShownTime.h"
#include "SoftToken.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "WindowFixture.h"
#include "app/FileDialog.h"
#include "app/PanelStatusBar.h"
#include "app/SignatureDialogs.h"
#include "rtl/MessageBox.h"

#include <QFileInfo>
#include <QLabel>

#include <memory>

using namespace window;

namespace {

// The masked form of the CPF issued into the "a1" certificate (52998224725); a proposal written
// with it names the same person as that certificate, so signing asks nothing about the document,
// while anotherDocumentIsAskedAbout writes a CNPJ instead to make them differ.
const QString kCpf = QStringLiteral("529.982.247-25");
// Protects both PKCS#12 files made in initTestCase and is the answer ScriptedSignatureDialogs
// gives by default; aWrongPasswordSaysSo swaps in another value and later a null one.
const QByteArray kPassword = "senha do A1";

// Answers the certificate choice and the password prompt, and records them.
class ScriptedSignatureDialogs
{
public:
    // Installs both handlers and keeps the ones it replaced, so the destructor can put them back;
    // each test creates one on its stack and the window's signing reaches these lambdas while it
    // lives.
    explicit ScriptedSignatureDialogs(const QString& pkcs12)
    {
        choice.pkcs12 = pkcs12;
        // Each call counts itself, keeps the label and one "holder, document, token label" line
        // per token certificate, then returns the current choice; since the lambda reads the
        // members through this, a change to choice between triggers (as cosignsAndShowsEverySigner
        // does) takes effect on the next signing.
        previousChoose_ =
            SignatureDialogs::SetChooseHandler([this](QWidget*, const TokenDiagnosis& tokens) {
                ++choices;
                label = SignatureDialogs::ChoiceLabel(tokens);
                for (const auto& entry : tokens.certificates)
                    offered << entry.info.holderName + QStringLiteral(", ") +
                                   entry.info.DocumentText() + QStringLiteral(", ") +
                                   entry.tokenLabel;
                // With pickFirstToken set, the first offered token certificate's uri and module go
                // into choice, so the software-token test signs without knowing the URI
                // beforehand; with no certificate offered, choice stays as it was.
                if (pickFirstToken && !tokens.certificates.isEmpty()) {
                    choice.pkcs11 = tokens.certificates.front().uri;
                    choice.module = tokens.certificates.front().module;
                }
                return choice;
            });
        // Records each prompt and hands back password; a null password (QByteArray()) returns
        // false, which the signing treats as a cancelled prompt, while any non-null value, even a
        // wrong one, counts as an answer.
        previousSecret_ = SignatureDialogs::SetSecretHandler(
            [this](QWidget*, const QString& prompt, QByteArray& secret) {
                prompts << prompt;
                secret = password;
                return !password.isNull();
            });
    }
    // Puts back the handlers taken in the constructor; without this the installed lambdas would
    // keep pointing at this object after it is gone.
    ~ScriptedSignatureDialogs()
    {
        SignatureDialogs::SetChooseHandler(std::move(previousChoose_));
        SignatureDialogs::SetSecretHandler(std::move(previousSecret_));
    }
    // No copies: the installed handlers point at the original object, and a copy's destructor
    // would restore the previous handlers a second time.
    ScriptedSignatureDialogs(const ScriptedSignatureDialogs&) = delete;
    ScriptedSignatureDialogs& operator=(const ScriptedSignatureDialogs&) = delete;

    // What the choice handler returns; the constructor fills pkcs12, and resetting it to {} (no
    // file, no token) is how a cancelled choice is played.
    SignatureDialogs::CertificateChoice choice;
    QByteArray password = kPassword;
    bool pickFirstToken = false;
    // Incremented on each certificate choice; tests compare it to prove a flow stopped before the
    // certificate was asked for.
    int choices = 0;
    QStringList offered; // the token certificates the choice offered
    QString label;       // what the choice said above them
    QStringList prompts;

private:
    SignatureDialogs::ChooseHandler previousChoose_;
    SignatureDialogs::SecretHandler previousSecret_;
};

// The PDF of what the window shows, through its export action.
QString ExportedText(Window& w, const QString& pdf)
{
    // Answers the save dialog with the given PDF path, triggers the export, then restores the
    // previous handler before reading the PDF back through PdfText and Squeezed; the restore right
    // after trigger relies on the export finishing inside that call.
    const FileDialog::SaveHandler previous =
        FileDialog::SetSaveHandler([pdf](const FileDialog::SaveRequest&) { return pdf; });
    w.Action("acArquivoExportarPdf")->trigger();
    FileDialog::SetSaveHandler(previous);
    return Squeezed(PdfText(pdf));
}

} // namespace

class TestWindowSign : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Issues the test certificates under dir_ and gives the CA in PEM for the openssl checks.
    std::unique_ptr<TestPki> pki_;
    // PKCS#12 files of the two holders, both protected by kPassword; the holders carry different
    // CPFs so a co-signature by the second one is a certificate of another document.
    QString pfx_;
    QString partnerPfx_;

    // Writes a three-factor proposal whose supplier name matches the "a1" holder; the document
    // defaults to kCpf; the result of SaveProposal is what the tests open as the file's path.
    QString WriteProposal(const QString& name, const QString& document = kCpf)
    {
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.DocumentoFornecedor = document;
        p.NomeFornecedor = QStringLiteral("Fornecedora Çédula");
        const QString path = dir_.filePath(name);
        return SaveProposal(path, p);
    }

    // The first panel's whole text, not the possibly shortened label the panel shows.
    static QString Status(Window& w) { return w.Find<PanelStatusBar>("StatusBar")->PanelText(0); }

private Q_SLOTS:
    // One holder value is filled, issued and exported, then overwritten for the partner; each
    // QVERIFY stops the whole run before any test if issuing or exporting fails.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pki_ = std::make_unique<TestPki>(dir_.path());
        TestPki::Holder holder;
        holder.name = QStringLiteral("Fornecedora Çédula");
        holder.otherNames = {TestPki::CpfName(QStringLiteral("52998224725"))};
        QVERIFY(!pki_->Issue(QStringLiteral("a1"), holder).isEmpty());
        pfx_ = pki_->Pkcs12(QStringLiteral("a1"), QString::fromLatin1(kPassword), true);
        QVERIFY(!pfx_.isEmpty());
        holder.name = QStringLiteral("Sócia Segunda");
        holder.otherNames = {TestPki::CpfName(QStringLiteral("11144477735"))};
        QVERIFY(!pki_->Issue(QStringLiteral("socia"), holder).isEmpty());
        partnerPfx_ = pki_->Pkcs12(QStringLiteral("socia"), QString::fromLatin1(kPassword));
        QVERIFY(!partnerPfx_.isEmpty());
    }

    // Both signing actions start disabled with nothing open and become enabled once a proposal is
    // opened.
    void enabledWhileAProposalIsOpen()
    {
        Window w;
        QVERIFY(w.ok);
        for (const char* name : {"acArquivoAssinar", "acArquivoVerificarAssinatura"})
            QVERIFY(!w.Action(name)->isEnabled());
        w.Open(WriteProposal(QStringLiteral("menu.Ofertis")));
        for (const char* name : {"acArquivoAssinar", "acArquivoVerificarAssinatura"})
            QVERIFY(w.Action(name)->isEnabled());
        QCOMPARE(w.Action("acArquivoAssinar")->text(), QStringLiteral("Assinar &digitalmente…"));
    }

    // Signs with the A1 file, checks the detached signature with openssl and the result in the
    // status bar, verifies it in the window, reads the record from the exported PDF, then saves a
    // change and expects the signature file to be removed.
    void signsVerifiesAndShowsItOnTheRecord()
    {
        const QString path = WriteProposal(QStringLiteral("assinar.Ofertis"));
        const QByteArray bytes = ReadAll(path);
        Window w;
        ScriptedSignatureDialogs dialogs(pfx_);
        w.Open(path);
        // before and after bracket the signing so the shown signing time can be checked against
        // them; the tolerance is 1 for the dialog, which shows seconds, and 60 for the PDF, whose
        // time drops the seconds.
        const QDateTime before = QDateTime::currentDateTime();
        w.Action("acArquivoAssinar")->trigger();
        const QDateTime after = QDateTime::currentDateTime();
        // A successful signing shows no message box; its result goes only to the status bar.
        QCOMPARE(w.boxes.count(), 0);
        QCOMPARE(dialogs.prompts, QStringList{QStringLiteral("Senha do certificado a1.pfx:")});
        // No token here: the choice says where it looked.
        QVERIFY2(dialogs.label.startsWith(QStringLiteral("Nenhum token ou cartão com certificado "
                                                         "foi encontrado (procurado em: ")),
                 qPrintable(dialogs.label));
        const QString signature = path + QStringLiteral(".p7s");
        // The signature is detached: the proposal's bytes stay as read before, and the signature
        // lands beside it as path + ".p7s".
        QCOMPARE(ReadAll(path), bytes);
        QVERIFY(TestPki::OpensslVerifies(path, signature, pki_->CaPem()));
        QCOMPARE(Status(w), QStringLiteral("Proposta assinada digitalmente por Fornecedora Çédula "
                                           "(CPF 529.982.247-25)"));

        // The test CA is not among the configured roots, so verification reports an untrusted
        // chain naming the missing issuer and points the user to the Raizes= key.
        w.Action("acArquivoVerificarAssinatura")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Verificar assinatura"));
        QVERIFY(w.boxes.last().text.startsWith(QStringLiteral("A assinatura cobre a proposta")));
        for (const QString& line :
             {QStringLiteral("Signatário: Fornecedora Çédula"),
              QStringLiteral("CPF/CNPJ: CPF 529.982.247-25"),
              QStringLiteral("Política: AD-RB v2.4"), QStringLiteral("cadeia não verificada"),
              QStringLiteral("Resultado: certificado não confiável: emissor não encontrado: AC "
                             "Teste Ofertis"),
              QStringLiteral("na chave Raizes= da seção [Assinatura] do arquivo de "
                             "configuração")})
            QVERIFY2(w.boxes.last().informative.contains(line), qPrintable(line));
        // Advice for the window, not for the command line.
        QVERIFY(!w.boxes.last().informative.contains(QStringLiteral("--")));
        QVERIFY2(ShownBetween(ShownTime(w.boxes.last().informative,
                                        QStringLiteral("Data da assinatura: "),
                                        QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                              before, after, 1),
                 qPrintable(w.boxes.last().informative));

        // The PDF checks run only when kPdfToolsRun is set.
        if (kPdfToolsRun) {
            const QString text = ExportedText(w, dir_.filePath(QStringLiteral("assinada.pdf")));
            // The signing time in the machine's time zone.
            QVERIFY2(ShownBetween(ShownTime(text,
                                            QStringLiteral("Assinado digitalmente por Fornecedora "
                                                           "Çédula (CPF 529.982.247-25) em "),
                                            QStringLiteral("dd/MM/yyyy HH:mm")),
                                  before, after, 60),
                     qPrintable(text));
            QVERIFY(text.contains(QStringLiteral(", política AD-RB v2.4")));
        }

        // A save of a change: the signature no longer covers the file, and goes.
        w.TypeNome(QStringLiteral(" SA"));
        // Cleared so the single box counted afterwards is the save's notice about the signature.
        w.boxes.clear();
        w.Save();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.boxes.last().text.startsWith(
            QStringLiteral("A proposta foi alterada depois de assinada: a assinatura "
                           "assinar.Ofertis.p7s não cobre mais o arquivo e foi removida.")));
        QVERIFY(!QFileInfo::exists(signature));
    }

    // Without a signature beside the file, the user points at one.
    void aSignatureElsewhere()
    {
        const QString path = WriteProposal(QStringLiteral("em outro lugar.Ofertis"));
        Window w;
        ScriptedSignatureDialogs dialogs(pfx_);
        w.Open(path);
        w.Action("acArquivoAssinar")->trigger();
        const QString moved = dir_.filePath(QStringLiteral("guardada.p7s"));
        QVERIFY(QFile::rename(path + QStringLiteral(".p7s"), moved));
        // The first verify is cancelled at the file dialog, which must leave no box.
        w.dialog.setNextCancel();
        w.Action("acArquivoVerificarAssinatura")->trigger();
        QCOMPARE(w.boxes.count(), 0);
        // The second verify is pointed at the moved file and both covers the proposal and puts the
        // signer on the status bar.
        w.dialog.setNextFileName(moved);
        w.Action("acArquivoVerificarAssinatura")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.boxes.last().text.startsWith(QStringLiteral("A assinatura cobre a proposta")));
        QVERIFY(Status(w).startsWith(
            QStringLiteral("Assinado digitalmente por Fornecedora Çédula (CPF 529.982.247-25)")));
    }

    // A file changed behind the window's back: its record says the signature
    // no longer matches.
    void aStaleSignatureIsShownAsSuch()
    {
        // The signing window lives in its own block so it and its dialog handlers are gone before
        // the file is rewritten outside any window.
        const QString path = WriteProposal(QStringLiteral("alterada.Ofertis"));
        {
            Window w;
            ScriptedSignatureDialogs dialogs(pfx_);
            w.Open(path);
            w.Action("acArquivoAssinar")->trigger();
            QVERIFY(QFileInfo::exists(path + QStringLiteral(".p7s")));
        }
        // Rewriting the supplier's name changes the file's bytes, so the .p7s beside it no longer
        // matches; a fresh window must show that in the record and in the verify box.
        Proposta p;
        QVERIFY(p.AbrirArquivoJSON(path));
        p.NomeFornecedor = QStringLiteral("Outra Fornecedora");
        QVERIFY(Write(path, p));
        Window w;
        w.Open(path);
        if (kPdfToolsRun) {
            const QString text = ExportedText(w, dir_.filePath(QStringLiteral("alterada.pdf")));
            QVERIFY2(text.contains(QStringLiteral("não corresponde a este arquivo")),
                     qPrintable(text));
            QVERIFY(!text.contains(QStringLiteral("Assinado digitalmente por")));
        }
        w.Action("acArquivoVerificarAssinatura")->trigger();
        QCOMPARE(w.boxes.last().text,
                 QStringLiteral("A assinatura não é válida para esta proposta."));
    }

    // A second signer adds to a signature that covers the file; the
    // dialog, the status bar and the record show every signer whole.
    void cosignsAndShowsEverySigner()
    {
        const QString path = WriteProposal(QStringLiteral("coassinada.Ofertis"));
        Window w;
        ScriptedSignatureDialogs dialogs(pfx_);
        w.Open(path);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 0);
        // Kept to prove that declining the co-signature leaves the signature file byte for byte as
        // it was.
        const QByteArray first = ReadAll(path + QStringLiteral(".p7s"));

        // No to the co-signature: nothing changes.
        dialogs.choice.pkcs12 = partnerPfx_;
        // The file is signed and that signature still covers it, so signing again asks first; no
        // answer is queued, the box answers No, the choice count stays at 1 and the .p7s is
        // unchanged.
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY2(w.boxes.last().text.startsWith(
                     QStringLiteral("A proposta já está assinada por Fornecedora Çédula (CPF "
                                    "529.982.247-25), e essa assinatura vale para o arquivo "
                                    "atual.\nAcrescentar outra assinatura (coassinatura)?")),
                 qPrintable(w.boxes.last().text));
        QCOMPARE(dialogs.choices, 1);
        QCOMPARE(ReadAll(path + QStringLiteral(".p7s")), first);

        // Yes, then yes to a certificate of another CPF.
        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 3);
        QCOMPARE(Status(w), QStringLiteral("Coassinatura acrescentada à proposta por Sócia "
                                           "Segunda (CPF 111.444.777-35)"));

        w.Action("acArquivoVerificarAssinatura")->trigger();
        const QString informative = w.boxes.last().informative;
        for (const QString& line : {QStringLiteral("Signatário: Fornecedora Çédula"),
                                    QStringLiteral("Signatário: Sócia Segunda"),
                                    QStringLiteral("CPF/CNPJ: CPF 111.444.777-35")})
            QVERIFY2(informative.contains(line), qPrintable(informative));
        // Each of the two signatures gets its own result line, both untrusted because of the test
        // CA.
        QCOMPARE(informative.count(QStringLiteral("Resultado: certificado não confiável")), 2);

        // The status bar: both signers, shortened to its panel with the
        // whole in the tooltip.
        auto* bar = w.Find<PanelStatusBar>("StatusBar");
        const QString whole = bar->PanelText(0);
        QVERIFY2(whole.startsWith(QStringLiteral("Assinado digitalmente por Fornecedora Çédula")) &&
                     whole.contains(QStringLiteral("; Assinado digitalmente por Sócia Segunda")),
                 qPrintable(whole));
        // The label shows a shortened text that fits its width and ends with an ellipsis, while
        // the tooltip holds the whole text.
        auto* panel = bar->findChild<QLabel*>(QStringLiteral("StatusBarPanel0"));
        QVERIFY(panel);
        QVERIFY(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->width());
        QCOMPARE(panel->toolTip(), whole);
        QVERIFY(panel->text().endsWith(QChar(0x2026)));

        if (kPdfToolsRun) {
            const QString text = ExportedText(w, dir_.filePath(QStringLiteral("coassinada.pdf")));
            for (const QString& line :
                 {QStringLiteral("Assinado digitalmente por Fornecedora Çédula (CPF "
                                 "529.982.247-25) em "),
                  QStringLiteral("Assinado digitalmente por Sócia Segunda (CPF 111.444.777-35) "
                                 "em "),
                  QStringLiteral("(cadeia não verificada)")})
                QVERIFY2(text.contains(line), qPrintable(text));
        }
    }

    // Typing " ME" at the end of the name leaves unsaved changes; signing then asks to save first,
    // and No stops before the certificate choice.
    void pendingChangesAreSavedFirst()
    {
        const QString path = WriteProposal(QStringLiteral("pendente.Ofertis"));
        Window w;
        ScriptedSignatureDialogs dialogs(pfx_);
        w.Open(path);
        w.Nome()->setFocus();
        QTest::keyClick(w.Nome(), Qt::Key_End);
        Window::TypeText(w.Nome(), QStringLiteral(" ME"));
        QVERIFY(w.SaveEnabled());

        // No: nothing is signed.
        w.boxes.setNextAnswer(MessageBox::IdNo);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(w.boxes.last().text.startsWith(QStringLiteral("A proposta tem alterações")));
        QCOMPARE(dialogs.choices, 0);

        // Yes saves and then signs, so the saved file has the new name and the signature openssl
        // checks covers that saved file.
        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Action("acArquivoAssinar")->trigger();
        QVERIFY(!w.SaveEnabled());
        Proposta saved;
        QVERIFY(saved.AbrirArquivoJSON(path));
        QCOMPARE(saved.NomeFornecedor, QStringLiteral("Fornecedora Çédula ME"));
        QVERIFY(TestPki::OpensslVerifies(path, path + QStringLiteral(".p7s"), pki_->CaPem()));
    }

    // A proposal of a CNPJ signed with a CPF certificate asks first, with the second button (No)
    // as the default; with no answer queued nothing is signed, and Yes signs.
    void anotherDocumentIsAskedAbout()
    {
        const QString path =
            WriteProposal(QStringLiteral("empresa.Ofertis"), QStringLiteral("11.222.333/0001-81"));
        Window w;
        ScriptedSignatureDialogs dialogs(pfx_);
        w.Open(path);
        w.Action("acArquivoAssinar")->trigger(); // the default answer: No
        QCOMPARE(w.boxes.count(), 1);
        const auto& box = w.boxes.last();
        QVERIFY(box.text.contains(
            QStringLiteral("Certificado: CPF 529.982.247-25; proposta: CNPJ 11.222.333/0001-81.")));
        QCOMPARE(box.flags & MessageBox::DefaultMask, unsigned(MessageBox::DefaultButton2));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".p7s")));

        w.boxes.setNextAnswer(MessageBox::IdYes);
        w.Action("acArquivoAssinar")->trigger();
        QVERIFY(QFileInfo::exists(path + QStringLiteral(".p7s")));
    }

    // A wrong password gives an error box and no signature file.
    void aWrongPasswordSaysSo()
    {
        const QString path = WriteProposal(QStringLiteral("senha.Ofertis"));
        Window w;
        ScriptedSignatureDialogs dialogs(pfx_);
        dialogs.password = "errada";
        w.Open(path);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, QStringLiteral("Não foi possível assinar a proposta."));
        QCOMPARE(w.boxes.last().informative,
                 QStringLiteral("A senha do certificado está incorreta."));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".p7s")));

        // A cancelled prompt or choice does nothing.
        dialogs.password = QByteArray();
        w.Action("acArquivoAssinar")->trigger();
        dialogs.choice = {};
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".p7s")));
    }

    // Last: the software token's environment stays for the process.
    void signsWithASoftwareToken()
    {
        if (!SoftToken::Available())
            QSKIP("softhsm2 is not installed (nor built for Windows)");
        SoftToken token(dir_.filePath(QStringLiteral("token")));
        QVERIFY(token.Ready());
        // Imports the "a1" holder's key and certificate into the token under the label "A3".
        QVERIFY(token.Import(dir_.path(), QStringLiteral("a1"), "\x03", QStringLiteral("A3")));
        const QString path = WriteProposal(QStringLiteral("token.Ofertis"));
        Window w;
        // An empty PKCS#12 path leaves only the token choice, which pickFirstToken fills; the
        // answer to the prompt is the token's PIN.
        ScriptedSignatureDialogs dialogs({});
        dialogs.pickFirstToken = true;
        dialogs.password = SoftToken::kPin;
        w.Open(path);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 0);
        // Exactly one token certificate is offered, shown as holder, masked CPF and token label,
        // and the prompt asks for that token's PIN.
        QCOMPARE(dialogs.offered,
                 QStringList{QStringLiteral("Fornecedora Çédula, CPF 529.982.247-25, ") +
                             QLatin1String(SoftToken::kLabel)});
        QCOMPARE(dialogs.prompts, QStringList{QStringLiteral("PIN do token ") +
                                              QLatin1String(SoftToken::kLabel) + QLatin1Char(':')});
        QVERIFY(TestPki::OpensslVerifies(path, path + QStringLiteral(".p7s"), pki_->CaPem()));
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowSign)
#include "tst_windowsign.moc"
