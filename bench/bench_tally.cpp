// The committee's tally: 100 and 1,000 returned files of 100 questions each,
// every one signed (AD-RB v2.4 under a test PKI, its CRLs at hand), opened,
// checked against the original, its signature verified, and ranked; beside
// it Info-ZIP's unzip run over the same files (the entry read and nothing
// else), and the CSV and map written for the 1,000. Peak resident memory is
// reported after each run: the files are read one at a time, so it does not
// grow with their number. OFERTIS_BENCH_DIR names a folder that keeps the
// files.
#include "GuiBenchMain.h"
#include "Proposals.h"
#include "TestPki.h"
#include "TestSignatures.h"
#include "report/TallyMap.h"
#include "tally/Tally.h"
#include "tally/TallyOutput.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kFiles = 1000;
constexpr int kFactors = 10;
constexpr int kPerFactor = 10;

// A valid CNPJ for each number: its base, then its check digits.
QString Cnpj(int number)
{
    // The base has twelve digits: eight from 10000000 + number (number 0 gives "10000000"), then
    // the branch "0001"; numbers up to 89,999,999 keep it at eight digits.
    const QString base = QStringLiteral("%1").arg(10000000 + number, 8, 10, QLatin1Char('0')) +
                         QStringLiteral("0001");
    QList<int> digits;
    for (const QChar c : base)
        digits << c.digitValue();
    // Each call weighs the digits so far, the first weights.size() of them, and appends one check
    // digit, so the second call also weighs the digit the first one appended.
    const auto check = [&digits](const QList<int>& weights) {
        int sum = 0;
        for (int i = 0; i < weights.size(); ++i)
            sum += digits.at(i) * weights.at(i);
        const int rest = sum % 11;
        // A remainder of 0 or 1 gives check digit 0, any other remainder gives 11 minus it. For
        // number 0 the first sum is 1·5 + 1·2 = 7, giving 4; the second is 1·6 + 1·3 + 4·2 = 17,
        // remainder 6, giving 5.
        digits << (rest < 2 ? 0 : 11 - rest);
    };
    check({5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    check({6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    QString text;
    for (const int digit : digits)
        text += QString::number(digit);
    // Formats the fourteen digits as NN.NNN.NNN/NNNN-NN, so number 0 gives 10.000.000/0001-45.
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(text.mid(0, 2), text.mid(2, 3), text.mid(5, 3), text.mid(8, 4), text.mid(12, 2));
}

// The questionnaire has 10 factors of 10 questions each, 100 questions in all, every one worth at
// most 10 points.
TvxLicitacaoTecnicaProposta_Dados Questionnaire()
{
    TvxLicitacaoTecnicaProposta_Dados data;
    FillHeader(data);
    for (int factor = 1; factor <= kFactors; ++factor)
        for (int question = 1; question <= kPerFactor; ++question)
            data.Respostas.Add(MakeQuestao(factor, question,
                                           QStringLiteral("Fator de avaliação %1").arg(factor),
                                           QStringLiteral("Questão %1.%2: comprovação de "
                                                          "experiência em obras semelhantes")
                                               .arg(factor)
                                               .arg(question),
                                           10));
    return data;
}

// Builds once what every benchmark reads: a test PKI with its CRLs, the original questionnaire,
// and kFiles returned files, each with a signature beside it. ok turns true only after all of them
// are written. Any failure returns early, leaving ok false and files holding only the files made
// so far.
struct Fixture
{
    std::unique_ptr<QTemporaryDir> temporary;
    QDir folder;
    QString original;
    QStringList files;
    QByteArray password;
    Tally::Options options;
    bool ok = false;

    Fixture()
    {
        // With OFERTIS_BENCH_DIR set, the files are written there and stay after the run;
        // otherwise they go into a temporary folder that is removed when the fixture is destroyed.
        const QString kept = qEnvironmentVariable("OFERTIS_BENCH_DIR");
        if (kept.isEmpty()) {
            temporary = std::make_unique<QTemporaryDir>();
            folder.setPath(temporary->path());
        } else {
            folder.setPath(kept);
        }
        folder.mkpath(QStringLiteral("pki"));
        folder.mkpath(QStringLiteral("lcrs"));
        folder.mkpath(QStringLiteral("devolvidas"));
        TestPki pki(folder.filePath(QStringLiteral("pki")), QStringLiteral("AC Raiz Bench"));
        pki.IssueAuthority(QStringLiteral("ac"), QStringLiteral("AC Bench"));
        TestPki::Holder holder;
        holder.name = QStringLiteral("REPRESENTANTE DAS EMPRESAS");
        holder.otherNames = {TestPki::CpfName(QStringLiteral("52998224725"))};
        holder.issuer = QStringLiteral("ac");
        // Without the holder's certificate nothing can be signed, so the fixture gives up with ok
        // still false.
        if (pki.Issue(QStringLiteral("rep"), holder).isEmpty())
            return;
        pki.Crl(QStringLiteral("ca"), QStringLiteral("raiz"));
        pki.Crl(QStringLiteral("ac"), QStringLiteral("ac"));
        // The CRLs are copied into the folder that options.revocation.crlFolder names, which is
        // where the tally looks for them.
        for (const char* name : {"raiz.crl", "ac.crl"})
            QFile::copy(pki.Folder() + QLatin1Char('/') + QLatin1String(name),
                        folder.filePath(QStringLiteral("lcrs/")) + QLatin1String(name));
        options.trust.caFiles << pki.CaPem();
        options.revocation.crlFolder = folder.filePath(QStringLiteral("lcrs"));
        options.revocation.cacheFolder = folder.filePath(QStringLiteral("cache"));

        TvxLicitacaoTecnicaProposta_Dados data = Questionnaire();
        // The original is saved before the loop changes the supplier's fields and scores in data.
        original = SaveProposal(folder.filePath(QStringLiteral("original.Ofertis")), data);
        const TestSignatures::Signer signer =
            TestSignatures::AdRb(pki.Pem(QStringLiteral("rep")), QStringLiteral("2.4"));
        for (int i = 0; i < kFiles; ++i) {
            data.NomeFornecedor = QStringLiteral("Empresa %1 Ltda").arg(i);
            data.DocumentoFornecedor = Cnpj(i);
            for (int q = 0; q < data.Respostas.Count(); ++q)
                data.Respostas.Items(q).PontuacaoFornecedor = (i * 7 + q * 3) % 11;
            const QString path = folder.filePath(
                QStringLiteral("devolvidas/%1.Ofertis").arg(i, 4, 10, QLatin1Char('0')));
            SaveProposal(path, data);
            QFile bytes(path);
            if (!bytes.open(QIODevice::ReadOnly))
                return;
            // The signature is made over the file's exact bytes as saved and written beside it as
            // FILE.p7s. An empty signature or a short write stops the fixture.
            const QByteArray signature =
                TestSignatures::Make(bytes.readAll(), {signer}, {pki.Pem(QStringLiteral("ac"))});
            QFile p7s(path + QStringLiteral(".p7s"));
            if (signature.isEmpty() || !p7s.open(QIODevice::WriteOnly) ||
                p7s.write(signature) != signature.size())
                return;
            files << path;
        }
        TvxLicitacaoTecnicaProposta model;
        // The archive password from a fresh model, passed to unzip with -P in BM_UnzipEach.
        password = model.Zip.Password;
        ok = true;
    }
};

// A function-local static, so the files are made once, on the first benchmark that asks, before
// that benchmark's timed loop. Every later benchmark reuses them.
Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void PeakMemory(benchmark::State& state)
{
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB. It is the process's peak
    // since it started, fixture included, and not the peak of this run alone.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_Tally(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("the returned files could not be made");
        return;
    }
    Tally::Original original;
    QString error;
    if (!original.Open(f.original, &error)) {
        state.SkipWithError("the original could not be read");
        return;
    }
    // The first 100 files, or all kFiles of them, depending on the argument.
    const QStringList files = f.files.mid(0, int(state.range(0)));
    int apt = 0;
    for (auto _ : state) {
        // A fresh result on each iteration, so rows from an earlier iteration are not counted
        // again.
        Tally::Result result(original);
        Tally::Run(result, files, f.options);
        apt = 0;
        for (const TallyRow& row : result.Rows())
            apt += row.Apt() ? 1 : 0;
    }
    // Every returned file is valid and signed, so a row that is not apt means the check or the
    // verification failed; the run is then reported as an error.
    if (apt != files.size())
        state.SkipWithError("not every file was apt");
    // kIsIterationInvariantRate divides files × iterations by the time, which gives files per
    // second.
    state.counters["files_per_s"] =
        benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate);
    PeakMemory(state);
}
BENCHMARK(BM_Tally)->Arg(100)->Arg(kFiles)->Unit(benchmark::kMillisecond)->Iterations(1);

// Runs the tool found on PATH with stdout and stderr sent to /dev/null and waits for it. Returns
// the wall seconds from just before the spawn to its exit, or -1 if it could not start, ended on a
// signal, or exited nonzero.
double RunTool(const std::vector<QByteArray>& arguments)
{
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Info-ZIP's unzip reading each file's entry to nowhere: no check, no
// signature, no tally; the floor of "opening" the same files with a tool.
void BM_UnzipEach(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("the returned files could not be made");
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        for (int i = 0; i < state.range(0); ++i) {
            const double one =
                RunTool({"unzip", "-p", "-P", f.password, QFile::encodeName(f.files.at(i))});
            if (one < 0) {
                state.SkipWithError("unzip could not read a file (not installed?)");
                return;
            }
            seconds += one;
        }
        // With UseManualTime only the summed child run times count, not the loop around them.
        state.SetIterationTime(seconds);
    }
    state.counters["files_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UnzipEach)
    ->Arg(100)
    ->Arg(kFiles)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The CSV and the map's PDF of 1,000 rows.
void BM_TallyOutputs(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tally::Original original;
    QString error;
    if (!f.ok || !original.Open(f.original, &error)) {
        state.SkipWithError("the files could not be made");
        return;
    }
    Tally::Result result(original);
    // The tally runs once, untimed; only writing the CSV and the map is measured.
    Tally::Run(result, f.files, f.options);
    qint64 bytes = 0;
    for (auto _ : state) {
        // The counter is the combined size of the CSV and the map's PDF.
        bytes = TallyOutput::Csv(result).size() + TallyMap::PdfBytes(result).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_TallyOutputs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks<QGuiApplication>(argc, argv);
}
