// Signatures with a time-stamp through the front doors: the window signing
// with the authority its settings name (and offering to sign without it when
// the authority fails), and `ofertis --sign --timestamp` / `--no-timestamp`.
// The authority is made by the test and served on loopback.
#include "GuiTestMain.h"
#include "HeadlessRun.h"
#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "TestTsa.h"
#include "WindowFixture.h"
#include "app/SignatureDialogs.h"
#include "model/ProposalSettings.h"
#include "rtl/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>

using namespace window;
using namespace Qt::StringLiterals;

namespace {

// The same digits as the CPF otherName in the certificate that initTestCase issues, written here
// with punctuation; each proposal's supplier document is set to this value.
const QString kCpf = QStringLiteral("529.982.247-25");
// One password serves three places: the PKCS#12 export in initTestCase, the secret handler's
// answer, and the line that theCommandLine feeds to standard input.
const QByteArray kPassword = "senha do A1";

// Answers the certificate choice with the A1 file and its password.
class ChooseA1
{
public:
    // Installs both dialog handlers when constructed and keeps the ones it replaces, so
    // certificate choice and password prompts answer themselves only while this object lives.
    explicit ChooseA1(const QString& pkcs12)
    {
        // The choose handler ignores the parent widget and the token diagnosis, and it returns the
        // same PKCS#12 path on every call.
        previousChoose_ =
            SignatureDialogs::SetChooseHandler([pkcs12](QWidget*, const TokenDiagnosis&) {
                SignatureDialogs::CertificateChoice choice;
                choice.pkcs12 = pkcs12;
                return choice;
            });
        // The secret handler writes the password into the out-parameter and returns true, which
        // the caller takes as a confirmed prompt.
        previousSecret_ =
            SignatureDialogs::SetSecretHandler([](QWidget*, const QString&, QByteArray& secret) {
                secret = kPassword;
                return true;
            });
    }
    // Restores the saved handlers in the destructor. Copying is deleted so that only one object
    // ever restores what it saved.
    ~ChooseA1()
    {
        SignatureDialogs::SetChooseHandler(std::move(previousChoose_));
        SignatureDialogs::SetSecretHandler(std::move(previousSecret_));
    }
    ChooseA1(const ChooseA1&) = delete;
    ChooseA1& operator=(const ChooseA1&) = delete;

private:
    SignatureDialogs::ChooseHandler previousChoose_;
    SignatureDialogs::SecretHandler previousSecret_;
};

} // namespace

