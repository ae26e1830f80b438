#pragma once

#include "app/ProposalWindow.h"
#include "app/SupplierBinder.h"
#include "document/OpenProposal.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class DraftActions;
class GridColumn;
class GridRecord;
class GridTableView;
class MaskEdit;
class MemTable;
class PanelStatusBar;
class QAction;
class QLineEdit;
class QMenu;
class QMimeData;
class QRadioButton;
class QTimer;
class RecentFiles;
class SignatureActions;
class SupplierHistory;
namespace ProposalReport {
struct Document;
}

// The main window: one technical proposal at a time, held by the open
// proposal below it; the supplier's values through the binder, their undo
// steps in SupplierHistory.
class TfrmPrincipal : public QMainWindow, private ProposalWindow
{
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget* parent = nullptr);
    ~TfrmPrincipal() override;

    enum class TCloseAction
    {
        caFree,
        caNone
    };

    // Event handlers.
    void FormClose(TCloseAction& Action);
    void StatusBarResize();
    void acArquivoAbrirExecute();
    void acArquivoSalvarExecute();
    void acArquivoVisualizarImpressaoExecute();
    void acArquivoImprimirExecute();
    void acArquivoExportarPdfExecute();
    void acZerarTodoFornecedorExecute();
    void acCopiarPtMaxParaFornecedorExecute();
    void rbCNPJClick();
    void rbCPFClick();
    void edtDocumentoPropertiesEditValueChanged();
    void edtNomeFornecedorPropertiesEditValueChanged();
    void memRespostasBeforePost(MemTable* DataSet);
    void memRespostasAfterPost(MemTable* DataSet);
    void grdRespostasDBTableViewFATORDESCGetDisplayText(GridColumn* Sender,
                                                        const GridRecord& ARecord, QString& AText);

    // The filter of the file-open dialog.
    static const QString FiltroArquivo;

    // Opens the file at Caminho exactly as if it had been chosen in the
    // file-open dialog (a relative path is taken from the current folder):
    // the command line and files dropped on the window come this way.
    void AbrirArquivo(const QString& Caminho);

    // The one local file a drag carries; empty when it carries anything else.
    static QString DroppedFile(const QMimeData* data);

    // How long the status bar shows a passing message, in milliseconds.
    static constexpr int DuracaoMensagem = 5000;

    // The status bar's panels, by name: passing messages over the maker's
    // line, and the program's version.
    static const QString PainelMensagem;
    static const QString PainelVersao;

    // Marks the window as holding unsaved changes that no undo step leads
    // back from (values put in place from elsewhere, such as a draft).
    void MarkModifiedWithoutHistory();

Q_SIGNALS:
    // After every change of the supplier's values: an edit, a bulk action,
    // an undo or a redo.
    void EditsChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CriarComponentes();
    void CriarAcoes();

    void HabilitarSalvar();
    void DesabilitarSalvar();
    void AtualizarTitulo();
    // Print preview, print and PDF: enabled while a proposal is open.
    void UpdatePrintActions();
    // What the window shows, as the printed document.
    ProposalReport::Document PrintedDocument();

    void AbrirArquivoEscolhido(const QString& Escolhido);
    void CarregarProposta();
    void VerificarVersao(int Versao, int SubVersao);
    void CarregarTela();
    void CarregarRespostas();

    bool ArquivoCarregado() const;
    void SalvarProposta();
    void CopiarRespostasParaProposta();
    bool DocumentoValido(const QString& Documento) const;
    void AjustarMascaraDocumento();

    // The two bulk actions: every supplier score set to zero or to its
    // question's maximum.
    void SetEveryScore(const QAction* action, bool toMaximum);
    // Asks before an open would drop unsaved changes; Não stops it.
    void ConfirmDroppingChanges();

    // What the drafts and the signature use of the window.
    QWidget* Widget() override { return this; }
    OpenProposal& Proposal() override { return proposal_; }
    SupplierBinder& Supplier() override { return *binder_; }
    bool PendingChanges() const override;
    void Save() override { SalvarProposta(); }
    void OpenFile(const QString& path) override { AbrirArquivo(path); }
    void PutWithoutHistory(const std::function<void()>& put) override;
    void ShowPassingMessage(const QString& text) override;

    // Read-only edits that show their whole text as a tooltip, the grid's
    // pop-up menu from the keyboard (Shift+F10), the maker's line.
    void ShowMakerLine();
    void AddWholeTextTooltips();
    void AddGridMenuShortcut();

    // The open proposal: its file, data and saved point.
    OpenProposal proposal_;
    bool Carregando = false;
    bool centered_ = false;
    std::unique_ptr<SupplierBinder> binder_;
    SupplierHistory* history_ = nullptr;
    RecentFiles* recentFiles_ = nullptr;
    SignatureActions* signature_ = nullptr;
    DraftActions* drafts_ = nullptr;
    QTimer* messageTimer_ = nullptr;

    QMenu* mniArquivo = nullptr;
    QAction* acArquivoAbrir = nullptr;
    QAction* acArquivoSalvar = nullptr;
    QAction* acArquivoVisualizarImpressao = nullptr;
    QAction* acArquivoImprimir = nullptr;
    QAction* acArquivoExportarPdf = nullptr;
    QAction* acZerarTodoFornecedor = nullptr;
    QAction* acCopiarPtMaxParaFornecedor = nullptr;

    QLineEdit* edtEntidade = nullptr;
    QLineEdit* edtNumeroLicitacao = nullptr;
    QLineEdit* edtExercicioLicitacao = nullptr;
    QLineEdit* edtModalidadeLicitacao = nullptr;

    QWidget* pnlFornecedor = nullptr;
    QRadioButton* rbCNPJ = nullptr;
    QRadioButton* rbCPF = nullptr;
    MaskEdit* edtDocumento = nullptr;
    QLineEdit* edtNomeFornecedor = nullptr;

    MemTable* memRespostas = nullptr;
    GridTableView* grdRespostasDBTableView = nullptr;
    PanelStatusBar* StatusBar = nullptr;
};

// The one main window, set by the entry.
extern TfrmPrincipal* frmPrincipal;
