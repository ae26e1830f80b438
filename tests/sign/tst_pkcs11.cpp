// A3 certificates through PKCS#11: a SoftHSM token registered for p11-kit in
// the test's own environment, reached through p11-kit's proxy or directly.
#include "SoftToken.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "sign/CadesSignature.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Verification.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Registering SignError as a metatype is what lets refusals_data declare a SignError column and
// refusals read it back with QFETCH.
Q_DECLARE_METATYPE(SignError)

namespace {

// Builds the PIN prompt that Pkcs11Credential calls. Each call bumps *asked when a counter is
// given, so a test can count logins. It declines by returning false for any token other than the
// SoftHSM one, and also when pin is null. A default QByteArray() is null, and that is how the "PIN
// not given" row reaches SignError::Canceled. The counter is captured as a raw pointer, so it must
// outlive every use of the prompt.
Pkcs11Credential::PinPrompt Answer(const QByteArray& pin, int* asked = nullptr)
{
    return [pin, asked](const QString& token, QByteArray& out) {
        if (asked)
            ++*asked;
        if (token != QLatin1String(SoftToken::kLabel) || pin.isNull())
            return false;
        out = pin;
        return true;
    };
}

// The space in the token label is percent-encoded, but the object name is appended as it is, so
// object names must not need escaping. For example, TokenUri("rsa") gives
// "pkcs11:token=Ofertis%20Teste;object=rsa".
QString TokenUri(const QString& object)
{
    return QStringLiteral("pkcs11:token=Ofertis%20Teste;object=") + object;
}

// How many certificates a signature carries, as openssl counts them.
int CarriedCertificates(const QString& signature)
{
    // openssl's -print_certs output has one "subject=" line per certificate, so counting them
    // counts the certificates the signature carries.
    return int(
        Run(QStringLiteral("openssl"), {QStringLiteral("pkcs7"), QStringLiteral("-inform"),
                                        QStringLiteral("DER"), QStringLiteral("-in"), signature,
                                        QStringLiteral("-print_certs"), QStringLiteral("-noout")})
            .out.count("subject="));
}

// p11-kit's module of the system's trust anchors: a module whose tokens need
// no login, so none where a signing key could be.
const QString kTrustModule = QStringLiteral("/usr/lib/x86_64-linux-gnu/pkcs11/p11-kit-trust.so");

// The "holder, document" strings are sorted so the comparison does not depend on the order in
// which the search found the certificates.
QStringList Holders(const TokenDiagnosis& diagnosis)
{
    QStringList holders;
    for (const auto& certificate : diagnosis.certificates)
        holders << certificate.info.holderName + QStringLiteral(", ") +
                       certificate.info.DocumentText();
    holders.sort();
    return holders;
}

} // namespace

// dir_ holds the SoftHSM store and every PKI file. pki_ and token_ are built once in initTestCase
// and shared by every slot. QtTest runs the slots in declaration order, so
// carriesTheIntermediateFromTheToken adds its two objects only after the slots that expect exactly
// two signing certificates on the token.
class TestPkcs11 : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestPki> pki_;
    std::unique_ptr<SoftToken> token_;

