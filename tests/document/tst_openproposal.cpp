/*
 * Qt test suite that checks an OpenProposal signs, records and reports only the bytes it opened,
 * never content that replaced them on disk. Each test writes proposal files into one temporary
 * directory and signs them with a single e-CPF credential that initTestCase issues from a test
 * PKI, so initTestCase must run before any test. A before-sign hook is installed once for the
 * whole run and forwards to the global `between` function. Tests that tamper with the file between
 * the signer check and the signature set `between`, and cleanup clears it after every test.
 */
#include "Proposals.h"
#include "TestFiles.h"
#include "TestPki.h"
#include "document/OpenProposal.h"
#include "report/ProposalReport.h"
#include "sign/CadesSignature.h"
#include "sign/Certificate.h"
#include "sign/Pkcs12Credential.h"
#include "sign/Verification.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Used both to export the PKCS#12 file in initTestCase and to open it in OpenCredential; if the
// two differ, every signing test fails with CertificateUnreadable.
const QByteArray kPassword = QByteArrayLiteral("senha-do-teste");

// What the seam between the signer check and the signature does.
std::function<void(const QString&)> between;

// Forwards only when a test has set `between`, so tests that do not tamper sign with no
// interference.
void Between(const QString& path)
{
    if (between)
        between(path);
}

// The proposal with every member distinct, under another entity's name when
// `entity` is given: the same file with other content.
void WriteProposal(const QString& path, const QString& entity = QString())
{
    // qFatal aborts the whole run, not just the current test, because this helper is also called
    // outside test slots.
    TvxLicitacaoTecnicaProposta model;
    model.Dados() = EveryMemberDistinct();
    // With no entity, two calls write identical content, so a file can be rewritten without its
    // bytes changing.
    if (!entity.isEmpty())
        model.DescricaoEntidade = entity;
    if (!model.SalvarArquivoJSON(path))
        qFatal("could not write %s", qPrintable(path));
}

} // namespace

