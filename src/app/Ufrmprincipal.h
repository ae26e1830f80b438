#pragma once

#include "app/ProposalUndo.h"
#include "file/FileIdentity.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class AnchorPanel;
class DataGrid;
class DataSource;
class DraftActions;
class GridColumn;
class GridRecord;
class GridTableView;
class MaskEdit;
class MemTable;
class PanelStatusBar;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPushButton;
class QRadioButton;
class QTimer;
class QUndoStack;
class RecentFiles;
class SignatureActions;
class TvxLicitacaoTecnicaProposta;
namespace ProposalReport {
struct Document;
}

// The main window: one technical proposal at a time.
class TfrmPrincipal : public QMainWindow, private ProposalUndo::Target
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
    // One row of the answers table per question of the model.
    void AppendRows(MemTable& tabela);

    bool ArquivoCarregado() const;
    void SalvarProposta();
    void CopiarRespostasParaProposta();
    bool DocumentoValido(const QString& Documento) const;
    void AjustarMascaraDocumento();

    // The two bulk actions: every supplier score set to zero or to its
    // question's maximum.
    void SetEveryScore(const QAction* action, bool toMaximum);

    // Undo and redo (Editar menu). A score typed and not yet posted is no
    // change: it is dropped first.
    void Undo();
    void Redo();
    void DropUnpostedScore();
    // Asks before an open would drop unsaved changes; Não stops it.
    void ConfirmDroppingChanges();

    // The user's changes become undo steps; the window's own (an open,
    // a step put back) do not.
    bool Recording() const { return !Carregando && !applying_; }
    void RecordScores(const QString& text, std::vector<ProposalUndo::ScoreChange> changes);
    void RecordDocument(const QString& text, int run);
    void RecordName();
    // The document the window shows, and what the last step left.
    ProposalUndo::Document ShownDocument() const;
    void RememberSupplier();
    void PutScores(const std::vector<ProposalUndo::ScoreChange>& changes, bool after) override;
    void PutDocument(const ProposalUndo::Document& document) override;
    void PutName(const QString& name) override;

    // Passing status messages over the maker's line, read-only edits that
    // show their whole text as a tooltip, and the grid's pop-up menu from the
    // keyboard (Shift+F10).
    void ShowPassingMessage(const QString& text);
    void ShowMakerLine();
    void AddWholeTextTooltips();
    void AddGridMenuShortcut();

    QString NomeArquivo;
    std::unique_ptr<TvxLicitacaoTecnicaProposta> Proposta;
    bool Carregando = false;
    // The current file as it was on disk when it was opened or last saved.
    FileIdentity fileIdentity_;
    bool centered_ = false;
    QUndoStack* history_ = nullptr;
    // Set while the window changes the supplier's values itself.
    bool applying_ = false;
    // Keystrokes of the same run in one edit merge into one undo step.
    int typingRun_ = 0;
    // Ends a typing run when its edit is left; Ctrl+Z there reaches the history.
    QObject* historyFilter_ = nullptr;
    // The document and name as the last step left them.
    ProposalUndo::Document document_;
    QString name_;
    // The score of the row being posted, as stored before the post.
    ProposalUndo::Score postedBefore_;
    // What a bulk action posts, gathered into its one step.
    ProposalUndo::BulkScores* bulk_ = nullptr;
    RecentFiles* recentFiles_ = nullptr;
    SignatureActions* signature_ = nullptr;
    DraftActions* drafts_ = nullptr;

    QMenu* mniArquivo = nullptr;
    QMenu* pmRespostasAcoes = nullptr;
    QMenu* editMenu_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* acArquivoAbrir = nullptr;
    QAction* acArquivoSalvar = nullptr;
    QAction* acArquivoVisualizarImpressao = nullptr;
    QAction* acArquivoImprimir = nullptr;
    QAction* acArquivoExportarPdf = nullptr;
    QAction* acZerarTodoFornecedor = nullptr;
    QAction* acCopiarPtMaxParaFornecedor = nullptr;
    QAction* gridMenuAction_ = nullptr;
    QTimer* messageTimer_ = nullptr;

    AnchorPanel* pnlTop = nullptr;
    QLineEdit* edtEntidade = nullptr;
    QLineEdit* edtNumeroLicitacao = nullptr;
    QLineEdit* edtExercicioLicitacao = nullptr;
    QLineEdit* edtModalidadeLicitacao = nullptr;

    AnchorPanel* pnlFornecedor = nullptr;
    QRadioButton* rbCNPJ = nullptr;
    QRadioButton* rbCPF = nullptr;
    MaskEdit* edtDocumento = nullptr;
    QLineEdit* edtNomeFornecedor = nullptr;

    MemTable* memRespostas = nullptr;
    DataSource* dsRespostas = nullptr;
    DataGrid* grdRespostas = nullptr;
    GridTableView* grdRespostasDBTableView = nullptr;

    AnchorPanel* Panel1 = nullptr;
    QPushButton* btnSalvar = nullptr;
    PanelStatusBar* StatusBar = nullptr;
};

// The one main window, set by the entry.
extern TfrmPrincipal* frmPrincipal;
