/*
 * Builds the answers grid in code and returns it to the caller. The steps are: create the grid;
 * fill a style repository parented to the grid; assign the view's style slots; create six columns
 * over the answers table fields, three of them hidden; add per-factor and footer sums; bind the
 * data source last. Every column starts read-only, and only the supplier's score is turned
 * editable again.
 */
#include "app/AnswersGrid.h"

#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"

namespace {

// One format shared by all four sums.
const QString kSumFormat = QStringLiteral("#####");

// Sizes are in pixels. Application maps Tahoma to DejaVu Sans when Tahoma isn't installed.
QFont Tahoma(int pixels, bool bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

GridStyle* MakeStyle(StyleRepository* repository, const QString& name, int pixels, bool bold)
{
    GridStyle* style = repository->CreateStyle(name);
    style->SetFont(Tahoma(pixels, bold));
    return style;
}

GridColumn* MakeColumn(GridTableView* view, const char* field, const QString& caption, bool visible)
{
    GridColumn* column = view->CreateColumn(QLatin1String(field));
    column->SetCaption(caption);
    column->SetVisible(visible);
    // Read-only by default; a caller turns editing back on where the user must type, as for the
    // supplier's score.
    column->SetEditing(false);
    return column;
}

// A column that the user can neither group, move nor sort by.
void Lock(GridColumn* column)
{
    column->SetGrouping(false);
    column->SetMoving(false);
    column->SetSorting(false);
}

} // namespace

DataGrid* AnswersGrid::Create(DataSource* dsRespostas, QWidget* parent)
{
    auto* grid = new DataGrid(QStringLiteral("grdRespostas"),
                              QStringLiteral("grdRespostasDBTableView"), parent);
    GridTableView* view = grid->View();
    view->setAccessibleName(QStringLiteral("Questões da avaliação técnica"));

    // Parented to the grid, so the repository and its styles go away together with the grid.
    auto* repository =
        new StyleRepository(QStringLiteral("cxStyleRepositoryAvaliacaoTecnica"), grid);
    GridStyle* conteudo = MakeStyle(repository, QStringLiteral("cxStyleConteudo"), 16, false);
    conteudo->SetTextColor(QPalette::WindowText);
    GridStyle* conteudoOdd = MakeStyle(repository, QStringLiteral("cxStyleConteudoOdd"), 16, false);
    conteudoOdd->SetTextColor(QPalette::WindowText);
    GridStyle* header = MakeStyle(repository, QStringLiteral("cxStyleHeader"), 13, true);
    header->SetTextColor(QPalette::WindowText);
    GridStyle* rodape = MakeStyle(repository, QStringLiteral("cxStyleRodape"), 13, true);
    rodape->SetTextColor(QColor(Qt::blue));
    GridStyle* grupo = MakeStyle(repository, QStringLiteral("cxStyleGrupoSumario"), 16, true);
    grupo->SetTextColor(QColor(Qt::red));
    GridStyle* selecionado = MakeStyle(repository, QStringLiteral("cxStyleSelecionado"), 16, true);
    selecionado->SetTextColor(QColor(Qt::red));

    GridStyles& styles = view->Styles();
    // Odd and even rows get separate but identical styles (16 px, regular, window text). Group
    // rows and group sums share one red bold style.
    styles.Content = conteudo;
    styles.ContentOdd = conteudoOdd;
    styles.Header = header;
    styles.Footer = rodape;
    styles.Group = grupo;
    styles.GroupSummary = grupo;
    styles.Selection = selecionado;
    // Called once, after all seven slots are set.
    view->StylesChanged();

    // This hidden column is the grouping key. Group index 0 groups the rows by factor description,
    // and grouping off keeps the user from changing that grouping.
    GridColumn* fator = MakeColumn(view, AnswersTable::FATORDESC, QStringLiteral("Fator"), false);
    fator->SetGroupIndex(0);
    fator->SetGrouping(false);

    GridColumn* numero =
        MakeColumn(view, AnswersTable::NUMEROQUESTAO, QStringLiteral("Questão"), false);
    numero->SetWidth(60);
    numero->SetMinWidth(60);
    numero->SetMultiLine(true);

    // The factor code gets a column, but it stays hidden.
    MakeColumn(view, AnswersTable::CODFATOR, QStringLiteral("Fator"), false);

    GridColumn* questao =
        MakeColumn(view, AnswersTable::QUESTAODESC, QStringLiteral("Questão"), true);
    questao->SetWidth(300);
    questao->SetMinWidth(300);
    // Focusing is off on the question and maximum columns, so moving through cells with the
    // keyboard skips them.
    questao->SetFocusing(false);
    Lock(questao);

    GridColumn* maxima =
        MakeColumn(view, AnswersTable::PONTUACAOMAXIMA, QStringLiteral("Pontuação máxima"), true);
    // A shorter caption than the header text, used where the column is announced.
    maxima->SetSpokenCaption(QStringLiteral("máxima"));
    maxima->SetWidth(90);
    maxima->SetMinWidth(90);
    maxima->SetHeaderAlignment(Qt::AlignHCenter);
    maxima->SetFocusing(false);
    maxima->SetFixedWidth(true);
    Lock(maxima);

    GridColumn* fornecedor = MakeColumn(view, AnswersTable::PONTOFORNECEDOR,
                                        QStringLiteral("Pontuação fornecedor"), true);
    fornecedor->SetSpokenCaption(QStringLiteral("fornecedor"));
    fornecedor->SetWidth(90);
    fornecedor->SetMinWidth(90);
    fornecedor->SetHeaderAlignment(Qt::AlignHCenter);
    // The only editable column: the supplier's score is typed here.
    fornecedor->SetEditing(true);
    fornecedor->SetFixedWidth(true);
    Lock(fornecedor);

    // Each factor group sums both score columns. The footer totals them too, and the maximum's
    // total carries its own caption.
    view->SetSummarySeparator(QStringLiteral(" "));
    view->AddGroupSummary(maxima, kSumFormat);
    view->AddGroupSummary(fornecedor, kSumFormat);
    view->AddFooterSummary(fornecedor, kSumFormat);
    view->AddFooterSummary(maxima, kSumFormat, QStringLiteral("Pontuação máxima total"));

    view->SetHeaderHeight(40);
    view->SetIndicatorWidth(25);
    view->SetFooterVisible(true);
    view->SetGroupRowsFixed(true);
    view->SetCellAutoHeight(true);
    view->SetColumnAutoWidth(true);

    // Bound last, after the columns and sums exist.
    view->SetDataSource(dsRespostas);
    return grid;
}
