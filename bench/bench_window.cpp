// The main window with proposals of 100, 10,000 and 100,000 questions:
// opening a file and showing it (read, version gate, fill of the answers
// table, grouping, expanding, first paint, offscreen), each bulk action
// followed by the repaint, and a save (copy into the model and write).
// Goals: 10,000 questions shown in under 1 s, each bulk action on 10,000
// rows under 200 ms, costs linear in the questions.

#include "GuiBenchMain.h"
#include "app/Application.h"
#include "app/FileDialog.h"
#include "app/MaskEdit.h"
#include "app/Ufrmprincipal.h"
#include "brdocs/MessageBox.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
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
    proposta.CodEntidade = 12;
    proposta.Exercicio = 2024;
    proposta.CodLicitacao = 37;
    proposta.CodTipoLicitacao = 3;
    proposta.DescricaoEntidade = QStringLiteral("Prefeitura Municipal de Exemplo");
    proposta.DescricaoTipoLicitacao = QStringLiteral("Concorrência");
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
    const QString path = folder.filePath(QStringLiteral("proposta-%1.Ofertis").arg(questions));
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
        MessageBox::SetHandler([](const QString&, const QString&, unsigned flags) {
            return (flags & MessageBox::ButtonMask) == MessageBox::YesNo ? int(MessageBox::IdYes)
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

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    benchmark->Complexity(benchmark::oN);
}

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

} // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks<Application>(argc, argv);
}
