#include "app/Ufrmprincipal.h"

#include "app/DraftActions.h"
#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/MaskEdit.h"
#include "app/PanelStatusBar.h"
#include "app/ProposalPrinting.h"
#include "app/RecentFiles.h"
#include "app/SignatureActions.h"
#include "app/SupplierHistory.h"
#include "app/WindowTestHooks.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "data/MemTable.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"
#include "model/ProposalMessages.h"
#include "model/ProposalVersion.h"
#include "report/ReportPrinting.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"
#include "rtl/ScopeGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTime>
#include <QTimer>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

// The text of each mask edit with nothing typed.
const QString kVazioCnpj = QStringLiteral("  .   .   /    -  ");
const QString kVazioCpf = QStringLiteral("   .   .   -  ");

MemField FieldOf(MemTable* table, const char* name)
{
    return table->FieldByName(QLatin1String(name));
}

} // namespace

const QString TfrmPrincipal::FiltroArquivo = kProposalFilesFilter;
const QString TfrmPrincipal::PainelMensagem = QStringLiteral("pnlMensagem");
const QString TfrmPrincipal::PainelVersao = QStringLiteral("pnlVersao");

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    CriarAcoes();
    CriarComponentes();
    // Recent files, the drafts and the signature (Arquivo's further items),
    // read-only edits that show their whole text, Shift+F10 on the grid.
    recentFiles_ = new RecentFiles(this, mniArquivo, acArquivoSalvar,
                                   [this](const QString& path) { AbrirArquivo(path); });
    signature_ = new SignatureActions(*this, mniArquivo);
    drafts_ = new DraftActions(*this, mniArquivo);
    connect(this, &TfrmPrincipal::EditsChanged, drafts_, &DraftActions::Changed);
    AddWholeTextTooltips();
    AddGridMenuShortcut();

    ShowMakerLine();
    StatusBar->SetPanelText(PainelVersao, ProposalVersion::ProgramText());
    DesabilitarSalvar();
    UpdatePrintActions();
    AjustarMascaraDocumento();
    history_->Remember();
}

TfrmPrincipal::~TfrmPrincipal()
{
    history_->Detach();
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    TCloseAction action = TCloseAction::caNone;
    RunGuarded([&] {
        TCloseAction chosen = TCloseAction::caFree;
        FormClose(chosen);
        action = chosen;
    });
    if (action == TCloseAction::caNone)
        event->ignore();
    else
        event->accept();
}

void TfrmPrincipal::FormClose(TCloseAction& Action)
{
    const bool pendentes = acArquivoSalvar->isEnabled();
    if (pendentes && !MsgConfirmacao(QStringLiteral("Deseja sair sem salvar?"))) {
        Action = TCloseAction::caNone;
        return;
    }
    drafts_->Closed(pendentes);
}

void TfrmPrincipal::StatusBarResize()
{
    // Every panel an equal share; a pixel left over stays at the right end.
    const int count = StatusBar->PanelCount();
    for (int i = 0; i < count; ++i)
        StatusBar->SetPanelWidth(i, StatusBar->ClientWidth() / count);
}

void TfrmPrincipal::HabilitarSalvar()
{
    acArquivoSalvar->setEnabled(true);
    AtualizarTitulo();
}

void TfrmPrincipal::DesabilitarSalvar()
{
    acArquivoSalvar->setEnabled(false);
    AtualizarTitulo();
}

void TfrmPrincipal::AtualizarTitulo()
{
    QString titulo = QStringLiteral("Ofertis");
    if (!proposal_.Path().isEmpty()) {
        titulo += QStringLiteral(" - ") + proposal_.Path();
        // Unsaved changes are marked, as editors do.
        if (acArquivoSalvar->isEnabled())
            titulo += QStringLiteral(" *");
    }
    // "[*]" is Qt's modified-mark placeholder; a path may hold it literally.
    titulo.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(titulo);
}

// Loading a proposal

void TfrmPrincipal::ConfirmDroppingChanges()
{
    if (PendingChanges() &&
        !MsgConfirmacao(QStringLiteral("Deseja abrir outra proposta sem salvar?")))
        Abort();
}

