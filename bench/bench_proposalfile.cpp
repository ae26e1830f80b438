// Speed of the proposal document and file: writing and reading the JSON text,
// saving and opening the encrypted archive, at 10 to 100,000 questions
// (1,000,000 too with OFERTIS_BENCH_LARGE set), side by side with
// QJsonDocument, with QuaZip used alone, with Info-ZIP's unzip and zip run as
// programs, and with the floor: the same bytes read and written with zlib,
// the PKWARE cipher and simdjson alone.
// OFERTIS_BENCH_DIR names a folder that keeps the saved files.
#include "LeanProposal.h"
#include "Proposals.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

namespace {

using Model = TvxLicitacaoTecnicaProposta;

void Fill(Model& model, int questions)
{
    Tender tender;
    tender.codLicitacao = 7;
    tender.modalidade = QStringLiteral("Tomada de Preços");
    FillTender(model, tender);
    model.DocumentoFornecedor = QStringLiteral("12.345.678/0001-95");
    model.NomeFornecedor = QStringLiteral("Construtora Exemplo Ltda.");
    model.Respostas.Clear();
    model.Respostas.Reserve(questions);
    for (int i = 0; i < questions; ++i) {
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = i / 20 + 1;
        q.CodQuestao = i + 1;
        q.DescricaoFator = QStringLiteral("Experiência técnica do fator %1").arg(q.CodFator);
        q.DescricaoQuestao =
            i % 5 == 0
                ? QStringLiteral("Atestados de capacidade técnica, item %1:\r\n"
                                 "obras de \"grande porte\" concluídas")
                      .arg(i)
                : QStringLiteral("Corpo técnico com engenheiros habilitados, item %1").arg(i);
        q.PontuacaoMaxima = 10 + i % 7;
        q.PontuacaoFornecedor = i % 11;
        model.Respostas.Add(q);
    }
}

// One prepared proposal per size: the model, its text, its saved file and
// the entry's bytes read back from it.
struct Fixture
{
    Model model;
    QString json;
    QString path;
    QByteArray entry;
};

struct Folder_
{
    QTemporaryDir temporary;
    QString kept = qEnvironmentVariable("OFERTIS_BENCH_DIR");
    QString filePath(const QString& name) const
    {
        return kept.isEmpty() ? temporary.filePath(name) : kept + QLatin1Char('/') + name;
    }
};

Folder_& Folder()
{
    static Folder_ dir;
    return dir;
}

Fixture& FixtureFor(int questions)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& f = fixtures[questions];
    if (!f) {
        f = std::make_unique<Fixture>();
        Fill(f->model, questions);
        f->json = f->model.GetJSON();
        f->path = Folder().filePath(QStringLiteral("p%1.Ofertis").arg(questions));
        if (!f->model.SalvarArquivoJSON(f->path))
            qFatal("the benchmark's proposal file could not be saved (settings file missing?)");
        f->entry = lean::ReadEntryLean(f->path, f->model.Zip.Password);
        if (f->entry.isEmpty())
            qFatal("the benchmark's proposal file could not be read back");
    }
    return *f;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(1000)->Arg(100000);
    if (qEnvironmentVariableIsSet("OFERTIS_BENCH_LARGE"))
        b->Arg(1000000);
    b->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

void Count(benchmark::State& state, qsizetype bytes)
{
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetComplexityN(state.range(0));
}

void BM_GetJSON(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(f.model.GetJSON());
    Count(state, f.json.size() * 2);
}
BENCHMARK(BM_GetJSON)->Apply(Sizes);

void BM_CarregarClasseJSON(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    Model model;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.CarregarClasseJSON(f.json));
    Count(state, f.json.size() * 2);
}
BENCHMARK(BM_CarregarClasseJSON)->Apply(Sizes);

// Qt's parser on the same text given as UTF-8 bytes (encoded beforehand):
// parsing only, nothing read out of the result.
void BM_QJsonDocument_fromJson(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    const QByteArray utf8 = f.json.toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(utf8));
    Count(state, f.json.size() * 2);
}
BENCHMARK(BM_QJsonDocument_fromJson)->Apply(Sizes);

// Qt's parser doing the whole of CarregarClasseJSON's work: the text encoded
// as UTF-8, parsed, and every member read into a model.
void BM_QJsonDocument_fromJsonIntoModel(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    Model model;
    for (auto _ : state) {
        const QJsonObject root = QJsonDocument::fromJson(f.json.toUtf8()).object();
        model.Versao = root.value(QLatin1String("Versao")).toInt();
        model.SubVersao = root.value(QLatin1String("SubVersao")).toInt();
        model.CodEntidade = root.value(QLatin1String("CodEntidade")).toInt();
        model.Exercicio = root.value(QLatin1String("Exercicio")).toInt();
        model.CodLicitacao = root.value(QLatin1String("CodLicitacao")).toInt();
        model.CodTipoLicitacao = root.value(QLatin1String("CodTipoLicitacao")).toInt();
        model.DescricaoEntidade = root.value(QLatin1String("DescricaoEntidade")).toString();
        model.DescricaoTipoLicitacao =
            root.value(QLatin1String("DescricaoTipoLicitacao")).toString();
        model.DocumentoFornecedor = root.value(QLatin1String("DocumentoFornecedor")).toString();
        model.NomeFornecedor = root.value(QLatin1String("NomeFornecedor")).toString();
        model.Respostas.Clear();
        const QJsonArray respostas = root.value(QLatin1String("respostas")).toArray();
        model.Respostas.Reserve(int(respostas.size()));
        for (const QJsonValue& value : respostas) {
            const QJsonObject o = value.toObject();
            TvxLicitacaoTecnicaProposta_Questao q;
            q.CodFator = o.value(QLatin1String("CodFator")).toInt();
            q.CodQuestao = o.value(QLatin1String("CodQuestao")).toInt();
            q.DescricaoFator = o.value(QLatin1String("DescricaoFator")).toString();
            q.DescricaoQuestao = o.value(QLatin1String("DescricaoQuestao")).toString();
            q.PontuacaoMaxima = o.value(QLatin1String("PontuacaoMaxima")).toInt();
            q.PontuacaoFornecedor = o.value(QLatin1String("PontuacaoFornecedor")).toInt();
            model.Respostas.Add(q);
        }
        benchmark::DoNotOptimize(model.Respostas.Count());
    }
    Count(state, f.json.size() * 2);
}
BENCHMARK(BM_QJsonDocument_fromJsonIntoModel)->Apply(Sizes);

