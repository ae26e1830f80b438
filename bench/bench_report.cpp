// The printed proposal: building the document and rendering it to PDF at
// 100, 10,000 and 100,000 questions, with the PDF's size and page count, and
// the records of texts at the proposal's 65,536-character cap: an entity's
// and a supplier's name, 600 questions (some 8,500 pages, under the page
// limit) and 2,900 questions (over 40,000 pages: refused).
// Goal: 10,000 questions in under 5 s and under 2 MB; the record's time and
// memory bounded whatever its texts' length.
//
// Run: build/test/bin/bench_report (counters: bytes = PDF size, pages,
// peak_MiB = the resident memory the export added at its peak, memory the
// process held already and reused not counted; refused = 1 when the record
// was refused for its size, with the reason as the label).

#include "GuiBenchMain.h"
#include "Proposals.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "report/ReportPdf.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFactors = 12;
constexpr double kMiB = 1024.0 * 1024.0;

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

// A text of exactly 65,536 characters in words, each text its own.
QString CapText(int seed)
{
    static const QStringList words = {
        QStringLiteral("critério"),   QStringLiteral("avaliação"), QStringLiteral("proposta"),
        QStringLiteral("técnica"),    QStringLiteral("execução"),  QStringLiteral("serviço"),
        QStringLiteral("engenharia"), QStringLiteral("atestado"),
    };
    QString text;
    text.reserve(65536 + 16);
    for (quint32 i = quint32(seed); text.size() < 65536; i = i * 1103515245u + 12345u)
        text += words[qsizetype((i >> 16) % quint32(words.size()))] + QLatin1Char(' ');
    text.truncate(65536);
    return text;
}

// The proposal of `questions` questions of 65,536 characters each.
ProposalReport::Document LongQuestions(int questions)
{
    ProposalReport::Document document = Proposal(0);
    std::vector<ProposalReport::Question> list;
    for (int i = 0; i < questions; ++i) {
        ProposalReport::Question q;
        q.CodFator = i / 100 + 1;
        q.CodQuestao = i % 100 + 1;
        q.DescricaoFator = QStringLiteral("Fator %1").arg(q.CodFator);
        q.DescricaoQuestao = CapText(i);
        q.PontuacaoMaxima = 10;
        q.PontuacaoFornecedor = i % 11;
        list.push_back(std::move(q));
    }
    ProposalReport::SetQuestions(document, list);
    return document;
}

// The resident memory now, and its peak since ResetPeak, in bytes (Linux).
double Resident(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toDouble() * 1024;
    }
    return 0;
}

void ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Exports `source` to a file once per iteration, with the file's size, the
// memory the export added at its peak, and whether it was refused.
void Export(benchmark::State& state, const ProposalReport::Document& source)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("proposta.pdf"));
    double peak = 0;
    bool refused = false;
    for (auto _ : state) {
        const double before = Resident("VmRSS:");
        ResetPeak();
        QString error;
        if (!ProposalReport::WritePdf(source, path, &error)) {
            refused = true;
            state.SetLabel(error.toStdString());
        }
        peak = std::max(peak, Resident("VmHWM:") - before);
    }
    QFile file(path);
    state.counters["bytes"] = static_cast<double>(file.size());
    state.counters["pages"] = refused ? 0 : ProposalReport::Geometry(source).pages;
    state.counters["peak_MiB"] = peak / kMiB;
    state.counters["refused"] = refused;
}

// The export to a file: layout, pages, the file put into place.
void BM_ExportPdf(benchmark::State& state)
{
    Export(state, Proposal(static_cast<int>(state.range(0))));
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

// A supplier's name and an entity's of 65,536 characters each, printed whole.
void BM_ExportLongNames(benchmark::State& state)
{
    ProposalReport::Document source = Proposal(100);
    source.entity = CapText(1);
    source.supplierName = CapText(2);
    Export(state, source);
}
BENCHMARK(BM_ExportLongNames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// 2,900 questions of 65,536 characters: tens of thousands of pages.
void BM_ExportLongQuestions(benchmark::State& state)
{
    Export(state, LongQuestions(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ExportLongQuestions)
    ->Arg(600)
    ->Arg(2900)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks<QGuiApplication>(argc, argv);
}