void TfrmPrincipal::acArquivoAbrirExecute()
{
    ConfirmDroppingChanges();
    FileDialog::OpenRequest request;
    request.parent = this;
    request.filter = kProposalFilesFilter;
    request.mimeTypes = {QStringLiteral("application/x-ofertis")};
    request.directory = RecentFiles::StartFolder();
    const QString escolhido = FileDialog::GetOpenFileName(request);
    // A cancelled dialog changes nothing, the file name included: emptying it
    // would leave changes that could never be saved.
    if (!escolhido.isEmpty())
        AbrirArquivoEscolhido(escolhido);
    AtualizarTitulo();
}

void TfrmPrincipal::AbrirArquivoEscolhido(const QString& Escolhido)
{
    // An open that is stopped leaves the earlier proposal everywhere: on
    // screen, in the file name and, put back, in the open proposal. A later
    // save then writes exactly what is shown into the file it came from.
    OpenProposal::Held anterior = proposal_.Hold();
    ScopeExit desfazer([&]() noexcept { proposal_.PutBack(std::move(anterior)); });
    ProposalLock trava = drafts_->Claim(Escolhido);
    if (!proposal_.Open(Escolhido))
        Avisar(ProposalMessages::OpenFailed(), proposal_.ErrorString());
    CarregarProposta();
    desfazer.Dismiss();
    if (proposal_.Restored())
        ShowPassingMessage(ProposalMessages::SaveUndone(proposal_.Path()));
    pnlFornecedor->setEnabled(true);
    UpdatePrintActions();
    recentFiles_->Remember(proposal_.Path());
    drafts_->Opened(std::move(trava));
}

void TfrmPrincipal::AbrirArquivo(const QString& Caminho)
{
    RunGuarded([&] {
        ConfirmDroppingChanges();
        AbrirArquivoEscolhido(QFileInfo(Caminho).absoluteFilePath());
        AtualizarTitulo();
    });
}

void TfrmPrincipal::CarregarProposta()
{
    // The file was read into the open proposal (AbrirArquivoEscolhido).
    VerificarVersao(proposal_.Data().Versao, proposal_.Data().SubVersao);
    CarregarTela();
    // Another proposal: the steps of the earlier one lead nowhere.
    history_->Restart();
    DesabilitarSalvar();
}

void TfrmPrincipal::VerificarVersao(int Versao, int SubVersao)
{
    if (ProposalVersion::IsNewer(Versao, SubVersao))
        Avisar(ProposalMessages::Outdated());
}

void TfrmPrincipal::CarregarTela()
{
    const FlagGuard carregando(Carregando);
    const TvxLicitacaoTecnicaProposta_Dados& dados = proposal_.Data();
    // The rows first, made aside: a fill that fails leaves the table and
    // every field on screen as they were.
    CarregarRespostas();
    edtEntidade->setText(dados.DescricaoEntidade);
    edtNumeroLicitacao->setText(IntToStr(dados.CodLicitacao));
    edtExercicioLicitacao->setText(IntToStr(dados.Exercicio));
    edtModalidadeLicitacao->setText(dados.DescricaoTipoLicitacao);
    // Texts wider than their edits show their beginning.
    for (QLineEdit* edit :
         {edtEntidade, edtNumeroLicitacao, edtExercicioLicitacao, edtModalidadeLicitacao})
        edit->setCursorPosition(0);
    binder_->ShowStored(dados.DocumentoFornecedor, dados.NomeFornecedor);
    history_->Remember();
}

void TfrmPrincipal::CarregarRespostas()
{
    // Filled aside, then put in the table's place whole: the grid is rebuilt
    // once, and a fill that fails leaves the table shown as it was.
    MemTable novas;
    AnswersTable::DefineFields(novas);
    novas.Open();
    {
        const FlagGuard carregando(Carregando);
        AnswersTable::AppendRows(novas, proposal_.Data().Respostas, &WindowTestHooks::FillRow);
    }
    memRespostas->Close();
    memRespostas->Open();
    {
        // The grid is rebuilt once, when the rows are in place.
        memRespostas->DisableControls();
        ScopeExit fim([this]() noexcept { memRespostas->EnableControls(); });
        memRespostas->TakeRows(novas);
    }
    grdRespostasDBTableView->FullExpand();
}

void TfrmPrincipal::grdRespostasDBTableViewFATORDESCGetDisplayText(GridColumn* Sender,
                                                                   const GridRecord& ARecord,
                                                                   QString& AText)
{
    AText = QStringLiteral("Fator ") + ARecord.Values(Sender->Index()).toString();
}

