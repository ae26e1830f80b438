// Revocation lists fetched from the certificates' distribution points, only
// when the settings allow it: served by a loopback HTTP server the test
// starts and stops, kept in a cache, each checked before it is used; a
// server that never answers is given up.
#include "LoopbackHttp.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "TestSignatures.h"
#include "sign/Verification.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(Outcome)

class TestCrlDownload : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Serves the CRLs named by the test certificates' distribution points and counts the requests
    // it gets.
    std::unique_ptr<LoopbackHttp> server_;
    // Accepts connections and never answers; only mudo's certificate points at it.
    std::unique_ptr<LoopbackHttp> silent_;
    std::unique_ptr<TestPki> pki_;
    QByteArray content_ = QByteArrayLiteral("proposta assinada e baixada");
    // Bumped by each Verify so every verification starts from an empty cache folder;
    // CacheFolder(caches_) is the last one used.
    int caches_ = 0;

    // An end-entity certificate issued by ac whose distribution point is crlUrl; the result is
    // empty when issuing fails, which initTestCase checks.
    QString Issue(const QString& base, const QString& name, const QString& crlUrl)
    {
        TestPki::Holder holder;
        holder.name = name;
        holder.issuer = QStringLiteral("ac");
        holder.crlUrl = crlUrl;
        return pki_->Issue(base, holder);
    }

    // fromDays and toDays are day offsets, which is why the past-next-update row passes -10 and
    // -1.
    QByteArray Crl(const QString& authority, const QList<TestPki::Revoked>& revoked = {},
                   int fromDays = -1, int toDays = 7)
    {
        return ReadAll(pki_->Crl(authority, QStringLiteral("servida"), revoked, fromDays, toDays));
    }

    // A verification of `base`'s signature with downloads as told, and a
    // cache of its own.
    Verification Verify(const QString& base, bool download, int timeout = 10,
                        qint64 maxBytes = qint64(1) << 20)
    {
        // The signature is made afresh, carrying the ac certificate, and the test root is added to
        // the bundled trust sources.
        VerifyRequest request;
        request.content = content_;
        request.signature = TestSignatures::Make(
            content_, {TestSignatures::AdRb(pki_->Pem(base), QStringLiteral("2.4"))},
            {pki_->Pem(QStringLiteral("ac"))});
        request.trust = TrustSources::Bundled();
        request.trust.caFiles << pki_->CaPem();
        request.revocation.download = download;
        // A new folder per call keeps CRLs cached by an earlier test from hiding a download.
        request.revocation.cacheFolder = CacheFolder(++caches_);
        request.revocation.limits.timeoutSeconds = timeout;
        request.revocation.limits.maxBytes = maxBytes;
        return CadesVerifier::Verify(request);
    }

    QString CacheFolder(int number) const
    {
        return dir_.filePath(QStringLiteral("cache%1").arg(number));
    }

