// The answers grid at 100, 10,000 and 100,000 questions: filling the table
// and showing the grid (rebuild, grouping, layout and first paint,
// offscreen), and a bulk change of every score followed by the repaint.

#include "app/Application.h"
#include "data/AnswersTable.h"
#include "data/DataSource.h"
#include "data/MemTable.h"
#include "grid/AnswersGrid.h"
#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridTableView.h"

#include <QPixmap>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kFactors = 12;

// The answers grid in a window of its own, as the main window holds it.
struct Grid
{
    Grid()
    {
        AnswersTable::DefineFields(table);
        source.SetDataSet(&table);
        grid.reset(AnswersGrid::Create(&source));
        grid->View()->ColumnByFieldName(QStringLiteral("FATORDESC"))->OnGetDisplayText =
            [](GridColumn* sender, const GridRecord& record, QString& text) {
                text = QStringLiteral("Fator ") + record.Values(sender->Index()).toString();
            };
        grid->resize(984, 420);
        grid->show();
    }

    MemField Field(const char* name) { return table.FieldByName(QLatin1String(name)); }

    // What opening a proposal does with the table and the grid.
    void Fill(int questions)
    {
        const QString text = QStringLiteral(
            "Comprovação de experiência anterior na execução de serviços de natureza e "
            "complexidade semelhantes, por meio de atestados emitidos por pessoa jurídica");
        table.Close();
        table.Open();
        table.DisableControls();
        MemField codFator = Field(AnswersTable::CODFATOR);
        MemField descricaoFator = Field(AnswersTable::DESCRICAOFATOR);
        MemField numero = Field(AnswersTable::NUMEROQUESTAO);
        MemField questao = Field(AnswersTable::QUESTAO);
        MemField maxima = Field(AnswersTable::PONTUACAOMAXIMA);
        MemField fornecedor = Field(AnswersTable::PONTOFORNECEDOR);
        MemField fatorDesc = Field(AnswersTable::FATORDESC);
        MemField questaoDesc = Field(AnswersTable::QUESTAODESC);
        for (int i = 0; i < questions; ++i) {
            const int fator = i % kFactors + 1;
            const QString descricao = QStringLiteral("Critério de avaliação %1").arg(fator);
            const QString pergunta = text.left(40 + i % 120);
            table.Append();
            codFator.SetAsInteger(fator);
            descricaoFator.SetAsString(descricao);
            numero.SetAsInteger(i + 1);
            questao.SetAsString(pergunta);
            maxima.SetAsInteger(10 + i % 7);
            fornecedor.SetAsInteger(i % 5);
            fatorDesc.SetAsString(QStringLiteral("%1) %2").arg(fator).arg(descricao));
            questaoDesc.SetAsString(
                QStringLiteral("%1.%2) %3").arg(fator).arg(i + 1).arg(pergunta));
            table.Post();
        }
        table.First();
        table.EnableControls();
        grid->View()->FullExpand();
    }

    // Every score set to the row's maximum, with the grid detached.
    void CopyMaxima()
    {
        MemField maxima = Field(AnswersTable::PONTUACAOMAXIMA);
        MemField fornecedor = Field(AnswersTable::PONTOFORNECEDOR);
        table.DisableControls();
        for (table.First(); !table.Eof(); table.Next()) {
            table.Edit();
            fornecedor.SetAsInteger(maxima.AsInteger());
            table.Post();
        }
        table.First();
        table.EnableControls();
    }

    void Paint() { benchmark::DoNotOptimize(grid->grab()); }

    MemTable table;
    DataSource source;
    std::unique_ptr<DataGrid> grid;
};

void BM_FillAndShow(benchmark::State& state)
{
    Grid grid;
    for (auto _ : state) {
        grid.Fill(static_cast<int>(state.range(0)));
        grid.Paint();
    }
    state.SetComplexityN(state.range(0));
    state.counters["questions"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FillAndShow)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_BulkChange(benchmark::State& state)
{
    Grid grid;
    grid.Fill(static_cast<int>(state.range(0)));
    grid.Paint();
    for (auto _ : state) {
        grid.CopyMaxima();
        grid.Paint();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BulkChange)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Moving to the next score and typing a value, posted row by row as the user
// does: the cost of one keystroke's worth of grid work.
void BM_PostOneRow(benchmark::State& state)
{
    Grid grid;
    grid.Fill(static_cast<int>(state.range(0)));
    grid.Paint();
    MemField fornecedor = grid.Field(AnswersTable::PONTOFORNECEDOR);
    int value = 0;
    for (auto _ : state) {
        grid.table.Edit();
        fornecedor.SetAsInteger(++value % 10);
        grid.table.Post();
        grid.grid->View()->viewport()->repaint();
    }
}
BENCHMARK(BM_PostOneRow)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