// Editing answers

void TfrmPrincipal::memRespostasBeforePost(MemTable* DataSet)
{
    if (!history_->Recording())
        return;
    const int pontos = FieldOf(DataSet, AnswersTable::PONTOFORNECEDOR).AsInteger();
    if (pontos < 0)
        Avisar(QStringLiteral("Pontuação fornecedor, não pode ser menor que zero."));
    if (pontos > FieldOf(DataSet, AnswersTable::PONTUACAOMAXIMA).AsInteger())
        Avisar(QStringLiteral("Pontuação fornecedor, não pode ser maior que a pontuação máxima."));
    history_->BeforePost(DataSet->CurrentRow());
}

void TfrmPrincipal::memRespostasAfterPost(MemTable* DataSet)
{
    if (history_->Recording())
        history_->AfterPost(DataSet->CurrentRow());
}

void TfrmPrincipal::acZerarTodoFornecedorExecute()
{
    SetEveryScore(acZerarTodoFornecedor, false);
}

void TfrmPrincipal::acCopiarPtMaxParaFornecedorExecute()
{
    SetEveryScore(acCopiarPtMaxParaFornecedor, true);
}

void TfrmPrincipal::SetEveryScore(const QAction* action, bool toMaximum)
{
    if (!memRespostas->Active())
        return;
    if (!MsgConfirmacao(action->text() + QStringLiteral(" ?")))
        return;

    bool ownEdit = false;
    memRespostas->DisableControls();
    ScopeExit fim([&]() noexcept {
        // A row of ours that the checks refused goes back to its score; a
        // score the user typed and that was refused stays for the user to
        // correct, on its row.
        if (ownEdit && memRespostas->State() == DataSetState::Edit)
            memRespostas->Cancel();
        if (memRespostas->State() == DataSetState::Browse)
            memRespostas->First();
        memRespostas->EnableControls();
    });
    // A score the user typed is posted here, as a step of its own.
    memRespostas->First();

    // The rows posted, up to one the checks refused, are one step.
    QString text = action->text();
    text.front() = text.front().toLower();
    history_->RecordBulk(text, [&] {
        AnswersTable::Fields campos(*memRespostas);
        while (!memRespostas->Eof()) {
            ownEdit = true;
            memRespostas->Edit();
            campos.PontoFornecedor.SetAsInteger(toMaximum ? campos.PontuacaoMaxima.AsInteger() : 0);
            memRespostas->Post();
            ownEdit = false;
            memRespostas->Next();
        }
    });
}

// Undo and redo: SupplierHistory

void TfrmPrincipal::PutWithoutHistory(const std::function<void()>& put)
{
    history_->Apply(put);
    history_->Remember();
    MarkModifiedWithoutHistory();
}

void TfrmPrincipal::MarkModifiedWithoutHistory()
{
    history_->MarkModifiedWithoutHistory();
    HabilitarSalvar();
}

// Supplier identification and saving

void TfrmPrincipal::rbCNPJClick()
{
    AjustarMascaraDocumento();
}

void TfrmPrincipal::rbCPFClick()
{
    AjustarMascaraDocumento();
}

void TfrmPrincipal::AjustarMascaraDocumento()
{
    // The characters typed so far move into the new mask: that changes the
    // document, an empty edit stays unchanged.
    const bool digitado = binder_->DocumentTyped();
    history_->Apply([this] { binder_->ApplyMask(); });
    if (history_->Recording())
        history_->KindSwitched(digitado);
}

void TfrmPrincipal::edtDocumentoPropertiesEditValueChanged()
{
    if (history_->Recording())
        history_->DocumentEdited();
}

void TfrmPrincipal::edtNomeFornecedorPropertiesEditValueChanged()
{
    if (history_->Recording())
        history_->NameEdited();
}

void TfrmPrincipal::acArquivoSalvarExecute()
{
    if (ArquivoCarregado())
        SalvarProposta();
}

bool TfrmPrincipal::ArquivoCarregado() const
{
    return proposal_.HasFile();
}

bool TfrmPrincipal::PendingChanges() const
{
    return acArquivoSalvar->isEnabled();
}

