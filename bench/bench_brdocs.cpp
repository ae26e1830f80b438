/*
 * Times single calls, with Google Benchmark, to the number-to-text and text-to-number conversions,
 * rounding, CPF/CNPJ formatting and validation, and string capitalizing and conversion. Most
 * benchmarks build their input once, outside the timed loop, so only the call itself is measured.
 */
#include "brdocs/Uvxfuncoesproposta.h"
#include "brdocs/Uvxstring.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "rtl/Conversions.h"

#include <benchmark/benchmark.h>

// The document checks and the number text they rest on: the time of one call.

static void BM_FloatToStr(benchmark::State& state)
{
    const double values[] = {12345678909.0, 2.345, 0.285, 1.5e20, 0.00005, 11222333000181.0};
    // The index cycles through the six values with i++ % 6, so each iteration converts the next
    // one; the seventh iteration uses 12345678909.0 again.
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FloatToStr(values[i++ % 6]));
}
BENCHMARK(BM_FloatToStr);

static void BM_StrToFloat(benchmark::State& state)
{
    const QString text = QStringLiteral("11222333000181");
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToFloat(text));
}
BENCHMARK(BM_StrToFloat);

static void BM_RoundTo(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Round_To(2.345, 2));
}
BENCHMARK(BM_RoundTo);

static void BM_FormatarCpfCnpj(benchmark::State& state)
{
    const QString text = QStringLiteral("11222333000181");
    for (auto _ : state)
        benchmark::DoNotOptimize(Formatar_CPF_CNPJ(text));
}
BENCHMARK(BM_FormatarCpfCnpj);

static void BM_ValidarCpf(benchmark::State& state)
{
    TvxValidacaoCpf check(false);
    const QString text = QStringLiteral("123.456.789-09");
    for (auto _ : state)
        benchmark::DoNotOptimize(check.Validar(text));
}
BENCHMARK(BM_ValidarCpf);

static void BM_ValidarCnpj(benchmark::State& state)
{
    TvxValidacaoCnpj check(false);
    const QString text = QStringLiteral("11.222.333/0001-81");
    for (auto _ : state)
        benchmark::DoNotOptimize(check.Validar(text));
}
BENCHMARK(BM_ValidarCnpj);

static void BM_Capitalize(benchmark::State& state)
{
    const TvxString name(QString::fromUtf8("MARIA DA CONCEIÇÃO DE SOUZA PARA O POVO DO BRASIL"));
    for (auto _ : state)
        benchmark::DoNotOptimize(name.Capitalize());
}
BENCHMARK(BM_Capitalize);

static void BM_CString(benchmark::State& state)
{
    // Unlike BM_Capitalize, the string is built inside the loop, so each iteration also times its
    // construction from UTF-8.
    for (auto _ : state) {
        TvxString text(QString::fromUtf8("Licitação técnica nº 12/2024 – Prefeitura"));
        benchmark::DoNotOptimize(text.CString());
    }
}
BENCHMARK(BM_CString);

// Supplies main, which parses the benchmark flags and runs every benchmark registered above.
BENCHMARK_MAIN();
