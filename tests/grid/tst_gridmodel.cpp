// The grid's model on its own: a table, a layout, and no widget.
#include "data/MemTable.h"
#include "grid/GridModel.h"
#include "rtl/Exceptions.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// One record for Table::Fill. An empty number leaves the NUMBER field unset, so that cell shows no
// text, as groupsInTextOrderRowsInTableOrder checks for row 2.
struct Row
{
    QString key;
    std::optional<int> number;
    QString text;
};

// A table of three fields: KEY (a short text), NUMBER and TEXT (a memo).
class Table
{
public:
    // Only defines the fields; the table stays closed until Fill, which emptyWithoutAnOpenTable
    // relies on.
    Table()
    {
        table.setObjectName(QStringLiteral("table"));
        table.AddField(QStringLiteral("KEY"), FieldType::String, 50);
        table.AddField(QStringLiteral("NUMBER"), FieldType::Integer);
        table.AddField(QStringLiteral("TEXT"), FieldType::Memo);
    }

    void Fill(const QList<Row>& rows)
    {
        // Closes and reopens the table before appending; every test builds its model only after
        // Fill returns.
        table.Close();
        table.Open();
        for (const Row& row : rows) {
            table.Append();
            table.FieldByName(QStringLiteral("KEY")).SetAsString(row.key);
            // Left unset when empty, so row 2 of ThreeGroups adds nothing to the sums: group b
            // sums to 1.
            if (row.number)
                table.FieldByName(QStringLiteral("NUMBER")).SetAsInteger(*row.number);
            table.FieldByName(QStringLiteral("TEXT")).SetAsString(row.text);
            table.Post();
        }
        // Leaves the cursor on row 0; tests that need another current row move it themselves with
        // MoveTo.
        table.First();
    }

    MemTable table;
};

// Builds one layout column bound to a table field by name; Caption feeds headerData, and Visible
// and Editable decide hiding and the ItemIsEditable flag.
GridLayout::Column Column(const char* field, const char* caption, bool visible, bool editable)
{
    GridLayout::Column column;
    column.FieldName = QLatin1String(field);
    column.Caption = QLatin1String(caption);
    column.Visible = visible;
    column.Editable = editable;
    return column;
}

// Columns KEY (hidden, grouped), TEXT and NUMBER (editable), the numbers
// summed in the group rows and twice in the footer.
GridLayout Layout()
{
    GridLayout layout;
    layout.Columns.push_back(Column("KEY", "Key", false, false));
    layout.Columns.push_back(Column("TEXT", "Text", true, false));
    layout.Columns.push_back(Column("NUMBER", "Number", true, true));
    layout.Columns.back().HeaderAlignment = Qt::AlignHCenter;
    // Groups by layout column 0, KEY, which is also hidden, so group rows show their text in the
    // first visible column instead.
    layout.GroupedColumn = 0;
    // The first member is a layout column index: 2 is NUMBER. The "#####" format prints nothing
    // for zero, as formatNumber shows.
    layout.GroupSums.push_back({2, QStringLiteral("#####"), QString()});
    layout.FooterSums.push_back({2, QStringLiteral("#####"), QStringLiteral("Total")});
    // A second footer sum on the same column, zero-padded to three digits; its text joins the
    // first one's with SummarySeparator, giving "12 / 012" for ThreeGroups.
    layout.FooterSums.push_back({2, QStringLiteral("000"), QString()});
    layout.SummarySeparator = QStringLiteral(" / ");
    return layout;
}

// Model column numbers of the three layout columns: each is its layout index plus one, a leading
// column taking model column 0.
constexpr int kKey = 1;
constexpr int kText = 2;
constexpr int kNumber = 3;