void TfrmPrincipal::SalvarProposta()
{
    const QString documento = binder_->Document();
    if (documento.trimmed().isEmpty() || documento == kVazioCnpj || documento == kVazioCpf)
        Avisar(QStringLiteral("Informe um CNPJ/CPF válido."));
    if (!DocumentoValido(documento))
        Avisar(QStringLiteral("CNPJ/CPF inválido."));
    if (binder_->Name().isEmpty())
        Avisar(QStringLiteral("Informar o Nome do Fornecedor."));
    // Another program (or another Ofertis) may have written, replaced or
    // removed the file since it was opened: its changes are not lost unasked.
    const QString mudanca = proposal_.ChangeOnDisk();
    if (!mudanca.isEmpty() &&
        !MsgConfirmacao(QStringLiteral("O arquivo \"%1\" mudou desde que foi aberto no Ofertis: "
                                       "%2.\nDeseja gravar a proposta nele mesmo assim?")
                            .arg(proposal_.Path(), mudanca)))
        Abort();

    proposal_.Model().DocumentoFornecedor = documento;
    proposal_.Model().NomeFornecedor = binder_->Name();
    CopiarRespostasParaProposta();
    if (!proposal_.Save(!mudanca.isEmpty()))
        Avisar(QStringLiteral("Erro ao carregar arquivo.\nCarregarClasseJSON"),
               proposal_.ErrorString());
    history_->SetClean();
    DesabilitarSalvar();
    drafts_->Saved();
    SignatureActions::AfterSave(proposal_.Path());
    ShowPassingMessage(QStringLiteral("Proposta salva às %1")
                           .arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
}

bool TfrmPrincipal::DocumentoValido(const QString& Documento) const
{
    // A text of the right shape with gaps or stray characters is no number:
    // it is refused like any other invalid document.
    TvxValidacaoCnpj cnpj(false);
    TvxValidacaoCpf cpf(false);
    try {
        if (cnpj.Validar(Documento))
            return true;
    } catch (const EConvertError&) {
    }
    try {
        return cpf.Validar(Documento);
    } catch (const EConvertError&) {
        return false;
    }
}

void TfrmPrincipal::CopiarRespostasParaProposta()
{
    const Bookmark marcador = memRespostas->GetBookmark();
    memRespostas->DisableControls();
    ScopeExit fim([&]() noexcept {
        // A score refused on its way out stays in editing on the current row.
        if (memRespostas->State() == DataSetState::Browse && memRespostas->BookmarkValid(marcador))
            memRespostas->GotoBookmark(marcador);
        memRespostas->EnableControls();
    });

    TypedList<TvxLicitacaoTecnicaProposta_Questao>& respostas = proposal_.Model().Respostas;
    respostas.Clear();
    respostas.Reserve(memRespostas->RecordCount());
    AnswersTable::Fields campos(*memRespostas);
    for (memRespostas->First(); !memRespostas->Eof(); memRespostas->Next())
        respostas.Add(campos.Load());
}

// The proposal on paper (the document itself: report/ProposalReport)

void TfrmPrincipal::UpdatePrintActions()
{
    for (QAction* action : {acArquivoVisualizarImpressao, acArquivoImprimir, acArquivoExportarPdf})
        action->setEnabled(ArquivoCarregado());
    signature_->Update();
}

ProposalReport::Document TfrmPrincipal::PrintedDocument()
{
    // A score still being edited is posted first, with its checks: it is
    // part of what is shown, and a change.
    if (memRespostas->Active()) {
        memRespostas->UpdateRecord();
        memRespostas->CheckBrowseMode();
    }
    return ProposalReport::Of(proposal_, binder_->Document(), binder_->Name(),
                              ProposalReport::QuestionsOf(*memRespostas), PendingChanges());
}

void TfrmPrincipal::acArquivoVisualizarImpressaoExecute()
{
    if (ArquivoCarregado())
        ReportPrinting::Preview(this, PrintedDocument());
}

void TfrmPrincipal::acArquivoImprimirExecute()
{
    if (ArquivoCarregado())
        ReportPrinting::Print(this, PrintedDocument());
}

void TfrmPrincipal::acArquivoExportarPdfExecute()
{
    if (ArquivoCarregado())
        ProposalPrinting::ExportPdf(this, PrintedDocument(), proposal_.Path());
}
