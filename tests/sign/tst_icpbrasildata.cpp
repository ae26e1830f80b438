// ICP-Brasil's data shipped with the program: the roots and authorities
// parse, match their manifest and chain as of a fixed date; the policy files
// give the rules their documents state.
#include "TestFiles.h"
#include "sign/OpenSsl.h"
#include "sign/PolicyFile.h"
#include "sign/TrustAnchors.h"

#include <QDir>
#include <QSet>
#include <QTest>

#include <openssl/x509_vfy.h>

Q_DECLARE_METATYPE(PolicyFile::RevocationCheck)

namespace {

// A fixed instant, so chain checks do not depend on the day the test runs or on certificates
// expiring later.
const QDateTime kSnapshot(QDate(2026, 12, 13), QTime(12, 0), Qt::UTC);

// toHex writes lowercase, matching the manifest and the literal hashes.
QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QString PolicyPath(const QString& name)
{
    return BundledPki::PoliciesFolder(BundledPki::Folder()) + QLatin1Char('/') + name;
}

} // namespace

class TestIcpBrasilData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every later test reads the bundled folder, so an empty one fails the run here.
    void initTestCase() { QVERIFY2(!BundledPki::Folder().isEmpty(), "no bundled ICP-Brasil data"); }

    void rootsAndAuthoritiesMatchTheManifestAndChain()
    {
        const QString folder = BundledPki::Folder();
        const TrustAnchors anchors = TrustAnchors::Load(TrustSources::Bundled());
        // Six roots and 170 authorities make the 176 rows the manifest must hold.
        QCOMPARE(anchors.BundledRoots().size(), std::size_t(6));
        QCOMPARE(anchors.BundledAuthorities().size(), std::size_t(170));

        // kind, SHA-256 of the DER, expiry, subject and issuer.
        QMap<QString, QString> manifest;
        int rows = 0;
        const QList<QByteArray> lines = ReadAll(BundledPki::ManifestFile(folder)).split('\n');
        // mid(1) skips the header line. Lines without exactly five tab-separated fields, such as a
        // trailing empty one, are not rows. The map keys field 1, the hash, to field 0, the kind.
        for (const QByteArray& line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 5) {
                ++rows;
                manifest.insert(QString::fromLatin1(fields[1]), QString::fromLatin1(fields[0]));
            }
        }
        QCOMPARE(rows, 176);
        // Equal to rows only when no hash appears twice.
        QCOMPARE(manifest.size(), 176);
        QSet<QString> seen;
        // Each root must be listed as raiz and be self-signed.
        for (const ossl::Cert& root : anchors.BundledRoots()) {
            const QString hash = Hex(ossl::Sha256(ossl::CertificateDer(root.get())));
            QCOMPARE(manifest.value(hash), QStringLiteral("raiz"));
            QVERIFY(ossl::SelfSigned(root.get()));
            seen.insert(hash);
        }
        // The roots agreed on by the published pin lists.
        for (const char* pinned :
             {"caa53fc6091c6951887c976e378f6ef89aa6377c55d97b6475422b71ed7e9b17",
              "d8478e37ce19c690cf657381e68fe600e4e1a042536830f06847e03e554c4b01"})
            QVERIFY(seen.contains(QLatin1String(pinned)));

        // The untrusted stack offers every bundled authority as a possible intermediate, so an
        // authority issued under another can chain through it to a root in the store.
        const ossl::Store store = anchors.NewStore();
        const ossl::Certs untrusted(sk_X509_new_null());
        for (const ossl::Cert& authority : anchors.BundledAuthorities()) {
            // The extra reference gives the stack its own hold on each certificate, separate from
            // anchors.
            X509_up_ref(authority.get());
            sk_X509_push(untrusted.get(), authority.get());
        }
        for (const ossl::Cert& authority : anchors.BundledAuthorities()) {
            const QString hash = Hex(ossl::Sha256(ossl::CertificateDer(authority.get())));
            const QString name = ossl::CommonName(X509_get_subject_name(authority.get()));
            QVERIFY2(manifest.value(hash) == QLatin1String("ac"), qPrintable(name));
            seen.insert(hash);
            // Each authority is verified at kSnapshot with X509_PURPOSE_ANY, so no end-entity
            // purpose is demanded of a CA certificate. A failure shows its name and OpenSSL's
            // error text.
            const ossl::StoreContext context(X509_STORE_CTX_new());
            QVERIFY(
                X509_STORE_CTX_init(context.get(), store.get(), authority.get(), untrusted.get()));
            X509_VERIFY_PARAM_set_time(X509_STORE_CTX_get0_param(context.get()),
                                       static_cast<time_t>(kSnapshot.toSecsSinceEpoch()));
            X509_VERIFY_PARAM_set_purpose(X509_STORE_CTX_get0_param(context.get()),
                                          X509_PURPOSE_ANY);
            QVERIFY2(X509_verify_cert(context.get()) == 1,
                     qPrintable(name + QStringLiteral(": ") +
                                QLatin1String(X509_verify_cert_error_string(
                                    X509_STORE_CTX_get_error(context.get())))));
        }
        // Every loaded hash was found in the manifest with its kind, so equal sizes mean each
        // manifest row matched a distinct loaded certificate.
        QCOMPARE(seen.size(), manifest.size());
    }

    void policyFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("oid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hash");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("unsignedAttributes");
        QTest::addColumn<QStringList>("trustPoints");
        QTest::addColumn<int>("algorithms");
        // v5 and v12 equal the two pinned root hashes. trustPoints lists, in order, the SHA-256 of
        // each trust point the policy names.
        const QString v5 =
            QStringLiteral("caa53fc6091c6951887c976e378f6ef89aa6377c55d97b6475422b71ed7e9b17");
        const QString v12 =
            QStringLiteral("d8478e37ce19c690cf657381e68fe600e4e1a042536830f06847e03e554c4b01");
        // algorithms counts signer algorithm entries. Only AD-RT mandates an unsigned attribute,
        // the OID under which TestSignatures::TimeStamped adds its token.
        QTest::newRow("AD-RB v2.3")
            << "PA_AD_RB_v2_3.der"
            << "2.16.76.1.7.1.1.2.3"
            << "AD-RB v2.3"
            << "b16e88bbf77322a67995b79078778ed3d0ea7c88587b6f6d518b715e8f76a3d5"
            << QDate(2018, 5, 14) << QDate(2029, 3, 2) << QStringList()
            << QStringList{v5, QStringLiteral("fb47d92a9909fd4fa9bec02737543e1f3514ced747407a8d9"
                                              "cfa397b0915067c")} // v2, expired
            << 2;
        QTest::newRow("AD-RB v2.4")
            << "PA_AD_RB_v2_4.der"
            << "2.16.76.1.7.1.1.2.4"
            << "AD-RB v2.4"
            << "1f3c904c44c392feef447e21faa7a04e85d9c0153346320f557b7042af5dcf13"
            << QDate(2025, 6, 12) << QDate(2037, 10, 22) << QStringList() << QStringList{v12, v5}
            << 8;
        QTest::newRow("AD-RT v2.4")
            << "PA_AD_RT_v2_4.der"
            << "2.16.76.1.7.1.2.2.4"
            << "AD-RT v2.4"
            << "fa59dca6d9c0e808eb7397b2de800cce5b0e4da2c42e2e5ef2496a2ce6badcb7"
            << QDate(2025, 6, 12) << QDate(2037, 10, 22)
            << QStringList{QStringLiteral("1.2.840.113549.1.9.16.2.14")} << QStringList{v12, v5}
            << 8;
    }

    void policyFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, oid);
        QFETCH(QString, name);
        QFETCH(QString, hash);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, unsignedAttributes);
        QFETCH(QStringList, trustPoints);
        QFETCH(int, algorithms);
        PolicyFile::Rules rules;
        QString why;
        QVERIFY2(PolicyFile::Parse(ReadAll(PolicyPath(file)), rules, &why), qPrintable(why));
        QCOMPARE(rules.oid, oid);
        QCOMPARE(rules.Name(), name);
        QCOMPARE(rules.hashAlgorithmOid, QStringLiteral("2.16.840.1.101.3.4.2.1"));
        QCOMPARE(Hex(rules.hash), hash);
        // The signing period bounds are the row's dates at midnight UTC.
        QCOMPARE(rules.signingNotBefore, QDateTime(from, QTime(0, 0), Qt::UTC));
        QCOMPARE(rules.signingNotAfter, QDateTime(to, QTime(0, 0), Qt::UTC));
        // QCOMPARE checks order as well. The last two OIDs are the attributes Make writes as
        // signingCertificateV2 and signaturePolicyIdentifier.
        QCOMPARE(rules.mandatedSignedAttributes,
                 QStringList({QStringLiteral("1.2.840.113549.1.9.3"),
                              QStringLiteral("1.2.840.113549.1.9.4"),
                              QStringLiteral("1.2.840.113549.1.9.16.2.47"),
                              QStringLiteral("1.2.840.113549.1.9.16.2.15")}));
        QCOMPARE(rules.mandatedUnsignedAttributes, unsignedAttributes);
        QCOMPARE(rules.mandatedCertificateInfo, 1);
        QStringList points;
        for (const QByteArray& der : rules.trustPoints)
            points << Hex(ossl::Sha256(der));
        QCOMPARE(points, trustPoints);
        QCOMPARE(rules.endCertificateRevocation, PolicyFile::RevocationCheck::Either);
        QCOMPARE(rules.caCertificateRevocation, PolicyFile::RevocationCheck::Either);
        QCOMPARE(rules.signerAlgorithms.size(), algorithms);
        QCOMPARE(rules.signerAlgorithms.front().oid, QStringLiteral("1.2.840.113549.1.1.11"));
        QCOMPARE(rules.signerAlgorithms.front().minKeyLength, 2048);
        // Noon the day before from is twelve hours before the period opens, and noon the day after
        // to is past it, so only the middle probe falls inside.
        QVERIFY(!rules.InSigningPeriod(QDateTime(from.addDays(-1), QTime(12, 0), Qt::UTC)));
        QVERIFY(rules.InSigningPeriod(QDateTime(from.addDays(1), QTime(12, 0), Qt::UTC)));
        QVERIFY(!rules.InSigningPeriod(QDateTime(to.addDays(1), QTime(12, 0), Qt::UTC)));
    }

    // A policy file is taken whole or not at all.
    void damagedPolicyFiles_data()
    {
        // Each row is the v2.4 policy file damaged one way, or bytes that are no policy at all,
        // with a fragment Parse's reason must contain.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        const QByteArray good = ReadAll(PolicyPath(QStringLiteral("PA_AD_RB_v2_4.der")));
        QByteArray changed = good;
        // Flipping the low bit of byte 200 keeps the file parseable, so only the hash comparison
        // can reject it.
        changed[200] = static_cast<char>(changed[200] ^ 0x01); // inside the field of application
        QTest::newRow("a byte after it") << good + '\0' << QStringLiteral("(bytes depois do fim)");
        QTest::newRow("a changed byte")
            << changed << QStringLiteral("o hash do arquivo da política não confere");
        // Dropping the last 40 bytes leaves a truncated encoding.
        QTest::newRow("cut short") << good.left(good.size() - 40) << QStringLiteral("não é válido");
        QTest::newRow("not DER") << QByteArray("política") << QStringLiteral("não é válido");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("não é válido");
    }

    void damagedPolicyFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        PolicyFile::Rules rules;
        QString reason;
        QVERIFY(!PolicyFile::Parse(bytes, rules, &reason));
        QVERIFY2(reason.contains(why), qPrintable(reason));
        // A failed parse must leave rules unfilled, so its oid stays empty.
        QVERIFY(rules.oid.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIcpBrasilData)
#include "tst_icpbrasildata.moc"
