// The main window with proposals of 100, 10,000 and 100,000 questions
// (1,000,000 too with OFERTIS_BENCH_LARGE set): opening a file and showing it
// (read, version gate, fill of the answers table, grouping, expanding, first
// paint, offscreen), each bulk action followed by the repaint, the undo and
// redo of one, and a save (copy into the model and write). Goals: 10,000
// questions shown in under 1 s, each bulk action (and its undo or redo) on
// 10,000 rows under 200 ms and on 1,000,000 under 1 s, costs linear in the
// questions.
//
// From start to first paint, beside the open's floor on the same file: a
// fresh window opening the file in this process, and the whole program
// started as `ofertis FILE` would be, in a child process whose peak resident
// memory is reported above the empty window's, per byte of the JSON entry,
// beside the floor run the same way in a child process.
// OFERTIS_BENCH_DIR names a folder that keeps the proposal files.

#include "GuiBenchMain.h"
#include "LeanProposal.h"
#include "Proposals.h"
#include "app/Application.h"
#include "app/FileDialog.h"
#include "app/MaskEdit.h"
#include "app/Ufrmprincipal.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/MessageBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

constexpr int kFactors = 12;

// A proposal file of `questions` questions, written once per size.
QString ProposalFile(int questions)
{
    static QTemporaryDir folder;
    static std::map<int, QString> written;
    if (const auto it = written.find(questions); it != written.end())
        return it->second;

    const QString text = QStringLiteral(
        "Comprovação de experiência anterior na execução de serviços de natureza e "
        "complexidade semelhantes, por meio de atestados emitidos por pessoa jurídica");
    TvxLicitacaoTecnicaProposta proposta;
    Tender tender;
    tender.modalidade = QStringLiteral("Concorrência");
    FillTender(proposta, tender);
    proposta.Respostas.Reserve(questions);
    for (int i = 0; i < questions; ++i) {
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = i % kFactors + 1;
        q.CodQuestao = i + 1;
        q.DescricaoFator = QStringLiteral("Critério de avaliação %1").arg(q.CodFator);
        q.DescricaoQuestao = text.left(40 + i % 120);
        q.PontuacaoMaxima = 10 + i % 7;
        q.PontuacaoFornecedor = i % 5;
        proposta.Respostas.Add(q);
    }
    const QString kept = qEnvironmentVariable("OFERTIS_BENCH_DIR");
    const QString name = QStringLiteral("proposta-%1.Ofertis").arg(questions);
    const QString path = kept.isEmpty() ? folder.filePath(name) : kept + QLatin1Char('/') + name;
    if (!proposta.SalvarArquivoJSON(path))
        qFatal("could not write %s", qPrintable(path));
    written[questions] = path;
    return path;
}

// The window, shown offscreen, with its dialogs answered: the file dialog
// with the proposal's path, every question with Yes.
class Window
{
public:
    explicit Window(int questions) : path_(ProposalFile(questions))
    {
        FileDialog::SetHandler([this](const FileDialog::OpenRequest&) { return path_; });
        MessageBox::SetHandler([](const MessageBox::Box& box) {
            return (box.flags & MessageBox::ButtonMask) == MessageBox::YesNo
                       ? int(MessageBox::IdYes)
                       : int(MessageBox::IdOk);
        });
        form_ = std::make_unique<TfrmPrincipal>();
        form_->show();
    }
    ~Window()
    {
        form_.reset();
        FileDialog::SetHandler({});
        MessageBox::SetHandler({});
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Trigger(const char* action)
    {
        form_->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    void Paint() { benchmark::DoNotOptimize(form_->grab()); }

    // A supplier that passes the save's checks.
    void Identify()
    {
        form_->findChild<MaskEdit*>(QStringLiteral("edtDocumento"))
            ->PlaceText(QStringLiteral("11.222.333/0001-81"));
        form_->findChild<QLineEdit*>(QStringLiteral("edtNomeFornecedor"))
            ->setText(QStringLiteral("Construtora Horizonte Ltda"));
    }
    void EnableSave()
    {
        form_->findChild<QAction*>(QStringLiteral("acArquivoSalvar"))->setEnabled(true);
    }

private:
    QString path_;
    std::unique_ptr<TfrmPrincipal> form_;
};

bool Large()
{
    return qEnvironmentVariableIsSet("OFERTIS_BENCH_LARGE");
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(100)->Arg(10000)->Arg(100000);
    if (Large())
        benchmark->Arg(1000000);
    benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

// The sizes compared with the floor.
void LargeSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(100000);
    if (Large())
        benchmark->Arg(1000000);
    benchmark->Unit(benchmark::kMillisecond);
}

#ifdef OFERTIS_HAVE_SIMDJSON
// The open's floor on the window's own file (see lean::OpenLean).
void BM_OpenFloor(benchmark::State& state)
{
    const QString path = ProposalFile(static_cast<int>(state.range(0)));
    TvxLicitacaoTecnicaProposta model;
    const QByteArray password = model.Zip.Password;
    simdjson::dom::parser parser;
    for (auto _ : state) {
        if (!lean::OpenLean(path, password, parser, model)) {
            state.SkipWithError("the lean read failed");
            break;
        }
        benchmark::DoNotOptimize(model.Respostas.Count());
    }
}
BENCHMARK(BM_OpenFloor)->Apply(LargeSizes);
#endif

// A fresh window, shown, opening the file as the command line does, and
// painted; closing it is not timed.
void BM_StartToPaint(benchmark::State& state)
{
    const QString path = ProposalFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<TfrmPrincipal>();
        form->show();
        form->AbrirArquivo(path);
        benchmark::DoNotOptimize(form->grab());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToPaint)->Apply(LargeSizes);

// Runs this program as a child that starts the window, opens `path` (none:
// the empty window), paints and ends; with `mode` "--floor-child", one that
// does the open's floor on `path` alone. The wall time from its start to the
// paint (or the floor's end), and its peak resident memory then, in bytes.
std::pair<double, double> RunChild(const QString& path,
                                   const QString& mode = QStringLiteral("--start-child"))
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    const auto start = std::chrono::steady_clock::now();
    child.start(QCoreApplication::applicationFilePath(), {mode, path});
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(-1))
            qFatal("the child window failed");
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double peak = child.readLine().trimmed().toDouble();
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        qFatal("the child window failed");
    return {elapsed.count(), peak};
}