// Five rows under three keys: a holds rows 1 and 4 (2 + 5 = 7), b holds rows 0 and 2 (1 plus an
// empty number = 1), c holds row 3 (4), so the footer total is 12.
QList<Row> ThreeGroups()
{
    return {{QStringLiteral("b"), 1, QStringLiteral("b1")},
            {QStringLiteral("a"), 2, QStringLiteral("a1")},
            {QStringLiteral("b"), std::nullopt, QStringLiteral("b2")},
            {QStringLiteral("c"), 4, QStringLiteral("c1")},
            {QStringLiteral("a"), 5, QStringLiteral("a2")}};
}

} // namespace

class TestGridModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A table that was never opened yields no rows and no sums, yet the column count still follows
    // the layout: three columns plus the leading one. A default model has only that leading
    // column.
    void emptyWithoutAnOpenTable()
    {
        Table t;
        GridModel model(&t.table, Layout());
        QCOMPARE(model.Table(), nullptr);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.FooterSummaryText(kNumber), QString());

        GridModel none;
        QCOMPARE(none.columnCount(), 1);
        QCOMPARE(none.rowCount(), 0);
    }

    // Groups sort by key text (a, b, c) while the rows inside a group keep table order;
    // GroupIndex, RowIndex and TableRow map between the two.
    void groupsInTextOrderRowsInTableOrder()
    {
        Table t;
        t.Fill(ThreeGroups());
        GridModel model(&t.table, Layout());
        QCOMPARE(model.GroupCount(), 3);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.GroupText(0), QStringLiteral("a"));
        QCOMPARE(model.GroupText(2), QStringLiteral("c"));
        const QModelIndex b = model.GroupIndex(1);
        QVERIFY(model.IsGroup(b));
        QCOMPARE(model.rowCount(b), 2);
        // Group b holds table rows 0 and 2, in that order.
        QCOMPARE(model.TableRow(model.index(0, 0, b)), 0);
        QCOMPARE(model.TableRow(model.index(1, 0, b)), 2);
        QCOMPARE(model.parent(model.index(1, kText, b)), b);
        // RowIndex finds a row by its table position: table row 2 is the second child of group b.
        QCOMPARE(model.RowIndex(2, kText), model.index(1, kText, b));
        QCOMPARE(model.GroupOfRow(4), 0);
        QCOMPARE(model.data(model.RowIndex(4, kText)).toString(), QStringLiteral("a2"));
        QCOMPARE(model.data(model.RowIndex(2, kNumber)).toString(), QString());
        // The group's text stands in the first visible column.
        QCOMPARE(model.FirstVisibleColumn(), kText);
        QCOMPARE(model.data(model.GroupIndex(0, kText)).toString(), QStringLiteral("a"));
        // The hidden KEY column holds no data on a group row.
        QCOMPARE(model.data(model.GroupIndex(0, kKey)), QVariant());
    }

    // Captions and alignments come from the layout; a cell is editable only where its column is
    // editable, and never on a group row.
    void columnsFromTheLayout()
    {
        Table t;
        t.Fill(ThreeGroups());
        GridModel model(&t.table, Layout());
        QCOMPARE(model.headerData(kNumber, Qt::Horizontal).toString(), QStringLiteral("Number"));
        // The layout gives only the horizontal part; vertical centring is added to it.
        QCOMPARE(model.headerData(kNumber, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignHCenter | Qt::AlignVCenter));
        QCOMPARE(model.headerData(GridModel::IndicatorColumn, Qt::Horizontal), QVariant());
        // NUMBER is field 1 of the table, KEY being 0 and TEXT 2.
        QCOMPARE(model.FieldOf(kNumber), 1);
        QVERIFY(model.IsIntegerColumn(kNumber));
        QVERIFY(!model.IsIntegerColumn(kText));
        QVERIFY(model.flags(model.RowIndex(0, kNumber)) & Qt::ItemIsEditable);
        QVERIFY(!(model.flags(model.RowIndex(0, kText)) & Qt::ItemIsEditable));
        QVERIFY(!(model.flags(model.GroupIndex(0, kNumber)) & Qt::ItemIsEditable));
        // Integer cells align right although the layout sets no cell alignment.
        QCOMPARE(model.data(model.RowIndex(0, kNumber), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));

        // A column bound to no field shows nothing and edits nothing.
        GridLayout layout = Layout();
        // Rebinds the NUMBER column to a field the table lacks and applies it through SetLayout on
        // the same model.
        layout.Columns[2].FieldName = QStringLiteral("NOTHING");
        model.SetLayout(layout);
        QCOMPARE(model.FieldOf(kNumber), -1);
        QVERIFY(!(model.flags(model.RowIndex(0, kNumber)) & Qt::ItemIsEditable));
        QCOMPARE(model.GroupSummaryText(0, kNumber), QString());
    }

    // Group 0 is a (2 + 5), group 1 is b (1 plus the empty row), group 2 is c (4); the footer
    // joins 12 in "#####" and "012" in "000" with " / ".
    void sums()
    {
        Table t;
        t.Fill(ThreeGroups());
        GridModel model(&t.table, Layout());
        QCOMPARE(model.GroupSummaryText(0, kNumber), QStringLiteral("7"));
        QCOMPARE(model.GroupSummaryText(1, kNumber), QStringLiteral("1"));
        // The group row's data in a summed column is the group's sum text.
        QCOMPARE(model.data(model.GroupIndex(2, kNumber)).toString(), QStringLiteral("4"));
        QVERIFY(model.HasGroupSummary(kNumber));
        QVERIFY(!model.HasGroupSummary(kText));
        QVERIFY(model.HasFooterSummary(kNumber));
        QCOMPARE(model.FooterSummaryText(kNumber), QStringLiteral("12 / 012"));
        QCOMPARE(model.FooterSummaryText(kText), QString());
        // One caption per footer sum, in layout order; the second sum has none.
        QCOMPARE(model.FooterCaptions(), (QStringList{QStringLiteral("Total"), QString()}));
    }

    // Each row gives a value, a format and the expected text: '#' shows a digit only when needed
    // so zero vanishes, '0' pads, the sign precedes the padding, commas insert no separators, and
    // values past 32 bits keep all their digits.
    void formatNumber_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << qint64(123) << "#####"
                               << "123";
        QTest::newRow("zero hidden") << qint64(0) << "#####" << QString();
        QTest::newRow("zero shown") << qint64(0) << "#0"
                                    << "0";
        QTest::newRow("leading zeros") << qint64(7) << "000"
                                       << "007";
        QTest::newRow("negative") << qint64(-7) << "000"
                                  << "-007";
        QTest::newRow("no separators") << qint64(1234567) << "#,##0"
                                       << "1234567";
        QTest::newRow("beyond 32 bits") << qint64(4294967294) << "#####"
                                        << "4294967294";
    }

    void formatNumber()
    {
        QFETCH(qint64, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(GridModel::FormatNumber(value, format), text);
    }

    // Posting a change that leaves the row in its group refreshes cells and sums without a model
    // reset.
    void oneRowChangedWithoutAReset()
    {
        Table t;
        t.Fill(ThreeGroups());
        GridModel model(&t.table, Layout());
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy sums(&model, &GridModel::SummariesChanged);
        // Table row 2 is b's row with no number; setting 10 makes b sum 1 + 10 = 11 and the footer
        // 12 + 10 = 22.
        t.table.MoveTo(2);
        t.table.Edit();
        t.table.FieldByName(QStringLiteral("NUMBER")).SetAsInteger(10);
        t.table.Post();
        QVERIFY(model.RecordChanged(2));
        QCOMPARE(resets.count(), 0);
        // Each cell of the row and of its group row on its own.
        QCOMPARE(changes.count(), 2 * model.columnCount());
        for (const QList<QVariant>& change : changes)
            QCOMPARE(change.at(0), change.at(1));
        QCOMPARE(sums.count(), 1);
        QCOMPARE(model.GroupSummaryText(1, kNumber), QStringLiteral("11"));
        QCOMPARE(model.FooterSummaryText(kNumber), QStringLiteral("22 / 022"));

        // A row that changes its group needs a rebuild.
        t.table.Edit();
        t.table.FieldByName(QStringLiteral("KEY")).SetAsString(QStringLiteral("d"));
        t.table.Post();
        // Moving row 2 from key b to d would change its group, so RecordChanged returns false;
        // Rebuild then resets the model once, and group d comes last.
        QVERIFY(!model.RecordChanged(2));
        model.Rebuild();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.GroupCount(), 4);
        QCOMPARE(model.GroupText(3), QStringLiteral("d"));
    }

    // DisplayText handlers may rewrite a cell's text from its record; a handler that throws leaves
    // the text it was given.
    void displayTextHandlers()
    {
        Table t;
        t.Fill(ThreeGroups());
        GridLayout layout = Layout();
        // Values(2) reads layout column 2, NUMBER. On a group row the record is the group's first
        // table row: for a that is row 1, whose number is 2.
        layout.Columns[0].DisplayText = [](const GridRecord& record, QString& text) {
            text = QStringLiteral("%1 (%2, row %3%4)")
                       .arg(text, record.Values(2).toString())
                       .arg(record.RecordIndex())
                       .arg(record.IsGroupRow() ? QStringLiteral(", group") : QString());
        };
        layout.Columns[1].DisplayText = [](const GridRecord& record, QString& text) {
            // Fails only for table row 3, the c1 row, so the other rows are upper-cased.
            if (record.RecordIndex() == 3)
                throw Exception(QStringLiteral("fails"));
            text = text.toUpper();
        };
        GridModel model(&t.table, layout);
        QCOMPARE(model.GroupText(0), QStringLiteral("a (2, row 1, group)"));
        QCOMPARE(model.CellText(0, kKey), QStringLiteral("b (1, row 0)"));
        QCOMPARE(model.CellText(0, kText), QStringLiteral("B1"));
        // A failing handler leaves the value's own text.
        QCOMPARE(model.CellText(3, kText), QStringLiteral("c1"));

        // Changes the text before throwing; the expected "c" shows that this change is dropped
        // too.
        layout.Columns[0].DisplayText = [](const GridRecord&, QString& text) {
            text = QStringLiteral("changed");
            throw Exception(QStringLiteral("fails"));
        };
        model.SetLayout(layout);
        QCOMPARE(model.GroupText(2), QStringLiteral("c"));
    }

    // setData writes only into the table's current row and only in an editable column, and it puts
    // the table into Edit state.
    void editsTheCurrentRow()
    {
        Table t;
        t.Fill(ThreeGroups());
        GridModel model(&t.table, Layout());
        t.table.MoveTo(3);
        // Row 1 is not current (row 3 is), and TEXT is not editable, so both calls return false.
        QVERIFY(!model.setData(model.RowIndex(1, kNumber), QStringLiteral("9")));
        QVERIFY(!model.setData(model.RowIndex(3, kText), QStringLiteral("x")));
        QCOMPARE(model.data(model.RowIndex(3, kNumber), Qt::EditRole).toString(),
                 QStringLiteral("4"));
        QVERIFY(model.setData(model.RowIndex(3, kNumber), QStringLiteral("9")));
        QCOMPARE(t.table.State(), DataSetState::Edit);
        QCOMPARE(model.data(model.RowIndex(3, kNumber)).toString(), QStringLiteral("9"));
        // A text that is not a number makes setData raise EConvertError instead of returning
        // false.
        QVERIFY_THROWS_EXCEPTION(EConvertError,
                                 model.setData(model.RowIndex(3, kNumber), QStringLiteral("x")));
        // Cancel ends the pending edit, so the next write starts again from outside Edit state.
        t.table.Cancel();

        // The same value written again is a change all the same.
        QVERIFY(model.setData(model.RowIndex(3, kNumber), QStringLiteral("4")));
        // Writing the value the row already holds still enters Edit and marks the record modified.
        QCOMPARE(t.table.State(), DataSetState::Edit);
        QVERIFY(t.table.Modified());
    }
};

QTEST_GUILESS_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
