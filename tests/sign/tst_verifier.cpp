// The verifier as a committee uses it: signatures made with OpenSSL's CMS API
// under a test PKI shaped like ICP-Brasil's (a root, an intermediate
// authority, e-CPF and e-CNPJ holders, a revoked one, an expired one, a TLS
// server), each accepted or refused with its own line and exit code.
#include "TestFiles.h"
#include "TestPki.h"
#include "TestSignatures.h"
#include "sign/CadesSignature.h"
#include "sign/OpenSsl.h"
#include "sign/Pkcs12Credential.h"
#include "sign/Verification.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using TestSignatures::Signer;

// Registering Outcome with Qt's meta-type system lets it serve as a QTest data column in
// outcomes_data and exitCodes_data and be read back with QFETCH. Without this line,
// addColumn<Outcome> and QFETCH(Outcome, ...) do not compile.
Q_DECLARE_METATYPE(Outcome)

namespace {

// The same CPF is given to the "cpf", "vencido" and "fraca" holders. aChangedFile and
// everySignerIsReported expect it back formatted as "CPF 529.982.247-25".
const QString kCpf = QStringLiteral("52998224725");

// Expected lines that hold dates are built with this function, so the verifier's text must show
// those dates in local time, to the minute. Seconds and time zone are dropped, so two instants in
// the same minute print alike.
QString DateText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// A byte of `bytes` changed where `marker` is found (its `offset`-th byte).
QByteArray Flipped(QByteArray bytes, const QByteArray& marker, int offset)
{
    // Only the first occurrence of `marker` is changed. If the marker is absent, an empty array is
    // returned; outcomes() then fails the row at its isEmpty check instead of testing an unchanged
    // signature.
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return {};
    // XOR with 0x01 flips only the lowest bit. For example, offset 5 on the content's SHA-256
    // flips one bit of that digest's sixth byte.
    bytes[at + offset] = static_cast<char>(bytes[at + offset] ^ 0x01);
    return bytes;
}

} // namespace

// initTestCase builds every certificate, CRL and the content once. The _data slots then make
// signatures from them, and each test slot verifies through Request(). All of these share the
// temporary folder and the two PKIs held in the fields below.
class TestVerifier : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // The test PKI in the temporary "icp" folder, rooted at "AC Raiz Teste v1". Every holder made
    // through Holder() is issued by its "ac" authority.
    std::unique_ptr<TestPki> pki_;
    // A second, unrelated PKI whose root is in no trust source. It is used only by the "untrusted
    // root" row.
    std::unique_ptr<TestPki> other_;
    // The signed bytes shared by every test. aChangedFile changes a copy of them, never this
    // field.
    QByteArray content_;
    // The folder holding copies of raiz.crl and ac.crl. Request() hands it to the verifier only
    // when its `crls` argument is true.
    QString crlFolder_;
    // The revocation time written into ac.crl for "revogado". The "revoked" row expects this time
    // in its line.
    QDateTime revokedAt_;

    // Issues an end-entity certificate under "ac" with the given subject name and other names. The
    // optional `change` callback can override any field (key type, validity, usages) just before
    // issuing. Tests treat an empty return as a failed issue.
    QString Holder(const QString& base, const QString& name, const QStringList& otherNames,
                   const std::function<void(TestPki::Holder&)>& change = {})
    {
        TestPki::Holder holder;
        holder.name = name;
        holder.otherNames = otherNames;
        holder.issuer = QStringLiteral("ac");
        if (change)
            change(holder);
        return pki_->Issue(base, holder);
    }

    QString Pem(const QString& base) const { return pki_->Pem(base); }
    // The intermediate authority's PEM. Signed() carries it by default so that the chain can be
    // completed.
    QString Ac() const { return pki_->Pem(QStringLiteral("ac")); }

    // Every verification starts from the bundled trust sources plus the test root. With `crls`
    // false no CRL folder is given, so revocation can only be checked from CRLs carried inside the
    // signature; otherwise the result is RevocationUnchecked. The cache goes into the temporary
    // folder, so no run depends on another's cache.
    VerifyRequest Request(const QByteArray& signature, bool crls = true) const
    {
        VerifyRequest request;
        request.content = content_;
        request.signature = signature;
        request.trust = TrustSources::Bundled();
        request.trust.caFiles << pki_->CaPem();
        if (crls)
            request.revocation.crlFolder = crlFolder_;
        request.revocation.cacheFolder = dir_.filePath(QStringLiteral("cache"));
        return request;
    }

    // Signs content_ with every signer in `signers`. `extra` lists the certificates to carry, and
    // `crls` lists CRL files to embed in the signature.
    QByteArray Signed(const QList<Signer>& signers, const QStringList& extra = {},
                      const QStringList& crls = {})
    {
        QStringList certificates = extra;
        // An empty `extra` means "carry the intermediate", so a caller cannot ask Signed() for no
        // certificates at all. Passing only the root, as one row does, leaves the intermediate
        // out.
        if (certificates.isEmpty())
            certificates << Ac();
        return TestSignatures::Make(content_, signers, certificates, crls);
    }