// The peak resident memory of this process so far (VmHWM), in bytes.
double PeakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() * 1024;
    }
    return 0;
}

void BM_ProcessStartToPaint(benchmark::State& state)
{
    const QString path = ProposalFile(static_cast<int>(state.range(0)));
    const double json =
        double(lean::ReadEntryLean(path, TvxLicitacaoTecnicaProposta().Zip.Password).size());
    const auto [emptySeconds, empty] = RunChild(QString());
    double peak = 0;
    for (auto _ : state) {
        const auto [seconds, rss] = RunChild(path);
        state.SetIterationTime(seconds);
        peak = std::max(peak, rss);
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["json_MiB"] = json / kMiB;
    state.counters["empty_MiB"] = empty / kMiB;
    state.counters["empty_ms"] = emptySeconds * 1000; // the empty window's own start
    state.counters["peak_MiB"] = peak / kMiB;
    state.counters["rss_per_json"] = (peak - empty) / json;
}
BENCHMARK(BM_ProcessStartToPaint)->Apply(LargeSizes)->UseManualTime()->Iterations(3);

#ifdef OFERTIS_HAVE_SIMDJSON
// The open's floor in a child process of its own, from its start: what the
// program's start is compared with, first touches of fresh memory included.
void BM_ProcessFloor(benchmark::State& state)
{
    const QString path = ProposalFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(RunChild(path, QStringLiteral("--floor-child")).first);
}
BENCHMARK(BM_ProcessFloor)->Apply(LargeSizes)->UseManualTime()->Iterations(3);

// The child of BM_ProcessFloor.
int FloorChild(const char* path)
{
    TvxLicitacaoTecnicaProposta model;
    simdjson::dom::parser parser;
    if (!lean::OpenLean(QString::fromLocal8Bit(path), model.Zip.Password, parser, model))
        return 1;
    std::printf("%.0f\n", PeakResident());
    std::fflush(stdout);
    return 0;
}
#endif

void BM_OpenAndShow(benchmark::State& state)
{
    Window window(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        window.Trigger("acArquivoAbrir");
        window.Paint();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenAndShow)->Apply(Sizes);

void BM_CopyMaxima(benchmark::State& state)
{
    Window window(static_cast<int>(state.range(0)));
    window.Trigger("acArquivoAbrir");
    window.Paint();
    for (auto _ : state) {
        window.Trigger("acCopiarPtMaxParaFornecedor");
        window.Paint();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CopyMaxima)->Apply(Sizes);

void BM_ZeroAll(benchmark::State& state)
{
    Window window(static_cast<int>(state.range(0)));
    window.Trigger("acArquivoAbrir");
    window.Paint();
    for (auto _ : state) {
        window.Trigger("acZerarTodoFornecedor");
        window.Paint();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ZeroAll)->Apply(Sizes);

// Undoing and redoing the copy of the maxima, which changed every score,
// each followed by the repaint.
void BM_UndoRedoCopyMaxima(benchmark::State& state)
{
    Window window(static_cast<int>(state.range(0)));
    window.Trigger("acArquivoAbrir");
    window.Trigger("acCopiarPtMaxParaFornecedor");
    window.Paint();
    for (auto _ : state) {
        window.Trigger("acEditarDesfazer");
        window.Paint();
        window.Trigger("acEditarRefazer");
        window.Paint();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UndoRedoCopyMaxima)->Apply(Sizes);

void BM_Save(benchmark::State& state)
{
    Window window(static_cast<int>(state.range(0)));
    window.Trigger("acArquivoAbrir");
    window.Identify();
    window.Paint();
    for (auto _ : state) {
        window.EnableSave();
        window.Trigger("acArquivoSalvar");
        window.Paint();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Save)->Apply(Sizes);

// The child of BM_ProcessStartToPaint.
int StartChild(int argc, char** argv, const char* path)
{
    Application application(argc, argv);
    MessageBox::SetHandler(
        [](const MessageBox::Box& box) -> int { qFatal("%s", qPrintable(box.text)); });
    TfrmPrincipal form;
    form.show();
    if (*path)
        form.AbrirArquivo(QString::fromLocal8Bit(path));
    benchmark::DoNotOptimize(form.grab());
    std::printf("%.0f\n", PeakResident());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--start-child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return StartChild(argc, argv, argv[2]);
    }
#ifdef OFERTIS_HAVE_SIMDJSON
    if (argc == 3 && std::strcmp(argv[1], "--floor-child") == 0)
        return FloorChild(argv[2]);
#endif
    return RunGuiBenchmarks<Application>(argc, argv);
}
