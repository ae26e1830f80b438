// `ofertis --sign` and `ofertis --verify`: the program itself run without a
// display, with certificates of a test CA (PKCS#12 files and a SoftHSM
// token); each signature checked again by the openssl program.
#include "DamagedFiles.h"
#include "GuiTestMain.h"
#include "HeadlessRun.h"
#include "PdfText.h"
#include "ShownTime.h"
#include "SoftToken.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "WindowFixture.h"
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QDir>

#include <memory>

using namespace window;
using headless::Ofertis;
using headless::Outcome;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kPassword = "senha do A1\n";

} // namespace

class TestSignCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestPki> pki_;

    QString Proposal(const QString& name, const QString& document)
    {
        const QString path = dir_.filePath(name);
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.DocumentoFornecedor = document;
        p.NomeFornecedor = QStringLiteral("Fornecedora Çédula");
        return SaveProposal(path, p);
    }

    QString Pfx(const QString& base, const QStringList& otherNames, int from = -1, int to = 365)
    {
        TestPki::Holder holder;
        holder.name = QStringLiteral("Fornecedora Çédula");
        holder.otherNames = otherNames;
        holder.validFromDays = from;
        holder.validToDays = to;
        if (pki_->Issue(base, holder).isEmpty())
            return {};
        return pki_->Pkcs12(base, QString::fromUtf8(kPassword.trimmed()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pki_ = std::make_unique<TestPki>(dir_.path());
        QVERIFY(!Pfx(QStringLiteral("cpf"), {TestPki::CpfName(QStringLiteral("52998224725"))})
                     .isEmpty());
    }

    void commandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        const auto sign = int(CommandLine::Action::Sign);
        const auto verify = int(CommandLine::Action::Verify);
        const auto invalid = int(CommandLine::Action::Invalid);
        QTest::newRow("sign A1") << QStringList{u"--sign"_s, u"p.Ofertis"_s, u"--pkcs12"_s,
                                                u"c.pfx"_s}
                                 << sign;
        QTest::newRow("sign A3") << QStringList{u"--pkcs11"_s, u"pkcs11:token=T"_s, u"--sign"_s,
                                                u"p.Ofertis"_s}
                                 << sign;
        QTest::newRow("sign, other document")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s, u"--pkcs12"_s, u"c.pfx"_s,
                           u"--allow-other-document"_s}
            << sign;
        QTest::newRow("sign with a time-stamp")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s,   u"--pkcs12"_s,
                           u"c.pfx"_s,  u"--timestamp"_s, u"http://act.exemplo.br/tsa"_s}
            << sign;
        QTest::newRow("sign without a time-stamp")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s, u"--pkcs12"_s, u"c.pfx"_s,
                           u"--no-timestamp"_s}
            << sign;
        QTest::newRow("verify") << QStringList{u"--verify"_s, u"p.Ofertis"_s} << verify;
        QTest::newRow("verify, signature named")
            << QStringList{u"--verify"_s, u"p.Ofertis"_s, u"p.p7s"_s, u"--ca-file"_s, u"ca.pem"_s}
            << verify;
        QTest::newRow("sign, no certificate")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s} << invalid;
        QTest::newRow("sign, two certificates")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s, u"--pkcs12"_s,
                           u"c.pfx"_s,  u"--pkcs11"_s,  u"pkcs11:"_s}
            << invalid;
        QTest::newRow("sign, no proposal")
            << QStringList{u"--sign"_s, u"--pkcs12"_s, u"c.pfx"_s} << invalid;
        QTest::newRow("sign, not a URI")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s, u"--pkcs11"_s, u"token"_s} << invalid;
        QTest::newRow("certificate without --sign")
            << QStringList{u"p.Ofertis"_s, u"--pkcs12"_s, u"c.pfx"_s} << invalid;
        QTest::newRow("verify, three files")
            << QStringList{u"--verify"_s, u"p.Ofertis"_s, u"a.p7s"_s, u"b.p7s"_s} << invalid;
        QTest::newRow("--ca-file without --verify")
            << QStringList{u"p.Ofertis"_s, u"--ca-file"_s, u"ca.pem"_s} << invalid;
        QTest::newRow("--timestamp without --sign")
            << QStringList{u"p.Ofertis"_s, u"--timestamp"_s, u"http://act/"_s} << invalid;
        QTest::newRow("--timestamp and --no-timestamp")
            << QStringList{u"--sign"_s,      u"p.Ofertis"_s,   u"--pkcs12"_s,      u"c.pfx"_s,
                           u"--timestamp"_s, u"http://act/"_s, u"--no-timestamp"_s}
            << invalid;
        QTest::newRow("--timestamp not http")
            << QStringList{u"--sign"_s, u"p.Ofertis"_s,   u"--pkcs12"_s,
                           u"c.pfx"_s,  u"--timestamp"_s, u"ftp://act/"_s}
            << invalid;
        QTest::newRow("sign and verify")
            << QStringList{u"--sign"_s, u"--verify"_s, u"p.Ofertis"_s, u"--pkcs12"_s, u"c.pfx"_s}
            << invalid;
    }

    void commandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        const CommandLine line = CommandLine::Parse(QStringList{u"ofertis"_s} + arguments);
        QCOMPARE(int(line.action), action);
        if (action == int(CommandLine::Action::Invalid)) {
            const Outcome outcome = Ofertis(arguments);
            QCOMPARE(outcome.code, 2);
            QVERIFY(outcome.err.contains(QStringLiteral("--sign PROPOSTA.Ofertis")));
        }
    }

    void signsAndVerifies()
    {
        const QString proposal =
            Proposal(QStringLiteral("assinada.Ofertis"), QStringLiteral("529.982.247-25"));
        const QByteArray bytes = ReadAll(proposal);
        const QString pfx = dir_.filePath(QStringLiteral("cpf.pfx"));
        const QDateTime before = QDateTime::currentDateTime();
        Outcome outcome = Ofertis({u"--sign"_s, proposal, u"--pkcs12"_s, pfx}, kPassword);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QVERIFY(!outcome.err.contains(QString::fromUtf8(kPassword.trimmed())));
        const QString signature = proposal + QStringLiteral(".p7s");
        QCOMPARE(ReadAll(proposal), bytes);
        QVERIFY(TestPki::OpensslVerifies(proposal, signature, pki_->CaPem()));

        outcome = Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, pki_->CaPem()});
        QCOMPARE(outcome.code, 0);
        for (const QString& line : {QStringLiteral("Signatário: Fornecedora Çédula\n"),
                                    QStringLiteral("CPF/CNPJ: CPF 529.982.247-25\n"),
                                    QStringLiteral("Data da assinatura: "),
                                    QStringLiteral("Política: AD-RB v2.4 (2.16.76.1.7.1.1.2.4)\n"),
                                    QStringLiteral("Arquivo: a assinatura cobre o arquivo\n"),
                                    QStringLiteral("Cadeia: confiável\n")})
            QVERIFY2(outcome.out.contains(line), qPrintable(outcome.out));
        // The signing time in the machine's time zone.
        QVERIFY2(ShownBetween(ShownTime(outcome.out, QStringLiteral("Data da assinatura: "),
                                        QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                              before, after, 1),
                 qPrintable(outcome.out));

        // No root known: the chain is said not verified.
        outcome = Ofertis({u"--verify"_s, proposal, signature});
        QCOMPARE(outcome.code, 1);
        QVERIFY(outcome.out.contains(QStringLiteral("cadeia não verificada")));

        // The record says who signed.
        const QString pdf = dir_.filePath(QStringLiteral("assinada.pdf"));
        QCOMPARE(Ofertis({u"--pdf"_s, proposal, pdf}).code, 0);
        if (kPdfToolsRun) {
            const QString text = Squeezed(PdfText(pdf));
            QVERIFY2(ShownBetween(ShownTime(text,
                                            QStringLiteral("Assinado digitalmente por Fornecedora "
                                                           "Çédula (CPF 529.982.247-25) em "),
                                            QStringLiteral("dd/MM/yyyy HH:mm")),
                                  before, after, 60),
                     qPrintable(text));
        }

        // One byte changed.
        QByteArray changed = bytes;
        changed[changed.size() - 3] = static_cast<char>(changed[changed.size() - 3] ^ 0x20);
        WriteAll(proposal, changed);
        outcome = Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, pki_->CaPem()});
        QCOMPARE(outcome.code, 1);
        QVERIFY(outcome.out.contains(QStringLiteral("foi alterado depois de assinado")));
        QVERIFY(!outcome.out.contains(QStringLiteral("Cadeia: confiável")));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString cpf = QStringLiteral("529.982.247-25");
        QTest::newRow("wrong password") << "cpf" << QByteArray("errada\n") << cpf << QStringList()
                                        << 1 << "A senha do certificado está incorreta.";
        QTest::newRow("no password") << "cpf" << QByteArray() << cpf << QStringList() << 1
                                     << "A senha do certificado está incorreta.";
        QTest::newRow("expired") << "expired" << kPassword << cpf << QStringList() << 1
                                 << "O certificado está vencido.";
        QTest::newRow("other document")
            << "cpf" << kPassword << QStringLiteral("11.222.333/0001-81") << QStringList() << 1
            << "Certificado: CPF 529.982.247-25; proposta: CNPJ 11.222.333/0001-81.";
        QTest::newRow("other document allowed")
            << "cpf" << kPassword << QStringLiteral("11.222.333/0001-81")
            << QStringList{u"--allow-other-document"_s} << 0 << "";
        QTest::newRow("unreadable proposal")
            << "cpf" << kPassword << QString() << QStringList() << 1 << "Erro ao carregar arquivo.";
        QTest::newRow("missing certificate") << "nenhum" << kPassword << cpf << QStringList() << 1
                                             << "O arquivo do certificado não pôde ser lido";
    }

    void refusals()
    {
        QFETCH(QString, certificate);
        QFETCH(QByteArray, input);
        QFETCH(QString, document);
        QFETCH(QStringList, extra);
        QFETCH(int, code);
        QFETCH(QString, message);
        if (certificate == QLatin1String("expired") &&
            !QFileInfo::exists(dir_.filePath(QStringLiteral("expired.pfx"))))
            QVERIFY(!Pfx(certificate, {TestPki::CpfName(QStringLiteral("52998224725"))}, -400, -3)
                         .isEmpty());
        QTemporaryDir folder;
        const QString proposal = folder.filePath(QStringLiteral("p.Ofertis"));
        if (document.isNull())
            MakeDamaged(Damage::PlainText, proposal, {});
        else
            QVERIFY(QFile::copy(Proposal(QStringLiteral("r.Ofertis"), document), proposal));
        const Outcome outcome =
            Ofertis(QStringList{u"--sign"_s, proposal, u"--pkcs12"_s,
                                dir_.filePath(certificate + QStringLiteral(".pfx"))} +
                        extra,
                    input);
        QCOMPARE(outcome.code, code);
        QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 code == 0 ? 2 : 1);
    }

    void signsWithAToken()
    {
        if (!SoftToken::Available())
            QSKIP("softhsm2 is not installed (nor built for Windows)");
        SoftToken token(dir_.filePath(QStringLiteral("token")));
        QVERIFY(token.Ready());
        QVERIFY(token.Import(dir_.path(), QStringLiteral("cpf"), "\x07", QStringLiteral("A3")));
        const QString proposal =
            Proposal(QStringLiteral("token.Ofertis"), QStringLiteral("52998224725"));
        const QString uri = QStringLiteral("pkcs11:token=Ofertis%20Teste;object=A3");
        Outcome outcome = Ofertis({u"--sign"_s, proposal, u"--pkcs11"_s, uri}, "1111\n");
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.contains(QStringLiteral("O PIN está incorreto.")),
                 qPrintable(outcome.err));
        QVERIFY(!QFileInfo::exists(proposal + QStringLiteral(".p7s")));
        outcome = Ofertis({u"--sign"_s, proposal, u"--pkcs11"_s, uri},
                          QByteArray(SoftToken::kPin) + '\n');
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QVERIFY(
            TestPki::OpensslVerifies(proposal, proposal + QStringLiteral(".p7s"), pki_->CaPem()));
        QCOMPARE(Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, pki_->CaPem()}).code, 0);
    }
};

OFERTIS_GUI_TEST_MAIN(TestSignCommand)
#include "tst_signcommand.moc"
