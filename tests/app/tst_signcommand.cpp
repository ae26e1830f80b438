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
#include "TestSignatures.h"
#include "WindowFixture.h"
#include "app/CommandLine.h"
#include "sign/SignError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include <memory>

using namespace window;
using headless::Ofertis;
using headless::Outcome;
using namespace Qt::StringLiterals;

namespace {

// The trailing newline lets the program read the password from its standard input as one line; the
// trimmed copy is the password the PKCS#12 files are made with.
const QByteArray kPassword = "senha do A1\n";

} // namespace

// A fixture shared by all the slots. initTestCase creates the temporary folder, both test PKIs and
// the cpf.pfx and socio.pfx files that later slots reuse. Some slots also read files left by
// earlier ones, so they depend on QtTest running them in declaration order.
class TestSignCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // The single-level test CA used for signing. Its files, such as cpf.pfx, and its CaPem() are
    // what the sign tests and the openssl checks use.
    std::unique_ptr<TestPki> pki_;
    std::unique_ptr<TestPki> vpki_; // shaped like ICP-Brasil's: root, authority, holders, CRLs

    // Writes a proposal with three factors filled in and the given supplier document. It returns
    // what SaveProposal returns, which the callers use as the file's path. The document decides
    // whether a CPF certificate matches the proposal.
    QString Proposal(const QString& name, const QString& document)
    {
        const QString path = dir_.filePath(name);
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.DocumentoFornecedor = document;
        p.NomeFornecedor = QStringLiteral("Fornecedora Çédula");
        return SaveProposal(path, p);
    }

    // Issues a certificate named base under pki_, with a validity given in days from and to
    // relative to now (-1 to 365 by default). It returns an empty string if issuing fails, or else
    // the PKCS#12 result protected by the trimmed kPassword.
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
    // Builds two PKIs. pki_ holds the signer behind cpf.pfx and a second holder, socio, with
    // another CPF, used for co-signing. vpki_ lives in the icp subfolder, with a named root, an
    // intermediate "ac", holders issued by "ac", and CRLs for both levels.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pki_ = std::make_unique<TestPki>(dir_.path());
        QVERIFY(!Pfx(QStringLiteral("cpf"), {TestPki::CpfName(QStringLiteral("52998224725"))})
                     .isEmpty());
        TestPki::Holder partner;
        partner.name = QStringLiteral("Sócia Segunda");
        partner.otherNames = {TestPki::CpfName(QStringLiteral("11144477735"))};
        QVERIFY(!pki_->Issue(QStringLiteral("socio"), partner).isEmpty());
        QVERIFY(!pki_->Pkcs12(QStringLiteral("socio"), QString::fromUtf8(kPassword.trimmed()))
                     .isEmpty());

        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("icp")));
        vpki_ = std::make_unique<TestPki>(dir_.filePath(QStringLiteral("icp")),
                                          QStringLiteral("AC Raiz Teste v1"));
        QVERIFY(!vpki_
                     ->IssueAuthority(QStringLiteral("ac"), QStringLiteral("AC Teste "
                                                                           "Intermediária"))
                     .isEmpty());
        // Issues one vpki_ holder under "ac" and returns true when Issue produced output. A key is
        // set only when one is passed. The "tls" holder gets server-only key usages, so that the
        // verifier has a certificate it must refuse for signing.
        const auto holder = [this](const QString& base, const QString& name,
                                   const QStringList& otherNames, const QString& key = {}) {
            TestPki::Holder h;
            h.name = name;
            h.otherNames = otherNames;
            h.issuer = QStringLiteral("ac");
            if (!key.isEmpty())
                h.key = key;
            if (base == QLatin1String("tls")) {
                h.keyUsage = QStringLiteral("critical,keyEncipherment");
                h.extendedKeyUsage = QStringLiteral("serverAuth");
            }
            return !vpki_->Issue(base, h).isEmpty();
        };
        QVERIFY(holder(QStringLiteral("cpf"), QStringLiteral("Fulana de Tal"),
                       {TestPki::CpfName(QStringLiteral("52998224725"))}));
        // This holder carries an other-name with an alphanumeric CNPJ and a p256 key; the verify
        // cases later expect that CNPJ shown formatted.
        QVERIFY(holder(QStringLiteral("cnpj"), QStringLiteral("EMPRESA ALFANUMERICA LTDA"),
                       {QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35")},
                       QStringLiteral("p256")));
        QVERIFY(holder(QStringLiteral("revogado"), QStringLiteral("Revogado da Silva"),
                       {TestPki::CpfName(QStringLiteral("11144477735"))}));
        QVERIFY(holder(QStringLiteral("tls"), QStringLiteral("www.exemplo.com.br"), {}));
        QVERIFY(!vpki_->Crl(QStringLiteral("ca"), QStringLiteral("raiz")).isEmpty());
        // The intermediate's CRL lists "revogado" as revoked two days before now, which the
        // "revoked" row of verifyOutcomes relies on.
        QVERIFY(
            !vpki_
                 ->Crl(QStringLiteral("ac"), QStringLiteral("ac"),
                       {{QStringLiteral("revogado"), QDateTime::currentDateTimeUtc().addDays(-2)}})
                 .isEmpty());
    }

    // Each row pairs an argument list without the program name with the action Parse must choose.
    // The invalid rows cover a missing certificate or proposal, conflicting or orphaned options,
    // extra files and a non-http time-stamp URL.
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
        QTest::newRow("sign several")
            << QStringList{u"--sign"_s, u"a.Ofertis"_s, u"b.Ofertis"_s, u"--pkcs12"_s, u"c.pfx"_s}
            << sign;
        QTest::newRow("certificates")
            << QStringList{u"--certificados"_s} << int(CommandLine::Action::Certificates);
        QTest::newRow("certificates of a file")
            << QStringList{u"--certificados"_s, u"p.Ofertis"_s} << invalid;
        QTest::newRow("certificates and sign")
            << QStringList{u"--certificados"_s, u"--sign"_s, u"p.Ofertis"_s, u"--pkcs12"_s,
                           u"c.pfx"_s}
            << invalid;
        QTest::newRow("sign and verify")
            << QStringList{u"--sign"_s, u"--verify"_s, u"p.Ofertis"_s, u"--pkcs12"_s, u"c.pfx"_s}
            << invalid;
    }

    void commandLines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        // The program name is prepended because Parse takes the whole argument list, including
        // argv[0].
        const CommandLine line = CommandLine::Parse(QStringList{u"ofertis"_s} + arguments);
        QCOMPARE(int(line.action), action);
        // An invalid line must also make the real program exit with code 2 and print usage naming
        // "--sign PROPOSTA.Ofertis" on stderr.
        if (action == int(CommandLine::Action::Invalid)) {
            const Outcome outcome = Ofertis(arguments);
            QCOMPARE(outcome.code, 2);
            QVERIFY(outcome.err.contains(QStringLiteral("--sign PROPOSTA.Ofertis")));
        }
    }

    // One proposal is signed with cpf.pfx, and the result is checked by openssl, by --verify with
    // and without a root, in the PDF record, and after a one-byte change.
    void signsAndVerifies()
    {
        const QString proposal =
            Proposal(QStringLiteral("assinada.Ofertis"), QStringLiteral("529.982.247-25"));
        const QByteArray bytes = ReadAll(proposal);
        const QString pfx = dir_.filePath(QStringLiteral("cpf.pfx"));
        // before and after bracket the signing, so the signing time the program prints can be
        // checked against the real clock.
        const QDateTime before = QDateTime::currentDateTime();
        Outcome outcome = Ofertis({u"--sign"_s, proposal, u"--pkcs12"_s, pfx}, kPassword);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        // The password read from stdin must not be echoed on stderr.
        QVERIFY(!outcome.err.contains(QString::fromUtf8(kPassword.trimmed())));
        const QString signature = proposal + QStringLiteral(".p7s");
        // Signing leaves the proposal byte for byte as it was and writes the signature beside it
        // as proposal + ".p7s".
        QCOMPARE(ReadAll(proposal), bytes);
        QVERIFY(TestPki::OpensslVerifies(proposal, signature, pki_->CaPem()));

        // Trusted through --ca-file, valid by AD-RB v2.4; the test CA has no
        // CRL, so revocation is not checked: exit 3.
        outcome = Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, pki_->CaPem()});
        QCOMPARE(outcome.code, 3);
        const QString who = QStringLiteral("Fornecedora Çédula (CPF 529.982.247-25), assinado em ");
        QVERIFY2(outcome.out.startsWith(who), qPrintable(outcome.out));
        QVERIFY2(
            outcome.out.contains(QStringLiteral(": revogação não verificada (assinatura válida "
                                                "pela política AD-RB v2.4)")),
            qPrintable(outcome.out));
        // A single signer yields exactly one line on stdout.
        QCOMPARE(outcome.out.count(QLatin1Char('\n')), 1);
        // The signing time in the machine's time zone.
        QVERIFY2(ShownBetween(ShownTime(outcome.out, who, QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                              before, after, 1),
                 qPrintable(outcome.out));

        // No root known: not trusted, naming the issuer not found.
        outcome = Ofertis({u"--verify"_s, proposal, signature});
        // Only the signature file is named and no --ca-file is given, so the chain cannot reach a
        // root: exit 1, with the missing issuer named.
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.out.contains(QStringLiteral(
                     ": certificado não confiável: emissor não encontrado: AC Teste Ofertis")),
                 qPrintable(outcome.out));

        // The record says who signed.
        const QString pdf = dir_.filePath(QStringLiteral("assinada.pdf"));
        // The PDF check runs only where the PDF tools run. The allowed slack is 60 rather than 1
        // because the PDF shows the time without seconds.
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
        // XOR with 0x20 changes the third-to-last byte while keeping the length, so only the
        // signed digest can notice it; the output must report the change and contain no ":
        // válida".
        changed[changed.size() - 3] = static_cast<char>(changed[changed.size() - 3] ^ 0x20);
        WriteAll(proposal, changed);
        outcome = Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, pki_->CaPem()});
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.out.contains(QStringLiteral("foi alterado depois de assinado")),
                 qPrintable(outcome.out));
        QVERIFY(!outcome.out.contains(QStringLiteral(": válida")));
    }

    // Each row gives a certificate base name in dir_, stdin input, the proposal's document (a null
    // string means an unreadable file), extra arguments, and the expected exit code and stderr
    // fragment. "nenhum" has no file, and "expired" is made on first use. An empty message matches
    // any stderr.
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
        // The expired PKCS#12 is made once, on the first row that needs it, valid from 400 to 3
        // days ago, so its whole validity lies in the past.
        if (certificate == QLatin1String("expired") &&
            !QFileInfo::exists(dir_.filePath(QStringLiteral("expired.pfx"))))
            QVERIFY(!Pfx(certificate, {TestPki::CpfName(QStringLiteral("52998224725"))}, -400, -3)
                         .isEmpty());
        // Each row gets its own folder, so the file count at the end sees only that row's files.
        QTemporaryDir folder;
        const QString proposal = folder.filePath(QStringLiteral("p.Ofertis"));
        // document.isNull() tells the damaged-file row apart, because every other row passes a
        // non-null string.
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
        // Success leaves the proposal and its .p7s; any refusal leaves only the proposal. Hidden
        // files are counted too, so a leftover temporary file also fails the check.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 code == 0 ? 2 : 1);
    }

    // `--verify` over signatures made as other programs (or forgers) make
    // them, under a test PKI shaped like ICP-Brasil's: each case its line
    // and exit code.
    void verifyOutcomes_data()
    {
        // Each row gives the bytes of the file, a ready-made signature, whether --ca-file is
        // passed, the fragments stdout must contain, and the exit code.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<bool>("caFile");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("code");

        const QString cpfPem = vpki_->Pem(QStringLiteral("cpf"));
        const QString cnpjPem = vpki_->Pem(QStringLiteral("cnpj"));
        const QString ac = vpki_->Pem(QStringLiteral("ac"));
        const QStringList crls{vpki_->Folder() + QStringLiteral("/raiz.crl"),
                               vpki_->Folder() + QStringLiteral("/ac.crl")};
        // Fixed content shared by all rows, so every signature is made over the same bytes.
        const QByteArray content = QByteArrayLiteral("PK\x03\x04 proposta") + QByteArray(500, 'x');
        // Every signature carries the intermediate's certificate, plus both CRLs unless withCrls
        // is false, as in the "no CRL at hand" row.
        const auto make = [&](const QList<TestSignatures::Signer>& signers, bool withCrls = true) {
            return TestSignatures::Make(content, signers, {ac}, withCrls ? crls : QStringList());
        };
        const TestSignatures::Signer cpf = TestSignatures::AdRb(cpfPem, QStringLiteral("2.4"));
        const TestSignatures::Signer cnpj = TestSignatures::AdRb(cnpjPem, QStringLiteral("2.4"));
        const QString fulana = QStringLiteral("Fulana de Tal (CPF 529.982.247-25), assinado em ");
        const QString empresa =
            QStringLiteral("EMPRESA ALFANUMERICA LTDA (CNPJ 12.ABC.345/01DE-35), assinado em ");
        const QString valid24 = QStringLiteral("válida (ICP-Brasil, política AD-RB v2.4)");

        QTest::newRow("AD-RB v2.4, CRL in force")
            << content << make({cpf}) << true << QStringList{fulana, u": "_s + valid24 + u"\n"_s}
            << 0;
        QTest::newRow("AD-RB v2.3")
            << content << make({TestSignatures::AdRb(cpfPem, QStringLiteral("2.3"))}) << true
            << QStringList{QStringLiteral(": válida (ICP-Brasil, política AD-RB v2.3)\n")} << 0;
        QTest::newRow("two good signers") << content << make({cpf, cnpj}) << true
                                          << QStringList{fulana, empresa,
                                                         QStringLiteral("Resultado: ") + valid24 +
                                                             QStringLiteral(" (2 "
                                                                            "signatários)")}
                                          << 0;
        // Without CRLs, revocation cannot be checked, so an otherwise valid signature exits with
        // 3, as it does under pki_, which has no CRL.
        QTest::newRow("no CRL at hand")
            << content << make({cpf}, false) << true
            << QStringList{QStringLiteral(": revogação não verificada (assinatura válida pela "
                                          "política AD-RB v2.4): nenhuma LCR de AC Teste "
                                          "Intermediária foi encontrada\n")}
            << 3;
        TestSignatures::Signer plain;
        plain.pem = cpfPem;
        plain.signingCertificate = false;
        QTest::newRow("plain CMS") << content << make({plain}) << true
                                   << QStringList{QStringLiteral(": assinatura sem política "
                                                                 "ICP-Brasil: assinatura CMS")}
                                   << 1;
        TestSignatures::Signer sha1 = cpf;
        sha1.digest = QStringLiteral("SHA1");
        QTest::newRow("SHA-1") << content << make({sha1}) << true
                               << QStringList{QStringLiteral(": inválida: algoritmo não "
                                                             "permitido")}
                               << 1;
        // The second signer's signingCertificateV2 attribute names the CPF certificate instead of
        // its own, so the overall result is invalid and names the bad signer.
        TestSignatures::Signer otherEss = cnpj;
        otherEss.signingCertificateOf = cpfPem;
        QTest::newRow("two signers, one bad")
            << content << make({cpf, otherEss}) << true
            << QStringList{fulana, empresa,
                           QStringLiteral("Resultado: inválida: o atributo signingCertificateV2 "
                                          "não é do certificado do signatário (assinatura de "
                                          "EMPRESA ALFANUMERICA LTDA; 2 signatários)")}
            << 1;
        QTest::newRow("revoked") << content
                                 << make({TestSignatures::AdRb(
                                        vpki_->Pem(QStringLiteral("revogado")),
                                        QStringLiteral("2.4"))})
                                 << true << QStringList{QStringLiteral(": revogado em ")} << 1;
        // With caFile false, the root is not known, so the chain stops at the root's name.
        QTest::newRow("root not trusted")
            << content << make({cpf}) << false
            << QStringList{QStringLiteral(": certificado não confiável: emissor não encontrado: "
                                          "AC Raiz Teste v1")}
            << 1;
        QTest::newRow("TLS server certificate")
            << content
            << make(
                   {TestSignatures::AdRb(vpki_->Pem(QStringLiteral("tls")), QStringLiteral("2.4"))})
            << true
            << QStringList{QStringLiteral(": inválida: o certificado de www.exemplo.com.br")} << 1;
        // The signature is made over content, but the file written holds changed, which differs at
        // index 10. The signer line with today's date must still be printed before the invalid
        // verdict.
        QByteArray changed = content;
        changed[10] = 'y';
        QTest::newRow("file changed after signing")
            << changed << make({cpf}) << true
            << QStringList{fulana + QDate::currentDate().toString(u"dd/MM/yyyy"_s),
                           QStringLiteral(": inválida: o arquivo foi alterado depois de assinado")}
            << 1;
        QTest::newRow("not a signature")
            << content << QByteArray("PK nada") << true
            << QStringList{QStringLiteral("inválida: o arquivo não é uma assinatura CMS/CAdES\n")}
            << 1;
    }

    // Writes the content and its signature as v.Ofertis and v.Ofertis.p7s in a fresh folder, and
    // passes only the proposal, so the signature is found under the default name.
    void verifyOutcomes()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, signature);
        QFETCH(bool, caFile);
        QFETCH(QStringList, lines);
        QFETCH(int, code);
        QVERIFY(!signature.isEmpty());
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("v.Ofertis"));
        WriteAll(file, content);
        WriteAll(file + QStringLiteral(".p7s"), signature);
        QStringList arguments{u"--verify"_s, file};
        if (caFile)
            arguments << u"--ca-file"_s << vpki_->CaPem();
        const Outcome outcome = Ofertis(arguments);
        // Each row's tag, trimmed stdout and code are logged, so the verdicts can be read in the
        // test log even when they pass.
        qInfo().noquote() << QTest::currentDataTag() << "|" << outcome.out.trimmed() << "|"
                          << outcome.code;
        QCOMPARE(outcome.code, code);
        for (const QString& line : lines)
            QVERIFY2(outcome.out.contains(line), qPrintable(outcome.out));
        // Verdicts go to stdout only; stderr must stay empty for every row, valid or not.
        QVERIFY(outcome.err.isEmpty());
    }

    // A --ca-file that cannot serve is said so, never ignored.
    void caFileErrors_data()
    {
        // The missing and no-certificate kinds expect exit 2, while a folder in place of the file
        // expects 1.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing" << 2 << "não existe.";
        QTest::newRow("a folder") << "folder" << 1 << "não pôde ser lido";
        QTest::newRow("no certificate") << "text" << 2 << "não contém nenhum certificado";
    }

    void caFileErrors()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString ca = folder.filePath(QStringLiteral("raiz.pem"));
        // "missing" creates nothing at the path, "folder" puts a directory there, and "text"
        // writes a PEM-like block that holds no certificate.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(ca));
        else if (kind == QLatin1String("text"))
            WriteAll(ca, "-----BEGIN NOTHING-----\nnada\n");
        const QString proposal =
            Proposal(QStringLiteral("raizes.Ofertis"), QStringLiteral("529.982.247-25"));
        const Outcome outcome = Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, ca});
        QCOMPARE(outcome.code, code);
        QVERIFY2(outcome.err.contains(QStringLiteral("O arquivo de raízes ")) &&
                     outcome.err.contains(message),
                 qPrintable(outcome.err));
        // When the roots cannot be used, no verdict line is printed at all.
        QVERIFY(outcome.out.isEmpty());
    }

    // One password, several proposals, a line each; exit 0 only when all
    // were signed.
    void signsSeveralFiles()
    {
        const QString cpf = QStringLiteral("529.982.247-25");
        const QString a = Proposal(QStringLiteral("varias-a.Ofertis"), cpf);
        const QString b = Proposal(QStringLiteral("varias-b.Ofertis"), cpf);
        const QString pfx = dir_.filePath(QStringLiteral("cpf.pfx"));
        // Two proposals with one password line on stdin: each is signed, and each gets its own
        // line on stdout.
        Outcome outcome = Ofertis({u"--sign"_s, a, b, u"--pkcs12"_s, pfx}, kPassword);
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QCOMPARE(outcome.out.count(QLatin1Char('\n')), 2);
        for (const QString& file : {a, b}) {
            // Paths are compared in native form, because that is how the program prints them.
            QVERIFY(outcome.out.contains(QDir::toNativeSeparators(file) +
                                         QStringLiteral(": assinatura de Fornecedora Çédula "
                                                        "gravada em ")));
            QVERIFY(TestPki::OpensslVerifies(file, file + QStringLiteral(".p7s"), pki_->CaPem()));
        }

        // One that cannot be read: the others are signed, exit 1.
        const QString c = Proposal(QStringLiteral("varias-c.Ofertis"), cpf);
        const QString bad = dir_.filePath(QStringLiteral("varias-ruim.Ofertis"));
        MakeDamaged(Damage::PlainText, bad, {});
        // The damaged file comes first, and the readable one after it must still be signed. The
        // count "1 de 2" and exit 1 report the partial result, and no .p7s is left for the bad
        // file.
        outcome = Ofertis({u"--sign"_s, bad, c, u"--pkcs12"_s, pfx}, kPassword);
        QCOMPARE(outcome.code, 1);
        QVERIFY(outcome.err.contains(QDir::toNativeSeparators(bad) +
                                     QStringLiteral(": Erro ao carregar arquivo.")));
        QVERIFY(outcome.err.contains(QStringLiteral("1 de 2 propostas assinadas.")));
        QVERIFY(!QFileInfo::exists(bad + QStringLiteral(".p7s")));
        QVERIFY(TestPki::OpensslVerifies(c, c + QStringLiteral(".p7s"), pki_->CaPem()));
    }

    // A signature that covers the file gets a co-signature; one that does
    // not is replaced; the same certificate twice is refused.
    void cosigns()
    {
        const QString cpf = QStringLiteral("529.982.247-25");
        const QString file = Proposal(QStringLiteral("coassinada.Ofertis"), cpf);
        const QString signature = file + QStringLiteral(".p7s");
        const QString pfx = dir_.filePath(QStringLiteral("cpf.pfx"));
        // The first signature, made with cpf.pfx, matches the proposal's CPF.
        QCOMPARE(Ofertis({u"--sign"_s, file, u"--pkcs12"_s, pfx}, kPassword).code, 0);
        // The partner's CPF differs from the proposal's document, so --allow-other-document is
        // needed for the co-signature.
        Outcome outcome =
            Ofertis({u"--sign"_s, file, u"--pkcs12"_s, dir_.filePath(QStringLiteral("socio.pfx")),
                     u"--allow-other-document"_s},
                    kPassword);
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QVERIFY2(outcome.out.contains(QStringLiteral(": coassinatura de Sócia Segunda "
                                                     "acrescentada em ")) &&
                     outcome.out.contains(QStringLiteral("(2 signatários)")),
                 qPrintable(outcome.out));
        outcome = Ofertis({u"--verify"_s, file, u"--ca-file"_s, pki_->CaPem()});
        // Both signers are listed on stdout, followed by a Resultado line. The code is 3 because
        // pki_ has no CRL.
        QCOMPARE(outcome.code, 3);
        QVERIFY2(outcome.out.startsWith(QStringLiteral("Fornecedora Çédula (CPF 529.982.247-25), "
                                                       "assinado em ")),
                 qPrintable(outcome.out));
        QVERIFY(outcome.out.contains(QStringLiteral("\nSócia Segunda (CPF 111.444.777-35), "
                                                    "assinado em ")));
        QVERIFY(outcome.out.contains(QStringLiteral("\nResultado: revogação não verificada")));

        // The same certificate again: refused, the signature kept.
        const QByteArray two = ReadAll(signature);
        outcome = Ofertis({u"--sign"_s, file, u"--pkcs12"_s, pfx}, kPassword);
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.contains(SignErrorText(SignError::AlreadySigned)),
                 qPrintable(outcome.err));
        // After the AlreadySigned refusal, the .p7s must be unchanged byte for byte.
        QCOMPARE(ReadAll(signature), two);

        // A signature of other bytes: replaced by a new one.
        WriteAll(signature, ReadAll(dir_.filePath(QStringLiteral("varias-a.Ofertis.p7s"))));
        outcome = Ofertis({u"--sign"_s, file, u"--pkcs12"_s, pfx}, kPassword);
        QVERIFY2(outcome.code == 0, qPrintable(outcome.err));
        QVERIFY(outcome.out.contains(QStringLiteral(": assinatura de Fornecedora Çédula gravada")));
        QVERIFY(TestPki::OpensslVerifies(file, signature, pki_->CaPem()));
    }

    // A computer's clock before the proposal's last save: its own sentence,
    // nothing signed.
    void aClockBeforeTheLastSave()
    {
        const QString file =
            Proposal(QStringLiteral("relogio.Ofertis"), QStringLiteral("529.982.247-25"));
        QFile touched(file);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // The modification time is set two days ahead, so the last save appears to lie after the
        // current clock.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTimeUtc().addDays(2),
                                    QFileDevice::FileModificationTime));
        touched.close();
        const Outcome outcome =
            Ofertis({u"--sign"_s, file, u"--pkcs12"_s, dir_.filePath(QStringLiteral("cpf.pfx"))},
                    kPassword);
        QCOMPARE(outcome.code, 1);
        QVERIFY2(outcome.err.contains(SignErrorText(SignError::ClockWrong)) &&
                     outcome.err.contains(QStringLiteral("o último salvamento da proposta foi "
                                                         "em ")),
                 qPrintable(outcome.err));
        // The ClockWrong refusal must leave no signature file behind.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".p7s")));
    }

    void signsWithAToken()
    {
        if (!SoftToken::Available())
            QSKIP("softhsm2 is not installed (nor built for Windows)");
        SoftToken token(dir_.filePath(QStringLiteral("token")));
        QVERIFY(token.Ready());
        // The cpf key and certificate from dir_ are imported into the software token under the
        // label A3, which is the object named in the URI below.
        QVERIFY(token.Import(dir_.path(), QStringLiteral("cpf"), "\x07", QStringLiteral("A3")));
        // The document is written without punctuation, and signing still succeeds with the CPF
        // certificate.
        const QString proposal =
            Proposal(QStringLiteral("token.Ofertis"), QStringLiteral("52998224725"));
        const QString uri = QStringLiteral("pkcs11:token=Ofertis%20Teste;object=A3");
        // A wrong PIN read from stdin must fail with exit 1 and write no .p7s. The same proposal
        // is then signed with the token's real PIN.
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
        // The token's certificate chains to pki_, which has no CRL, so verification exits with 3.
        QCOMPARE(Ofertis({u"--verify"_s, proposal, u"--ca-file"_s, pki_->CaPem()}).code, 3);

        // What was found, module by module, token by token.
        outcome = Ofertis({u"--certificados"_s});
        QCOMPARE(outcome.code, 0);
        qInfo().noquote() << u"ofertis --certificados:\n"_s + outcome.out;
        for (const QString& line :
             {QStringLiteral("Módulo "),
              QStringLiteral("  Token \"%1\" (").arg(QLatin1String(SoftToken::kLabel)),
              QStringLiteral("Certificado: Fornecedora Çédula, CPF 529.982.247-25, emitido por "
                             "AC Teste Ofertis, válido de "),
              QStringLiteral("  Pode assinar.\n")})
            QVERIFY2(outcome.out.contains(line), qPrintable(outcome.out));
    }
};

OFERTIS_GUI_TEST_MAIN(TestSignCommand)
#include "tst_signcommand.moc"
