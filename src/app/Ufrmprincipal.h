#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

class AnchorPanel;
class PanelStatusBar;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class TvxLicitacaoTecnicaProposta;

// The main window: one technical proposal at a time.
class TfrmPrincipal : public QMainWindow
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
    void acZerarTodoFornecedorExecute();
    void acCopiarPtMaxParaFornecedorExecute();
    void rbCNPJClick();
    void rbCPFClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CriarComponentes();
    void CriarAcoes();

    void HabilitarSalvar();
    void DesabilitarSalvar();
    void AtualizarTitulo();
    QString TextoVersao() const;
    void AjustarMascaraDocumento();

    QString NomeArquivo;
    std::unique_ptr<TvxLicitacaoTecnicaProposta> Proposta;
    bool Carregando = false;
    bool centered_ = false;

    QMenu* mniArquivo = nullptr;
    QMenu* pmRespostasAcoes = nullptr;
    QAction* acArquivoAbrir = nullptr;
    QAction* acArquivoSalvar = nullptr;
    QAction* acZerarTodoFornecedor = nullptr;
    QAction* acCopiarPtMaxParaFornecedor = nullptr;

    AnchorPanel* pnlTop = nullptr;
    QLineEdit* edtEntidade = nullptr;
    QLineEdit* edtNumeroLicitacao = nullptr;
    QLineEdit* edtExercicioLicitacao = nullptr;
    QLineEdit* edtModalidadeLicitacao = nullptr;

    AnchorPanel* pnlFornecedor = nullptr;
    QRadioButton* rbCNPJ = nullptr;
    QRadioButton* rbCPF = nullptr;
    QLineEdit* edtDocumento = nullptr;
    QLineEdit* edtNomeFornecedor = nullptr;

    QWidget* grdRespostas = nullptr;

    AnchorPanel* Panel1 = nullptr;
    QPushButton* btnSalvar = nullptr;
    PanelStatusBar* StatusBar = nullptr;
};

// The one main window, set by the entry.
extern TfrmPrincipal* frmPrincipal;