private Q_SLOTS:
    // Each Issue has to come before its Import, because Import reads the key and certificate that
    // Issue wrote under dir_ with the same name. Each object gets its own id byte. A QSKIP here
    // skips the whole class, which leaves pki_ and token_ unset.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        if (!SoftToken::Available())
            QSKIP("softhsm2 is not installed (nor built for Windows)");
        token_ = std::make_unique<SoftToken>(dir_.filePath(QStringLiteral("token")));
        QVERIFY(token_->Ready());
        pki_ = std::make_unique<TestPki>(dir_.path());
        TestPki::Holder person;
        person.name = QStringLiteral("Pessoa do Token");
        person.otherNames = {TestPki::CpfName(QStringLiteral("52998224725"))};
        QVERIFY(!pki_->Issue(QStringLiteral("rsa"), person).isEmpty());
        // The person's holder sets no key, so TestPki's default applies. signsOnTheToken expects
        // an RSA signature for this "rsa" object.
        QVERIFY(token_->Import(dir_.path(), QStringLiteral("rsa"), "\x01", QStringLiteral("rsa")));
        TestPki::Holder company;
        company.name = QStringLiteral("EMPRESA DO TOKEN LTDA");
        // An alphanumeric CNPJ, which later reads back as "CNPJ 12.ABC.345/01DE-35".
        company.otherNames = {QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35")};
        company.key = QStringLiteral("p256");
        QVERIFY(!pki_->Issue(QStringLiteral("ec"), company).isEmpty());
        QVERIFY(token_->Import(dir_.path(), QStringLiteral("ec"), "\x02", QStringLiteral("ec")));
        // The authority's certificate too, as tokens often keep the chain.
        QVERIFY(token_->ImportCertificate(pki_->CaPem(), "\x09", QStringLiteral("AC")));
    }

    // An empty module string takes the default route, and a URI with only the token label matches
    // every object on the token. The authority's certificate is also on the token but must not
    // show up: only the two holders count. Listing each returned entry.uri again must give exactly
    // one entry, which shows each URI picks out a single certificate.
    void listsTheTokensCertificates()
    {
        SignFailure failure;
        const QList<Pkcs11Credential::Entry> entries = Pkcs11Credential::List(
            QString(), QStringLiteral("pkcs11:token=Ofertis%20Teste"), failure);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        QCOMPARE(entries.size(), 2);
        QStringList names;
        for (const auto& entry : entries) {
            names << entry.info.holderName + QStringLiteral(", ") + entry.info.DocumentText();
            QVERIFY(entry.uri.startsWith(QStringLiteral("pkcs11:token=Ofertis%20Teste;")));
            // failure is reused here without being reset, and these inner calls are checked only
            // by their count.
            QCOMPARE(Pkcs11Credential::List(QString(), entry.uri, failure).size(), 1);
        }
        names.sort();
        QCOMPARE(names,
                 QStringList({QStringLiteral("EMPRESA DO TOKEN LTDA, CNPJ 12.ABC.345/01DE-35"),
                              QStringLiteral("Pessoa do Token, CPF 529.982.247-25")}));
    }

    // The first two rows leave the module empty, which means p11-kit. The third names SoftHSM's
    // own library, so signing is also tried without the proxy.
    void signsOnTheToken_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("object");
        QTest::newRow("RSA through p11-kit") << QString() << "rsa";
        QTest::newRow("P-256 through p11-kit") << QString() << "ec";
        QTest::newRow("RSA, module named") << QString::fromLatin1(SoftToken::kModule) << "rsa";
    }

    // asked must be exactly 1, so opening the credential logs in with a single prompt. The
    // signature is then checked from several sides: openssl accepts it against the test CA, it
    // carries one certificate, it names the AD-RB v2.4 policy, its algorithm matches the key type,
    // and it contains the signer certificate's hash. Our verifier must answer RevocationUnchecked,
    // because the test CA publishes no CRL, so Outcome::Valid would fail here too.
    void signsOnTheToken()
    {
        QFETCH(QString, module);
        QFETCH(QString, object);
        // The name has a space, for example "token rsa.Ofertis", so paths with spaces are
        // exercised too.
        const QString file = dir_.filePath(QStringLiteral("token %1.Ofertis").arg(object));
        WriteAll(file, QByteArray("proposta assinada no token ") + object.toLatin1());
        SignFailure failure;
        int asked = 0;
        auto credential = Pkcs11Credential::Open(module, TokenUri(object),
                                                 Answer(SoftToken::kPin, &asked), failure);
        QVERIFY2(credential, qPrintable(failure.Message()));
        QCOMPARE(asked, 1);
        failure = CadesSignature::SignFile(file, *credential);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        const QString signature = CadesSignature::PathFor(file);
        QVERIFY(TestPki::OpensslVerifies(file, signature, pki_->CaPem()));
        // The signer's certificate; the root the token also keeps is left
        // out (a signature carries the chain up to its root, root excluded).
        QCOMPARE(CarriedCertificates(signature), 1);
        const QString parsed = TestPki::Asn1Parse(signature);
        QVERIFY(parsed.contains(QStringLiteral(":2.16.76.1.7.1.1.2.4")));
        QCOMPARE(TestPki::SignatureAlgorithm(signature),
                 object == QLatin1String("ec") ? QStringLiteral("ecdsa-with-SHA256")
                                               : QStringLiteral("sha256WithRSAEncryption"));
        // The hash of the certificate issued as "<object>.pem" must appear in the signed
        // attributes, which ties the signature to the certificate on the token.
        QVERIFY(parsed.contains(
            TestPki::CertificateHash(dir_.filePath(object + QStringLiteral(".pem")))));
        VerifyRequest request;
        request.trust = TrustSources::Bundled();
        request.trust.caFiles << pki_->CaPem();
        const Verification check = CadesVerifier::VerifyFiles(file, signature, request);
        QVERIFY2(check.outcome == Outcome::RevocationUnchecked &&
                     check.signers.front().policyName.startsWith(QStringLiteral("AD-RB")),
                 qPrintable(check.Line()));
    }

    // Tokens found with nothing configured: through p11-kit's proxy, or
    // through the vendors' table (here pointed at SoftHSM) after a module
    // without a token; the module named in the settings last.
    void foundWithoutConfiguration_data()
    {
        // proxy, table and configured become the three fields of ModuleSearch. reachedBy is the
        // module every found certificate must report.
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("reachedBy");
        const QString softhsm = QString::fromLatin1(SoftToken::kModule);
        QTest::newRow("p11-kit's proxy") << QStringLiteral("p11-kit-proxy.so") << QStringList()
                                         << QString() << QStringLiteral("p11-kit-proxy.so");
        // The table has three entries. The first is a path that does not exist, the second is
        // p11-kit's trust module, which loads but holds no token, and the third is SoftHSM, which
        // holds the certificates.
        QTest::newRow("the vendors' table, after a module without a token")
            << QString()
            << QStringList{dir_.filePath(QStringLiteral("nenhum/libeTPkcs11.so")), kTrustModule,
                           softhsm}
            << QString() << softhsm;
        QTest::newRow("the module named in the settings")
            << QString() << QStringList() << softhsm << softhsm;
    }

    // Only the table row needs the trust module, so only that row is skipped when it is absent.
    // Both holders must be found, each through reachedBy, on the SoftHSM token and fit to sign.
    // The rendered diagnosis must name the module, the token and a certificate line, with "Pode
    // assinar." once per certificate.
    void foundWithoutConfiguration()
    {
        QFETCH(QString, proxy);
        QFETCH(QStringList, table);
        QFETCH(QString, configured);
        QFETCH(QString, reachedBy);
        if (!table.isEmpty() && !QFileInfo::exists(kTrustModule))
            QSKIP("p11-kit's trust module is not installed");
        const ModuleSearch search{proxy, table, configured};
        const TokenDiagnosis diagnosis =
            Pkcs11Credential::Search(search, QDateTime::currentDateTimeUtc());
        QCOMPARE(Holders(diagnosis),
                 QStringList({QStringLiteral("EMPRESA DO TOKEN LTDA, CNPJ 12.ABC.345/01DE-35"),
                              QStringLiteral("Pessoa do Token, CPF 529.982.247-25")}));
        for (const auto& certificate : diagnosis.certificates) {
            QCOMPARE(certificate.module, reachedBy);
            QCOMPARE(certificate.tokenLabel, QLatin1String(SoftToken::kLabel));
            QVERIFY(!certificate.unfit);
        }
        // Each module tried, in order; missing files of the table are not.
        const TokenDiagnosis::Module& last = diagnosis.modules.last();
        QCOMPARE(last.path, reachedBy);
        QCOMPARE(last.state, TokenDiagnosis::Module::State::Tokens);
        QCOMPARE(last.tokens.size(), 1);
        QCOMPARE(last.tokens.front().certificates, 2);
        if (!table.isEmpty()) {
            // For the three-entry table this is 2: the trust module as NoToken, then SoftHSM.
            QCOMPARE(diagnosis.modules.size(), 2);
            QCOMPARE(diagnosis.modules.front().state, TokenDiagnosis::Module::State::NoToken);
        }
        const QString text = diagnosis.Text();
        // A module that reached tokens renders as "Módulo <path>: carregado, 1 token(s)" on a line
        // of its own.
        QVERIFY2(text.contains(QStringLiteral("Módulo %1: carregado, 1 token(s)\n").arg(reachedBy)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("  Token \"Ofertis Teste\" (")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Certificado: Pessoa do Token, CPF 529.982.247-25, "
                                             "emitido por AC Teste Ofertis, válido de ")));
        QCOMPARE(text.count(QStringLiteral("  Pode assinar.\n")), 2);

        // A certificate found opens through the module that found it.
        const auto& found = diagnosis.certificates.front();
        SignFailure failure;
        QVERIFY2(Pkcs11Credential::Open(found.module, found.uri, Answer(SoftToken::kPin), failure),
                 qPrintable(failure.Message()));
    }

    // The table holds only the trust module, which has no token, and the configured path does not
    // exist. Unlike a missing table file, a missing configured module is recorded, as the second
    // entry with state Missing. The summary lists the trust module's folder and then the missing
    // path as the places searched. Open on that path fails with ModuleMissing.
    void nothingFound()
    {
        if (!QFileInfo::exists(kTrustModule))
            QSKIP("p11-kit's trust module is not installed");
        const QString missing = dir_.filePath(QStringLiteral("sem/modulo.so"));
        const ModuleSearch search{QString(), {kTrustModule}, missing};
        const TokenDiagnosis diagnosis =
            Pkcs11Credential::Search(search, QDateTime::currentDateTimeUtc());
        QVERIFY(diagnosis.certificates.isEmpty());
        QCOMPARE(diagnosis.modules.size(), 2);
        QCOMPARE(diagnosis.modules[0].state, TokenDiagnosis::Module::State::NoToken);
        QCOMPARE(diagnosis.modules[1].state, TokenDiagnosis::Module::State::Missing);
        const QString text = diagnosis.Text();
        QVERIFY2(text.contains(QStringLiteral("Módulo %1: não encontrado\n").arg(missing)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Nenhum certificado em token ou cartão foi "
                                              "encontrado. Lugares procurados: "
                                              "/usr/lib/x86_64-linux-gnu/pkcs11, %1.")
                                   .arg(missing)),
                 qPrintable(text));
        SignFailure failure;
        QVERIFY(!Pkcs11Credential::Open(missing, TokenUri(QStringLiteral("rsa")),
                                        Answer(SoftToken::kPin), failure));
        QCOMPARE(failure.cause, SignError::ModuleMissing);
    }

    // pki_ is already set here, because data functions run after initTestCase. The "PIN not given"
    // row passes a null QByteArray, which Answer declines. The "two certificates, none chosen" row
    // gives no object, so the URI matches both holders and is refused rather than settled by
    // picking one. The last row names an existing file that is a PEM certificate rather than a
    // library, which gives ModuleUnusable where a missing path gives ModuleMissing.
    void refusals_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QByteArray>("pin");
        QTest::addColumn<SignError>("cause");
        QTest::newRow("wrong PIN") << QString() << TokenUri(QStringLiteral("rsa"))
                                   << QByteArray("9999") << SignError::WrongPin;
        QTest::newRow("PIN not given")
            << QString() << TokenUri(QStringLiteral("rsa")) << QByteArray() << SignError::Canceled;
        QTest::newRow("no such token") << QString() << QStringLiteral("pkcs11:token=Nenhum")
                                       << QByteArray(SoftToken::kPin) << SignError::TokenMissing;
        QTest::newRow("no such certificate")
            << QString() << TokenUri(QStringLiteral("outro")) << QByteArray(SoftToken::kPin)
            << SignError::CertificateNotFound;
        QTest::newRow("two certificates, none chosen")
            << QString() << QStringLiteral("pkcs11:token=Ofertis%20Teste")
            << QByteArray(SoftToken::kPin) << SignError::CertificateNotFound;
        QTest::newRow("no module")
            << dir_.filePath(QStringLiteral("nenhum.so")) << TokenUri(QStringLiteral("rsa"))
            << QByteArray(SoftToken::kPin) << SignError::ModuleMissing;
        QTest::newRow("a module that is not one")
            << pki_->CaPem() << TokenUri(QStringLiteral("rsa")) << QByteArray(SoftToken::kPin)
            << SignError::ModuleUnusable;
    }

    // Every refusal must carry a non-empty message, and no message may echo the SoftHSM PIN.
    void refusals()
    {
        QFETCH(QString, module);
        QFETCH(QString, uri);
        QFETCH(QByteArray, pin);
        QFETCH(SignError, cause);
        SignFailure failure;
        QVERIFY(!Pkcs11Credential::Open(module, uri, Answer(pin), failure));
        QCOMPARE(failure.cause, cause);
        QVERIFY(!failure.Message().isEmpty());
        QVERIFY(!failure.Message().contains(QLatin1String(SoftToken::kPin)));
    }

    // The chain up to the root, from the token: an ICP-Brasil-shaped PKI
    // whose intermediate authority the token keeps beside the holder's.
    void carriesTheIntermediateFromTheToken()
    {
        // A separate folder keeps this PKI's files apart from the main test CA's.
        const QString folder = dir_.filePath(QStringLiteral("icp"));
        QVERIFY(QDir().mkpath(folder));
        TestPki icp(folder, QStringLiteral("AC Raiz Teste v1"));
        QVERIFY(
            !icp.IssueAuthority(QStringLiteral("ac"), QStringLiteral("AC Teste Token")).isEmpty());
        TestPki::Holder holder;
        holder.name = QStringLiteral("Titular Intermediado");
        holder.issuer = QStringLiteral("ac");
        QVERIFY(!icp.Issue(QStringLiteral("titular"), holder).isEmpty());
        // The holder's key and certificate go in first, then the intermediate as a certificate
        // alone, each with its own id byte.
        QVERIFY(
            token_->Import(folder, QStringLiteral("titular"), "\x21", QStringLiteral("titular")));
        QVERIFY(token_->ImportCertificate(icp.Pem(QStringLiteral("ac")), "\x22",
                                          QStringLiteral("AC intermediaria")));
        SignFailure failure;
        auto credential = Pkcs11Credential::Open({}, TokenUri(QStringLiteral("titular")),
                                                 Answer(SoftToken::kPin), failure);
        QVERIFY2(credential, qPrintable(failure.Message()));
        const QString file = dir_.filePath(QStringLiteral("intermediada.Ofertis"));
        WriteAll(file, QByteArrayLiteral("proposta com cadeia"));
        failure = CadesSignature::SignFile(file, *credential);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        // Two certificates, the holder's and the intermediate's; the root is not carried. openssl
        // is then given only this PKI's root, so its success depends on the intermediate
        // travelling inside the signature.
        QCOMPARE(CarriedCertificates(CadesSignature::PathFor(file)), 2);
        QVERIFY(TestPki::OpensslVerifies(file, CadesSignature::PathFor(file), icp.CaPem()));
    }
};

// A GUI-less main: the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestPkcs11)
#include "tst_pkcs11.moc"
