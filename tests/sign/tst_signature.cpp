// Detached CAdES-BES signatures by AD-RB v2.4: made with PKCS#12 files of a
// test CA, checked by the openssl program and read back by our verifier.
#include "TestFiles.h"
#include "TestPki.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/OpenSsl.h"
#include "sign/Pkcs11Credential.h"
#include "sign/Pkcs12Credential.h"
#include "sign/SignaturePolicy.h"
#include "sign/Verification.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <openssl/pem.h>

// Needed so SignError can be used as a QTest data column in certificatesFitForSigning_data.
Q_DECLARE_METATYPE(SignError)

namespace {

// The hash AD-RB v2.4's file embeds, as ICP-Brasil publishes it.
const QByteArray kPublishedHash =
    QByteArrayLiteral("1f3c904c44c392feef447e21faa7a04e85d9c0153346320f557b7042af5dcf13");

// Used for every PKCS#12 export and open here. pkcs12Failures checks that a wrong password is not
// echoed back.
const QString kPassword = QStringLiteral("senha do teste");

// Parses the first PEM certificate in the file. If parsing fails, PEM_read_bio_X509 returns null
// and the Cert tests false, which certificatesFitForSigning checks.
ossl::Cert ReadCertificate(const QString& path)
{
    const QByteArray pem = ReadAll(path);
    const ossl::Bio in = ossl::ReadBio(pem);
    return ossl::Cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
}

// The bundled trust with `caFile` and the roots of `folder` added.
Verification Check(const QString& file, const QString& signature, const QString& caFile,
                   const QString& folder = {})
{
    // An empty caFile adds nothing, so Check(file, sig, {}) uses the bundled trust alone, plus the
    // folder if one is given.
    VerifyRequest request;
    request.trust = TrustSources::Bundled();
    request.trust.rootsFolder = folder;
    if (!caFile.isEmpty())
        request.trust.caFiles << caFile;
    return CadesVerifier::VerifyFiles(file, signature, request);
}

// Valid by its policy and trusted (revocation aside).
bool Trusted(const Verification& verification)
{
    // RevocationUnchecked counts as trusted because the test CA has no CRL, so a good signature
    // never reaches Valid here.
    return verification.outcome == Outcome::Valid ||
           verification.outcome == Outcome::RevocationUnchecked;
}

} // namespace