class TestSignTimeStamp : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Created in initTestCase and kept for the whole test case; pki_ issues the certificates
    // inside dir_.
    std::unique_ptr<TestPki> pki_;
    // Serves the time-stamp authority on loopback, and its request count is read by
    // theWindowOffersToSignWithout.
    std::unique_ptr<LoopbackHttp> server_;
    // Path of the A1 exported as PKCS#12 with kPassword.
    QString pfx_;
    // Folder holding a copy of the test CA, named in the settings as the extra anchor.
    QString roots_;

    // Saves a three-factor proposal whose supplier matches the A1 certificate's holder and CPF,
    // and returns the saved path.
    QString WriteProposal(const QString& name)
    {
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.DocumentoFornecedor = kCpf;
        p.NomeFornecedor = QStringLiteral("Fornecedora Çédula");
        return SaveProposal(dir_.filePath(name), p);
    }

    // The settings file of the tests with the test root as an extra anchor
    // and the authority at `path`, used until the guard returned goes.
    auto UseSettings(const QString& path)
    {
        const QString file = dir_.filePath(QStringLiteral("ofertis.conf"));
        // Appends an [Assinatura] section to the settings file that ProposalSettings finds. The
        // section names roots_ as Raizes and the loopback URL for `path` as CarimboDoTempo.
        WriteAll(file, ReadAll(ProposalSettings::FindFile()) +
                           "\n[Assinatura]\nRaizes=" + roots_.toUtf8() +
                           "\nCarimboDoTempo=" + server_->Url(path).toUtf8() + "\n");
        // Limits the settings search to this one file. The guard empties the search paths again at
        // scope exit, so each test that keeps the guard as a local uses these settings only until
        // it returns.
        ProposalSettings::SetSearchPaths({file});
        return qScopeGuard([] { ProposalSettings::SetSearchPaths({}); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pki_ = std::make_unique<TestPki>(dir_.path());
        TestPki::Holder holder;
        holder.name = QStringLiteral("Fornecedora Çédula");
        holder.otherNames = {TestPki::CpfName(QStringLiteral("52998224725"))};
        // The A1 holder carries the same name as the proposal's supplier and a CPF otherName.
        QVERIFY(!pki_->Issue(QStringLiteral("a1"), holder).isEmpty());
        pfx_ = pki_->Pkcs12(QStringLiteral("a1"), QString::fromLatin1(kPassword));
        QVERIFY(!pfx_.isEmpty());
        TestPki::Holder act;
        act.name = QStringLiteral("ACT Teste");
        // The authority's certificate is limited to digital signatures and critical timeStamping.
        // Only the CA goes into roots_, so trust in the authority has to come through that CA.
        act.keyUsage = QStringLiteral("critical,digitalSignature");
        act.extendedKeyUsage = QStringLiteral("critical,timeStamping");
        QVERIFY(!pki_->Issue(QStringLiteral("act"), act).isEmpty());
        roots_ = dir_.filePath(QStringLiteral("raizes"));
        QVERIFY(QDir().mkpath(roots_));
        QVERIFY(QFile::copy(pki_->CaPem(), roots_ + QStringLiteral("/raiz.pem")));

        server_ = std::make_unique<LoopbackHttp>();
        QVERIFY(server_->Ready());
        const QString tsa = pki_->Pem(QStringLiteral("act"));
        // Both branches answer HTTP 200, so a refusal is carried inside the time-stamp reply and
        // not in the status. Any path other than "/act", such as "/recusa", gets a rejecting
        // reply.
        server_->SetHandler([tsa](const QString& path, const QByteArray& body) {
            if (path == QLatin1String("/act"))
                return LoopbackHttp::Reply{200, TestTsa::Answer(body, tsa)};
            return LoopbackHttp::Reply{200, TestTsa::Answer(body, tsa, TestTsa::Behaviour::Reject)};
        });
    }

    // The settings name an authority: the window signs AD-RT v2.4, and its
    // check shows the time-stamp.
    void theWindowSignsWithTheTimeStamp()
    {
        const QString path = WriteProposal(QStringLiteral("carimbada.Ofertis"));
        Window w;
        const ChooseA1 dialogs(pfx_);
        const auto settings = UseSettings(QStringLiteral("/act"));
        w.Open(path);
        w.Action("acArquivoAssinar")->trigger();
        // A successful signature shows no message box at all.
        QCOMPARE(w.boxes.count(), 0);
        // The detached signature is written next to the proposal with a .p7s suffix and verifies
        // with OpenSSL against the test CA.
        QVERIFY(TestPki::OpensslVerifies(path, path + QStringLiteral(".p7s"), pki_->CaPem()));
        w.Action("acArquivoVerificarAssinatura")->trigger();
        // Verifying shows exactly one box, and the report is its informative text.
        QCOMPARE(w.boxes.count(), 1);
        const QString report = w.boxes.last().informative;
        QVERIFY2(report.contains(QStringLiteral("Política: AD-RT v2.4 (2.16.76.1.7.1.2.2.4)")),
                 qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral(" (ACT Teste)")) &&
                     report.contains(QStringLiteral("Carimbo do tempo: ")),
                 qPrintable(report));
    }

    // The authority refuses: the window says so and offers to sign without
    // the time-stamp; declined, nothing is signed; accepted, AD-RB v2.4.
    void theWindowOffersToSignWithout_data()
    {
        QTest::addColumn<int>("answer");
        // The message-box answer ids are stored as int so the column can use a plain type.
        QTest::newRow("declined") << int(MessageBox::IdNo);
        QTest::newRow("accepted") << int(MessageBox::IdYes);
    }

    void theWindowOffersToSignWithout()
    {
        QFETCH(int, answer);
        // The answer number goes into the file name, so the declined and accepted rows work on
        // different proposals and signatures.
        const QString path = WriteProposal(QStringLiteral("recusada %1.Ofertis").arg(answer));
        const QString signature = path + QStringLiteral(".p7s");
        Window w;
        const ChooseA1 dialogs(pfx_);
        const auto settings = UseSettings(QStringLiteral("/recusa"));
        w.Open(path);
        // The answer is queued before signing starts because the offer is raised during signing.
        w.boxes.setNextAnswer(answer);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(w.boxes.count(), 1);
        QVERIFY2(w.boxes.last().text.startsWith(
                     QStringLiteral("A autoridade de carimbo do tempo recusou o pedido.")),
                 qPrintable(w.boxes.last().text));
        QVERIFY(w.boxes.last().text.endsWith(QStringLiteral(
            "Nada foi assinado. Assinar a proposta sem o carimbo do tempo (política AD-RB "
            "v2.4)?")));
        // When the offer is declined, no signature file exists and the test stops here.
        if (answer == MessageBox::IdNo) {
            QVERIFY(!QFileInfo::exists(signature));
            return;
        }
        QVERIFY(TestPki::OpensslVerifies(path, signature, pki_->CaPem()));
        w.Action("acArquivoVerificarAssinatura")->trigger();
        QVERIFY(w.boxes.last().informative.contains(QStringLiteral("Política: AD-RB v2.4")));
        QVERIFY(!w.boxes.last().informative.contains(QStringLiteral("Carimbo do tempo")));
        // The settings' authority is asked again next time.
        QVERIFY(QFile::remove(signature));
        // If accepting the offer had turned the time-stamp off for this window, the next attempt
        // would not reach the server and this count would stay the same. The queued No ends that
        // attempt.
        const int before = server_->Requests();
        w.boxes.setNextAnswer(MessageBox::IdNo);
        w.Action("acArquivoAssinar")->trigger();
        QCOMPARE(server_->Requests(), before + 1);
    }

    // `--sign --timestamp`: the authority's failure is said with what to do,
    // and nothing is written; `--no-timestamp` signs without it.
    void theCommandLine()
    {
        const QString path = WriteProposal(QStringLiteral("linha.Ofertis"));
        const QString signature = path + QStringLiteral(".p7s");
        // The password followed by a newline, as the program reads it from standard input.
        const QByteArray input = kPassword + '\n';
        headless::Outcome outcome =
            headless::Ofertis({u"--sign"_s, path, u"--pkcs12"_s, pfx_, u"--timestamp"_s,
                               server_->Url(QStringLiteral("/recusa"))},
                              input);
        // Exit code 1 with a message that names the --no-timestamp alternative, and no .p7s is
        // left behind.
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.contains(QStringLiteral(
                     "A autoridade de carimbo do tempo recusou o pedido. (pedido rejeitado) A "
                     "proposta não foi assinada. Para assinar sem o carimbo do tempo (AD-RB), use "
                     "--no-timestamp.")),
                 qPrintable(outcome.err));
        QVERIFY(!QFileInfo::exists(signature));

        // The program's own anchors do not include the test root.
        outcome = headless::Ofertis({u"--sign"_s, path, u"--pkcs12"_s, pfx_, u"--timestamp"_s,
                                     server_->Url(QStringLiteral("/act"))},
                                    input);
        // The authority accepts here, yet the run still fails, because without the settings file
        // the test root is not among the anchors.
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.contains(
                     QStringLiteral("A autoridade de carimbo do tempo não é confiável.")),
                 qPrintable(outcome.err));
        QVERIFY(!QFileInfo::exists(signature));

        // Without a time-stamp no authority needs to be trusted, so this run exits 0 and its
        // signature verifies against the test CA.
        outcome =
            headless::Ofertis({u"--sign"_s, path, u"--pkcs12"_s, pfx_, u"--no-timestamp"_s}, input);
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QVERIFY(TestPki::OpensslVerifies(path, signature, pki_->CaPem()));
    }
};

OFERTIS_GUI_TEST_MAIN(TestSignTimeStamp)
#include "tst_signtimestamp.moc"
