// The printed proposal: building the document and rendering it to PDF at
// 100, 10,000 and 100,000 questions, with the PDF's size and page count.
// Goal: 10,000 questions in under 5 s and under 2 MB.
//
// Run: build/test/bin/bench_report (counters: bytes = PDF size, pages).

#include "GuiBenchMain.h"
#include "Proposals.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "report/ReportPdf.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFactors = 12;

// A proposal of `questions` questions over 12 factors, texts of one to three
// printed lines as in real questionnaires.
ProposalReport::Document Proposal(int questions)
{
    TvxLicitacaoTecnicaProposta proposta;
    Tender tender;
    tender.codTipoLicitacao = 0;
    tender.modalidade = QStringLiteral("Concorrência - Técnica e Preço");
    FillTender(proposta, tender);
    proposta.DocumentoFornecedor = QStringLiteral("11.222.333/0001-81");
    proposta.NomeFornecedor = QStringLiteral("Construtora Exemplo Ltda.");
    const int perFactor = (questions + kFactors - 1) / kFactors;
    proposta.Respostas.Reserve(questions);
    for (int i = 0; i < questions; ++i) {
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = i / perFactor + 1;
        q.CodQuestao = i % perFactor + 1;
        q.DescricaoFator = QStringLiteral("Qualificação técnica, fator %1").arg(q.CodFator);
        q.DescricaoQuestao =
            i % 4 == 0
                ? QStringLiteral("Comprovação de experiência anterior na execução de serviços de "
                                 "natureza e complexidade semelhantes, por meio de atestados "
                                 "emitidos por pessoa jurídica de direito público ou privado, "
                                 "item %1.")
                      .arg(i)
                : QStringLiteral("Corpo técnico com engenheiros habilitados, item %1").arg(i);
        q.PontuacaoMaxima = 10 + i % 7;
        q.PontuacaoFornecedor = i % 11;
        proposta.Respostas.Add(q);
    }
    ProposalReport::Document document = ProposalReport::FromModel(proposta);
    document.fileName = QStringLiteral("proposta.Ofertis");
    document.sha256 = QStringLiteral("0123456789abcdef").repeated(4);
    return document;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The export to a file: layout, pages, the temporary file renamed into place.
void BM_ExportPdf(benchmark::State& state)
{
    const int questions = static_cast<int>(state.range(0));
    const ProposalReport::Document source = Proposal(questions);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("proposta.pdf"));
    for (auto _ : state) {
        if (!ProposalReport::WritePdf(source, path))
            state.SkipWithError("the PDF was not written");
    }
    QFile file(path);
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ExportPdf)->Apply(Sizes)->Iterations(1);

// The rendering alone, in memory, with the page count.
void BM_RenderPdf(benchmark::State& state)
{
    const ProposalReport::Document source = Proposal(static_cast<int>(state.range(0)));
    QByteArray bytes;
    int pages = 0;
    for (auto _ : state)
        bytes = ProposalReport::PdfBytes(source, &pages);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["pages"] = pages;
}
BENCHMARK(BM_RenderPdf)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks<QGuiApplication>(argc, argv);
}
