#include "app/Ufrmprincipal.h"

#include "app/AnchorPanel.h"
#include "app/DraftActions.h"
#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/MaskEdit.h"
#include "app/PanelStatusBar.h"
#include "app/ProposalPrinting.h"
#include "app/RecentFiles.h"
#include "app/SignatureActions.h"
#include "app/WindowTestHooks.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "data/MemTable.h"
#include "file/FileIdentity.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"
#include "model/ProposalMessages.h"
#include "model/ProposalVersion.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "report/ReportPrinting.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"
#include "rtl/ScopeGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTime>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <unordered_map>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

// The CNPJ's first twelve positions take letters too (upper-cased), its check
// digits only digits.
const QString kMascaraCnpj = QStringLiteral(">aa.aaa.aaa/aaaa-99;1");
const QString kMascaraCpf = QStringLiteral("999.999.999-99;1;_");
// The text of each mask edit with nothing typed.
const QString kVazioCnpj = QStringLiteral("  .   .   /    -  ");
const QString kVazioCpf = QStringLiteral("   .   .   -  ");

MemField FieldOf(MemTable* table, const char* name)
{
    return table->FieldByName(QLatin1String(name));
}

ProposalUndo::Score StoredScore(const MemTable& table, int row)
{
    return table.StoredInteger(row, table.FindField(QLatin1String(AnswersTable::PONTOFORNECEDOR)));
}

void SetScore(MemField field, const ProposalUndo::Score& score)
{
    if (score)
        field.SetAsInteger(*score);
    else
        field.Clear();
}

} // namespace

// Ofertis files in any letter case, or every file.
const QString TfrmPrincipal::FiltroArquivo =
    QStringLiteral("Ofertis (*.[Oo][Ff][Ee][Rr][Tt][Ii][Ss]);;Todos (*)");

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    CriarAcoes();
    CriarComponentes();
    // Recent files, read-only edits that show their whole text, Shift+F10 on the grid.
    recentFiles_ = new RecentFiles(this, mniArquivo, acArquivoSalvar,
                                   [this](const QString& path) { AbrirArquivo(path); });
    signature_ = new SignatureActions(
        this, mniArquivo,
        {[this] { return NomeArquivo; }, [this] { return Proposta->DocumentoFornecedor; },
         [this] { return acArquivoSalvar->isEnabled(); }, [this] { SalvarProposta(); },
         [this](const QString& text) {
             ShowPassingMessage(text);
         }});
    drafts_ = new DraftActions(this, mniArquivo,
                               {memRespostas, rbCNPJ, rbCPF, edtDocumento, edtNomeFornecedor,
                                [this] { return NomeArquivo; }, [this] { return fileIdentity_; },
                                [this] { return acArquivoSalvar->isEnabled(); },
                                [this](const std::function<void()>& put) {
                                    {
                                        const FlagGuard applying(applying_);
                                        put();
                                    }
                                    RememberSupplier();
                                    MarkModifiedWithoutHistory();
                                },
                                [this](const QString& path) { AbrirArquivo(path); }, FiltroArquivo,
                                [this](const QString& text) {
                                    ShowPassingMessage(text);
                                }});
    connect(this, &TfrmPrincipal::EditsChanged, drafts_, &DraftActions::Changed);
    AddWholeTextTooltips();
    AddGridMenuShortcut();

    NomeArquivo = QString();
    ShowMakerLine();
    StatusBar->SetPanelText(1, ProposalVersion::ProgramText());
    Proposta = std::make_unique<TvxLicitacaoTecnicaProposta>();
    DesabilitarSalvar();
    UpdatePrintActions();
    AjustarMascaraDocumento();
    RememberSupplier();
}