// dir_ holds the CA, issued certificates, PKCS#12 files, proposals and signatures. pki_ is created
// in initTestCase and used by every slot.
class TestSignature : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestPki> pki_;

    // The proposal is 23 bytes followed by 5000 'Z' bytes, 5023 in all, so byte 100, which the
    // tamper check flips, lies in the padding. The explicit size keeps the embedded zero byte,
    // which the C-string constructor would otherwise stop at.
    QString Proposal(const QString& name)
    {
        const QString path = dir_.filePath(name);
        QByteArray bytes("PK\x03\x04 proposta de teste\x00\xff", 23);
        bytes += QByteArray(5000, '\x5a');
        WriteAll(path, bytes);
        return path;
    }

    // Only the name and otherNames are set; every other field keeps TestPki::Holder's defaults.
    TestPki::Holder Holder(const QString& name, const QStringList& otherNames = {})
    {
        TestPki::Holder holder;
        holder.name = name;
        holder.otherNames = otherNames;
        return holder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pki_ = std::make_unique<TestPki>(dir_.path());
        // Constructing TestPki is enough to produce the CA's PEM file.
        QVERIFY(QFileInfo::exists(pki_->CaPem()));
    }

    // The hash the policy file embeds, computed again; the hash of the whole
    // file is another one.
    void policyHashFromThePolicyFile()
    {
        // EmbeddedHash must read the hash from inside the policy file. The SHA-256 of the whole
        // file must differ from it. The v2.3 file must embed another hash, and input that is not
        // DER must give an empty result.
        const QByteArray policy =
            ReadAll(QStringLiteral(OFERTIS_POLICY_FILES "/PA_AD_RB_v2_4.der"));
        QVERIFY(!policy.isEmpty());
        // ICP-Brasil's published figure, not the constant the signer writes.
        QCOMPARE(SignaturePolicy::EmbeddedHash(policy).toHex(), kPublishedHash);
        QCOMPARE(SignaturePolicy::Hash().toHex(), kPublishedHash);
        QVERIFY(ossl::Sha256(policy) != SignaturePolicy::Hash());
        const QByteArray older = ReadAll(QStringLiteral(OFERTIS_POLICY_FILES "/PA_AD_RB_v2_3.der"));
        QVERIFY(!older.isEmpty());
        QVERIFY(SignaturePolicy::EmbeddedHash(older) != SignaturePolicy::Hash());
        QVERIFY(SignaturePolicy::EmbeddedHash(QByteArrayLiteral("not DER")).isEmpty());
    }

    // The e-CPF rows repeat one CPF in four ASN.1 string types. The e-CNPJ row adds the
    // responsible person's name and, through CpfName's third argument, a CPF under another OID,
    // expected as responsibleCpf rather than cpf. The all-zeros row expects no CPF to be
    // recognised.
    void theHolderFromOtherNames_data()
    {
        QTest::addColumn<QStringList>("otherNames");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("responsible");
        const QString cpf = QStringLiteral("52998224725");
        for (const char* type : {"PRINTABLESTRING", "UTF8", "IA5STRING", "OCTETSTRING"})
            QTest::addRow("e-CPF %s", type)
                << QStringList{TestPki::CpfName(cpf, QLatin1String(type))} << cpf << QString()
                << QString();
        QTest::newRow("e-CNPJ")
            << QStringList{QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:11222333000181"),
                           QStringLiteral("2.16.76.1.3.2;UTF8:João da Silva"),
                           TestPki::CpfName(cpf, QStringLiteral("PRINTABLESTRING"),
                                            QStringLiteral("2.16.76.1.3.4"))}
            << QString() << QStringLiteral("11222333000181") << cpf;
        QTest::newRow("e-CNPJ alphanumeric")
            << QStringList{QStringLiteral("2.16.76.1.3.3;OCTETSTRING:12ABC34501DE35")} << QString()
            << QStringLiteral("12ABC34501DE35") << QString();
        QTest::newRow("zeros are no CPF")
            << QStringList{TestPki::CpfName(QStringLiteral("00000000000"))} << QString()
            << QString() << QString();
        QTest::newRow("none") << QStringList{} << QString() << QString() << QString();
    }

    // Every row issues a P-256 certificate under the same name "names", then reads the other names
    // back from the parsed certificate.
    void theHolderFromOtherNames()
    {
        QFETCH(QStringList, otherNames);
        QFETCH(QString, cpf);
        QFETCH(QString, cnpj);
        QFETCH(QString, responsible);
        TestPki::Holder holder = Holder(QStringLiteral("Titular"), otherNames);
        holder.key = QStringLiteral("p256");
        const QString path = pki_->Issue(QStringLiteral("names"), holder);
        QVERIFY(!path.isEmpty());
        const ossl::Cert cert = ReadCertificate(path);
        const IcpBrasilNames names = IcpBrasilNames::Of(cert.get());
        QCOMPARE(names.cpf, cpf);
        QCOMPARE(names.cnpj, cnpj);
        QCOMPARE(names.responsibleCpf, responsible);
    }

    // from and to are validity offsets in days from now. For example, -30 and -1 make a
    // certificate that ended yesterday, and 2 and 30 one that starts in two days. With no key
    // usage, or with nonRepudiation alone, the certificate may sign. With keyEncipherment alone it
    // gives NotForSigning, and a 1024-bit RSA key gives WeakKey.
    void certificatesFitForSigning_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("keyUsage");
        QTest::addColumn<QString>("key");
        QTest::addColumn<SignError>("cause");
        const QString signing = QStringLiteral("critical,digitalSignature,nonRepudiation");
        QTest::newRow("valid RSA") << -1 << 30 << signing << "rsa2048" << SignError::None;
        QTest::newRow("valid P-256") << -1 << 30 << signing << "p256" << SignError::None;
        QTest::newRow("no key usage") << -1 << 30 << QString() << "p256" << SignError::None;
        QTest::newRow("non-repudiation only")
            << -1 << 30 << QStringLiteral("critical,nonRepudiation") << "p256" << SignError::None;
        QTest::newRow("expired") << -30 << -1 << signing << "p256" << SignError::Expired;
        QTest::newRow("not yet valid") << 2 << 30 << signing << "p256" << SignError::NotYetValid;
        QTest::newRow("encryption only") << -1 << 30 << QStringLiteral("critical,keyEncipherment")
                                         << "p256" << SignError::NotForSigning;
        QTest::newRow("RSA 1024") << -1 << 30 << signing << "rsa1024" << SignError::WeakKey;
    }

    void certificatesFitForSigning()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, keyUsage);
        QFETCH(QString, key);
        QFETCH(SignError, cause);
        TestPki::Holder holder = Holder(QStringLiteral("Titular"));
        holder.validFromDays = from;
        holder.validToDays = to;
        holder.keyUsage = keyUsage;
        holder.key = key;
        const ossl::Cert cert = ReadCertificate(pki_->Issue(QStringLiteral("fit"), holder));
        QVERIFY(cert);
        const SignFailure failure = CheckForSigning(cert.get(), QDateTime::currentDateTimeUtc());
        QCOMPARE(failure.cause, cause);
        // A message must be present exactly when there is a failure cause.
        QCOMPARE(failure.Message().isEmpty(), cause == SignError::None);
    }

    // A clock that looks wrong: the computer's date before a moment that has
    // passed for sure (a certificate's start, the proposal's last save).
    void aClockThatLooksWrong()
    {
        // CheckClock takes the computer's "now", a moment known to have passed, and a description
        // of that moment. A now 60 seconds after the save passes, and an empty moment passes too.
        const QDateTime saved(QDate(2026, 3, 10), QTime(14, 30), Qt::UTC);
        QVERIFY(!CheckClock(saved.addSecs(60), saved, QStringLiteral("o último salvamento")));
        QVERIFY(!CheckClock(saved, {}, QStringLiteral("o último salvamento")));
        const SignFailure wrong =
            CheckClock(QDateTime(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC), saved,
                       QStringLiteral("o último salvamento da proposta"));
        QCOMPARE(wrong.cause, SignError::ClockWrong);
        QVERIFY2(wrong.Message().startsWith(QStringLiteral(
                     "A data e a hora deste computador parecem erradas: acerte o relógio antes "
                     "de assinar. O computador diz que agora é ")),
                 qPrintable(wrong.Message()));
        // The expected text formats the save in local time, as the message does, so the check
        // holds in any time zone.
        QVERIFY(wrong.Message().endsWith(
            QStringLiteral(", mas o último salvamento da proposta foi em %1.")
                .arg(saved.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")))));

        TestPki::Holder holder = Holder(QStringLiteral("Titular"));
        // A certificate that starts in two days makes CheckForSigning point at the clock as well
        // as report NotYetValid.
        holder.validFromDays = 2;
        const ossl::Cert cert = ReadCertificate(pki_->Issue(QStringLiteral("future"), holder));
        const SignFailure early = CheckForSigning(cert.get(), QDateTime::currentDateTimeUtc());
        QCOMPARE(early.cause, SignError::NotYetValid);
        QVERIFY2(early.Message().contains(QStringLiteral("é anterior a ela: confira o relógio.")),
                 qPrintable(early.Message()));
    }

    // The document column is the formatted number. For example, "52998224725" becomes "CPF
    // 529.982.247-25" and "12ABC34501DE35" becomes "CNPJ 12.ABC.345/01DE-35". The legacy flag
    // exports the second row's PKCS#12 the legacy way.
    void signsAFileThatOpensslAccepts_data()
    {
        QTest::addColumn<QStringList>("otherNames");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("document");
        QTest::newRow("e-CPF, RSA") << QStringList{TestPki::CpfName(QStringLiteral("52998224725"))}
                                    << "rsa2048" << false << "CPF 529.982.247-25";
        QTest::newRow("e-CNPJ alphanumeric, legacy PKCS#12")
            << QStringList{QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35")}
            << "rsa2048" << true << "CNPJ 12.ABC.345/01DE-35";
        QTest::newRow("e-CPF, P-256")
            << QStringList{TestPki::CpfName(QStringLiteral("11144477735"), QStringLiteral("UTF8"))}
            << "p256" << false << "CPF 111.444.777-35";
    }

    void signsAFileThatOpensslAccepts()
    {
        QFETCH(QStringList, otherNames);
        QFETCH(QString, key);
        QFETCH(bool, legacy);
        QFETCH(QString, document);
        TestPki::Holder holder = Holder(QStringLiteral("Fornecedora Çédula"), otherNames);
        holder.key = key;
        const QString certPath = pki_->Issue(QStringLiteral("signer"), holder);
        const QString pfx = pki_->Pkcs12(QStringLiteral("signer"), kPassword, legacy);
        QVERIFY(!pfx.isEmpty());
        const QString file = Proposal(QStringLiteral("proposta %1.Ofertis").arg(key));
        const QByteArray before = ReadAll(file);

        SignFailure failure;
        QByteArray password = kPassword.toUtf8();
        // Open empties the caller's password buffer, as the next check requires, so any buffer
        // reused later must be filled again.
        const auto credential = Pkcs12Credential::Open(pfx, password, failure);
        QVERIFY2(credential, qPrintable(failure.Message()));
        QVERIFY(password.isEmpty());
        failure = CadesSignature::SignFile(file, *credential);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        const QString signature = file + QStringLiteral(".p7s");
        QCOMPARE(CadesSignature::PathFor(file), signature);
        QCOMPARE(ReadAll(file), before);

        // openssl checks it, and finds the attributes AD-RB asks for.
        QVERIFY(TestPki::OpensslVerifies(file, signature, pki_->CaPem()));
        const QString parsed = TestPki::Asn1Parse(signature);
        for (const QString& expected :
             {QStringLiteral(":contentType"), QStringLiteral(":messageDigest"),
              QStringLiteral(":signingTime"), QStringLiteral(":id-smime-aa-signingCertificateV2"),
              QStringLiteral(":id-smime-aa-ets-sigPolicyId"),
              QStringLiteral(":2.16.76.1.7.1.1.2.4"),
              QStringLiteral("[HEX DUMP]:") + QString::fromLatin1(kPublishedHash).toUpper(),
              QStringLiteral(":http://politicas.icpbrasil.gov.br/PA_AD_RB_v2_4.der"),
              QStringLiteral("[HEX DUMP]:") + TestPki::CertificateHash(certPath)})
            QVERIFY2(parsed.contains(expected), qPrintable(expected));
        // No SMIMECapabilities attribute may be present.
        QVERIFY(!parsed.contains(QStringLiteral("SMIMECapabilities")));
        // A signature algorithm the policy allows.
        QCOMPARE(TestPki::SignatureAlgorithm(signature),
                 key == QLatin1String("p256") ? QStringLiteral("ecdsa-with-SHA256")
                                              : QStringLiteral("sha256WithRSAEncryption"));

        // Ours reads it back.
        const Verification verification = Check(file, signature, pki_->CaPem());
        QVERIFY2(Trusted(verification), qPrintable(verification.Line()));
        QCOMPARE(verification.signers.size(), 1);
        const SignerResult& check = verification.signers.front();
        QVERIFY(check.policyName.startsWith(QStringLiteral("AD-RB")));
        QCOMPARE(check.signer.holderName, QStringLiteral("Fornecedora Çédula"));
        QCOMPARE(check.signer.DocumentText(), document);
        QVERIFY(qAbs(check.signingTime.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
        QVERIFY(check.SignedLine().startsWith(
            QStringLiteral("Assinado digitalmente por Fornecedora Çédula (%1) em ").arg(document)));
        // No CRL of the test CA at hand: the line says so after the policy.
        QVERIFY2(check.SignedLine().endsWith(
                     QStringLiteral(", política AD-RB v2.4 (revogação não verificada)")),
                 qPrintable(check.SignedLine()));

        // The CA in a folder of extra roots, in DER.
        const QString roots = dir_.filePath(QStringLiteral("raízes"));
        QVERIFY(QDir().mkpath(roots));
        QVERIFY(Run(QStringLiteral("openssl"),
                    {QStringLiteral("x509"), QStringLiteral("-in"), pki_->CaPem(),
                     QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"),
                     roots + QStringLiteral("/ac.cer")})
                    .ok);
        QVERIFY(Trusted(Check(file, signature, {}, roots)));

        // Without the CA, the chain is not verified, and says so.
        const Verification untrusted = Check(file, signature, {});
        QVERIFY(untrusted.Covers());
        QCOMPARE(untrusted.outcome, Outcome::Untrusted);
        QVERIFY(!untrusted.signers.front().missingIssuer.isEmpty());
        QVERIFY(untrusted.signers.front().SignedLine().contains(
            QStringLiteral("cadeia não verificada")));

        // Another CA: openssl refuses it, and so do we.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("other")));
        TestPki otherCa(dir_.filePath(QStringLiteral("other")), QStringLiteral("AC Outra"));
        QVERIFY(!TestPki::OpensslVerifies(file, signature, otherCa.CaPem()));
        QVERIFY(!Trusted(Check(file, signature, otherCa.CaPem())));

        // One changed byte.
        QByteArray changed = before;
        // Flipping the lowest bit of byte 100 changes the proposal, but the signer is still read
        // from the signature and reported as contentChanged.
        changed[100] = static_cast<char>(changed[100] ^ 1);
        WriteAll(file, changed);
        QVERIFY(!TestPki::OpensslVerifies(file, signature, pki_->CaPem()));
        const Verification stale = Check(file, signature, pki_->CaPem());
        QVERIFY(stale.signers.front().contentChanged);
        QVERIFY(!Trusted(stale));
        QCOMPARE(stale.signers.front().signer.holderName, QStringLiteral("Fornecedora Çédula"));
    }

    // Garbage where a signature should be and a signature file that does not exist both give
    // Invalid with no signers. The first names the problem in its line, and the second fills
    // detail.
    void aBrokenSignatureIsNotValid()
    {
        const QString file = Proposal(QStringLiteral("quebrada.Ofertis"));
        const QString signature = file + QStringLiteral(".p7s");
        WriteAll(signature, QByteArrayLiteral("not a signature"));
        const Verification broken = Check(file, signature, pki_->CaPem());
        QCOMPARE(broken.outcome, Outcome::Invalid);
        QVERIFY(broken.signers.isEmpty());
        QVERIFY2(broken.Line().contains(QStringLiteral("não é uma assinatura")),
                 qPrintable(broken.Line()));
        const Verification missing = Check(file, file + QStringLiteral(".nada"), {});
        QCOMPARE(missing.outcome, Outcome::Invalid);
        QVERIFY(missing.signers.isEmpty());
        QVERIFY(!missing.detail.isEmpty());
    }

    // The PKCS#12 is exported in legacy form. A wrong password gives WrongPassword without echoing
    // the password. A PEM certificate in place of a PKCS#12 gives CertificateUnreadable.
    void pkcs12Failures()
    {
        pki_->Issue(QStringLiteral("locked"), Holder(QStringLiteral("Titular")));
        const QString pfx = pki_->Pkcs12(QStringLiteral("locked"), kPassword, true);
        SignFailure failure;
        QByteArray password("errada");
        QVERIFY(!Pkcs12Credential::Open(pfx, password, failure));
        QCOMPARE(failure.cause, SignError::WrongPassword);
        QVERIFY(!failure.Message().contains(QStringLiteral("errada")));
        password = "x";
        QVERIFY(!Pkcs12Credential::Open(pki_->CaPem(), password, failure));
        QCOMPARE(failure.cause, SignError::CertificateUnreadable);
    }

#ifdef _WIN32
    // Windows has no p11-kit: with no vendor's module named, a token cannot be
    // reached, and the failure says so. (Elsewhere p11-kit's proxy is the
    // default module.)
    void windowsNamesNoDefaultTokenModule()
    {
        // With no module and no URI, nothing is listed, and the message is the generic
        // ModuleUnusable text.
        SignFailure failure;
        QVERIFY(Pkcs11Credential::List({}, {}, failure).isEmpty());
        QCOMPARE(failure.cause, SignError::ModuleUnusable);
        // Naming no Linux module it never looked for.
        QCOMPARE(failure.Message(), SignErrorText(SignError::ModuleUnusable));
    }
#endif

    // A certificate that may not sign leaves no signature behind.
    void aRefusedCertificateWritesNothing()
    {
        TestPki::Holder holder = Holder(QStringLiteral("Vencido"));
        holder.validFromDays = -400;
        holder.validToDays = -35;
        pki_->Issue(QStringLiteral("expired"), holder);
        const QString pfx = pki_->Pkcs12(QStringLiteral("expired"), kPassword);
        SignFailure failure;
        QByteArray password = kPassword.toUtf8();
        const auto credential = Pkcs12Credential::Open(pfx, password, failure);
        QVERIFY(credential);
        const QString file = Proposal(QStringLiteral("vencido.Ofertis"));
        failure = CadesSignature::SignFile(file, *credential);
        QCOMPARE(failure.cause, SignError::Expired);
        QVERIFY(failure.Message().startsWith(QStringLiteral("O certificado está vencido.")));
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".p7s")));

        const QString missing = dir_.filePath(QStringLiteral("não existe.Ofertis"));
        holder.validFromDays = -1;
        holder.validToDays = 30;
        pki_->Issue(QStringLiteral("fresh"), holder);
        // The password is filled again because the earlier Open emptied the buffer.
        password = kPassword.toUtf8();
        const auto fresh = Pkcs12Credential::Open(pki_->Pkcs12(QStringLiteral("fresh"), kPassword),
                                                  password, failure);
        QVERIFY(fresh);
        // A proposal that does not exist gives FileUnreadable and also leaves no signature file
        // behind.
        QCOMPARE(CadesSignature::SignFile(missing, *fresh).cause, SignError::FileUnreadable);
        QVERIFY(!QFileInfo::exists(missing + QStringLiteral(".p7s")));
    }
};

// A GUI-less main: the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestSignature)
#include "tst_signature.moc"
