// AD-RT signatures: a time-stamp authority on loopback, made in the test
// (its certificates by the test PKI, its tokens with OpenSSL's TS and CMS
// APIs, served by an HTTP server the test starts and stops), asked for a
// token over the signature's value; each way it can fail has its own cause
// and leaves no signature behind; the verifier honours the token's time.
#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "TestSignatures.h"
#include "TestTsa.h"
#include "sign/CadesSignature.h"
#include "sign/OpenSsl.h"
#include "sign/Pkcs12Credential.h"
#include "sign/PolicyFile.h"
#include "sign/SignaturePolicy.h"
#include "sign/SignerAttributes.h"
#include "sign/Verification.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <openssl/cms.h>

Q_DECLARE_METATYPE(SignError)

namespace {

using TestSignatures::Tlv;

} // namespace

class TestTimeStamp : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<TestPki> pki_;
    std::unique_ptr<TestPki> other_;
    std::unique_ptr<LoopbackHttp> server_;
    std::unique_ptr<LoopbackHttp> silent_;
    std::unique_ptr<LoopbackHttp> https_;
    QString closedUrl_;
    QString crlFolder_;
    QByteArray content_ = QByteArrayLiteral("PK\x03\x04 proposta com carimbo do tempo");

    QString Issue(TestPki& pki, const QString& base, const QString& name,
                  const std::function<void(TestPki::Holder&)>& change = {})
    {
        TestPki::Holder holder;
        holder.name = name;
        if (change)
            change(holder);
        return pki.Issue(base, holder);
    }

    CadesSignature::SignOptions Options(const QString& path, int timeout = 10) const
    {
        CadesSignature::SignOptions options;
        options.timeStamp.url = server_->Url(path);
        options.timeStamp.timeoutSeconds = timeout;
        options.trust.caFiles << pki_->CaPem();
        return options;
    }

    std::unique_ptr<Credential> Open(const QString& base)
    {
        QByteArray password = "senha";
        SignFailure failure;
        return Pkcs12Credential::Open(
            pki_->Folder() + QLatin1Char('/') + base + QStringLiteral(".pfx"), password, failure);
    }

    VerifyRequest Request(const QByteArray& signature, const QDateTime& at = {}) const
    {
        VerifyRequest request;
        request.content = content_;
        request.signature = signature;
        request.trust = TrustSources::Bundled();
        request.trust.caFiles << pki_->CaPem();
        request.revocation.crlFolder = crlFolder_;
        request.revocation.cacheFolder = dir_.filePath(QStringLiteral("cache"));
        request.at = at;
        return request;
    }

    // The token of the signature's only signer, and the value it stamps.
    static void Token(const QByteArray& signature, QByteArray& token, QByteArray& value)
    {
        const ossl::Bio in = ossl::ReadBio(signature);
        const ossl::Cms cms(d2i_CMS_bio(in.get(), nullptr));
        CMS_SignerInfo* signer = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
        token = SignerAttributes::Value(signer, SignerAttributes::kTimeStampToken, false);
        value = ossl::Bytes(CMS_SignerInfo_get0_signature(signer));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("icp")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("outra")));
        pki_ = std::make_unique<TestPki>(dir_.filePath(QStringLiteral("icp")),
                                         QStringLiteral("AC Raiz Teste v1"));
        other_ = std::make_unique<TestPki>(dir_.filePath(QStringLiteral("outra")),
                                           QStringLiteral("AC Raiz Estranha"));
        QVERIFY(!Issue(*pki_, QStringLiteral("cpf"), QStringLiteral("Fulana de Tal"),
                       [](TestPki::Holder& h) {
                           h.otherNames << TestPki::CpfName(QStringLiteral("52998224725"));
                       })
                     .isEmpty());
        // A certificate that expires tomorrow.
        QVERIFY(!Issue(*pki_, QStringLiteral("curto"), QStringLiteral("Curta Validade"),
                       [](TestPki::Holder& h) { h.validToDays = 1; })
                     .isEmpty());
        for (const char* base : {"cpf", "curto"})
            QVERIFY(!pki_->Pkcs12(QLatin1String(base), QStringLiteral("senha")).isEmpty());
        const auto authority = [](const QString& usage) {
            return [usage](TestPki::Holder& h) {
                h.keyUsage = QStringLiteral("critical,digitalSignature");
                h.extendedKeyUsage = usage;
            };
        };
        QVERIFY(!Issue(*pki_, QStringLiteral("act"), QStringLiteral("ACT Teste"),
                       authority(QStringLiteral("critical,timeStamping")))
                     .isEmpty());
        QVERIFY(
            !Issue(*pki_, QStringLiteral("semuso"), QStringLiteral("ACT Sem Uso"), authority({}))
                 .isEmpty());
        QVERIFY(!Issue(*pki_, QStringLiteral("naocritico"), QStringLiteral("ACT Não Crítica"),
                       authority(QStringLiteral("timeStamping")))
                     .isEmpty());
        QVERIFY(!Issue(*other_, QStringLiteral("estranha"), QStringLiteral("ACT Estranha"),
                       authority(QStringLiteral("critical,timeStamping")))
                     .isEmpty());
        // Certificates older than a token dated 12 hours ago, one revoked
        // after it and one before it.
        for (const char* base : {"antigo", "revogadodepois", "revogadoantes"}) {
            QVERIFY(!Issue(*pki_, QLatin1String(base), QLatin1String(base), [](TestPki::Holder& h) {
                         h.validFromDays = -30;
                     }).isEmpty());
            QVERIFY(!pki_->Pkcs12(QLatin1String(base), QStringLiteral("senha")).isEmpty());
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        crlFolder_ = dir_.filePath(QStringLiteral("lcrs"));
        QVERIFY(QDir().mkpath(crlFolder_));
        // Issued now: not yet in force at the time of a token of 12 hours ago.
        const QString crl = pki_->Crl(QStringLiteral("ca"), QStringLiteral("raiz"),
                                      {{QStringLiteral("revogadodepois"), now.addSecs(-6 * 3600)},
                                       {QStringLiteral("revogadoantes"), now.addSecs(-18 * 3600)}},
                                      0, 7);
        QVERIFY(QFile::copy(crl, crlFolder_ + QStringLiteral("/raiz.crl")));

        server_ = std::make_unique<LoopbackHttp>();
        silent_ = std::make_unique<LoopbackHttp>(LoopbackHttp::Mode::Silent);
        QVERIFY(server_->Ready() && silent_->Ready());
        {
            const LoopbackHttp gone;
            QVERIFY(gone.Ready());
            closedUrl_ = gone.Url(QStringLiteral("/act"));
        }
        const QString act = pki_->Pem(QStringLiteral("act"));
        const QMap<QString, std::function<LoopbackHttp::Reply(const QByteArray&)>> routes = {
            {QStringLiteral("/act"),
             [act](const QByteArray& r) {
                 return LoopbackHttp::Reply{200,
                                            TestTsa::Answer(r, act, TestTsa::Behaviour::Grant)};
             }},
            {QStringLiteral("/passado"),
             [act](const QByteArray& r) {
                 return LoopbackHttp::Reply{
                     200, TestTsa::Answer(r, act, TestTsa::Behaviour::Grant,
                                          QDateTime::currentDateTimeUtc().addSecs(-12 * 3600))};
             }},
            {QStringLiteral("/recusa"),
             [act](const QByteArray& r) {
                 return LoopbackHttp::Reply{200,
                                            TestTsa::Answer(r, act, TestTsa::Behaviour::Reject)};
             }},
            {QStringLiteral("/proibido"),
             [](const QByteArray&) {
                 return LoopbackHttp::Reply{403, "proibido"};
             }},
            {QStringLiteral("/resumo"),
             [act](const QByteArray& r) {
                 return LoopbackHttp::Reply{
                     200, TestTsa::Answer(r, act, TestTsa::Behaviour::WrongImprint)};
             }},
            {QStringLiteral("/nonce"),
             [act](const QByteArray& r) {
                 return LoopbackHttp::Reply{
                     200, TestTsa::Answer(r, act, TestTsa::Behaviour::WrongNonce)};
             }},
            {QStringLiteral("/semuso"),
             [this](const QByteArray& r) {
                 return LoopbackHttp::Reply{200,
                                            TestTsa::Answer(r, pki_->Pem(QStringLiteral("semuso")),
                                                            TestTsa::Behaviour::Grant)};
             }},
            {QStringLiteral("/naocritico"),
             [this](const QByteArray& r) {
                 return LoopbackHttp::Reply{
                     200, TestTsa::Answer(r, pki_->Pem(QStringLiteral("naocritico")),
                                          TestTsa::Behaviour::Grant)};
             }},
            {QStringLiteral("/estranha"),
             [this](const QByteArray& r) {
                 return LoopbackHttp::Reply{
                     200, TestTsa::Answer(r, other_->Pem(QStringLiteral("estranha")),
                                          TestTsa::Behaviour::Grant)};
             }},
            {QStringLiteral("/lixo"),
             [](const QByteArray&) {
                 return LoopbackHttp::Reply{200, "isto não é um carimbo"};
             }},
            {QStringLiteral("/enorme"),
             [](const QByteArray&) {
                 return LoopbackHttp::Reply{200, Tlv(0x30, QByteArray(4 << 20, '\0'))};
             }},
        };
        const LoopbackHttp::Handler handler = [routes](const QString& path,
                                                       const QByteArray& body) {
            const auto route = routes.constFind(path);
            return route == routes.constEnd() ? LoopbackHttp::Reply{404, {}} : route.value()(body);
        };
        server_->SetHandler(handler);

        // The same authority over HTTPS, its server certificate from the test
        // PKI for the loopback address.
        QVERIFY(!Issue(*pki_, QStringLiteral("web"), QStringLiteral("127.0.0.1"),
                       [](TestPki::Holder& h) {
                           h.keyUsage = QStringLiteral("critical,digitalSignature,keyEncipherment");
                           h.extendedKeyUsage = QStringLiteral("serverAuth");
                           h.alternativeNames << QStringLiteral("IP:127.0.0.1");
                       })
                     .isEmpty());
        https_ = std::make_unique<LoopbackHttp>();
        QVERIFY(https_->Ready());
        QVERIFY(https_->UseTls(pki_->Pem(QStringLiteral("web")),
                               pki_->Folder() + QStringLiteral("/web.key")));
        https_->SetHandler(handler);
    }

    // The embedded hash of AD-RT v2.4's file, computed again from the file
    // shipped with the program, is the one its signatures carry.
    void policyHashFromTheFile()
    {
        const QString file =
            BundledPki::PoliciesFolder(BundledPki::Folder()) + QStringLiteral("/PA_AD_RT_v2_4.der");
        const QByteArray der = ReadAll(file);
        QVERIFY(!der.isEmpty());
        QCOMPARE(PolicyFile::ComputedHash(der).toHex(), QByteArray(SignaturePolicy::kAdRt.hashHex));
        PolicyFile::Rules rules;
        QVERIFY(PolicyFile::Parse(der, rules));
        QCOMPARE(rules.oid, QLatin1String(SignaturePolicy::kAdRt.oid));
        QCOMPARE(rules.Name(), QLatin1String(SignaturePolicy::kAdRt.name));
        QVERIFY(!rules.timeStampTrustPoints.isEmpty());
    }

    // Signed with a time-stamp: AD-RT v2.4 by the verifier, by OpenSSL's
    // cms -verify -cades, and its token by openssl ts -verify.
    void grantedMakesAnAdRtSignature()
    {
        const QString file = dir_.filePath(QStringLiteral("proposta.Ofertis"));
        WriteAll(file, content_);
        const auto credential = Open(QStringLiteral("cpf"));
        QVERIFY(credential);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
        const SignFailure failure =
            CadesSignature::SignFile(file, *credential, Options(QStringLiteral("/act")));
        QVERIFY2(!failure, qPrintable(failure.Message()));
        const QString p7s = CadesSignature::PathFor(file);
        const QByteArray signature = ReadAll(p7s);

        const Verification verification = CadesVerifier::Verify(Request(signature));
        QVERIFY2(verification.outcome == Outcome::Valid, qPrintable(verification.Line()));
        QCOMPARE(verification.Line(), QStringLiteral("válida (ICP-Brasil, política AD-RT v2.4)"));
        const SignerResult& signer = verification.signers.front();
        QCOMPARE(signer.timeStampAuthority, QStringLiteral("ACT Teste"));
        QVERIFY(signer.timeStampTime >= before &&
                signer.timeStampTime <= QDateTime::currentDateTimeUtc().addSecs(2));

        // What --verify, the window and the record say of it.
        const QString when =
            signer.timeStampTime.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        QCOMPARE(signer.TimeStampLine(),
                 QStringLiteral("Carimbo do tempo: %1 (ACT Teste)").arg(when));
        QVERIFY2(signer.SignedLine().endsWith(
                     QStringLiteral(", política AD-RT v2.4; Carimbo do tempo: %1 (ACT Teste)")
                         .arg(when)),
                 qPrintable(signer.SignedLine()));

        QVERIFY(TestPki::OpensslVerifies(file, p7s, pki_->CaPem()));
        QByteArray token, value;
        Token(signature, token, value);
        const QString tokenFile = dir_.filePath(QStringLiteral("token.der"));
        WriteAll(tokenFile, token);
        const ProgramResult ts =
            Run(QStringLiteral("openssl"),
                {QStringLiteral("ts"), QStringLiteral("-verify"), QStringLiteral("-token_in"),
                 QStringLiteral("-in"), tokenFile, QStringLiteral("-digest"),
                 QString::fromLatin1(ossl::Sha256(value).toHex()), QStringLiteral("-CAfile"),
                 pki_->CaPem()});
        QVERIFY2(ts.ok, qPrintable(ts.error));
        qInfo("%s", qPrintable(TestPki::Asn1Parse(tokenFile).left(400)));
    }

    // Each failure of the authority: its own cause, no signature written,
    // and no secret in what the user reads.
    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<SignError>("cause");
        const qint64 mb = qint64(1) << 20;
        QTest::newRow("refused (status rejection)")
            << QStringLiteral("/recusa") << 10 << mb << SignError::TimeStampRefused;
        QTest::newRow("refused (HTTP 403)")
            << QStringLiteral("/proibido") << 10 << mb << SignError::TimeStampRefused;
        QTest::newRow("wrong imprint")
            << QStringLiteral("/resumo") << 10 << mb << SignError::TimeStampWrongImprint;
        QTest::newRow("wrong nonce")
            << QStringLiteral("/nonce") << 10 << mb << SignError::TimeStampWrongNonce;
        QTest::newRow("authority without timeStamping")
            << QStringLiteral("/semuso") << 10 << mb << SignError::TimeStampNotAuthority;
        QTest::newRow("timeStamping not critical")
            << QStringLiteral("/naocritico") << 10 << mb << SignError::TimeStampNotAuthority;
        QTest::newRow("untrusted authority")
            << QStringLiteral("/estranha") << 10 << mb << SignError::TimeStampUntrusted;
        QTest::newRow("garbage") << QStringLiteral("/lixo") << 10 << mb
                                 << SignError::TimeStampInvalid;
        QTest::newRow("huge body")
            << QStringLiteral("/enorme") << 10 << qint64(64 << 10) << SignError::TimeStampTooLarge;
        QTest::newRow("silent server")
            << QStringLiteral("silent") << 2 << mb << SignError::TimeStampTimeout;
        QTest::newRow("nobody listening")
            << QStringLiteral("closed") << 2 << mb << SignError::TimeStampUnreachable;
        QTest::newRow("https") << QStringLiteral("https") << 2 << mb
                               << SignError::TimeStampUnreachable;
    }

    void failures()
    {
        QFETCH(QString, url);
        QFETCH(int, timeout);
        QFETCH(qint64, maxBytes);
        QFETCH(SignError, cause);
        const QString file = dir_.filePath(QStringLiteral("falha.Ofertis"));
        WriteAll(file, content_);
        QFile::remove(CadesSignature::PathFor(file));
        CadesSignature::SignOptions options = Options(url, timeout);
        if (url == QLatin1String("silent"))
            options.timeStamp.url = silent_->Url(QStringLiteral("/act"));
        else if (url == QLatin1String("closed"))
            options.timeStamp.url = closedUrl_;
        else if (url == QLatin1String("https"))
            options.timeStamp.url = QStringLiteral("https://127.0.0.1:1/act");
        options.timeStamp.maxBytes = maxBytes;
        options.timeStamp.user = QStringLiteral("ofertis");
        options.timeStamp.password = "senha-secreta";
        const auto credential = Open(QStringLiteral("cpf"));
        QVERIFY(credential);
        QElapsedTimer timer;
        timer.start();
        const SignFailure failure = CadesSignature::SignFile(file, *credential, options);
        qInfo("%s: %s (%lld ms)", QTest::currentDataTag(), qPrintable(failure.Message()),
              timer.elapsed());
        QCOMPARE(failure.cause, cause);
        QVERIFY(!QFile::exists(CadesSignature::PathFor(file)));
        QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("falha*")}, QDir::Files),
                 QStringList{QStringLiteral("falha.Ofertis")});
        QVERIFY(!failure.Message().contains(QLatin1String("senha-secreta")));
        QVERIFY(!failure.Message().contains(QLatin1String("b2ZlcnRpczpzZW5oYS1zZWNyZXRh")));
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }

    // Each cause has a sentence of its own.
    void everyFailureHasItsSentence()
    {
        QStringList sentences;
        for (SignError cause : {SignError::TimeStampUnreachable, SignError::TimeStampTimeout,
                                SignError::TimeStampRefused, SignError::TimeStampTooLarge,
                                SignError::TimeStampWrongImprint, SignError::TimeStampWrongNonce,
                                SignError::TimeStampNotAuthority, SignError::TimeStampUntrusted,
                                SignError::TimeStampInvalid}) {
            const QString text = SignErrorText(cause);
            QVERIFY(!text.isEmpty());
            QVERIFY(!sentences.contains(text));
            sentences << text;
        }
    }

    // The credentials go in the Authorization header, and only there.
    void credentialsAreSent_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("bearer");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("user and password")
            << QStringLiteral("ofertis") << QByteArray("senha-secreta") << QByteArray()
            << QByteArray("Authorization: Basic b2ZlcnRpczpzZW5oYS1zZWNyZXRh");
        QTest::newRow("bearer token") << QString() << QByteArray() << QByteArray("ficha.123")
                                      << QByteArray("Authorization: Bearer ficha.123");
        QTest::newRow("none") << QString() << QByteArray() << QByteArray() << QByteArray();
    }

    void credentialsAreSent()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, bearer);
        QFETCH(QByteArray, header);
        CadesSignature::SignOptions options = Options(QStringLiteral("/act"));
        options.timeStamp.user = user;
        options.timeStamp.password = password;
        options.timeStamp.bearer = bearer;
        const auto credential = Open(QStringLiteral("cpf"));
        SignFailure failure;
        QVERIFY(!CadesSignature::Sign(content_, *credential, failure, options).isEmpty());
        const QByteArray headers = server_->LastHeaders();
        QVERIFY(headers.startsWith("POST /act "));
        QVERIFY(headers.contains("Content-Type: application/timestamp-query"));
        if (header.isEmpty())
            QVERIFY(!headers.toLower().contains("authorization"));
        else
            QVERIFY2(headers.contains(header + "\r\n"), headers.constData());
    }

    // An https authority: its server's certificate checked against the web
    // authorities the system trusts (here the test's, through SSL_CERT_FILE)
    // before the request, and the credentials in it, go out; plain http
    // carries credentials to this computer only.
    void credentialsTravelInsideTls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("webRoots");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("detail");
        QTest::newRow("https, server trusted")
            << QStringLiteral("https") << QStringLiteral("icp") << true << QString();
        QTest::newRow("https, server not trusted")
            << QStringLiteral("https") << QStringLiteral("outra") << false
            << QStringLiteral("conexão segura falhou");
        QTest::newRow("http to another computer")
            << QStringLiteral("http://192.0.2.1/act") << QStringLiteral("icp") << false
            << QStringLiteral("só são enviados por https://");
    }

    void credentialsTravelInsideTls()
    {
        QFETCH(QString, url);
        QFETCH(QString, webRoots);
        QFETCH(bool, granted);
        QFETCH(QString, detail);
        const QByteArray before = qgetenv("SSL_CERT_FILE");
        qputenv("SSL_CERT_FILE",
                QFile::encodeName(dir_.filePath(webRoots + QStringLiteral("/ca.pem"))));
        CadesSignature::SignOptions options = Options(QStringLiteral("/act"), 5);
        options.timeStamp.url =
            url == QLatin1String("https") ? https_->Url(QStringLiteral("/act")) : url;
        options.timeStamp.user = QStringLiteral("ofertis");
        options.timeStamp.password = "senha-secreta";
        const int requests = https_->Requests();
        const QByteArray headersBefore = https_->LastHeaders();
        const auto credential = Open(QStringLiteral("cpf"));
        QVERIFY(credential);
        SignFailure failure;
        const QByteArray signature = CadesSignature::Sign(content_, *credential, failure, options);
        qputenv("SSL_CERT_FILE", before);
        QCOMPARE(!signature.isEmpty(), granted);
        if (granted) {
            QVERIFY(https_->LastHeaders().contains(
                "Authorization: Basic b2ZlcnRpczpzZW5oYS1zZWNyZXRh\r\n"));
            QCOMPARE(CadesVerifier::Verify(Request(signature)).signers.value(0).policyName,
                     QStringLiteral("AD-RT v2.4"));
            return;
        }
        QCOMPARE(failure.cause, SignError::TimeStampUnreachable);
        QVERIFY2(failure.Message().contains(detail), qPrintable(failure.Message()));
        QVERIFY(!failure.Message().contains(QLatin1String("senha-secreta")));
        // Nothing of the request reached a server it should not.
        QCOMPARE(https_->LastHeaders(), headersBefore);
        if (url != QLatin1String("https"))
            QCOMPARE(https_->Requests(), requests);
    }

    // A token of 12 hours ago checked now with a CRL issued since: a
    // certificate revoked after the token leaves the signature valid, one
    // revoked before it does not.
    void revocationAtTheTokensTime_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("never revoked") << QStringLiteral("antigo") << Outcome::Valid;
        QTest::newRow("revoked after the token")
            << QStringLiteral("revogadodepois") << Outcome::Valid;
        QTest::newRow("revoked before the token")
            << QStringLiteral("revogadoantes") << Outcome::Revoked;
    }

    void revocationAtTheTokensTime()
    {
        QFETCH(QString, base);
        QFETCH(Outcome, outcome);
        const auto credential = Open(base);
        QVERIFY(credential);
        SignFailure failure;
        const QByteArray signature = CadesSignature::Sign(content_, *credential, failure,
                                                          Options(QStringLiteral("/passado")));
        QVERIFY2(!failure, qPrintable(failure.Message()));
        const Verification verification = CadesVerifier::Verify(Request(signature));
        QVERIFY2(verification.outcome == outcome, qPrintable(verification.Line()));
        QVERIFY(verification.signers.front().timeStampTime <
                QDateTime::currentDateTimeUtc().addSecs(-11 * 3600));
        // The same signature without its token is judged today.
        const QByteArray plain = CadesSignature::Sign(content_, *credential, failure);
        QCOMPARE(CadesVerifier::Verify(Request(plain)).outcome,
                 base == QLatin1String("antigo") ? Outcome::Valid : Outcome::Revoked);
    }

    // A certificate that expired after the time-stamp: the signature stays
    // valid by its token's time; without the token it is not.
    void expiredAfterTheTimeStamp()
    {
        const auto credential = Open(QStringLiteral("curto"));
        QVERIFY(credential);
        SignFailure failure;
        const QByteArray stamped =
            CadesSignature::Sign(content_, *credential, failure, Options(QStringLiteral("/act")));
        QVERIFY2(!failure, qPrintable(failure.Message()));
        const QByteArray plain = CadesSignature::Sign(content_, *credential, failure);
        QVERIFY(!failure);
        const QDateTime later = QDateTime::currentDateTimeUtc().addDays(30);

        Verification verification = CadesVerifier::Verify(Request(stamped, later));
        QVERIFY2(verification.outcome == Outcome::Valid, qPrintable(verification.Line()));
        QCOMPARE(verification.Line(), QStringLiteral("válida (ICP-Brasil, política AD-RT v2.4)"));

        verification = CadesVerifier::Verify(Request(plain, later));
        QCOMPARE(verification.outcome, Outcome::Untrusted);
        QVERIFY2(verification.Line().contains(QLatin1String("Curta Validade venceu em")),
                 qPrintable(verification.Line()));

        // Before the token's time, the token cannot be trusted yet.
        verification = CadesVerifier::Verify(Request(stamped, later.addDays(-60)));
        QCOMPARE(verification.outcome, Outcome::Invalid);
    }
};

QTEST_GUILESS_MAIN(TestTimeStamp)
#include "tst_timestamp.moc"
