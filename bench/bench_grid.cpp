// The answers grid at 100, 10,000 and 100,000 questions: filling the table
// and showing the grid (rebuild, grouping, layout and first paint,
// offscreen), a bulk change of every score followed by the repaint, and the
// grid's model regrouping the table without a widget.

#include "GuiBenchMain.h"
#include "app/AnswersGrid.h"
#include "app/Application.h"
#include "data/DataSource.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"

#include <QPixmap>

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kFactors = 12;
const QString kSumFormat = QStringLiteral("#####");

// Fills the table as opening a proposal does.
void FillTable(MemTable& table, int questions)
{
    const QString text = QStringLiteral(
        "Comprovação de experiência anterior na execução de serviços de natureza e "
        "complexidade semelhantes, por meio de atestados emitidos por pessoa jurídica");
    table.Close();
    table.Open();
    table.DisableControls();
    MemField codFator = table.FieldByName(QLatin1String(AnswersTable::CODFATOR));
    MemField descricaoFator = table.FieldByName(QLatin1String(AnswersTable::DESCRICAOFATOR));
    MemField numero = table.FieldByName(QLatin1String(AnswersTable::NUMEROQUESTAO));
    MemField questao = table.FieldByName(QLatin1String(AnswersTable::QUESTAO));
    MemField maxima = table.FieldByName(QLatin1String(AnswersTable::PONTUACAOMAXIMA));
    MemField fornecedor = table.FieldByName(QLatin1String(AnswersTable::PONTOFORNECEDOR));
    MemField fatorDesc = table.FieldByName(QLatin1String(AnswersTable::FATORDESC));
    // As the window fills it: a factor's rows share its texts.
    std::vector<QString> descricoes;
    std::vector<QString> fatores;
    for (int fator = 1; fator <= kFactors; ++fator) {
        descricoes.push_back(QStringLiteral("Critério de avaliação %1").arg(fator));
        fatores.push_back(QStringLiteral("%1) %2").arg(fator).arg(descricoes.back()));
    }
    for (int i = 0; i < questions; ++i) {
        const int fator = i % kFactors + 1;
        const QString& descricao = descricoes[static_cast<size_t>(fator - 1)];
        const QString pergunta = text.left(40 + i % 120);
        table.Append();
        codFator.SetAsInteger(fator);
        descricaoFator.SetAsString(descricao);
        numero.SetAsInteger(i + 1);
        questao.SetAsString(pergunta);
        maxima.SetAsInteger(10 + i % 7);
        fornecedor.SetAsInteger(i % 5);
        fatorDesc.SetAsString(fatores[static_cast<size_t>(fator - 1)]);
        table.Post();
    }
    table.First();
    table.EnableControls();
}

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
        FillTable(table, questions);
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

// The grid's model alone, without a widget: grouping and summing the table
// as a fill does.
void BM_ModelRebuild(benchmark::State& state)
{
    MemTable table;
    AnswersTable::DefineFields(table);
    FillTable(table, static_cast<int>(state.range(0)));
    GridLayout layout;
    for (const char* field : {AnswersTable::FATORDESC, AnswersTable::QUESTAODESC,
                              AnswersTable::PONTUACAOMAXIMA, AnswersTable::PONTOFORNECEDOR}) {
        GridLayout::Column& column = layout.Columns.emplace_back();
        column.FieldName = QLatin1String(field);
    }
    layout.GroupedColumn = 0;
    layout.GroupSums = {{2, kSumFormat, QString()}, {3, kSumFormat, QString()}};
    layout.FooterSums = layout.GroupSums;
    GridModel model(&table, layout);
    for (auto _ : state) {
        model.Rebuild();
        benchmark::DoNotOptimize(model.FooterSummaryText(4));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ModelRebuild)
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
    return RunGuiBenchmarks<Application>(argc, argv);
}
