// A save killed at any moment leaves the earlier proposal or the new one,
// whole, and nothing else in the folder.
#include "Proposals.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kQuestions = 25000;
const char kChildArgument[] = "--salvar-filho";

void FillLarge(TvxLicitacaoTecnicaProposta& model, const QString& nome)
{
    FillExample(model);
    model.NomeFornecedor = nome;
    model.Respostas.Clear();
    for (int i = 0; i < kQuestions; ++i)
        model.Respostas.Add(MakeQuestao(i / 100 + 1, i + 1, QStringLiteral("Fator de avaliação"),
                                        QStringLiteral("Questão de número %1, com texto").arg(i),
                                        10, i % 11));
}

// The child: builds the new proposal, says so, then saves it over the file.
int SaveAsChild(const QString& path)
{
    TvxLicitacaoTecnicaProposta model;
    FillLarge(model, QStringLiteral("nova"));
    std::fputs("pronto\n", stdout);
    std::fflush(stdout);
    return model.SalvarArquivoJSON(path) ? 0 : 1;
}

} // namespace

class TestSaveCrash : public QObject
{
    Q_OBJECT

    // Starts a child saving over `path`; returns once it is about to save.
    static bool StartChild(QProcess& child, const QString& path)
    {
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildArgument), path});
        return child.waitForStarted() && child.waitForReadyRead(60000) &&
               child.readLine().startsWith("pronto");
    }

private Q_SLOTS:
    void killedSaveLeavesAWholeProposal()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("proposta.Ofertis"));

        // How long an undisturbed save takes, to spread the kills over it.
        QElapsedTimer timer;
        {
            QProcess child;
            QVERIFY(StartChild(child, path));
            timer.start();
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
        }
        const qint64 saveMs = qMax<qint64>(timer.elapsed(), 5);

        const QString oldCopy = dir.filePath(QStringLiteral("antiga.bin"));
        {
            TvxLicitacaoTecnicaProposta old;
            FillLarge(old, QStringLiteral("antiga"));
            QVERIFY(old.SalvarArquivoJSON(oldCopy));
        }
        const QString folder = dir.filePath(QStringLiteral("pasta"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/proposta.Ofertis");

        // Most kills fall in the second half of the save, where the file is
        // written; the first half builds the document in memory.
        QRandomGenerator random(1807);
        int killedBefore = 0;
        int leftovers = 0;
        for (int round = 0; round < 30; ++round) {
            QFile::remove(target);
            QVERIFY(QFile::copy(oldCopy, target));

            QProcess child;
            QVERIFY(StartChild(child, target));
            const qint64 from = round % 5 == 0 ? 0 : saveMs / 2;
            QTest::qSleep(static_cast<int>(from + random.bounded(saveMs + saveMs / 4 - from)));
            // SIGKILL on Linux, TerminateProcess on Windows: no handler runs.
            child.kill();
            QVERIFY(child.waitForFinished(60000));

            TvxLicitacaoTecnicaProposta read;
            QVERIFY2(read.AbrirArquivoJSON(target),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(read.Respostas.Count(), kQuestions);
            const bool isOld = read.NomeFornecedor == QStringLiteral("antiga");
            QVERIFY(isOld || read.NomeFornecedor == QStringLiteral("nova"));
            QCOMPARE(read.Respostas.Items(kQuestions - 1).PontuacaoFornecedor,
                     (kQuestions - 1) % 11);
            killedBefore += isOld ? 1 : 0;
            // Nothing else, but the new file under its temporary name when the
            // kill fell between naming it and putting it in place; whole, and
            // cleared by the next save.
            QStringList others =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            others.removeOne(QStringLiteral("proposta.Ofertis"));
            for (const QString& other : std::as_const(others)) {
                QVERIFY2(other.startsWith(QStringLiteral(".proposta.Ofertis.")) &&
                             other.endsWith(QStringLiteral(".tmp")),
                         qPrintable(other));
                TvxLicitacaoTecnicaProposta left;
                QVERIFY(left.AbrirArquivoJSON(folder + QLatin1Char('/') + other));
                QCOMPARE(left.Respostas.Count(), kQuestions);
                ++leftovers;
            }
        }
        TvxLicitacaoTecnicaProposta last;
        FillLarge(last, QStringLiteral("final"));
        QVERIFY(last.SalvarArquivoJSON(target));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("proposta.Ofertis")});
        qInfo("%d kills left the new file under its temporary name", leftovers);
        qInfo("%d of 30 kills came before the new proposal was in place", killedBefore);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], kChildArgument) == 0)
        return SaveAsChild(QString::fromLocal8Bit(argv[2]));
    TestSaveCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savecrash.moc"
