/*
 * Times TvxTextFile on files it writes into a temporary folder: reading lines of 80 and 3,000
 * characters, writing 80-character lines, counting lines, and splitting one semicolon-separated
 * line into fields. Each benchmark takes the number of lines from its argument and reports items,
 * and for reads bytes, per second.
 */
#include "util/Uvxtextfile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A file of `lines` lines of `width` characters, accents included, CR LF ended.
QString MakeFile(const QTemporaryDir& dir, int lines, int width)
{
    const QString path = dir.filePath(QStringLiteral("bench.txt"));
    TvxTextFile file(path, QStringLiteral("w"));
    QString line = QStringLiteral("Proposta técnica; ação nº ");
    // Pads the line to width − 1 characters, so with the '\r' it has exactly width; the accented
    // prefix counts one character per letter.
    while (line.size() < width - 1)
        line += QLatin1Char('x');
    line += QLatin1Char('\r');
    for (int i = 0; i < lines; ++i)
        file.WriteLn(line, true);
    return path;
}

void ReadLines(benchmark::State& state, int width)
{
    QTemporaryDir dir;
    const int lines = static_cast<int>(state.range(0));
    const QString path = MakeFile(dir, lines, width);
    for (auto _ : state) {
        // Opened again on each iteration, so every pass reads the file from its first line.
        TvxTextFile file(path, QStringLiteral("r"));
        while (!file.Eof())
            benchmark::DoNotOptimize(file.ReadLn());
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.SetBytesProcessed(state.iterations() * lines * (width + 1));
}

void BM_ReadLn80(benchmark::State& state)
{
    ReadLines(state, 80);
}

void BM_ReadLn3000(benchmark::State& state)
{
    ReadLines(state, 3000);
}

void BM_WriteLn80(benchmark::State& state)
{
    QTemporaryDir dir;
    const int lines = static_cast<int>(state.range(0));
    const QString line(79, QLatin1Char('x'));
    for (auto _ : state) {
        TvxTextFile file(dir.filePath(QStringLiteral("out.txt")), QStringLiteral("w"));
        for (int i = 0; i < lines; ++i)
            file.WriteLn(line, true);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_GetLineNumbers(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = MakeFile(dir, static_cast<int>(state.range(0)), 80);
    // Opened once outside the loop, so every iteration counts lines on the same open file.
    TvxTextFile file(path, QStringLiteral("r"));
    for (auto _ : state)
        benchmark::DoNotOptimize(file.GetLineNumbers());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GetFieldValueFromFile(benchmark::State& state)
{
    const QString line = QStringLiteral("001;Fator técnico;Questão;10,5;;fim");
    for (auto _ : state) {
        // Copied on each pass because the loop ends only once the calls have emptied rest; the
        // empty field between ";;" is taken too.
        QString rest = line;
        while (!rest.isEmpty())
            benchmark::DoNotOptimize(TvxTextFile::GetFieldValueFromFile(rest, ';'));
    }
}

} // namespace

// Multiplier 10 over 10 to 100,000 gives five sizes: 10, 100, 1,000, 10,000 and 100,000 lines.
BENCHMARK(BM_ReadLn80)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_ReadLn3000)->RangeMultiplier(10)->Range(10, 10000);
BENCHMARK(BM_WriteLn80)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_GetLineNumbers)->RangeMultiplier(10)->Range(10, 100000);
BENCHMARK(BM_GetFieldValueFromFile);

BENCHMARK_MAIN();
