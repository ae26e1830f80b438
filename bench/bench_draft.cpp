// A draft of 10,000 and 100,000 questions: what the window's thread does when
// a draft is due (the scores read from the answers table and the draft's
// bytes made), and what the writer's thread does (the file written through a
// temporary and synced), each with the draft's size in bytes. Goal: the
// window's part within a frame (16 ms) at 100,000 questions; the write, which
// may take longer, never on the window's thread.

#include "data/MemTable.h"
#include "draft/AnswerScores.h"
#include "draft/Draft.h"
#include "draft/DraftStore.h"
#include "model/AnswersTable.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// An answers table of `questions` rows over 12 factors, scores 0 to 4.
void Fill(MemTable& table, int questions)
{
    AnswersTable::DefineFields(table);
    table.Open();
    table.Reserve(questions);
    AnswersTable::Fields fields(table);
    for (int i = 0; i < questions; ++i) {
        TvxLicitacaoTecnicaProposta_Questao q;
        q.CodFator = i % 12 + 1;
        q.CodQuestao = i + 1;
        q.DescricaoFator = QStringLiteral("Critério de avaliação %1").arg(q.CodFator);
        q.DescricaoQuestao = QStringLiteral("Comprovação de experiência anterior");
        q.PontuacaoMaxima = 10;
        q.PontuacaoFornecedor = i % 5;
        table.Append();
        fields.Store(q);
        table.Post();
    }
}

Draft Header()
{
    Draft draft;
    draft.file = QStringLiteral("/home/fornecedor/Licitações/proposta.Ofertis");
    draft.fileSize = 1 << 20;
    draft.fileModifiedNs = 1765000000123456789;
    draft.fileSha256 = QByteArray(32, '\x5a');
    draft.written = QDateTime::currentDateTimeUtc();
    draft.documentType = QStringLiteral("CNPJ");
    draft.document = QStringLiteral("11.222.333/0001-81");
    draft.name = QStringLiteral("Oficina Ávila & Filhos Ltda");
    return draft;
}

// The draft of an answers table of `questions` rows, as the writer gets it.
QByteArray DraftBytes(int questions)
{
    MemTable table;
    Fill(table, questions);
    Draft draft = Header();
    draft.scores = AnswerScores(table);
    return DraftFormat::Write(draft);
}

// The window's part: scores from the table, the draft's bytes.
void BM_DraftSnapshot(benchmark::State& state)
{
    MemTable table;
    Fill(table, int(state.range(0)));
    qsizetype bytes = 0;
    for (auto _ : state) {
        Draft draft = Header();
        draft.scores = AnswerScores(table);
        const QByteArray written = DraftFormat::Write(draft);
        bytes = written.size();
        benchmark::DoNotOptimize(written.constData());
    }
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The writer's part: the bytes put on disk whole, synced.
void BM_DraftWrite(benchmark::State& state)
{
    const QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QByteArray bytes = DraftBytes(int(state.range(0)));
    for (auto _ : state) {
        FileError error;
        if (!DraftStore::Write(Header().file, bytes, &error)) {
            state.SkipWithError(qPrintable(error.Message()));
            break;
        }
    }
    state.counters["bytes"] = double(bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Reading it back, as an open that finds a draft does.
void BM_DraftRead(benchmark::State& state)
{
    const QByteArray bytes = DraftBytes(int(state.range(0)));
    for (auto _ : state) {
        QString error;
        benchmark::DoNotOptimize(DraftFormat::Read(bytes, &error));
    }
    state.counters["bytes"] = double(bytes.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_DraftSnapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DraftRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