private Q_SLOTS:
    // QtTest runs this slot before any other, including the _data slots. The signatures made in
    // outcomes_data can therefore use these certificates and CRLs.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Request() uses the bundled trust sources, and trustComesOnlyFromTheAnchors reads the
        // bundled policies. Without the bundled folder, every row would fail for an unrelated
        // reason.
        QVERIFY(!BundledPki::Folder().isEmpty());
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("icp")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("outra")));
        pki_ = std::make_unique<TestPki>(dir_.filePath(QStringLiteral("icp")),
                                         QStringLiteral("AC Raiz Teste v1"));
        // The intermediate must exist before any Holder() call, since Holder() names "ac" as the
        // issuer.
        QVERIFY(
            !pki_->IssueAuthority(QStringLiteral("ac"), QStringLiteral("AC Teste Intermediária"))
                 .isEmpty());
        QVERIFY(!Holder(QStringLiteral("cpf"), QStringLiteral("Fulana de Tal"),
                        {TestPki::CpfName(kCpf)})
                     .isEmpty());
        // This row gives the certificate an alphanumeric CNPJ as a printable string and a P-256
        // key, so its signatures use ECDSA. everySignerIsReported expects the CNPJ back as "CNPJ
        // 12.ABC.345/01DE-35".
        QVERIFY(!Holder(QStringLiteral("cnpj"), QStringLiteral("EMPRESA ALFANUMERICA LTDA"),
                        {QStringLiteral("2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35")},
                        [](TestPki::Holder& h) { h.key = QStringLiteral("p256"); })
                     .isEmpty());
        // Its serial is listed as revoked in ac.crl below.
        QVERIFY(!Holder(QStringLiteral("revogado"), QStringLiteral("Revogado da Silva"),
                        {TestPki::CpfName(QStringLiteral("11144477735"))})
                     .isEmpty());
        QVERIFY(!Holder(QStringLiteral("vencido"), QStringLiteral("Vencido da Silva"),
                        {TestPki::CpfName(kCpf)},
                        [](TestPki::Holder& h) {
                            // The validity is relative to today: it began 400 days ago and ended
                            // 30 days ago. The certificate is therefore expired on every run,
                            // whatever the date.
                            h.validFromDays = -400;
                            h.validToDays = -30;
                        })
                     .isEmpty());
        QVERIFY(!Holder(QStringLiteral("tls"), QStringLiteral("www.exemplo.com.br"), {},
                        [](TestPki::Holder& h) {
                            // With no digital-signature or non-repudiation bit, the certificate is
                            // refused as not meant for signatures. The "TLS server certificate"
                            // row checks this.
                            h.keyUsage = QStringLiteral("critical,keyEncipherment");
                            h.extendedKeyUsage = QStringLiteral("serverAuth");
                        })
                     .isEmpty());
        // A 1024-bit RSA key, half the 2048 bits the verifier demands in the "RSA of 1024 bits"
        // row.
        QVERIFY(!Holder(QStringLiteral("fraca"), QStringLiteral("Chave Fraca"),
                        {TestPki::CpfName(kCpf)},
                        [](TestPki::Holder& h) { h.key = QStringLiteral("rsa1024"); })
                     .isEmpty());
        // A time-stamp authority under the root.
        TestPki::Holder act;
        act.name = QStringLiteral("ACT Teste");
        act.keyUsage = QStringLiteral("critical,digitalSignature");
        act.extendedKeyUsage = QStringLiteral("critical,timeStamping");
        // The authority signs the time-stamp tokens that TestSignatures::TimeStamped adds for the
        // AD-RT rows. Its extended key usage is timeStamping, marked critical.
        QVERIFY(!pki_->Issue(QStringLiteral("act"), act).isEmpty());
        // The "estranho" holder chains only to "AC Raiz Estranha". That root appears in no trust
        // source Request() builds.
        other_ = std::make_unique<TestPki>(dir_.filePath(QStringLiteral("outra")),
                                           QStringLiteral("AC Raiz Estranha"));
        TestPki::Holder stranger;
        stranger.name = QStringLiteral("Estranho");
        QVERIFY(!other_->Issue(QStringLiteral("estranho"), stranger).isEmpty());

        // The CRLs: the root's (of the intermediate) and the intermediate's,
        // which lists one holder as revoked two days ago.
        revokedAt_ = QDateTime::currentDateTimeUtc().addDays(-2);
        // The milliseconds are dropped so revokedAt_ holds whole seconds. That is the finest
        // precision an X.509 revocation date carries.
        revokedAt_ = revokedAt_.addMSecs(-revokedAt_.time().msec());
        crlFolder_ = dir_.filePath(QStringLiteral("lcrs"));
        QVERIFY(QDir().mkpath(crlFolder_));
        // The second argument names the output file: "raiz" and "ac" give the raiz.crl and ac.crl
        // copied below. Only the intermediate's CRL lists a revoked holder.
        QVERIFY(!pki_->Crl(QStringLiteral("ca"), QStringLiteral("raiz")).isEmpty());
        QVERIFY(!pki_->Crl(QStringLiteral("ac"), QStringLiteral("ac"),
                           {{QStringLiteral("revogado"), revokedAt_}})
                     .isEmpty());
        // The copies go into crlFolder_ for Request(). The originals stay in pki_->Folder(), where
        // the "CRLs inside the signature" row picks them up to embed.
        for (const char* name : {"raiz.crl", "ac.crl"})
            QVERIFY(QFile::copy(pki_->Folder() + QLatin1Char('/') + QLatin1String(name),
                                crlFolder_ + QLatin1Char('/') + QLatin1String(name)));

        // The content is binary and over 3000 bytes long: it includes a NUL and a 0xFF byte. The
        // signatures must therefore cover arbitrary bytes, not just text.
        content_ =
            QByteArrayLiteral("PK\x03\x04 proposta assinada\x00\xff") + QByteArray(3000, 'x');
    }

    // Each row carries the signature bytes, whether the CRL folder is given, the expected outcome,
    // the expected start of the result line, and the exit code. Every signature is made here from
    // the PKI built in initTestCase.
    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<bool>("crls");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("exitCode");

        const Signer cpf = TestSignatures::AdRb(Pem(QStringLiteral("cpf")), QStringLiteral("2.4"));
        const Signer cpf23 =
            TestSignatures::AdRb(Pem(QStringLiteral("cpf")), QStringLiteral("2.3"));
        const Signer cnpj =
            TestSignatures::AdRb(Pem(QStringLiteral("cnpj")), QStringLiteral("2.4"));
        // The valid AD-RB v2.4 line is shared by several rows. With several signers, the verifier
        // appends their count, as in the next rows.
        const QString valid24 = QStringLiteral("válida (ICP-Brasil, política AD-RB v2.4)");

        QTest::newRow("AD-RB v2.4, e-CPF")
            << Signed({cpf}) << true << Outcome::Valid << valid24 << 0;
        QTest::newRow("AD-RB v2.4, e-CNPJ alphanumeric, ECDSA")
            << Signed({cnpj}) << true << Outcome::Valid << valid24 << 0;
        QTest::newRow("AD-RB v2.3, e-CPF")
            << Signed({cpf23}) << true << Outcome::Valid
            << QStringLiteral("válida (ICP-Brasil, política AD-RB v2.3)") << 0;
        // When every signer is valid, the file's line is the shared valid line followed by the
        // signer count in parentheses.
        QTest::newRow("two good signers") << Signed({cpf, cnpj}) << true << Outcome::Valid
                                          << valid24 + QStringLiteral(" (2 signatários)") << 0;
        const Signer cnpj23 =
            TestSignatures::AdRb(Pem(QStringLiteral("cnpj")), QStringLiteral("2.3"));
        // The same e-CNPJ key is valid under v2.4 but refused under v2.3. The line names the
        // policy and the algorithm found.
        QTest::newRow("ECDSA under AD-RB v2.3, which allows RSA only")
            << Signed({cnpj23}) << true << Outcome::Invalid
            << QStringLiteral("inválida: algoritmo não permitido pela política AD-RB v2.3 "
                              "(ecdsa-with-SHA256)")
            << 1;
        // A valid signature with no CRL gives exit code 3, the only code that is neither 0 nor 1.
        // The line names the authority whose CRL was missing.
        QTest::newRow("no CRL at hand")
            << Signed({cpf}) << false << Outcome::RevocationUnchecked
            << QStringLiteral("revogação não verificada (assinatura válida pela política AD-RB "
                              "v2.4): nenhuma LCR de AC Teste Intermediária foi encontrada")
            << 3;
        // `crls` is false, so the only revocation data are the two CRLs embedded in the signature.
        // Still the outcome is Valid, so embedded CRLs suffice.
        QTest::newRow("CRLs inside the signature")
            << Signed({cpf}, {Ac()},
                      {pki_->Folder() + QStringLiteral("/raiz.crl"),
                       pki_->Folder() + QStringLiteral("/ac.crl")})
            << false << Outcome::Valid << valid24 << 0;

        // These rows strip CAdES features step by step, from no signingCertificateV2 to no signed
        // attributes at all. Each gives NoPolicy with its own reason.
        Signer plain;
        plain.pem = Pem(QStringLiteral("cpf"));
        plain.signingCertificate = false;
        QTest::newRow("plain CMS")
            << Signed({plain}) << true << Outcome::NoPolicy
            << QStringLiteral("assinatura sem política ICP-Brasil: assinatura CMS sem os "
                              "atributos da CAdES nem política de assinatura")
            << 1;
        Signer bare = plain;
        bare.signedAttributes = false;
        QTest::newRow("CMS without signed attributes")
            << Signed({bare}) << true << Outcome::NoPolicy
            << QStringLiteral("assinatura sem política ICP-Brasil: assinatura CMS simples, sem "
                              "atributos assinados")
            << 1;
        // Only the certificate is set, so the Signer keeps its defaults and names no policy OID.
        Signer cades;
        cades.pem = Pem(QStringLiteral("cpf"));
        QTest::newRow("CAdES without policy")
            << Signed({cades}) << true << Outcome::NoPolicy
            << QStringLiteral("assinatura sem política ICP-Brasil: assinatura CAdES sem o "
                              "atributo de política de assinatura")
            << 1;
        Signer unknown = cpf;
        // The OID differs from the v2.4 one only in its last arc. The verifier must recognise it
        // as a known policy family but an unknown version.
        unknown.policyOid = QStringLiteral("2.16.76.1.7.1.1.2.2");
        QTest::newRow("a policy the program does not know")
            << Signed({unknown}) << true << Outcome::NoPolicy
            << QStringLiteral("assinatura sem política ICP-Brasil: nomeia a política AD-RB "
                              "v2.2, que o programa não conhece")
            << 1;

        // SHA-1 is refused by the program itself, whatever the policy allows. The line names the
        // full signature algorithm.
        Signer sha1 = cpf;
        sha1.digest = QStringLiteral("SHA1");
        QTest::newRow("SHA-1") << Signed({sha1}) << true << Outcome::Invalid
                               << QStringLiteral(
                                      "inválida: algoritmo não permitido por este programa "
                                      "(sha1WithRSAEncryption)")
                               << 1;
        Signer noEss = cpf;
        noEss.signingCertificate = false;
        QTest::newRow("no signingCertificateV2")
            << Signed({noEss}) << true << Outcome::Invalid
            << QStringLiteral("inválida: falta o atributo assinado signingCertificateV2, que a "
                              "política AD-RB v2.4 exige")
            << 1;
        // The ESS certificate hash is taken from the e-CNPJ certificate while the signature is the
        // e-CPF's. This must be caught even though the signature value itself is correct.
        Signer otherEss = cpf;
        otherEss.signingCertificateOf = Pem(QStringLiteral("cnpj"));
        QTest::newRow("signingCertificateV2 of another certificate")
            << Signed({otherEss}) << true << Outcome::Invalid
            << QStringLiteral("inválida: o atributo signingCertificateV2 não é do certificado "
                              "do signatário")
            << 1;
        // Only the issuer and serial come from the other certificate. The line differs from the
        // hash case above.
        Signer otherSerial = cpf;
        otherSerial.issuerSerialOf = Pem(QStringLiteral("cnpj"));
        QTest::newRow("issuerSerial of another certificate")
            << Signed({otherSerial}) << true << Outcome::Invalid
            << QStringLiteral("inválida: o emissor e o número de série do atributo "
                              "signingCertificateV2 não são os do certificado do signatário")
            << 1;
        Signer wrongHash = cpf;
        // A 32-byte value that the row name identifies as the v2.3 policy's hash, signed under the
        // v2.4 OID.
        wrongHash.policyHash =
            QByteArray::fromHex("b16e88bbf77322a67995b79078778ed3d0ea7c88587b6f6d518b715e8f76a3d5");
        QTest::newRow("wrong policy hash (v2.3's under v2.4)")
            << Signed({wrongHash}) << true << Outcome::Invalid
            << QStringLiteral("inválida: o hash da política na assinatura não é o do arquivo da "
                              "política AD-RB v2.4")
            << 1;
        Signer early = cpf;
        // 2 January 2025 falls before the v2.4 period expected below, which runs from 12 June 2025
        // to 22 October 2037 at midnight UTC. DateText shows those bounds in local time.
        early.signingTime = QDateTime(QDate(2025, 1, 2), QTime(12, 0), Qt::UTC);
        QTest::newRow("policy out of its signing period")
            << Signed({early}) << true << Outcome::Invalid
            << QStringLiteral("inválida: a política AD-RB v2.4 não estava em vigor em %1 (vale "
                              "de %2 a %3)")
                   .arg(DateText(early.signingTime),
                        DateText(QDateTime(QDate(2025, 6, 12), QTime(0, 0), Qt::UTC)),
                        DateText(QDateTime(QDate(2037, 10, 22), QTime(0, 0), Qt::UTC)))
            << 1;
        Signer otherSigner =
            TestSignatures::AdRb(Pem(QStringLiteral("cnpj")), QStringLiteral("2.4"));
        // The e-CNPJ signer carries an ESS reference to the e-CPF certificate. The file-level line
        // must name the failing signer and the total count.
        otherSigner.signingCertificateOf = Pem(QStringLiteral("cpf"));
        QTest::newRow("two signers, one bad")
            << Signed({cpf, otherSigner}) << true << Outcome::Invalid
            << QStringLiteral("inválida: o atributo signingCertificateV2 não é do certificado "
                              "do signatário (assinatura de EMPRESA ALFANUMERICA LTDA; 2 "
                              "signatários)")
            << 1;
        // The expected line holds revokedAt_ through DateText. This ties the line to the time
        // written in ac.crl.
        QTest::newRow("revoked") << Signed({TestSignatures::AdRb(Pem(QStringLiteral("revogado")),
                                                                 QStringLiteral("2.4"))})
                                 << true << Outcome::Revoked
                                 << QStringLiteral(
                                        "revogado em %1 (certificado de Revogado da Silva)")
                                        .arg(DateText(revokedAt_))
                                 << 1;
        // AD-RT: AD-RB and a time-stamp of the signature's value.
        const Signer rt = TestSignatures::AdRt(Pem(QStringLiteral("cpf")));
        const QString tsa = Pem(QStringLiteral("act"));
        // TimeStamped adds a token from the "act" authority over the signature value. This turns
        // the AD-RT signer's output into a complete AD-RT signature.
        QTest::newRow("AD-RT v2.4, time-stamped")
            << TestSignatures::TimeStamped(Signed({rt}), tsa) << true << Outcome::Valid
            << QStringLiteral("válida (ICP-Brasil, política AD-RT v2.4)") << 0;
        QTest::newRow("AD-RT v2.4 without its time-stamp")
            << Signed({rt}) << true << Outcome::Invalid
            << QStringLiteral("inválida: falta o atributo não assinado signatureTimeStampToken, "
                              "que a política AD-RT v2.4 exige")
            << 1;
        // The token covers "outra assinatura" instead of the signature value. The token is genuine
        // but does not match this signature.
        QTest::newRow("AD-RT v2.4, time-stamp of other bytes")
            << TestSignatures::TimeStamped(Signed({rt}), tsa, QByteArray("outra assinatura"))
            << true << Outcome::Invalid
            << QStringLiteral("inválida: o carimbo do tempo da assinatura não é válido") << 1;

        // Make is called directly so that the foreign root, not "ac", travels inside the
        // signature. A root carried in the signature must not become an anchor.
        QTest::newRow("untrusted root, carried inside the signature")
            << TestSignatures::Make(content_,
                                    {TestSignatures::AdRb(other_->Pem(QStringLiteral("estranho")),
                                                          QStringLiteral("2.4"))},
                                    {other_->CaPem()})
            << true << Outcome::Untrusted
            << QStringLiteral("certificado não confiável: emissor não encontrado: AC Raiz "
                              "Estranha (a raiz que vem dentro da assinatura não é aceita: a "
                              "confiança vem só das raízes da ICP-Brasil e das configuradas)")
            << 1;
        // Only the root travels, and Request() adds only the root as a CA file. Nothing supplies
        // "AC Teste Intermediária", so the chain breaks at it.
        QTest::newRow("intermediate authority not at hand")
            << Signed({cpf}, {pki_->CaPem()}) << true << Outcome::Untrusted
            << QStringLiteral("certificado não confiável: emissor não encontrado: AC Teste "
                              "Intermediária")
            << 1;
        QTest::newRow("TLS server certificate")
            << Signed({TestSignatures::AdRb(Pem(QStringLiteral("tls")), QStringLiteral("2.4"))})
            << true << Outcome::Invalid
            << QStringLiteral("inválida: o certificado de www.exemplo.com.br não se destina a "
                              "assinaturas (o uso da chave não inclui assinatura digital nem não "
                              "repúdio)")
            << 1;
        // The line is only a prefix, since the expiry date depends on the day the test runs.
        // outcomes() compares with startsWith.
        QTest::newRow("expired certificate")
            << Signed({TestSignatures::AdRb(Pem(QStringLiteral("vencido")), QStringLiteral("2.4"))})
            << true << Outcome::Untrusted
            << QStringLiteral("certificado não confiável: o certificado de Vencido da Silva "
                              "venceu em ")
            << 1;
        QTest::newRow("RSA of 1024 bits")
            << Signed({TestSignatures::AdRb(Pem(QStringLiteral("fraca")), QStringLiteral("2.4"))})
            << true << Outcome::Invalid
            << QStringLiteral("inválida: chave de 1024 bits, menor que os 2048 que este programa "
                              "exige")
            << 1;

        // Safeguards: a valid signature with one byte changed.
        const QByteArray good = Signed({cpf});
        // In DER, a SignedData's last field is its SignerInfos, and with one signer and no
        // unsigned attributes the SignerInfo ends with the signature value. Flipping the last byte
        // therefore changes only that value.
        QByteArray valueChanged = good;
        valueChanged[valueChanged.size() - 1] =
            static_cast<char>(valueChanged[valueChanged.size() - 1] ^ 0x01);
        const QString badValue = QStringLiteral(
            "inválida: o valor da assinatura não confere com os atributos assinados");
        QTest::newRow("changed signature value")
            << valueChanged << true << Outcome::Invalid << badValue << 1;
        // The content's SHA-256 sits inside the signed attributes. Flipping it breaks the
        // signature over those attributes, so the expected line is the bad-value one, not the
        // changed-file one that aChangedFile expects.
        QTest::newRow("changed signed digest") << Flipped(good, ossl::Sha256(content_), 5) << true
                                               << Outcome::Invalid << badValue << 1;
        // The marker includes its tag and length bytes. Offset 9 is its last byte, so the OID
        // keeps its length and stays parseable.
        QTest::newRow("changed policy OID")
            << Flipped(good, QByteArray::fromHex("0608604c010701010204"), 9) << true
            << Outcome::Invalid << badValue << 1;
        // Offset 31 is the last byte of a 32-byte policy hash, which lies inside the signed
        // attributes.
        QTest::newRow("changed policy hash")
            << Flipped(good, cpf.policyHash, 31) << true << Outcome::Invalid << badValue << 1;
        // A single trailing NUL after a complete DER structure must be refused, not ignored.
        QTest::newRow("bytes after the signature")
            << good + QByteArray(1, '\0') << true << Outcome::Invalid
            << QStringLiteral("inválida: há bytes depois do fim da assinatura") << 1;
        QTest::newRow("not a signature")
            << QByteArray("not a signature") << true << Outcome::Invalid
            << QStringLiteral("inválida: o arquivo não é uma assinatura CMS/CAdES") << 1;
    }

    // The qInfo line logs each row's tag, actual line and exit code, even when the row passes.
    // crlDownloads must stay 0: every row's revocation data come from the CRL folder, the
    // signature, or nowhere.
    void outcomes()
    {
        QFETCH(QByteArray, signature);
        QFETCH(bool, crls);
        QFETCH(Outcome, outcome);
        QFETCH(QString, line);
        QFETCH(int, exitCode);
        QVERIFY(!signature.isEmpty());
        const Verification verification = CadesVerifier::Verify(Request(signature, crls));
        qInfo("%s | %s | %d", QTest::currentDataTag(), qPrintable(verification.Line()),
              ExitCode(verification));
        // A prefix match allows lines whose tail varies by run, such as the expiry date. On
        // failure, the actual line is printed.
        QVERIFY2(verification.Line().startsWith(line), qPrintable(verification.Line()));
        QCOMPARE(verification.outcome, outcome);
        QCOMPARE(ExitCode(verification), exitCode);
        QCOMPARE(verification.crlDownloads, 0);
    }

    // A changed file: every signer says so, and nothing else.
    void aChangedFile()
    {
        const Signer cpf = TestSignatures::AdRb(Pem(QStringLiteral("cpf")), QStringLiteral("2.4"));
        VerifyRequest request = Request(Signed({cpf}));
        // Byte 10 of content_ is the 's' of "proposta". XOR with 0x20 makes it 'S', so the
        // signature stays intact and only the file differs.
        request.content[10] = static_cast<char>(request.content[10] ^ 0x20);
        const Verification verification = CadesVerifier::Verify(request);
        QCOMPARE(verification.outcome, Outcome::Invalid);
        QVERIFY(verification.signers.front().contentChanged);
        QCOMPARE(verification.Line(),
                 QStringLiteral("inválida: o arquivo foi alterado depois de assinado (o resumo "
                                "assinado não é o do arquivo)"));
        // The signer is still identified even though the file was changed. kCpf, 52998224725, is
        // shown as "CPF 529.982.247-25".
        QCOMPARE(verification.signers.front().signer.DocumentText(),
                 QStringLiteral("CPF 529.982.247-25"));
    }

    // Each signer of a file is reported; the file's outcome is the worst.
    void everySignerIsReported()
    {
        Signer sha1 = TestSignatures::AdRb(Pem(QStringLiteral("cnpj")), QStringLiteral("2.4"));
        sha1.digest = QStringLiteral("SHA1");
        // The SHA-1 signer uses the e-CNPJ's P-256 key, so its algorithm is ecdsa-with-SHA1.
        const Verification verification = CadesVerifier::Verify(Request(Signed(
            {TestSignatures::AdRb(Pem(QStringLiteral("cpf")), QStringLiteral("2.4")), sha1})));
        // SignerInfos are a SET: in the order of their encodings.
        QCOMPARE(verification.signers.size(), 2);
        // The results are keyed by document text, not index, because their order follows the
        // signers' encodings. QMap::value gives a default SignerResult for a missing key, which
        // then fails the outcome comparisons.
        QMap<QString, SignerResult> byDocument;
        for (const SignerResult& signer : verification.signers)
            byDocument.insert(signer.signer.DocumentText(), signer);
        QCOMPARE(byDocument.value(QStringLiteral("CPF 529.982.247-25")).outcome, Outcome::Valid);
        const SignerResult bad = byDocument.value(QStringLiteral("CNPJ 12.ABC.345/01DE-35"));
        QCOMPARE(bad.outcome, Outcome::Invalid);
        QCOMPARE(bad.Line(), QStringLiteral("inválida: algoritmo não permitido por este programa "
                                            "(ecdsa-with-SHA1)"));
        QCOMPARE(verification.outcome, Outcome::Invalid);
    }

    // Trust comes from the anchors only: a chain ending at a root the
    // program knows but the policy does not name is refused for that
    // policy, and the system's TLS store never counts.
    void trustComesOnlyFromTheAnchors()
    {
        const QByteArray signature =
            Signed({TestSignatures::AdRb(Pem(QStringLiteral("cpf")), QStringLiteral("2.4"))});
        // The test root as if it were one of ICP-Brasil's bundled roots.
        const QString bundle = dir_.filePath(QStringLiteral("bundle"));
        // The test root is placed in a bundle's roots folder, and caFiles is cleared, so the
        // bundle is the only place the root comes from. The real bundled policies are kept, and
        // their v2.4 trust points do not include the test root.
        QVERIFY(QDir().mkpath(BundledPki::RootsFolder(bundle)));
        QVERIFY(QFile::copy(pki_->CaPem(),
                            BundledPki::RootsFolder(bundle) + QStringLiteral("/raiz.pem")));
        VerifyRequest request = Request(signature);
        request.trust.bundleFolder = bundle;
        request.trust.caFiles.clear();
        request.policiesFolder = BundledPki::PoliciesFolder(BundledPki::Folder());
        Verification verification = CadesVerifier::Verify(request);
        QCOMPARE(verification.outcome, Outcome::Untrusted);
        QCOMPARE(verification.Line(),
                 QStringLiteral("certificado não confiável: a cadeia termina em AC Raiz Teste v1, "
                                "que não é ponto de confiança da política AD-RB v2.4"));
        // The same root in the settings' folder of roots is an anchor.
        const QString roots = dir_.filePath(QStringLiteral("raizes"));
        QVERIFY(QDir().mkpath(roots));
        // The openssl command-line tool converts the root to DER as raiz.cer. Placing it in
        // rootsFolder makes it an anchor, and the same request then verifies as Valid.
        QVERIFY(Run(QStringLiteral("openssl"),
                    {QStringLiteral("x509"), QStringLiteral("-in"), pki_->CaPem(),
                     QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"),
                     roots + QStringLiteral("/raiz.cer")})
                    .ok);
        request.trust.rootsFolder = roots;
        QCOMPARE(CadesVerifier::Verify(request).outcome, Outcome::Valid);

        // OpenSSL's own environment names the root: it is not trusted.
        const QByteArray savedFile = qgetenv("SSL_CERT_FILE");
        const QByteArray savedDir = qgetenv("SSL_CERT_DIR");
        qputenv("SSL_CERT_FILE", pki_->CaPem().toLocal8Bit());
        qputenv("SSL_CERT_DIR", pki_->Folder().toLocal8Bit());
        // A fresh request without the bundle override and with caFiles cleared leaves the
        // environment as the only route to the test root. missingIssuer shows the chain stopped at
        // that root.
        request = Request(signature);
        request.trust.caFiles.clear();
        verification = CadesVerifier::Verify(request);
        qputenv("SSL_CERT_FILE", savedFile);
        qputenv("SSL_CERT_DIR", savedDir);
        QCOMPARE(verification.outcome, Outcome::Untrusted);
        QCOMPARE(verification.signers.front().missingIssuer, QStringLiteral("AC Raiz Teste v1"));
    }

    void exitCodes_data()
    {
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("code");
        QTest::newRow("valid") << Outcome::Valid << 0;
        QTest::newRow("revocation unchecked") << Outcome::RevocationUnchecked << 3;
        QTest::newRow("no policy") << Outcome::NoPolicy << 1;
        QTest::newRow("untrusted") << Outcome::Untrusted << 1;
        QTest::newRow("revoked") << Outcome::Revoked << 1;
        QTest::newRow("invalid") << Outcome::Invalid << 1;
    }

    void exitCodes()
    {
        // A default Verification with only `outcome` set shows that ExitCode follows the outcome.
        // Only RevocationUnchecked maps to 3; every other outcome besides Valid maps to 1.
        QFETCH(Outcome, outcome);
        QFETCH(int, code);
        Verification verification;
        verification.outcome = outcome;
        QCOMPARE(ExitCode(verification), code);
    }

    // Ofertis's own signatures carry the chain without its root, and a
    // second signer joins the first; openssl and the verifier accept both.
    void signsAndCoSigns()
    {
        const QString file = dir_.filePath(QStringLiteral("cossinada.Ofertis"));
        WriteAll(file, content_);
        QByteArray password = "senha";
        SignFailure failure;
        // Writes cpf.pfx into pki_->Folder() under "senha". The next line opens that path.
        QVERIFY(!pki_->Pkcs12(QStringLiteral("cpf"), QStringLiteral("senha")).isEmpty());
        const auto first =
            Pkcs12Credential::Open(pki_->Folder() + QStringLiteral("/cpf.pfx"), password, failure);
        QVERIFY2(first, qPrintable(failure.Message()));
        const QByteArray one = CadesSignature::Sign(content_, *first, failure);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        // The intermediate is carried, the root is not.
        const ossl::Bio in = ossl::ReadBio(one);
        const ossl::Cms parsed(d2i_CMS_bio(in.get(), nullptr));
        const ossl::Certs carried(CMS_get1_certs(parsed.get()));
        QStringList names;
        for (int i = 0; i < sk_X509_num(carried.get()); ++i)
            names << ossl::CommonName(X509_get_subject_name(sk_X509_value(carried.get(), i)));
        names.sort();
        // Exactly the holder and the intermediate are carried. The root, which the verifier takes
        // only from its anchors, is absent.
        QCOMPARE(names, QStringList({QStringLiteral("AC Teste Intermediária"),
                                     QStringLiteral("Fulana de Tal")}));

        password = "senha";
        QVERIFY(!pki_->Pkcs12(QStringLiteral("cnpj"), QStringLiteral("senha")).isEmpty());
        const auto second =
            Pkcs12Credential::Open(pki_->Folder() + QStringLiteral("/cnpj.pfx"), password, failure);
        QVERIFY(second);
        // AddSigner must receive the same content the first signer signed. The result is written
        // beside the content file so the openssl tool can check it with the test root as CA.
        const QByteArray two = CadesSignature::AddSigner(one, content_, *second, failure);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        WriteAll(file + QStringLiteral(".p7s"), two);
        QVERIFY(TestPki::OpensslVerifies(file, file + QStringLiteral(".p7s"), pki_->CaPem()));
        // The co-signed file must also pass the program's own verifier with both signers valid.
        // Holder names are sorted for the same order-independence as above.
        const Verification verification = CadesVerifier::Verify(Request(two));
        QCOMPARE(verification.signers.size(), 2);
        QCOMPARE(verification.outcome, Outcome::Valid);
        QStringList signers;
        for (const SignerResult& signer : verification.signers)
            signers << signer.signer.holderName;
        signers.sort();
        QCOMPARE(signers, QStringList({QStringLiteral("EMPRESA ALFANUMERICA LTDA"),
                                       QStringLiteral("Fulana de Tal")}));

        // The same certificate twice, or over other bytes: refused.
        QVERIFY(CadesSignature::AddSigner(two, content_, *second, failure).isEmpty());
        QCOMPARE(failure.cause, SignError::AlreadySigned);
        QVERIFY(CadesSignature::AddSigner(one, content_ + "x", *second, failure).isEmpty());
        QCOMPARE(failure.cause, SignError::ContentChanged);
        QVERIFY(CadesSignature::AddSigner(one + "x", content_, *second, failure).isEmpty());
        QCOMPARE(failure.cause, SignError::NotASignature);
    }
};

// This main runs the tests without a GUI application. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVerifier)
#include "tst_verifier.moc"
