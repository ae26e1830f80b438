/*
 * Tests the grid widget that GridFixture builds over its answers table: the names, columns, styles
 * and view settings it sets up, how questions are grouped and summed, and how the view reacts to
 * table changes. Most tests fill the table through the fixture, show the window when geometry
 * matters, and then check the model behind the view, the view itself or its footer. A bulk table
 * change bracketed by DisableControls and EnableControls is expected to cost at most one model
 * reset, while a single post refreshes one row. Layout tests resize the window and wait with the
 * QTRY_ macros for the view to settle.
 */
#include "GridFixture.h"
#include "GuiTestMain.h"
#include "grid/GridFooter.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

// Converts each literal as UTF-8, so expected texts with accented letters compare equal to the
// captions.
QStringList Strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

} // namespace

class TestGridView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The object names and the column order are fixed; each column's name is the view's name
    // followed by its field name.
    void namesOfTheComponents()
    {
        GridFixture f;
        QCOMPARE(f.grid->objectName(), QStringLiteral("grdRespostas"));
        QCOMPARE(f.view->objectName(), QStringLiteral("grdRespostasDBTableView"));
        QCOMPARE(f.view->Source(), &f.source);
        QVERIFY(f.grid->findChild<QObject*>(QStringLiteral("cxStyleRepositoryAvaliacaoTecnica")));
        QStringList columns;
        for (const GridColumn* column : f.view->Columns())
            columns << column->objectName();
        QCOMPARE(
            columns,
            Strings({"grdRespostasDBTableViewFATORDESC", "grdRespostasDBTableViewNUMEROQUESTAO",
                     "grdRespostasDBTableViewCODFATOR", "grdRespostasDBTableViewQUESTAODESC",
                     "grdRespostasDBTableViewPONTUACAOMAXIMA",
                     "grdRespostasDBTableViewPONTOFORNECEDOR"}));
    }

    // One row per column in view order. minWidth is the narrowest the column may become;
    // groupIndex 0 marks the column the rows are grouped by, and -1 marks none.
    void columns_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minWidth");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("focusing");
        QTest::addColumn<bool>("centredHeader");
        QTest::addColumn<bool>("fixedWidth");
        QTest::addColumn<int>("groupIndex");
        QTest::addColumn<bool>("userOptions"); // grouping, moving, sorting
        // FATORDESC is the grouped column: hidden, with group index 0.
        QTest::newRow("FATORDESC")
            << "FATORDESC"
            << "Fator" << false << 64 << 20 << false << true << false << false << 0 << true;
        QTest::newRow("NUMEROQUESTAO")
            << "NUMEROQUESTAO"
            << "Questão" << false << 60 << 60 << false << true << false << false << -1 << true;
        QTest::newRow("CODFATOR") << "CODFATOR"
                                  << "Fator" << false << 64 << 20 << false << true << false << false
                                  << -1 << true;
        QTest::newRow("QUESTAODESC")
            << "QUESTAODESC"
            << "Questão" << true << 300 << 300 << false << false << false << false << -1 << false;
        QTest::newRow("PONTUACAOMAXIMA") << "PONTUACAOMAXIMA"
                                         << "Pontuação máxima" << true << 90 << 90 << false << false
                                         << true << true << -1 << false;
        QTest::newRow("PONTOFORNECEDOR") << "PONTOFORNECEDOR"
                                         << "Pontuação fornecedor" << true << 90 << 90 << true
                                         << true << true << true << -1 << false;
    }

    void columns()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(bool, visible);
        QFETCH(int, width);
        QFETCH(int, minWidth);
        QFETCH(bool, editable);
        QFETCH(bool, focusing);
        QFETCH(bool, centredHeader);
        QFETCH(bool, fixedWidth);
        QFETCH(int, groupIndex);
        QFETCH(bool, userOptions);
        GridFixture f;
        f.Fill(ThreeFactors());
        const GridColumn* column = f.view->ColumnByFieldName(field);
        QVERIFY(column);
        // The model column, not the view position, indexes headerData, isColumnHidden and flags.
        const int modelColumn = column->ModelColumn();
        QCOMPARE(column->Caption(), caption);
        QCOMPARE(f.Model()->headerData(modelColumn, Qt::Horizontal).toString(), caption);
        QCOMPARE(column->Visible(), visible);
        QCOMPARE(f.view->isColumnHidden(modelColumn), !visible);
        QCOMPARE(column->Width(), width);
        QCOMPARE(column->MinWidth(), minWidth);
        // Editability is read on the cell of table row 0.
        QCOMPARE(bool(f.Model()->flags(f.Model()->RowIndex(0, modelColumn)) & Qt::ItemIsEditable),
                 editable);
        QCOMPARE(column->Focusing(), focusing);
        QCOMPARE(column->HeaderAlignment() == Qt::AlignHCenter, centredHeader);
        QCOMPARE(column->FixedWidth(), fixedWidth);
        QCOMPARE(column->GroupIndex(), groupIndex);
        // A column that is already grouped does not offer grouping again, so FATORDESC reports
        // false although it offers moving and sorting.
        QCOMPARE(column->Grouping(), userOptions && groupIndex < 0);
        QCOMPARE(column->Moving(), userOptions);
        QCOMPARE(column->Sorting(), userOptions);
        QCOMPARE(column->MultiLine(), field == QStringLiteral("NUMEROQUESTAO"));
        // Even with columns that allow moving and sorting, the header view itself lets the user do
        // neither.
        QVERIFY(!f.view->header()->sectionsMovable());
        QVERIFY(!f.view->isSortingEnabled());
    }

    void settingsOfTheView()
    {
        GridFixture f;
        // Needs the shown window so that the header height and column widths are laid out.
        QVERIFY(f.Show());
        QCOMPARE(f.view->header()->height(), 40);
        QCOMPARE(f.view->columnWidth(GridModel::IndicatorColumn), 25);
        QVERIFY(f.grid->Footer()->isVisible());
        QVERIFY(f.view->GroupRowsFixed());
        QVERIFY(f.view->CellAutoHeight());
        QVERIFY(f.view->ColumnAutoWidth());
        QCOMPARE(f.view->SummarySeparator(), QStringLiteral(" "));

        const GridColumn* max = f.view->ColumnByFieldName(QStringLiteral("PONTUACAOMAXIMA"));
        const GridColumn* score = f.view->ColumnByFieldName(QStringLiteral("PONTOFORNECEDOR"));
        // Group summaries list the maximum before the score, and the footer lists the score first;
        // only the maximum's footer item carries a display text.
        const QList<GridSummaryItem>& group = f.view->GroupSummaryItems();
        QCOMPARE(group.size(), 2);
        QCOMPARE(group[0].Column, max);
        QCOMPARE(group[1].Column, score);
        const QList<GridSummaryItem>& footer = f.view->FooterSummaryItems();
        QCOMPARE(footer.size(), 2);
        QCOMPARE(footer[0].Column, score);
        QCOMPARE(footer[1].Column, max);
        QCOMPARE(footer[1].DisplayText, QStringLiteral("Pontuação máxima total"));
        // Every summary item uses "#####", which leaves zero sums blank, as sums_data shows.
        for (const GridSummaryItem& item : group + footer)
            QCOMPARE(item.Format, QStringLiteral("#####"));
    }

    // The name is a style's object name; pixels and bold describe its font, and text is its
    // expected text colour.
    void styles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QColor>("text");
        const QColor windowText = QApplication::palette().color(QPalette::WindowText);
        QTest::newRow("content") << "cxStyleConteudo" << 16 << false << windowText;
        QTest::newRow("odd rows") << "cxStyleConteudoOdd" << 16 << false << windowText;
        QTest::newRow("header") << "cxStyleHeader" << 13 << true << windowText;
        QTest::newRow("footer") << "cxStyleRodape" << 13 << true << QColor(Qt::blue);
        QTest::newRow("groups") << "cxStyleGrupoSumario" << 16 << true << QColor(Qt::red);
        QTest::newRow("selection") << "cxStyleSelecionado" << 16 << true << QColor(Qt::red);
    }

    void styles()
    {
        QFETCH(QString, name);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(QColor, text);
        GridFixture f;
        const auto* style = f.grid->findChild<GridStyle*>(name);
        QVERIFY(style);
        QCOMPARE(style->parent()->objectName(),
                 QStringLiteral("cxStyleRepositoryAvaliacaoTecnica"));
        const QFont font = style->Font(QFont());
        QCOMPARE(font.family(), QStringLiteral("Tahoma"));
        QCOMPARE(font.pixelSize(), pixels);
        QCOMPARE(font.bold(), bold);
        // Qt::green matches no expected colour, so each style here must yield its own colour or
        // the palette's WindowText rather than the colour passed in.
        QCOMPARE(style->TextColor(QApplication::palette(), Qt::green), text);
        QVERIFY(!style->HasColor()); // the default background everywhere

        const GridStyles& used = f.view->Styles();
        // Each style found must be one the view uses, and the group summary shares the group row's
        // style.
        const QList<const GridStyle*> all = {used.Content,  used.ContentOdd, used.Header,
                                             used.Footer,   used.Group,      used.GroupSummary,
                                             used.Selection};
        QVERIFY(all.contains(style));
        QCOMPARE(used.GroupSummary, used.Group);
    }

    // Before the fixture's table is opened, the model is empty and nothing is current; filling it
    // with no questions keeps it that way.
    void emptyBeforeTheFirstOpen()
    {
        GridFixture f;
        QVERIFY(f.Show());
        QVERIFY(!f.table.Active());
        QCOMPARE(f.Model()->rowCount(), 0);
        QCOMPARE(f.Model()->FooterSummaryText(f.ScoreColumn()), QString());
        QCOMPARE(f.Model()->FooterSummaryText(f.MaxColumn()), QString());
        QCOMPARE(f.view->currentIndex(), QModelIndex());

        f.Fill({});
        QCOMPARE(f.Model()->rowCount(), 0);
        QCOMPARE(f.Model()->FooterSummaryText(f.MaxColumn()), QString());
    }

    // Groups sort as text, not as numbers: ')' sorts before '0', so "Fator 1)" precedes "Fator
    // 10)", and "Fator 1x" follows "Fator 1" although both have code 1.
    void groupsInTextOrder()
    {
        GridFixture f;
        QList<Question> questions = ThreeFactors();
        // Same code, descriptions one letter apart: two groups.
        questions << Question{1, QStringLiteral("Fator 1x"), 9, QStringLiteral("Outra"), 3, {}};
        f.Fill(questions);
        QCOMPARE(f.GroupTexts(), Strings({"Fator 1) Fator 1", "Fator 1) Fator 1x",
                                          "Fator 10) Fator 10", "Fator 2) Fator 2"}));
        // Inside a group the rows keep the table's order.
        QCOMPARE(f.Model()->rowCount(f.Model()->GroupIndex(3)), 2);
        QCOMPARE(f.Model()->TableRow(f.Model()->index(0, 0, f.Model()->GroupIndex(3))), 0);
        QCOMPARE(f.Model()->TableRow(f.Model()->index(1, 0, f.Model()->GroupIndex(3))), 1);
        QCOMPARE(f.Model()->data(f.Model()->RowIndex(4, f.QuestionColumn())).toString(),
                 QStringLiteral("1.1) Questão 1.1"));
        // The group row shows its text in the first visible column.
        QCOMPARE(f.Model()->data(f.Model()->GroupIndex(0, f.QuestionColumn())).toString(),
                 QStringLiteral("Fator 1) Fator 1"));
    }

    // Each row sets the maxima and scores of one factor's questions and the sums expected for both
    // columns: zero sums print blank, negatives keep their sign, and 2147483647 twice gives
    // 4294967294, which needs more than 32 bits.
    void sums_data()
    {
        QTest::addColumn<QList<int>>("maxima");
        QTest::addColumn<QList<int>>("scores"); // -1 leaves the score empty
        QTest::addColumn<QString>("maxSum");
        QTest::addColumn<QString>("scoreSum");
        QTest::newRow("scores empty") << QList<int>{5, 7} << QList<int>{-1, -1} << "12"
                                      << "";
        QTest::newRow("scores zero") << QList<int>{5, 7} << QList<int>{0, 0} << "12"
                                     << "";
        QTest::newRow("some empty") << QList<int>{5, 7} << QList<int>{4, -1} << "12"
                                    << "4";
        QTest::newRow("maxima zero") << QList<int>{0, 0} << QList<int>{0, 0} << ""
                                     << "";
        QTest::newRow("negative") << QList<int>{-5, 2} << QList<int>{-1, -1} << "-3"
                                  << "";
        QTest::newRow("no separators")
            << QList<int>{123456, 1000} << QList<int>{-1, 1234567} << "124456"
            << "1234567";
        QTest::newRow("beyond 32 bits")
            << QList<int>{2147483647, 2147483647} << QList<int>{-1, -1} << "4294967294"
            << "";
    }

    void sums()
    {
        QFETCH(QList<int>, maxima);
        QFETCH(QList<int>, scores);
        QFETCH(QString, maxSum);
        QFETCH(QString, scoreSum);
        GridFixture f;
        QList<Question> questions;
        for (int i = 0; i < maxima.size(); ++i) {
            questions << Question{
                7, QStringLiteral("Prazo"), i + 1, QStringLiteral("Q"), maxima[i], std::nullopt};
            // A negative entry leaves the score empty, and the sum skips it: {4, -1} gives 4.
            if (scores[i] >= 0)
                questions.back().fornecedor = scores[i];
        }
        // A second group that adds nothing to the totals.
        questions << Question{8, QStringLiteral("Outro"), 1, QStringLiteral("Q"), 0, 0};
        f.Fill(questions);
        GridModel* model = f.Model();
        QCOMPARE(model->GroupSummaryText(0, f.MaxColumn()), maxSum);
        QCOMPARE(model->GroupSummaryText(0, f.ScoreColumn()), scoreSum);
        // The group row's own score cell shows the same sum text.
        QCOMPARE(model->data(model->GroupIndex(0, f.ScoreColumn())).toString(), scoreSum);
        QCOMPARE(model->GroupSummaryText(1, f.MaxColumn()), QString());
        QCOMPARE(model->FooterSummaryText(f.MaxColumn()), maxSum);
        QCOMPARE(model->FooterSummaryText(f.ScoreColumn()), scoreSum);
        // The question column has no footer sum at all.
        QCOMPARE(model->FooterSummaryText(f.QuestionColumn()), QString());
    }

    // An edit in progress shows in the row's cell at once, but the sums change only when the row
    // is posted.
    void sumsFollowPostsOnly()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QSignalSpy resets(f.Model(), &QAbstractItemModel::modelReset);
        f.table.MoveTo(4); // factor 1, maximum 5
        f.table.Edit();
        f.Set(AnswersTable::PONTOFORNECEDOR, 3);
        // Still blank: the unposted 3 is not summed yet.
        QCOMPARE(f.Model()->GroupSummaryText(0, f.ScoreColumn()), QString());
        QCOMPARE(f.Model()->data(f.Model()->RowIndex(4, f.ScoreColumn())).toString(),
                 QStringLiteral("3"));
        f.table.Post();
        QCOMPARE(f.Model()->GroupSummaryText(0, f.ScoreColumn()), QStringLiteral("3"));
        QCOMPARE(f.Model()->FooterSummaryText(f.ScoreColumn()), QStringLiteral("3"));
        QCOMPARE(resets.count(), 0); // one row refreshed, not the whole grid
    }

    // Collapsing hides the group's rows but keeps the group row with its sum.
    void collapsedGroupsKeepTheirSums()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        const QModelIndex group = f.Model()->GroupIndex(1);
        f.view->collapse(group);
        QVERIFY(!f.view->isExpanded(group));
        QVERIFY(f.view->visualRect(group).isValid());
        QCOMPARE(f.Model()->GroupSummaryText(1, f.MaxColumn()), QStringLiteral("7"));
        // Table row 2 lies in the collapsed group, so it has no rect.
        QVERIFY(!f.view->visualRect(f.Model()->RowIndex(2)).isValid());
    }

    // DisableControls calls nest, and only the outermost EnableControls rebuilds, once, however
    // many posts came in between.
    void rebuildsOncePerFillOrBulkChange()
    {
        GridFixture f;
        QSignalSpy resets(f.Model(), &QAbstractItemModel::modelReset);
        f.table.Open();
        // Discards any reset caused by opening the table.
        resets.clear();

        // Nested detaching: nothing until the outer EnableControls, then one rebuild.
        f.table.DisableControls();
        f.table.DisableControls();
        for (int i = 0; i < 100; ++i) {
            f.table.Append();
            f.Set(AnswersTable::PONTUACAOMAXIMA, i);
            // i % 3 gives three group texts: "0) F", "1) F" and "2) F".
            f.Field(AnswersTable::FATORDESC).SetAsString(QStringLiteral("%1) F").arg(i % 3));
            f.table.Post();
        }
        f.table.EnableControls();
        // The inner EnableControls leaves the controls detached, so the 100 rows are not shown
        // yet.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(f.Model()->rowCount(), 0);
        f.table.First();
        f.table.EnableControls();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(f.Model()->GroupCount(), 3);
        f.view->FullExpand();

        // A bulk change of every score.
        resets.clear();
        f.table.DisableControls();
        for (f.table.First(); !f.table.Eof(); f.table.Next()) {
            f.table.Edit();
            f.Set(AnswersTable::PONTOFORNECEDOR, 1);
            f.table.Post();
        }
        f.table.First();
        f.table.EnableControls();
        // One reset for 100 posts; each score is 1, so the footer shows 100.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(f.Model()->FooterSummaryText(f.ScoreColumn()), QStringLiteral("100"));

        // Reading every row and coming back only moves the current row.
        resets.clear();
        f.table.MoveTo(50);
        const Bookmark mark = f.table.GetBookmark();
        f.table.DisableControls();
        for (f.table.First(); !f.table.Eof(); f.table.Next()) {
        }
        // Returns to row 50 before the controls are enabled again, so the only change the view
        // sees is the current row.
        f.table.GotoBookmark(mark);
        f.table.EnableControls();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(f.CurrentRow(), 50);
    }

    // Each group's expanded or collapsed state is kept across the rebuild that a bulk change
    // causes.
    void expansionSurvivesARebuild()
    {
        GridFixture f;
        // The second argument false leaves all three groups collapsed, as the loop checks.
        f.Fill(ThreeFactors(), false);
        for (int group = 0; group < 3; ++group)
            QVERIFY(!f.view->isExpanded(f.Model()->GroupIndex(group)));
        f.view->FullExpand();
        for (int group = 0; group < 3; ++group)
            QVERIFY(f.view->isExpanded(f.Model()->GroupIndex(group)));

        f.view->collapse(f.Model()->GroupIndex(1));
        f.table.DisableControls();
        for (f.table.First(); !f.table.Eof(); f.table.Next()) {
            f.table.Edit();
            f.Set(AnswersTable::PONTOFORNECEDOR, 0);
            f.table.Post();
        }
        // The bulk change ends in one rebuild; groups 0 and 2 stay expanded and group 1 stays
        // collapsed.
        f.table.EnableControls();
        QVERIFY(f.view->isExpanded(f.Model()->GroupIndex(0)));
        QVERIFY(!f.view->isExpanded(f.Model()->GroupIndex(1)));
        QVERIFY(f.view->isExpanded(f.Model()->GroupIndex(2)));

        f.view->FullCollapse();
        QVERIFY(!f.view->isExpanded(f.Model()->GroupIndex(0)));
    }

    // With ColumnAutoWidth, the question column alone absorbs extra width, while the two score
    // columns keep 90.
    void widerViewWidensTheQuestionColumnOnly()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show(800, 400));
        // The 25 in the sum below is the indicator column's width, checked in settingsOfTheView.
        const int question = f.view->columnWidth(f.QuestionColumn());
        QCOMPARE(f.view->columnWidth(f.MaxColumn()), 90);
        QCOMPARE(f.view->columnWidth(f.ScoreColumn()), 90);
        // The columns fill the rows' width.
        QCOMPARE(25 + question + 90 + 90, f.view->viewport()->width());

        f.window.resize(1200, 400);
        // Widening the window by 400 pixels adds all 400 to the question column.
        QTRY_COMPARE(f.view->columnWidth(f.QuestionColumn()), question + 400);
        QCOMPARE(f.view->columnWidth(f.MaxColumn()), 90);
        QCOMPARE(f.view->columnWidth(f.ScoreColumn()), 90);

        // Narrower than the minimum: the question keeps 300 and the grid scrolls.
        f.window.resize(400, 400);
        QTRY_COMPARE(f.view->columnWidth(f.QuestionColumn()), 300);
        // The horizontal scroll bar is found by its object name under the grid.
        QTRY_VERIFY(f.grid->findChild<QScrollBar*>(QStringLiteral("grdRespostasHorzScrollBar"))
                        ->isVisible());
    }

    // The footer's cells must start and end with their header sections, both unscrolled and
    // scrolled by 70.
    void footerCellsLieUnderTheirColumns()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show(400, 400));
        GridFooter* footer = f.grid->Footer();
        QScrollBar* bar = f.view->horizontalScrollBar();
        for (const int value : {0, 70}) {
            bar->setValue(value);
            QApplication::processEvents();
            for (const int column : {f.MaxColumn(), f.ScoreColumn()}) {
                // Maps the header section's left edge and the footer cell into window coordinates,
                // since header and footer are different widgets; the height of 1 plays no part.
                const QRect header = QRect(
                    f.view->header()->mapTo(
                        &f.window, QPoint(f.view->header()->sectionViewportPosition(column), 0)),
                    QSize(f.view->columnWidth(column), 1));
                const QRect cell = footer->CellRect(column);
                QCOMPARE(footer->mapTo(&f.window, cell.topLeft()).x(), header.left());
                QCOMPARE(cell.width(), header.width());
            }
        }
        QCOMPARE(f.Model()->FooterSummaryText(f.MaxColumn()), QStringLiteral("21"));
    }

    // Rows grow with CellAutoHeight: 60 words wrap into many lines, an embedded newline adds a
    // line, and a wider window shrinks the wrapped row.
    void longQuestionsMakeTallRows()
    {
        GridFixture f;
        QString longText;
        for (int i = 0; i < 60; ++i)
            longText += QStringLiteral("palavra ");
        f.Fill({{1, QStringLiteral("F"), 1, QStringLiteral("curta"), 5, {}},
                {1, QStringLiteral("F"), 2, longText, 5, {}},
                {1, QStringLiteral("F"), 3, QStringLiteral("linha\nquebrada"), 5, {}}});
        QVERIFY(f.Show(700, 400));
        f.table.MoveTo(2); // the measured rows are not the selected one
        const int shortRow = f.view->visualRect(f.Model()->RowIndex(0)).height();
        const int longRow = f.view->visualRect(f.Model()->RowIndex(1)).height();
        const int brokenRow = f.view->visualRect(f.Model()->RowIndex(2)).height();
        QVERIFY2(longRow > 3 * shortRow,
                 qPrintable(QStringLiteral("%1 %2").arg(longRow).arg(shortRow)));
        QVERIFY(brokenRow > shortRow);

        f.window.resize(1400, 400);
        // Wider rows need fewer lines, while a one-line row keeps its height.
        QTRY_VERIFY(f.view->visualRect(f.Model()->RowIndex(1)).height() < longRow);
        QCOMPARE(f.view->visualRect(f.Model()->RowIndex(0)).height(), shortRow);
    }

    // Two groups of 40 rows each, enough to scroll; the pinned group is the group whose row is
    // held at the top while its rows scroll under it.
    void groupRowStaysAtTheTop()
    {
        GridFixture f;
        QList<Question> questions;
        for (int i = 1; i <= 40; ++i)
            questions << Question{1, QStringLiteral("Longo"), i, QStringLiteral("Q"), 1, {}};
        for (int i = 1; i <= 40; ++i)
            questions << Question{2, QStringLiteral("Outro"), i, QStringLiteral("Q"), 1, {}};
        f.Fill(questions);
        QVERIFY(f.Show(700, 300));
        QCOMPARE(f.view->PinnedGroup(), -1); // the group row itself is at the top
        // Scrolled to 10, group 0's row is pinned at the very top.
        f.view->verticalScrollBar()->setValue(10);
        QCOMPARE(f.view->PinnedGroup(), 0);
        QCOMPARE(f.view->PinnedGroupRect().top(), 0);

        // Moving up to a row under the fixed group row brings it into view below it.
        const QModelIndex top = f.view->indexAt(QPoint(0, 0));
        // Makes the row below the top one current, so Key_Up moves onto the row hidden under the
        // pinned group row.
        f.table.MoveTo(f.Model()->TableRow(top) + 1);
        f.view->setFocus();
        f.Press(Qt::Key_Up);
        QCOMPARE(f.CurrentRow(), f.Model()->TableRow(top));
        // The view scrolls that row out from under the pinned row.
        QVERIFY(f.view->visualRect(f.view->currentIndex()).top() >
                f.view->PinnedGroupRect().bottom());

        // The next group's row pushes it up.
        f.view->verticalScrollBar()->setValue(40);
        QCOMPARE(f.view->PinnedGroup(), 0);
        // At 40, the pinned row is pushed partly above the top.
        QVERIFY(f.view->PinnedGroupRect().top() < 0);
        f.view->verticalScrollBar()->setValue(41);
        // At 41 no group is pinned, and at 45 group 1's row is.
        QCOMPARE(f.view->PinnedGroup(), -1);
        f.view->verticalScrollBar()->setValue(45);
        QCOMPARE(f.view->PinnedGroup(), 1);
    }

    // The popup menu shows on a right click, and the clicked row becomes current first.
    void popupMenuOfTheView()
    {
        GridFixture f;
        f.Fill(ThreeFactors());
        QVERIFY(f.Show());
        QMenu menu;
        menu.setObjectName(QStringLiteral("pmRespostasAcoes"));
        menu.addAction(QStringLiteral("Zerar todas respostas do fornecedor"));
        f.view->SetPopupMenu(&menu);
        QCOMPARE(f.view->PopupMenu(), &menu);
        const QPoint at = f.CellCenter(5, f.QuestionColumn());
        // The press moves the current row; the context menu event is sent separately, as a real
        // right click delivers both.
        QTest::mousePress(f.view->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.view->viewport(), &event);
        QTRY_VERIFY(menu.isVisible());
        QCOMPARE(f.table.CurrentRow(), 5); // the row under the mouse became current
        // Closes the menu so that it does not outlive the test.
        menu.close();
    }
};

OFERTIS_GUI_TEST_MAIN(TestGridView)
#include "tst_gridview.moc"