TfrmPrincipal::~TfrmPrincipal()
{
    // The edits lose focus while the base class closes the window, when this
    // class is already gone: their filter goes first.
    delete historyFilter_;
    // The history is cleared as it goes, after actions it tells of are gone.
    history_->blockSignals(true);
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
    if (!NomeArquivo.isEmpty()) {
        titulo += QStringLiteral(" - ") + NomeArquivo;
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
    if (acArquivoSalvar->isEnabled() &&
        !MsgConfirmacao(QStringLiteral("Deseja abrir outra proposta sem salvar?")))
        Abort();
}

void TfrmPrincipal::acArquivoAbrirExecute()
{
    ConfirmDroppingChanges();
    FileDialog::OpenRequest request;
    request.parent = this;
    request.filter = FiltroArquivo;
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
    // screen, in the file name and, put back, in the model. A later save
    // then writes exactly what is shown into the file it came from.
    const QString anterior = NomeArquivo;
    TvxLicitacaoTecnicaProposta_Dados dados = Proposta->Dados();
    ScopeExit desfazer([&]() noexcept {
        NomeArquivo = anterior;
        Proposta->Dados() = std::move(dados);
    });
    ProposalLock trava = drafts_->Claim(Escolhido);
    NomeArquivo = Escolhido;
    CarregarProposta();
    desfazer.Dismiss();
    fileIdentity_ = Proposta->Zip.Identity;
    if (Proposta->Zip.Restored)
        ShowPassingMessage(QStringLiteral("Uma gravação interrompida deste arquivo foi desfeita: "
                                          "ele voltou ao conteúdo anterior."));
    pnlFornecedor->setEnabled(true);
    UpdatePrintActions();
    recentFiles_->Remember(NomeArquivo);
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

QString TfrmPrincipal::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString caminho = urls.front().toLocalFile();
    return QFileInfo(caminho).isDir() ? QString() : caminho;
}

void TfrmPrincipal::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmPrincipal::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmPrincipal::dropEvent(QDropEvent* event)
{
    const QString caminho = DroppedFile(event->mimeData());
    if (caminho.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so that the drag source is not kept
    // waiting behind a message box.
    QTimer::singleShot(0, this, [this, caminho] { AbrirArquivo(caminho); });
}

void TfrmPrincipal::CarregarProposta()
{
    if (!Proposta->AbrirArquivoJSON(NomeArquivo))
        Avisar(ProposalMessages::OpenFailed(), Proposta->ErrorString());
    VerificarVersao(Proposta->Versao, Proposta->SubVersao);
    CarregarTela();
    // Another proposal: the steps of the earlier one lead nowhere.
    history_->clear();
    ++typingRun_;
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
    // The rows first, made aside: a fill that fails leaves the table and
    // every field on screen as they were.
    CarregarRespostas();
    edtEntidade->setText(Proposta->DescricaoEntidade);
    edtNumeroLicitacao->setText(IntToStr(Proposta->CodLicitacao));
    edtExercicioLicitacao->setText(IntToStr(Proposta->Exercicio));
    edtModalidadeLicitacao->setText(Proposta->DescricaoTipoLicitacao);
    // Texts wider than their edits show their beginning.
    for (QLineEdit* edit :
         {edtEntidade, edtNumeroLicitacao, edtExercicioLicitacao, edtModalidadeLicitacao})
        edit->setCursorPosition(0);

    // Selecting a button runs its handler, which sets the mask; the earlier
    // document is not carried into it.
    edtDocumento->setText(QString());
    if (Proposta->DocumentoFornecedor.size() == 14)
        rbCPF->setChecked(true);
    else
        rbCNPJ->setChecked(true);
    AjustarMascaraDocumento();

    edtDocumento->PlaceText(Proposta->DocumentoFornecedor);
    edtNomeFornecedor->setText(Proposta->NomeFornecedor);
    edtNomeFornecedor->setCursorPosition(0);
    RememberSupplier();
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
        AppendRows(novas);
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

void TfrmPrincipal::AppendRows(MemTable& tabela)
{
    AnswersTable::Fields campos(tabela);
    const TypedList<TvxLicitacaoTecnicaProposta_Questao>& respostas = Proposta->Respostas;
    tabela.Reserve(respostas.Count());
    // FATORDESC is built from the row's own fields, as the table holds them,
    // once per factor: the rows of a factor share its text.
    struct Fator
    {
        QString descricao;
        QString desc;
    };
    std::unordered_map<int, Fator> fatores;
    for (int i = 0; i < respostas.Count(); ++i) {
        WindowTestHooks::FillRow(i);
        const TvxLicitacaoTecnicaProposta_Questao& q = respostas.Items(i);
        tabela.Append();
        campos.Store(q);
        Fator& fator = fatores[q.CodFator];
        const QString descricao = campos.DescricaoFator.AsString();
        if (fator.desc.isNull() || fator.descricao != descricao) {
            campos.FatorDesc.SetAsString(AnswersTable::FactorKey(q.CodFator, descricao));
            fator = {descricao, campos.FatorDesc.AsString()};
        } else {
            campos.FatorDesc.SetAsString(fator.desc);
        }
        tabela.Post();
    }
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
    if (!Recording())
        return;
    const int pontos = FieldOf(DataSet, AnswersTable::PONTOFORNECEDOR).AsInteger();
    if (pontos < 0)
        Avisar(QStringLiteral("Pontuação fornecedor, não pode ser menor que zero."));
    if (pontos > FieldOf(DataSet, AnswersTable::PONTUACAOMAXIMA).AsInteger())
        Avisar(QStringLiteral("Pontuação fornecedor, não pode ser maior que a pontuação máxima."));
    postedBefore_ = StoredScore(*DataSet, DataSet->CurrentRow());
}

void TfrmPrincipal::memRespostasAfterPost(MemTable* DataSet)
{
    if (!Recording())
        return;
    // Every post is a change, a score typed again unchanged included.
    const int row = DataSet->CurrentRow();
    const ProposalUndo::ScoreChange change{row, postedBefore_, StoredScore(*DataSet, row)};
    if (bulk_) {
        bulk_->posted = true;
        if (change.after != change.before)
            bulk_->changed.push_back(change);
        return;
    }
    const TvxLicitacaoTecnicaProposta_Questao questao =
        AnswersTable::StoredRows(*DataSet).Load(row);
    RecordScores(ProposalUndo::ScoreText(questao.CodFator, questao.CodQuestao), {change});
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
    ProposalUndo::BulkScores posted;
    bulk_ = &posted;
    ScopeExit gathered([this]() noexcept { bulk_ = nullptr; });
    const auto record = [&] {
        if (!posted.posted)
            return;
        QString text = action->text();
        text.front() = text.front().toLower();
        RecordScores(text, std::move(posted.changed));
    };
    try {
        AnswersTable::Fields campos(*memRespostas);
        while (!memRespostas->Eof()) {
            ownEdit = true;
            memRespostas->Edit();
            campos.PontoFornecedor.SetAsInteger(toMaximum ? campos.PontuacaoMaxima.AsInteger() : 0);
            memRespostas->Post();
            ownEdit = false;
            memRespostas->Next();
        }
    } catch (...) {
        record();
        throw;
    }
    record();
}

// Undo and redo

void TfrmPrincipal::RecordScores(const QString& text,
                                 std::vector<ProposalUndo::ScoreChange> changes)
{
    history_->push(new ProposalUndo::ScoresStep(*this, text, std::move(changes)));
    Q_EMIT EditsChanged();
}

void TfrmPrincipal::RecordDocument(const QString& text, int run)
{
    const ProposalUndo::Document before = document_;
    document_ = ShownDocument();
    history_->push(new ProposalUndo::DocumentStep(*this, text, before, document_, run));
    Q_EMIT EditsChanged();
}

void TfrmPrincipal::RecordName()
{
    const QString before = name_;
    name_ = edtNomeFornecedor->text();
    history_->push(
        new ProposalUndo::NameStep(*this, ProposalUndo::NameText(), before, name_, typingRun_));
    Q_EMIT EditsChanged();
}

ProposalUndo::Document TfrmPrincipal::ShownDocument() const
{
    return {rbCPF->isChecked(), edtDocumento->MaskedText()};
}

void TfrmPrincipal::RememberSupplier()
{
    document_ = ShownDocument();
    name_ = edtNomeFornecedor->text();
}

void TfrmPrincipal::PutScores(const std::vector<ProposalUndo::ScoreChange>& changes, bool after)
{
    if (!memRespostas->Active())
        return;
    const FlagGuard applying(applying_);
    // One score is shown on its row; many leave the current row where it
    // was, the grid rebuilt once.
    const bool many = changes.size() > 1;
    const Bookmark marcador = memRespostas->GetBookmark();
    if (many)
        memRespostas->DisableControls();
    ScopeExit fim([&]() noexcept {
        if (memRespostas->State() == DataSetState::Edit)
            memRespostas->Cancel();
        if (many) {
            if (memRespostas->BookmarkValid(marcador))
                memRespostas->GotoBookmark(marcador);
            memRespostas->EnableControls();
        }
    });
    MemField score = FieldOf(memRespostas, AnswersTable::PONTOFORNECEDOR);
    for (const ProposalUndo::ScoreChange& change : changes) {
        memRespostas->MoveTo(change.row);
        memRespostas->Edit();
        SetScore(score, after ? change.after : change.before);
        memRespostas->Post();
    }
    Q_EMIT EditsChanged();
}

void TfrmPrincipal::PutDocument(const ProposalUndo::Document& document)
{
    {
        const FlagGuard applying(applying_);
        // Selecting the other kind runs its handler, which sets its mask.
        (document.cpf ? rbCPF : rbCNPJ)->setChecked(true);
        edtDocumento->PlaceText(document.text);
    }
    document_ = document;
    Q_EMIT EditsChanged();
}

void TfrmPrincipal::PutName(const QString& name)
{
    {
        const FlagGuard applying(applying_);
        edtNomeFornecedor->setText(name);
    }
    name_ = name;
    Q_EMIT EditsChanged();
}

void TfrmPrincipal::DropUnpostedScore()
{
    if (memRespostas->Active() && memRespostas->State() == DataSetState::Edit)
        memRespostas->Cancel();
}

void TfrmPrincipal::Undo()
{
    DropUnpostedScore();
    ++typingRun_;
    history_->undo();
}

void TfrmPrincipal::Redo()
{
    DropUnpostedScore();
    ++typingRun_;
    history_->redo();
}

void TfrmPrincipal::MarkModifiedWithoutHistory()
{
    history_->resetClean();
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
    const bool digitado = !edtDocumento->TypedCharacters().isEmpty();
    {
        const FlagGuard applying(applying_);
        edtDocumento->SetEditMask(rbCNPJ->isChecked() ? kMascaraCnpj : kMascaraCpf);
    }
    edtDocumento->setAccessibleName(ProposalUndo::DocumentText(rbCPF->isChecked()));
    if (!Recording())
        return;
    if (digitado)
        RecordDocument(ProposalUndo::DocumentKindText(), -1);
    else
        document_ = ShownDocument();
}

void TfrmPrincipal::edtDocumentoPropertiesEditValueChanged()
{
    if (Recording())
        RecordDocument(ProposalUndo::DocumentText(rbCPF->isChecked()), typingRun_);
}

void TfrmPrincipal::edtNomeFornecedorPropertiesEditValueChanged()
{
    if (Recording())
        RecordName();
}

void TfrmPrincipal::acArquivoSalvarExecute()
{
    if (ArquivoCarregado())
        SalvarProposta();
}

bool TfrmPrincipal::ArquivoCarregado() const
{
    return !NomeArquivo.trimmed().isEmpty();
}

void TfrmPrincipal::SalvarProposta()
{
    const QString documento = edtDocumento->MaskedText();
    if (documento.trimmed().isEmpty() || documento == kVazioCnpj || documento == kVazioCpf)
        Avisar(QStringLiteral("Informe um CNPJ/CPF válido."));
    if (!DocumentoValido(documento))
        Avisar(QStringLiteral("CNPJ/CPF inválido."));
    if (edtNomeFornecedor->text().isEmpty())
        Avisar(QStringLiteral("Informar o Nome do Fornecedor."));
    // Another program (or another Ofertis) may have written, replaced or
    // removed the file since it was opened: its changes are not lost unasked.
    const QString mudanca = fileIdentity_.ChangeOnDisk(NomeArquivo);
    if (!mudanca.isEmpty() &&
        !MsgConfirmacao(QStringLiteral("O arquivo \"%1\" mudou desde que foi aberto no Ofertis: "
                                       "%2.\nDeseja gravar a proposta nele mesmo assim?")
                            .arg(NomeArquivo, mudanca)))
        Abort();

    Proposta->DocumentoFornecedor = documento;
    Proposta->NomeFornecedor = edtNomeFornecedor->text();
    CopiarRespostasParaProposta();
    // Checked again right before the new file takes its place.
    if (fileIdentity_.exists)
        Proposta->Zip.Expected =
            mudanca.isEmpty() ? fileIdentity_ : FileIdentity::OfTarget(NomeArquivo);
    if (!Proposta->SalvarArquivoJSON(NomeArquivo))
        Avisar(QStringLiteral("Erro ao carregar arquivo.\nCarregarClasseJSON"),
               Proposta->ErrorString());
    fileIdentity_ = Proposta->Zip.Identity;
    history_->setClean();
    DesabilitarSalvar();
    drafts_->Saved();
    SignatureActions::AfterSave(NomeArquivo);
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

    TypedList<TvxLicitacaoTecnicaProposta_Questao>& respostas = Proposta->Respostas;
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
    return ProposalPrinting::DocumentOf(*Proposta, edtDocumento->MaskedText(),
                                        edtNomeFornecedor->text(), *memRespostas, NomeArquivo,
                                        *acArquivoSalvar);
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
        ProposalPrinting::ExportPdf(this, PrintedDocument(), NomeArquivo);
}
