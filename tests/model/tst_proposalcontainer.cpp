#include "DamagedFiles.h"
#include "Proposals.h"
#include "TestFiles.h"
#include "model/ProposalContainer.h"
#include "model/ProposalSettings.h"
#include "model/ProposalVersion.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "zip/ZipArchiver.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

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

// Writes a proposal file whose entries hold the given bytes, keyed with the
// settings' password.
void WriteEntries(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries)
{
    ZipArchiver zip;
    zip.Password = ProposalSettings::Load().password;
    zip.FileName = path;
    zip.OpenArchive(ZipArchiver::ModeCreate);
    for (const auto& [name, bytes] : entries) {
        QBuffer stream;
        stream.setData(bytes);
        stream.open(QIODevice::ReadOnly);
        zip.AddFromStream(name, stream);
    }
    zip.CloseArchive();
}

// A document whose one question's text is `question`, of version `versao`.
QByteArray Document(const QByteArray& question, const QByteArray& versao = "1")
{
    return "\xEF\xBB\xBF{\"Versao\":" + versao +
           ",\"SubVersao\":0,\"NomeFornecedor\":\"F\",\"respostas\":[{\"CodFator\":1,"
           "\"CodQuestao\":1,\"DescricaoQuestao\":\"" +
           question + "\"}]}\r\n";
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
        QTest::newRow("missing file") << int(Damage::Missing) << int(ProposalFailure::Storage);
        QTest::newRow("a folder") << int(Damage::Folder) << int(ProposalFailure::Storage);
        QTest::newRow("plain text") << int(Damage::PlainText) << int(ProposalFailure::NotAProposal);
        QTest::newRow("truncated") << int(Damage::Truncated) << int(ProposalFailure::Damaged);
        QTest::newRow("other password")
            << int(Damage::OtherPassword) << int(ProposalFailure::WrongPassword);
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
        // The check byte of the encryption header is random: one file in 256
        // keyed with another password passes it and fails later, as damaged.
        for (int attempt = 0; attempt < 20; ++attempt) {
            MakeDamaged(Damage(damage), path, data);
            error = ReadError(container, path);
            if (Damage(damage) != Damage::OtherPassword || !error ||
                error->Cause != ProposalFailure::Damaged)
                break;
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

// Hostile files: each refused with its own cause, before anything is taken in.
class TestHostileProposals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // 64 Ki characters is far beyond any real text, and within what text
    // layout takes; the bound is checked while the document is parsed.
    void aTextLongerThan64KiIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        TvxLicitacaoTecnicaProposta model;
        WriteEntries(path, {{QStringLiteral("proposta.txt"), Document(QByteArray(65536, 'a'))}});
        QVERIFY2(model.AbrirArquivoJSON(path), qPrintable(model.ErrorString()));
        QCOMPARE(model.Respostas.Items(0).DescricaoQuestao.size(), 65536);

        // Escapes count as the characters they stand for: 65,537 of them.
        WriteEntries(
            path, {{QStringLiteral("proposta.txt"), Document(QByteArray(65536, 'a') + "\\u00e9")}});
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo \"%1\" é grande demais para o Ofertis: o texto de "
                                "DescricaoQuestao passa de 65.536 caracteres.")
                     .arg(QDir::toNativeSeparators(path)));

        // Nor is one written.
        model.Respostas.Items(0).DescricaoQuestao = QString(65537, QLatin1Char('b'));
        QVERIFY(!model.SalvarArquivoJSON(dir.filePath(QStringLiteral("nova.Ofertis"))));
        QCOMPARE(model.ErrorString(), QStringLiteral("A proposta não pode ser gravada: o texto de "
                                                     "DescricaoQuestao passa de 65.536 "
                                                     "caracteres."));
    }

    void aVersionBeyondTheIntegersIsNewer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteEntries(path, {{QStringLiteral("proposta.txt"), Document("x", "99999999999")}});
        TvxLicitacaoTecnicaProposta model;
        QVERIFY(model.AbrirArquivoJSON(path));
        QVERIFY(ProposalVersion::IsNewer(model.Versao, model.SubVersao));
        WriteEntries(path, {{QStringLiteral("proposta.txt"), Document("x", "-99999999999")}});
        QVERIFY(model.AbrirArquivoJSON(path));
        QVERIFY(ProposalVersion::IsNewer(model.Versao, model.SubVersao));
    }

    void twoDocumentsInAnyCaseAreAmbiguous()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteEntries(path, {{QStringLiteral("PROPOSTA.TXT"), Document("primeiro")},
                            {QStringLiteral("proposta.txt"), Document("segundo")}});
        TvxLicitacaoTecnicaProposta model;
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo \"%1\" tem mais de um documento de proposta (itens "
                                "\"proposta.txt\" que diferem só em maiúsculas e minúsculas): não "
                                "se sabe qual abrir.")
                     .arg(QDir::toNativeSeparators(path)));
    }

    // Refusals by the archiver give their own cause, not "danificado".
    void sizeAndMethodRefusalsSayWhy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        WriteEntries(path, {{QStringLiteral("proposta.txt"), Document("x")}});
        const QByteArray good = ReadAll(path);
        // The central directory's record: method at +10, size at +24.
        const qsizetype central = good.indexOf(QByteArrayLiteral("PK\x01\x02"));
        QVERIFY(central > 0);

        QByteArray bytes = good;
        bytes[central + 10] = char(12); // bzip2
        WriteAll(path, bytes);
        TvxLicitacaoTecnicaProposta model;
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo \"%1\" usa um método de compactação ou de criptografia "
                                "que o Ofertis não conhece.")
                     .arg(QDir::toNativeSeparators(path)));

        bytes = good;
        bytes[central + 27] = char(0x40); // 1 GiB declared
        WriteAll(path, bytes);
        QVERIFY(!model.AbrirArquivoJSON(path));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo \"%1\" é grande demais para o Ofertis: o documento da "
                                "proposta passa de 256 MiB.")
                     .arg(QDir::toNativeSeparators(path)));
    }

    // The fingerprint is of the very bytes that were read, whatever the file
    // holds afterwards.
    void theFingerprintIsOfTheBytesRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.Ofertis"));
        TvxLicitacaoTecnicaProposta model;
        model.Dados() = EveryMemberDistinct();
        QVERIFY(model.SalvarArquivoJSON(path));
        const QByteArray saved =
            QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256);
        QCOMPARE(model.Zip.Identity.sha256, saved);
        QVERIFY(model.AbrirArquivoJSON(path));
        QCOMPARE(model.Zip.Identity.sha256, saved);
        QCOMPARE(model.Zip.Identity.ChangeOnDisk(path), QString());

        TvxLicitacaoTecnicaProposta other;
        other.Dados() = EveryMemberDistinct();
        other.NomeFornecedor = QStringLiteral("Outro");
        QVERIFY(other.SalvarArquivoJSON(path));
        QCOMPARE(model.Zip.Identity.sha256, saved);
        QCOMPARE(model.Zip.Identity.ChangeOnDisk(path),
                 QStringLiteral("foi substituído por outro arquivo"));

        // A save expecting the file as it was read leaves the other one.
        model.Zip.Expected = model.Zip.Identity;
        QVERIFY(!model.SalvarArquivoJSON(path));
        QCOMPARE(model.ErrorString(),
                 QStringLiteral("O arquivo \"%1\" foi alterado por outro programa depois de "
                                "aberto; nada foi gravado nele.")
                     .arg(QDir::toNativeSeparators(path)));
        QVERIFY(!model.Zip.Expected);
        QVERIFY(model.AbrirArquivoJSON(path));
        QCOMPARE(model.NomeFornecedor, QStringLiteral("Outro"));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestProposalContainer container;
    TestHostileProposals hostile;
    return QTest::qExec(&container, argc, argv) | QTest::qExec(&hostile, argc, argv);
}
#include "tst_proposalcontainer.moc"
