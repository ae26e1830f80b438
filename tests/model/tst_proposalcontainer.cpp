#include "Proposals.h"
#include "TestFiles.h"
#include "model/ProposalContainer.h"
#include "model/ProposalSettings.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

enum Damage
{
    MissingFile,
    Folder,
    PlainText,
    Truncated,
    OtherPassword,
};

// The error ReadEntry raised; none when it read the entry.
std::optional<ProposalError> ReadError(ProposalContainer& container, const QString& path)
{
    try {
        container.ReadEntry(path);
    } catch (const EProposalFile& error) {
        // The message is the cause's own text.
        if (error.Message() != error.Error().Text())
            qFatal("message and cause differ: %s", qPrintable(error.Message()));
        return error.Error();
    }
    return std::nullopt;
}

} // namespace

// The container alone: every failure comes out as its cause with its file,
// and the password is read from the settings only when a file needs it.
class TestProposalContainer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void causeOfEachFailure_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<int>("cause");
        QTest::newRow("missing file") << int(MissingFile) << int(ProposalFailure::Storage);
        QTest::newRow("a folder") << int(Folder) << int(ProposalFailure::Storage);
        QTest::newRow("plain text") << int(PlainText) << int(ProposalFailure::NotAProposal);
        QTest::newRow("truncated") << int(Truncated) << int(ProposalFailure::Damaged);
        QTest::newRow("other password")
            << int(OtherPassword) << int(ProposalFailure::WrongPassword);
    }

    void causeOfEachFailure()
    {
        QFETCH(int, damage);
        QFETCH(int, cause);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        ProposalContainer container;
        const TvxLicitacaoTecnicaProposta_Dados data = EveryMemberDistinct();
        std::optional<ProposalError> error;
        switch (Damage(damage)) {
        case MissingFile:
            break;
        case Folder:
            path = dir.path();
            break;
        case PlainText:
            WriteAll(path, QByteArrayLiteral("não é uma proposta"));
            break;
        case Truncated: {
            QVERIFY(!container.Save(path, data));
            const QByteArray bytes = ReadAll(path);
            WriteAll(path, bytes.left(bytes.size() / 2));
            break;
        }
        case OtherPassword: {
            // The check byte of the encryption header is random: one file in
            // 256 passes it and fails later, as damaged.
            ProposalContainer other;
            other.Password = QByteArrayLiteral("outra-senha-123");
            for (int attempt = 0; attempt < 20; ++attempt) {
                QVERIFY(!other.Save(path, data));
                error = ReadError(container, path);
                if (error && error->Cause != ProposalFailure::Damaged)
                    break;
            }
            break;
        }
        }
        if (!error)
            error = ReadError(container, path);
        QVERIFY(error);
        QCOMPARE(int(error->Cause), cause);
        QCOMPARE(error->Path, path);
        QVERIFY(!error->Text().contains(QString::fromLatin1(container.Password.Value())));
        QVERIFY(!error->Text().contains(QStringLiteral("outra-senha")));
        QCOMPARE(container.FileName, path);
    }

    void settingsReadWhenAFileNeedsThem()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        const QString missing = dir.filePath(QStringLiteral("nenhum/ofertis.conf"));
        const auto restore = qScopeGuard([] { ProposalSettings::SetSearchPaths({}); });

        // Made while there are no settings, used once they are back.
        ProposalSettings::SetSearchPaths({missing});
        TvxLicitacaoTecnicaProposta model;
        ProposalContainer container;
        ProposalSettings::SetSearchPaths({});
        model.Dados() = EveryMemberDistinct();
        QVERIFY2(model.SalvarArquivoJSON(path), qPrintable(model.ErrorString()));
        QVERIFY(!container.Open(path, model.Dados()));

        // Made while the settings are there, used once they are gone.
        TvxLicitacaoTecnicaProposta late;
        ProposalSettings::SetSearchPaths({missing});
        const std::optional<ProposalError> error = ProposalContainer().Open(path, late.Dados());
        QVERIFY(error);
        QCOMPARE(int(error->Cause), int(ProposalFailure::NoPassword));
        QVERIFY(!late.AbrirArquivoJSON(path));
        QCOMPARE(late.ErrorString(), error->Text());
        QVERIFY(late.ErrorString().startsWith(
            QStringLiteral("O arquivo de configuração ofertis.conf, que guarda a senha")));
    }
};

QTEST_GUILESS_MAIN(TestProposalContainer)
#include "tst_proposalcontainer.moc"