private Q_SLOTS:
    // Servers start first because certificates carry their URLs. CRLs are published once the
    // certificates exist, and ac's CRL lists revogado as revoked a day earlier.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        server_ = std::make_unique<LoopbackHttp>();
        silent_ = std::make_unique<LoopbackHttp>(LoopbackHttp::Mode::Silent);
        QVERIFY(server_->Ready() && silent_->Ready());
        pki_ = std::make_unique<TestPki>(dir_.path(), QStringLiteral("AC Raiz Teste v1"));
        QVERIFY(!pki_->IssueAuthority(QStringLiteral("ac"), QStringLiteral("AC Teste"),
                                      QStringLiteral("ca"), 3650,
                                      server_->Url(QStringLiteral("/raiz.crl")))
                     .isEmpty());
        QVERIFY(!Issue(QStringLiteral("cpf"), QStringLiteral("Fulana"),
                       server_->Url(QStringLiteral("/ac.crl")))
                     .isEmpty());
        QVERIFY(!Issue(QStringLiteral("revogado"), QStringLiteral("Revogado"),
                       server_->Url(QStringLiteral("/ac.crl")))
                     .isEmpty());
        QVERIFY(!Issue(QStringLiteral("mudo"), QStringLiteral("Servidor Mudo"),
                       silent_->Url(QStringLiteral("/ac.crl")))
                     .isEmpty());
        server_->Put(QStringLiteral("/raiz.crl"), Crl(QStringLiteral("ca")));
        server_->Put(QStringLiteral("/ac.crl"),
                     Crl(QStringLiteral("ac"), {{QStringLiteral("revogado"),
                                                 QDateTime::currentDateTimeUtc().addDays(-1)}}));
    }

    // The program makes no request unless its settings ask for one.
    void noRequestUnlessAllowed()
    {
        const int before = server_->Requests();
        const Verification verification = Verify(QStringLiteral("cpf"), false);
        QCOMPARE(verification.outcome, Outcome::RevocationUnchecked);
        QCOMPARE(verification.crlDownloads, 0);
        QCOMPARE(server_->Requests(), before);
    }

    // Two downloads: the ac CRL named by cpf's certificate and the root CRL named by ac's, each
    // kept as one cache file.
    void downloadedOnceThenTakenFromTheCache()
    {
        const int before = server_->Requests();
        Verification verification = Verify(QStringLiteral("cpf"), true);
        QVERIFY2(verification.outcome == Outcome::Valid, qPrintable(verification.Line()));
        QCOMPARE(verification.crlDownloads, 2);
        QCOMPARE(server_->Requests(), before + 2);
        QCOMPARE(QDir(CacheFolder(caches_)).entryList(QDir::Files).size(), 2);

        // The same cache again: no request.
        VerifyRequest again;
        again.content = content_;
        again.signature = TestSignatures::Make(
            content_,
            {TestSignatures::AdRb(pki_->Pem(QStringLiteral("cpf")), QStringLiteral("2.4"))},
            {pki_->Pem(QStringLiteral("ac"))});
        again.trust = TrustSources::Bundled();
        again.trust.caFiles << pki_->CaPem();
        again.revocation.download = true;
        again.revocation.cacheFolder = CacheFolder(caches_);
        verification = CadesVerifier::Verify(again);
        QCOMPARE(verification.outcome, Outcome::Valid);
        QCOMPARE(verification.crlDownloads, 0);
        QCOMPARE(server_->Requests(), before + 2);
    }

    void aDownloadedCrlSaysRevoked()
    {
        const Verification verification = Verify(QStringLiteral("revogado"), true);
        QCOMPARE(verification.outcome, Outcome::Revoked);
        QVERIFY(verification.Line().endsWith(QStringLiteral("(certificado de Revogado)")));
    }

    // What the server gives is checked before it is used or kept.
    void unusableCrls_data()
    {
        // Each row serves body in place of the ac CRL and gives a fragment the outcome line must
        // contain; the too large row keeps a valid CRL but lowers maxBytes to 64.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QString>("note");
        QTest::newRow("another authority's CRL")
            << Crl(QStringLiteral("ca")) << (qint64(1) << 20)
            << QStringLiteral("não é de AC Teste ou não está em vigor");
        QTest::newRow("a CRL past its next update")
            << Crl(QStringLiteral("ac"), {}, -10, -1) << (qint64(1) << 20)
            << QStringLiteral("venceu em");
        QTest::newRow("not a CRL") << QByteArray("\x30\x03\x02\x01\x00", 5) << (qint64(1) << 20)
                                   << QStringLiteral("não trouxe uma LCR");
        QTest::newRow("too large")
            << Crl(QStringLiteral("ac")) << qint64(64) << QStringLiteral("não pôde ser baixada");
    }

    void unusableCrls()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, maxBytes);
        QFETCH(QString, note);
        // The good CRL goes back right after verifying, before any check that could end the test
        // early and leave the bad body for later tests.
        const QByteArray good = Crl(QStringLiteral("ac"));
        server_->Put(QStringLiteral("/ac.crl"), body);
        const Verification verification = Verify(QStringLiteral("cpf"), true, 10, maxBytes);
        server_->Put(QStringLiteral("/ac.crl"), good);
        QCOMPARE(verification.outcome, Outcome::RevocationUnchecked);
        QVERIFY2(verification.Line().contains(note), qPrintable(verification.Line()));
        // One file may remain, as the root CRL is still good; the rejected one must not be kept.
        QVERIFY(QDir(CacheFolder(caches_)).entryList({QStringLiteral("*.crl")}).size() <= 1);
    }

    // A server that accepts and never answers is given up after the
    // timeout, and the outcome says revocation was not checked.
    void aServerThatNeverAnswers()
    {
        QElapsedTimer timer;
        timer.start();
        // A two-second timeout; the one-minute bound only shows the wait ended.
        const Verification verification = Verify(QStringLiteral("mudo"), true, 2);
        QCOMPARE(verification.outcome, Outcome::RevocationUnchecked);
        QVERIFY(silent_->Requests() >= 1);
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(verification.Line().contains(silent_->Url(QStringLiteral("/ac.crl"))),
                 qPrintable(verification.Line()));
    }
};

QTEST_GUILESS_MAIN(TestCrlDownload)
#include "tst_crldownload.moc"
