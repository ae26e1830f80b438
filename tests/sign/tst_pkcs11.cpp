// A3 certificates through PKCS#11: a SoftHSM token registered for p11-kit in
// the test's own environment, reached through p11-kit's proxy or directly.
#include "SoftToken.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "sign/CadesSignature.h"
#include "sign/Pkcs11Credential.h"
#include "sign/SignatureVerifier.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(SignError)

namespace {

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

QString TokenUri(const QString& object)
{
    return QStringLiteral("pkcs11:token=Ofertis%20Teste;object=") + object;
}

} // namespace

class TestPkcs11 : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestPki> pki_;
    std::unique_ptr<SoftToken> token_;

private Q_SLOTS:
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
        QVERIFY(token_->Import(dir_.path(), QStringLiteral("rsa"), "\x01", QStringLiteral("rsa")));
        TestPki::Holder company;
        company.name = QStringLiteral("EMPRESA DO TOKEN LTDA");
        company.otherNames = {QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35")};
        company.key = QStringLiteral("p256");
        QVERIFY(!pki_->Issue(QStringLiteral("ec"), company).isEmpty());
        QVERIFY(token_->Import(dir_.path(), QStringLiteral("ec"), "\x02", QStringLiteral("ec")));
        // The authority's certificate too, as tokens often keep the chain.
        QVERIFY(token_->ImportCertificate(pki_->CaPem(), "\x09", QStringLiteral("AC")));
    }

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
            QCOMPARE(Pkcs11Credential::List(QString(), entry.uri, failure).size(), 1);
        }
        names.sort();
        QCOMPARE(names,
                 QStringList({QStringLiteral("EMPRESA DO TOKEN LTDA, CNPJ 12.ABC.345/01DE-35"),
                              QStringLiteral("Pessoa do Token, CPF 529.982.247-25")}));
    }

    void signsOnTheToken_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("object");
        QTest::newRow("RSA through p11-kit") << QString() << "rsa";
        QTest::newRow("P-256 through p11-kit") << QString() << "ec";
        QTest::newRow("RSA, module named") << QString::fromLatin1(SoftToken::kModule) << "rsa";
    }

    void signsOnTheToken()
    {
        QFETCH(QString, module);
        QFETCH(QString, object);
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
        // The signer's certificate and the authority's from the token.
        const ProgramResult certificates = Run(
            QStringLiteral("openssl"), {QStringLiteral("pkcs7"), QStringLiteral("-inform"),
                                        QStringLiteral("DER"), QStringLiteral("-in"), signature,
                                        QStringLiteral("-print_certs"), QStringLiteral("-noout")});
        QCOMPARE(certificates.out.count("subject="), 2);
        const QString parsed = TestPki::Asn1Parse(signature);
        QVERIFY(parsed.contains(QStringLiteral(":2.16.76.1.7.1.1.2.4")));
        QCOMPARE(TestPki::SignatureAlgorithm(signature),
                 object == QLatin1String("ec") ? QStringLiteral("ecdsa-with-SHA256")
                                               : QStringLiteral("sha256WithRSAEncryption"));
        QVERIFY(parsed.contains(
            TestPki::CertificateHash(dir_.filePath(object + QStringLiteral(".pem")))));
        TrustedRoots roots;
        roots.systemStore = false;
        roots.caFile = pki_->CaPem();
        const SignatureCheck check = SignatureVerifier::CheckFile(file, signature, roots);
        QVERIFY2(check.Trusted() && check.PolicyIsAdRb(), qPrintable(check.Report()));
    }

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
            << QByteArray(SoftToken::kPin) << SignError::ModuleUnusable;
    }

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
};

QTEST_GUILESS_MAIN(TestPkcs11)
#include "tst_pkcs11.moc"