void BM_SalvarArquivoJSON(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    const QString path = Folder().filePath(QStringLiteral("salvar%1.Ofertis").arg(state.range(0)));
    for (auto _ : state) {
        if (!f.model.SalvarArquivoJSON(path))
            state.SkipWithError("SalvarArquivoJSON failed");
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_SalvarArquivoJSON)->Apply(Sizes);

void BM_AbrirArquivoJSON(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    Model model;
    for (auto _ : state) {
        if (!model.AbrirArquivoJSON(f.path))
            state.SkipWithError("AbrirArquivoJSON failed");
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_AbrirArquivoJSON)->Apply(Sizes);

// The same entry read with QuaZip alone (no checks beyond QuaZip's own), then
// decoded and parsed as AbrirArquivoJSON does.
void BM_QuaZipAloneAndParse(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    Model model;
    const QByteArray password = model.Zip.Password;
    for (auto _ : state) {
        QuaZip zip(f.path);
        zip.open(QuaZip::mdUnzip);
        zip.setCurrentFile(QStringLiteral("proposta.txt"), QuaZip::csInsensitive);
        QuaZipFile entry(&zip);
        entry.open(QIODevice::ReadOnly, password.constData());
        const QByteArray bytes = entry.readAll();
        entry.close();
        zip.close();
        if (!model.CarregarClasseJSON(QString::fromUtf8(bytes)))
            state.SkipWithError("parse failed");
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_QuaZipAloneAndParse)->Apply(Sizes);

// The save's floor: the same entry bytes deflated, encrypted and written with
// zlib and the cipher alone.
void BM_SaveFloor(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    const QString path = Folder().filePath(QStringLiteral("floor%1.Ofertis").arg(state.range(0)));
    for (auto _ : state) {
        if (!lean::WriteEntryLean(path, f.entry, f.model.Zip.Password))
            state.SkipWithError("the lean write failed");
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_SaveFloor)->Apply(Sizes);

// Runs a program found on PATH with its output discarded: its wall time in
// seconds, or a negative value when it could not run or failed.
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

// Info-ZIP's unzip reading the same entry to nowhere, the whole process: what
// the open is compared with.
void BM_UnzipProcess(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    const QByteArray password = f.model.Zip.Password;
    for (auto _ : state) {
        const double seconds = RunTool({"unzip", "-p", "-P", password, QFile::encodeName(f.path)});
        if (seconds < 0) {
            state.SkipWithError("unzip could not read the file (not installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_UnzipProcess)->Apply(Sizes)->UseManualTime();

// Info-ZIP's zip at level 1 with the same password over the same entry, the
// whole process: what the save is compared with.
void BM_ZipProcess(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    const QString entry = Folder().filePath(QStringLiteral("proposta.txt"));
    const QString archive = Folder().filePath(QStringLiteral("zip%1.zip").arg(state.range(0)));
    QFile file(entry);
    if (!file.open(QIODevice::WriteOnly) || file.write(f.entry) != f.entry.size()) {
        state.SkipWithError("the entry could not be written");
        return;
    }
    file.close();
    const QByteArray password = f.model.Zip.Password;
    for (auto _ : state) {
        QFile::remove(archive); // zip adds to an existing archive
        const double seconds = RunTool({"zip", "-q", "-j", "-1", "-P", password,
                                        QFile::encodeName(archive), QFile::encodeName(entry)});
        if (seconds < 0) {
            state.SkipWithError("zip could not write the archive (not installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_ZipProcess)->Apply(Sizes)->UseManualTime();

#ifdef OFERTIS_HAVE_SIMDJSON
// The open's floor (see lean::OpenLean).
void BM_OpenFloor(benchmark::State& state)
{
    Fixture& f = FixtureFor(int(state.range(0)));
    Model model;
    const QByteArray password = model.Zip.Password;
    simdjson::dom::parser parser;
    for (auto _ : state) {
        if (!lean::OpenLean(f.path, password, parser, model)) {
            state.SkipWithError("the lean read failed");
            break;
        }
        benchmark::DoNotOptimize(model.Respostas.Count());
    }
    Count(state, f.json.size());
}
BENCHMARK(BM_OpenFloor)->Apply(Sizes);
#endif

} // namespace

BENCHMARK_MAIN();