// The open proposal: the record and the signature take the very bytes it
// opened or saved, and nothing else.
class TestOpenProposal : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed before the temporary directory is removed.
    std::unique_ptr<TestPki> pki_;
    QString pfx_;

    std::unique_ptr<Credential> OpenCredential()
    {
        QByteArray password = kPassword;
        SignFailure failure;
        auto credential = Pkcs12Credential::Open(pfx_, password, failure);
        // On failure the reason is only logged and a null pointer is returned; each caller decides
        // how that fails the test.
        if (!credential)
            qWarning("%s", qPrintable(failure.Message()));
        return credential;
    }

    // Signs `proposal` with the e-CPF of its own supplier.
    SignFailure Sign(const OpenProposal& proposal)
    {
        const std::unique_ptr<Credential> credential = OpenCredential();
        // A missing credential becomes an ordinary failure value, so callers check one result
        // type.
        if (!credential)
            return {SignError::CertificateUnreadable, {}};
        // No confirmation callback is given; otherDocumentAskedFirst shows what the callback
        // decides.
        return proposal.Sign(*credential, {});
    }

    // A proposal of another entity, signed beside itself: its path, and the
    // SHA-256 of its bytes in *sha256 when given.
    QString WriteSigned(const QString& name, const QString& entity, QString* sha256 = nullptr)
    {
        const QString path = dir_.filePath(name);
        WriteProposal(path, entity);
        OpenProposal proposal;
        // A SignFailure converts to true when signing failed, as the `!failure` checks elsewhere
        // rely on.
        if (!proposal.Open(path) || Sign(proposal))
            qFatal("could not sign %s", qPrintable(path));
        if (sha256)
            *sha256 = QString::fromLatin1(proposal.Identity().sha256.toHex());
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        pki_ = std::make_unique<TestPki>(dir_.path());
        TestPki::Holder holder;
        holder.name = QStringLiteral("Oficina Ávila");
        // The CPF goes into the certificate as an other name; the proposal's supplier is checked
        // against it when signing.
        holder.otherNames = {TestPki::CpfName(QStringLiteral("52998224725"))};
        QVERIFY(!pki_->Issue(QStringLiteral("a1"), holder).isEmpty());
        pfx_ = pki_->Pkcs12(QStringLiteral("a1"), QString::fromLatin1(kPassword), true);
        QVERIFY(!pfx_.isEmpty());
        // Set once for the run; per-test behaviour comes only through `between`.
        OpenProposal::SetBeforeSignHook(&Between);
    }

    // Runs after each test function and each data row, so a lambda capturing that test's locals by
    // reference is never called after the test returns.
    void cleanup() { between = nullptr; }

    void signsTheBytesItOpened()
    {
        const QString path = dir_.filePath(QStringLiteral("assinada.Ofertis"));
        WriteProposal(path);
        OpenProposal proposal;
        QVERIFY(proposal.Open(path));
        const SignFailure failure = Sign(proposal);
        QVERIFY2(!failure, qPrintable(failure.Message()));
        VerifyRequest request;
        request.trust = TrustSources::Bundled();
        request.trust.caFiles << pki_->CaPem();
        request.content = ReadAll(path);
        request.signature = ReadAll(CadesSignature::PathFor(path));
        const Verification check = CadesVerifier::Verify(request);
        // Only the test CA is trusted and no CRL is supplied, so the chain verifies but revocation
        // cannot, giving RevocationUnchecked rather than a plain success.
        QVERIFY2(check.outcome == Outcome::RevocationUnchecked, qPrintable(check.Line()));
        // What the record prints: the file's fingerprint and the signature
        // that covers it.
        const OpenProposal::RecordFile record = proposal.Record(false);
        // The false argument means no unsaved changes; recordLineOfAnotherSignature shows that
        // true yields a draft.
        QVERIFY(!record.draft);
        QCOMPARE(record.sha256,
                 QString::fromLatin1(
                     QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex()));
        QVERIFY(record.signatureValid);
        QVERIFY(record.signature.startsWith(QStringLiteral("Assinado digitalmente por")));
    }

    // The file changes after the signer was checked against what was opened:
    // nothing is signed.
    void fileChangedBeforeTheSignatureIsRefused_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("rewritten with other content") << 0;
        // Flips one bit and restores the modification time, so size and time match; only a
        // comparison of the content can catch it.
        QTest::newRow("same size and time, other bytes") << 1;
        // The bytes stay identical, so a refusal here shows the check also compares the file's
        // identity, not only its content.
        QTest::newRow("replaced by a copy of itself") << 2;
        QTest::newRow("removed") << 3;
    }

    void fileChangedBeforeTheSignatureIsRefused()
    {
        QFETCH(int, change);
        const QString path = dir_.filePath(QStringLiteral("mudou%1.Ofertis").arg(change));
        WriteProposal(path);
        OpenProposal proposal;
        QVERIFY(proposal.Open(path));
        int calls = 0;
        between = [&](const QString& file) {
            ++calls;
            QCOMPARE(file, path);
            switch (change) {
            case 0:
                WriteProposal(file, QStringLiteral("Outra entidade"));
                break;
            case 1: {
                const QDateTime when = QFileInfo(file).lastModified();
                QByteArray bytes = ReadAll(file);
                // For a 1000-byte file, byte 500 has its lowest bit toggled.
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
                WriteAll(file, bytes);
                QFile touched(file);
                QVERIFY(touched.open(QIODevice::ReadWrite));
                QVERIFY(touched.setFileTime(when, QFileDevice::FileModificationTime));
                break;
            }
            case 2: {
                const QString copy = file + QStringLiteral(".copia");
                QVERIFY(QFile::copy(file, copy));
                QVERIFY(QFile::remove(file));
                QVERIFY(QFile::rename(copy, file));
                break;
            }
            default:
                QVERIFY(QFile::remove(file));
                break;
            }
        };
        const SignFailure failure = Sign(proposal);
        // Exactly one call shows the signer check passed before the file was compared.
        QCOMPARE(calls, 1);
        QCOMPARE(failure.cause, SignError::FileChanged);
        QVERIFY(failure.Message().startsWith(
            QStringLiteral("O arquivo da proposta mudou desde que foi aberto ou salvo")));
        // A refused signature leaves no signature file beside the proposal.
        QVERIFY(!QFileInfo::exists(CadesSignature::PathFor(path)));
    }

    // A certificate of another CPF is refused before the file is compared,
    // unless accepted; accepting sees the refusal.
    void otherDocumentAskedFirst()
    {
        const QString path = dir_.filePath(QStringLiteral("outro.Ofertis"));
        TvxLicitacaoTecnicaProposta model;
        model.Dados() = EveryMemberDistinct();
        // The supplier document differs from the credential's CPF, so signing first reports
        // OtherDocument.
        model.DocumentoFornecedor = QStringLiteral("11.222.333/0001-81");
        QVERIFY(model.SalvarArquivoJSON(path));
        OpenProposal proposal;
        QVERIFY(proposal.Open(path));
        const std::unique_ptr<Credential> credential = OpenCredential();
        QVERIFY(credential);
        int calls = 0;
        between = [&](const QString&) {
            ++calls;
        };
        // A callback that declines stops signing before the hook, so calls stays zero.
        QCOMPARE(proposal.Sign(*credential, [](const SignFailure&) { return false; }).cause,
                 SignError::OtherDocument);
        QCOMPARE(calls, 0);
        QString asked;
        // Accepting lets signing go on; the hook then runs once, and the captured message shows
        // the callback received the refusal.
        const SignFailure failure = proposal.Sign(*credential, [&](const SignFailure& refusal) {
            asked = refusal.Message();
            return true;
        });
        QVERIFY2(!failure, qPrintable(failure.Message()));
        QCOMPARE(calls, 1);
        QVERIFY(!asked.isEmpty());
    }

    // The file and a signature of other content put in its place after it
    // was read: the record shows neither that content's fingerprint nor its
    // signature, only that the file changed.
    void recordNeverSignsContentItDidNotRead()
    {
        const QString path = dir_.filePath(QStringLiteral("trocada.Ofertis"));
        WriteProposal(path);
        QString sha256;
        const QString other = WriteSigned(QStringLiteral("outra.Ofertis"),
                                          QStringLiteral("Conteúdo assinado"), &sha256);

        OpenProposal proposal;
        QVERIFY(proposal.Open(path));
        // The file and, below, its signature are swapped after Open, so the held identity no
        // longer matches the disk.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(other, path));
        QVERIFY(QFile::copy(CadesSignature::PathFor(other), CadesSignature::PathFor(path)));
        const ProposalReport::Document record = ProposalReport::Of(proposal);
        // The entity still comes from the data read at Open, not from the replaced file.
        QCOMPARE(record.entity, EveryMemberDistinct().DescricaoEntidade);
        QVERIFY(record.draft);
        QVERIFY(record.changedOnDisk);
        QCOMPARE(record.sha256, QString());
        QCOMPARE(record.signature, QString());
        QVERIFY(!record.signatureValid);

        // Opened again, the new content comes with its own fingerprint and
        // signature.
        OpenProposal again;
        QVERIFY(again.Open(path));
        // A fresh Open reads the replacement, so its fingerprint matches the one WriteSigned
        // captured.
        const ProposalReport::Document fresh = ProposalReport::Of(again);
        QCOMPARE(fresh.entity, QStringLiteral("Conteúdo assinado"));
        QVERIFY(!fresh.draft);
        QCOMPARE(fresh.sha256, sha256);
        QVERIFY(fresh.signatureValid);
    }

    // A signature of other bytes beside the file: the record says it does not
    // cover the file.
    void recordLineOfAnotherSignature()
    {
        const QString path = dir_.filePath(QStringLiteral("alheia.Ofertis"));
        WriteProposal(path);
        const QString other =
            WriteSigned(QStringLiteral("alheia-outra.Ofertis"), QStringLiteral("Outra"));
        // The signature covers another file's bytes, so it is found beside this file but does not
        // match it.
        QVERIFY(QFile::copy(CadesSignature::PathFor(other), CadesSignature::PathFor(path)));
        OpenProposal proposal;
        QVERIFY(proposal.Open(path));
        const OpenProposal::RecordFile record = proposal.Record(false);
        QVERIFY(!record.draft);
        QVERIFY(!record.signatureValid);
        QVERIFY(record.signature.contains(QStringLiteral("não corresponde a este arquivo")));
        // Unsaved changes: a draft, nothing read.
        QVERIFY(proposal.Record(true).draft);
        QCOMPARE(proposal.Record(true).signature, QString());
    }

    // An open stopped after the file was read puts back the proposal held.
    // The settings' roots (Raizes=) and CRLs (LCRs=) are what the record's
    // verification uses: each signer's line says what they give.
    void recordLineByTheSettings_data()
    {
        QTest::addColumn<bool>("roots");
        QTest::addColumn<bool>("crls");
        QTest::addColumn<QString>("note");
        // Without roots, the chain cannot be verified at all.
        QTest::newRow("nothing configured") << false << false << " (cadeia não verificada)";
        // Roots without CRLs verify the chain but not revocation.
        QTest::newRow("roots, no CRL") << true << false << " (revogação não verificada)";
        QTest::newRow("roots and CRLs") << true << true << "";
    }

    void recordLineByTheSettings()
    {
        QFETCH(bool, roots);
        QFETCH(bool, crls);
        QFETCH(QString, note);
        const QString rootsFolder = dir_.filePath(QStringLiteral("raizes"));
        const QString crlFolder = dir_.filePath(QStringLiteral("lcrs"));
        // The folders are built on the first row only; later rows find the CRL folder and reuse
        // them.
        if (!QFileInfo::exists(crlFolder)) {
            QVERIFY(QDir().mkpath(rootsFolder) && QDir().mkpath(crlFolder));
            QVERIFY(QFile::copy(pki_->CaPem(), rootsFolder + QStringLiteral("/ac.pem")));
            const QString crl = pki_->Crl(QStringLiteral("ca"), QStringLiteral("ac"));
            QVERIFY(!crl.isEmpty());
            QVERIFY(QFile::copy(crl, crlFolder + QStringLiteral("/ac.crl")));
        }
        // The same file is rewritten and signed again on each row.
        const QString path = WriteSigned(QStringLiteral("configurada.Ofertis"), QString());
        OpenProposal proposal;
        SignSettings settings;
        settings.rootsFolder = roots ? rootsFolder : QString();
        settings.crlFolder = crls ? crlFolder : QString();
        // The settings must be set before Open, because the record's verification uses them.
        proposal.SetSignature(settings);
        QVERIFY(proposal.Open(path));
        const OpenProposal::RecordFile record = proposal.Record(false);
        QVERIFY(record.signatureValid);
        QVERIFY2(record.signature.endsWith(QStringLiteral(", política AD-RB v2.4") + note),
                 qPrintable(record.signature));
        // The signature is removed so that no signature file is left beside the rewritten file at
        // the start of the next row.
        QVERIFY(QFile::remove(CadesSignature::PathFor(path)));
    }

    void heldProposalPutBack()
    {
        const QString first = dir_.filePath(QStringLiteral("primeira.Ofertis"));
        const QString second = dir_.filePath(QStringLiteral("segunda.Ofertis"));
        WriteProposal(first);
        WriteProposal(second, QStringLiteral("Segunda"));
        OpenProposal proposal;
        QVERIFY(proposal.Open(first));
        // Captured before Hold, to check that PutBack restores the same file identity and digest.
        const FileIdentity identity = proposal.Identity();
        // Hold takes the current proposal out, so opening the second file does not discard it.
        OpenProposal::Held held = proposal.Hold();
        QVERIFY(proposal.Open(second));
        QCOMPARE(proposal.Data().DescricaoEntidade, QStringLiteral("Segunda"));
        proposal.PutBack(std::move(held));
        QCOMPARE(proposal.Path(), first);
        QCOMPARE(proposal.Data().DescricaoEntidade, EveryMemberDistinct().DescricaoEntidade);
        QVERIFY(proposal.Identity().SameFile(identity));
        QCOMPARE(proposal.Identity().sha256, identity.sha256);
        // The first file was never touched, so after PutBack no change on disk is reported.
        QCOMPARE(proposal.ChangeOnDisk(), QString());
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOpenProposal)
#include "tst_openproposal.moc"
