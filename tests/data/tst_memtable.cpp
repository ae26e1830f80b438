/*
 * Tests MemTable, an in-memory table laid out here with the answers-table fields. The tests cover
 * its structure rules and its states, which are Inactive, Browse, Edit and Insert. They also cover
 * navigation and bookmarks, empty values, conversion and cutting of text, calculated fields, and
 * posting with the BeforePost and AfterPost hooks, including the post a move makes on an edited
 * row. Change notifications reach DataLink views through a DataSource and TableObserver objects
 * directly, and RecordingLink and RecordingObserver turn them into ordered strings for comparison.
 * MakeTable gives most tests an open table with one row per maximum and empty scores.
 */
#include "data/DataSource.h"
#include "data/MemTable.h"
#include "data/TableObserver.h"
#include "model/AnswersTable.h"
#include "rtl/Exceptions.h"

#include <QTest>

#include <memory>
#include <stdexcept>

namespace {

// Field names come from the AnswersTable constants, so the tests track that table's definition.
const QString kScore = QLatin1String(AnswersTable::PONTOFORNECEDOR);
const QString kMax = QLatin1String(AnswersTable::PONTUACAOMAXIMA);
const QString kQuestion = QLatin1String(AnswersTable::QUESTAO);
const QString kQuestionDesc = QLatin1String(AnswersTable::QUESTAODESC);

// Records what the table tells its views.
class RecordingLink : public DataLink
{
public:
    // Events are kept in the order the table sends them.
    QStringList events;
    // When set, this stands in for a view that writes its pending edit into the table when the
    // table asks for one.
    std::function<void()> onUpdateData;

protected:
    void DataSetChanged() override { events << QStringLiteral("dataset"); }
    void RecordChanged(int row) override { events << QStringLiteral("record %1").arg(row); }
    void CurrentChanged() override { events << QStringLiteral("current"); }
    void StateChanged() override { events << QStringLiteral("state"); }
    void UpdateData() override
    {
        if (onUpdateData)
            onUpdateData();
    }
};

// Records what the table tells an observer of its own, without a data source.
class RecordingObserver : public TableObserver
{
public:
    QStringList events;
    int updates = 0;

    // One Change can carry several flags; each flag adds its own entry in the fixed order dataset,
    // record, current, state.
    void TableChanged(const Change& change) override
    {
        if (change.all)
            events << QStringLiteral("dataset");
        if (change.row >= 0)
            events << QStringLiteral("record %1").arg(change.row);
        if (change.current)
            events << QStringLiteral("current");
        if (change.state)
            events << QStringLiteral("state");
    }
    void UpdateData() override { ++updates; }
    void TableDestroyed() override { events << QStringLiteral("destroyed"); }
};

// An open answers table with one row per maximum, scores left empty.
std::unique_ptr<MemTable> MakeTable(const QList<int>& maxima)
{
    auto table = std::make_unique<MemTable>();
    table->setObjectName(QStringLiteral("memRespostas"));
    AnswersTable::DefineFields(*table);
    // The table must be open before Append; on a closed table it throws.
    table->Open();
    for (int i = 0; i < maxima.size(); ++i) {
        table->Append();
        // Questions are numbered from 1 in append order.
        table->FieldByName(QStringLiteral("NUMEROQUESTAO")).SetAsInteger(i + 1);
        table->FieldByName(kMax).SetAsInteger(maxima[i]);
        table->Post();
    }
    // First leaves row 0 current in Browse state, or no row when the table is empty.
    table->First();
    return table;
}

QStringList Strings(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list << QString::fromUtf8(text);
    return list;
}

QList<int> Scores(MemTable& table)
{
    QList<int> scores;
    for (int row = 0; row < table.RecordCount(); ++row) {
        // Stored values are read, not the edit buffer, so only posted scores show up.
        const FieldValue& value = table.StoredValue(row, table.FindField(kScore));
        // -999 marks an empty score, so an empty score never equals a posted one.
        scores << (std::holds_alternative<qint32>(value) ? std::get<qint32>(value) : -999);
    }
    return scores;
}

// Ways of moving off the current row.
enum Move
{
    MoveNext,
    MovePrior,
    MoveFirst,
    MoveLast,
    MoveToRow,
    MoveToBookmark,
    MoveAppend,
    MoveCheckBrowseMode,
};

// Shared as the _data function of both move tests, so each move runs as its own row.
void AddMoves()
{
    QTest::addColumn<int>("move");
    QTest::newRow("Next") << int(MoveNext);
    QTest::newRow("Prior") << int(MovePrior);
    QTest::newRow("First") << int(MoveFirst);
    QTest::newRow("Last") << int(MoveLast);
    QTest::newRow("MoveTo") << int(MoveToRow);
    QTest::newRow("GotoBookmark") << int(MoveToBookmark);
    QTest::newRow("Append") << int(MoveAppend);
    QTest::newRow("CheckBrowseMode") << int(MoveCheckBrowseMode);
}

// Each case leaves the current row, or calls CheckBrowseMode, so the table must deal with a
// pending edit first.
void RunMove(MemTable& table, int move, const Bookmark& elsewhere)
{
    switch (move) {
    case MoveNext:
        table.Next();
        break;
    case MovePrior:
        table.Prior();
        break;
    case MoveFirst:
        table.First();
        break;
    case MoveLast:
        table.Last();
        break;
    case MoveToRow:
        // Always goes to row 0; the move test starts this case at row 2 so that it really moves.
        table.MoveTo(0);
        break;
    case MoveToBookmark:
        table.GotoBookmark(elsewhere);
        break;
    case MoveAppend:
        table.Append();
        break;
    case MoveCheckBrowseMode:
        table.CheckBrowseMode();
        break;
    }
}

} // namespace

class TestMemTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersTableFields()
    {
        MemTable table;
        AnswersTable::DefineFields(table);
        const QStringList names =
            Strings({"CODFATOR", "DESCRICAOFATOR", "NUMEROQUESTAO", "QUESTAO", "PONTUACAOMAXIMA",
                     "PONTOFORNECEDOR", "FATORDESC", "QUESTAODESC"});
        const QList<FieldType> types = {FieldType::Integer, FieldType::Memo,    FieldType::Integer,
                                        FieldType::Memo,    FieldType::Integer, FieldType::Integer,
                                        FieldType::String,  FieldType::String};
        QCOMPARE(table.FieldCount(), 8);
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(table.FieldDefs(i).name, names[i]);
            QCOMPARE(table.FieldDefs(i).type, types[i]);
        }
        // Only the two String fields carry a size, which later caps their texts at 500 characters.
        QCOMPARE(table.FieldDefs(6).size, 500);
        QCOMPARE(table.FieldDefs(7).size, 500);
        // DefineFields only adds fields and leaves the table closed.
        QVERIFY(!table.Active());
    }

    void structureChangesOnlyWhileClosed()
    {
        MemTable table;
        table.setObjectName(QStringLiteral("memRespostas"));
        // Opening without any field throws.
        QVERIFY_THROWS_EXCEPTION(Exception, table.Open()); // no fields yet
        table.AddField(QStringLiteral("A"), FieldType::Integer);
        // Field names are compared without case, so "a" clashes with "A", and FindField("a") finds
        // index 0.
        QVERIFY_THROWS_EXCEPTION(Exception, table.AddField(QStringLiteral("a"), FieldType::Memo));
        QVERIFY_THROWS_EXCEPTION(Exception,
                                 table.AddField(QStringLiteral("S"), FieldType::String, 0));
        table.Open();
        // Once the table is open, its structure is fixed.
        QVERIFY_THROWS_EXCEPTION(Exception, table.AddField(QStringLiteral("B"), FieldType::Memo));
        QCOMPARE(table.FindField(QStringLiteral("a")), 0);
        QCOMPARE(table.FindField(QStringLiteral("B")), -1);
        try {
            table.FieldByName(QStringLiteral("NADA"));
            QFAIL("no exception");
        } catch (const Exception& error) {
            // The message starts with the table's objectName.
            QCOMPARE(error.Message(), QStringLiteral("memRespostas: campo 'NADA' não encontrado."));
        }
    }

    void closedTableRefuses_data()
    {
        QTest::addColumn<int>("operation");
        const char* names[] = {"Append", "Edit",   "Post",      "First",          "Next",
                               "MoveTo", "Cancel", "FieldRead", "CheckBrowseMode"};
        for (int i = 0; i < int(std::size(names)); ++i)
            QTest::newRow(names[i]) << i;
    }

    void closedTableRefuses()
    {
        QFETCH(int, operation);
        MemTable table;
        table.setObjectName(QStringLiteral("memRespostas"));
        AnswersTable::DefineFields(table);
        // The order here must match the names in closedTableRefuses_data, since the row index
        // picks the lambda.
        const std::function<void()> operations[] = {
            [&] { table.Append(); },
            [&] { table.Edit(); },
            [&] { table.Post(); },
            [&] { table.First(); },
            [&] { table.Next(); },
            [&] { table.MoveTo(0); },
            [&] { table.Cancel(); },
            [&] { (void)table.FieldByName(kScore).AsInteger(); },
            [&] { table.CheckBrowseMode(); },
        };
        try {
            operations[operation]();
            QFAIL("no exception");
        } catch (const Exception& error) {
            QCOMPARE(error.Message(), QStringLiteral("memRespostas: a tabela está fechada."));
        }
    }

    void openAndCloseEmptyTheTable()
    {
        auto table = MakeTable({5, 6, 7});
        QCOMPARE(table->RecordCount(), 3);
        table->Close();
        QVERIFY(!table->Active());
        QCOMPARE(table->State(), DataSetState::Inactive);
        QCOMPARE(table->RecordCount(), 0);
        // Close dropped the rows, so reopening gives an empty table: no current row, Bof and Eof
        // both true, and fields that read as null.
        table->SetActive(true);
        QCOMPARE(table->State(), DataSetState::Browse);
        QCOMPARE(table->RecordCount(), 0);
        QCOMPARE(table->CurrentRow(), -1);
        QVERIFY(table->Bof());
        QVERIFY(table->Eof());
        QVERIFY(table->FieldByName(kMax).IsNull());
    }

    void rowsKeepTheirAppendOrder()
    {
        auto table = MakeTable({10, 20, 30, 40});
        QList<int> seen;
        for (table->First(); !table->Eof(); table->Next())
            seen << table->FieldByName(kMax).AsInteger();
        QCOMPARE(seen, QList<int>({10, 20, 30, 40}));
        QCOMPARE(table->CurrentRow(), 3); // Next at the last row stays there

        table->Append();
        table->FieldByName(kMax).SetAsInteger(50);
        table->Post();
        // Append adds at the end, and after Post the new row stays current.
        QCOMPARE(table->CurrentRow(), 4);
        QCOMPARE(table->FieldByName(kMax).AsInteger(), 50);
    }

    void emptyTableIsAtItsEndAtOnce()
    {
        auto table = MakeTable({});
        int visited = 0;
        for (table->First(); !table->Eof(); table->Next())
            ++visited;
        QCOMPARE(visited, 0);
        // Edit with no current row throws, and the bookmark is null.
        QVERIFY_THROWS_EXCEPTION(Exception, table->Edit());
        QVERIFY(table->GetBookmark().IsNull());
    }

    void emptyIntegerReadsZeroAndStaysEmpty()
    {
        auto table = MakeTable({5});
        // The MemField handle keeps reading whichever row is current, so it serves across the
        // edits below.
        MemField score = table->FieldByName(kScore);
        QVERIFY(score.IsNull());
        // An empty integer reads as 0 and as empty text, yet stays null.
        QCOMPARE(score.AsInteger(), 0);
        QCOMPARE(score.AsString(), QString());

        table->Edit();
        table->FieldByName(kMax).SetAsInteger(6);
        table->Post();
        // Post writes only the fields that were set, so the empty score is not turned into 0.
        QVERIFY(score.IsNull()); // untouched by a post of other fields

        table->Edit();
        // An explicit 0 is a value: it is no longer null and reads as "0".
        score.SetAsInteger(0);
        table->Post();
        QVERIFY(!score.IsNull());
        QCOMPARE(score.AsString(), QStringLiteral("0"));

        table->Edit();
        // Empty text makes the field null again.
        score.SetAsString(QString());
        table->Post();
        QVERIFY(score.IsNull());
    }

    void integerFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << QStringLiteral("12") << true << 12;
        QTest::newRow("negative") << QStringLiteral("-5") << true << -5;
        QTest::newRow("largest") << QStringLiteral("2147483647") << true << 2147483647;
        // int(-2147483648LL) spells the smallest int without negating 2147483648, which does not
        // fit an int.
        QTest::newRow("smallest") << QStringLiteral("-2147483648") << true << int(-2147483648LL);
        // One past the largest int is refused, not wrapped.
        QTest::newRow("too large") << QStringLiteral("2147483648") << false << 0;
        QTest::newRow("letters") << QStringLiteral("abc") << false << 0;
        QTest::newRow("decimal comma") << QStringLiteral("1,5") << false << 0;
        QTest::newRow("sign only") << QStringLiteral("-") << false << 0;
    }

    void integerFromText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        auto table = MakeTable({5});
        table->Edit();
        MemField score = table->FieldByName(kScore);
        score.SetAsInteger(3);
        if (valid) {
            // Set while in Edit, so the parsed value is in the buffer and AsInteger reads it back
            // before any post.
            score.SetAsString(text);
            QCOMPARE(score.AsInteger(), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(EConvertError, score.SetAsString(text));
            QCOMPARE(score.AsInteger(), 3); // the earlier value is kept
        }
    }

    void texts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        const QString long600 = QString(600, QLatin1Char('a'));
        QTest::newRow("long text kept whole") << kQuestion << long600 << long600;
        // QUESTAODESC is a String of size 500, so 600 characters are cut to 500; QUESTAO is a Memo
        // and keeps them all.
        QTest::newRow("text cut at 500") << kQuestionDesc << long600 << long600.left(500);
        QTest::newRow("500 kept") << kQuestionDesc << long600.left(500) << long600.left(500);
        // A character outside the basic plane straddling the limit is left out whole.
        const QString straddling = QString(499, QLatin1Char('b')) + QString::fromUtf8("😀c");
        // The emoji takes two UTF-16 units, at indexes 499 and 500; a cut at 500 would split it,
        // so it is left out and 499 characters remain.
        QTest::newRow("pair at the limit")
            << kQuestionDesc << straddling << QString(499, QLatin1Char('b'));
        const QString unicode = QString::fromUtf8("Ação – 数学 😀 Ω ő");
        QTest::newRow("unicode in long text") << kQuestion << unicode << unicode;
        QTest::newRow("unicode in cut text") << kQuestionDesc << unicode << unicode;
    }

    void texts()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        auto table = MakeTable({5});
        table->Edit();
        table->FieldByName(field).SetAsString(text);
        QCOMPARE(table->FieldByName(field).AsString(), stored);
        table->Post();
        // The cut happens when the value is set, so the text reads the same before and after Post.
        QCOMPARE(table->FieldByName(field).AsString(), stored);
    }

    // A field with a calculation reads as it, from the stored row or from the
    // row being edited, cut at the field's size, until it is given a value of
    // its own; emptied, it reads as the calculation again.
    void calculatedField()
    {
        MemTable table;
        table.AddField(QStringLiteral("A"), FieldType::Memo);
        // The calculation gets the row's values indexed by field, with A at 0, and returns "<A>",
        // or an empty value when A holds no text.
        table.AddField(QStringLiteral("B"), FieldType::String, 5,
                       [](const FieldValue* row) -> FieldValue {
                           const auto* a = std::get_if<QString>(&row[0]);
                           return a ? QStringLiteral("<%1>").arg(*a) : FieldValue();
                       });
        table.Open();
        table.Reserve(3);
        MemField a = table.FieldByName(QStringLiteral("A"));
        MemField b = table.FieldByName(QStringLiteral("B"));
        // The empty text leaves A empty, so on that row B calculates to an empty value.
        for (const char* text : {"x", "long", ""}) {
            table.Append();
            a.SetAsString(QString::fromLatin1(text));
            table.Post();
        }
        QCOMPARE(table.StoredValue(0, 1), FieldValue(QStringLiteral("<x>")));
        // "<long>" has six characters, so the size-5 cut drops the ">".
        QCOMPARE(table.StoredValue(1, 1), FieldValue(QStringLiteral("<long"))); // cut at 5
        QVERIFY(std::holds_alternative<std::monostate>(table.StoredValue(2, 1)));

        table.First();
        table.Edit();
        a.SetAsString(QStringLiteral("y"));
        QCOMPARE(b.AsString(), QStringLiteral("<y>"));
        // While editing, the calculation reads the buffer: DisplayValue shows the new "<y>", and
        // StoredValue still holds the posted "<x>".
        QCOMPARE(table.DisplayValue(0, 1), FieldValue(QStringLiteral("<y>")));
        QCOMPARE(table.StoredValue(0, 1), FieldValue(QStringLiteral("<x>")));
        b.SetAsString(QStringLiteral("own value"));
        table.Post();
        // A value of B's own is cut at 5 like a calculated one: "own value" is kept as "own v".
        QCOMPARE(b.AsString(), QStringLiteral("own v"));
        table.Edit();
        // Clearing B's own value brings back the calculation, now over A's posted "y".
        b.Clear();
        table.Post();
        QCOMPARE(b.AsString(), QStringLiteral("<y>"));
        QCOMPARE(table.RecordCount(), 3);
    }

    void editCancelAndPost()
    {
        auto table = MakeTable({5, 6});
        MemField max = table->FieldByName(kMax);
        QVERIFY_THROWS_EXCEPTION(Exception, max.SetAsInteger(1)); // not in editing

        table->Edit();
        QCOMPARE(table->State(), DataSetState::Edit);
        // Modified is false until a field is set in this edit.
        QVERIFY(!table->Modified());
        max.SetAsInteger(9);
        QVERIFY(table->Modified());
        QCOMPARE(table->DisplayValue(0, max.Index()), FieldValue(qint32(9)));
        QCOMPARE(table->StoredValue(0, max.Index()), FieldValue(qint32(5)));
        // Cancel drops the buffer, so the field reads the stored 5 again.
        table->Cancel();
        QCOMPARE(table->State(), DataSetState::Browse);
        QCOMPARE(max.AsInteger(), 5);

        table->Edit();
        max.SetAsInteger(9);
        table->Post();
        QCOMPARE(table->StoredValue(0, max.Index()), FieldValue(qint32(9)));

        table->Last();
        table->Append();
        QCOMPARE(table->State(), DataSetState::Insert);
        max.SetAsInteger(77);
        // Cancelling an insert removes the appended row and goes back to row 1, the row that was
        // current before Append.
        table->Cancel();
        QCOMPARE(table->RecordCount(), 2);
        QCOMPARE(table->CurrentRow(), 1);
        QCOMPARE(max.AsInteger(), 6);
    }

    void refusedPost_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("silent abort") << 0;
        QTest::newRow("exception") << 1;
        QTest::newRow("standard exception") << 2;
    }

    void refusedPost()
    {
        QFETCH(int, kind);
        auto table = MakeTable({5, 6});
        int afterPosts = 0;
        // The hook refuses any score above the row's maximum in one of three ways: Abort, an
        // Exception, or a std::runtime_error.
        table->BeforePost = [kind](MemTable* dataSet) {
            if (dataSet->FieldByName(kScore).AsInteger() <= dataSet->FieldByName(kMax).AsInteger())
                return;
            if (kind == 0)
                Abort();
            if (kind == 1)
                throw Exception(QStringLiteral("acima"));
            throw std::runtime_error("acima");
        };
        table->AfterPost = [&afterPosts](MemTable*) {
            ++afterPosts;
        };

        table->Edit();
        table->FieldByName(kScore).SetAsInteger(7);
        // All three kinds are expected to come out of Post as std::exception.
        QVERIFY_THROWS_EXCEPTION(std::exception, table->Post());
        // A refused post keeps Edit state and the typed value, and writes nothing; AfterPost does
        // not run.
        QCOMPARE(table->State(), DataSetState::Edit);
        QCOMPARE(table->FieldByName(kScore).AsInteger(), 7); // the typed value stays
        QVERIFY(std::holds_alternative<std::monostate>(
            table->StoredValue(0, table->FindField(kScore))));
        QCOMPARE(afterPosts, 0);

        table->FieldByName(kScore).SetAsInteger(5);
        table->Post();
        QCOMPARE(table->State(), DataSetState::Browse);
        QCOMPARE(Scores(*table).first(), 5);
        QCOMPARE(afterPosts, 1);
    }

    void movingOffAnEditedRowPostsIt_data() { AddMoves(); }

    void movingOffAnEditedRowPostsIt()
    {
        QFETCH(int, move);
        auto table = MakeTable({5, 6, 7});
        table->MoveTo(1);
        const Bookmark elsewhere = table->GetBookmark();
        // MoveToRow always goes to row 0, so it starts at 2; for GotoBookmark the mark is the
        // current row itself, and the move still posts.
        table->MoveTo(move == MoveToRow ? 2 : 1);
        const int row = table->CurrentRow();
        QList<int> seen;
        table->BeforePost = [&seen](MemTable* dataSet) {
            seen << dataSet->FieldByName(kScore).AsInteger();
        };
        table->Edit();
        table->FieldByName(kScore).SetAsInteger(4);
        RunMove(*table, move, elsewhere);
        // BeforePost ran once, and it saw the edited score.
        QCOMPARE(seen, QList<int>({4}));
        QCOMPARE(Scores(*table)[row], 4);
    }

    void refusedPostStopsTheMove_data() { AddMoves(); }

    void refusedPostStopsTheMove()
    {
        QFETCH(int, move);
        auto table = MakeTable({5, 6, 7});
        table->MoveTo(0);
        const Bookmark elsewhere = table->GetBookmark();
        table->MoveTo(1);
        table->BeforePost = [](MemTable*) {
            Abort();
        };
        table->Edit();
        table->FieldByName(kScore).SetAsInteger(9);
        // The EAbort from BeforePost comes out of the move, which then does nothing: same row,
        // still in Edit, no row appended, typed value kept.
        QVERIFY_THROWS_EXCEPTION(EAbort, RunMove(*table, move, elsewhere));
        QCOMPARE(table->CurrentRow(), 1);
        QCOMPARE(table->State(), DataSetState::Edit);
        QCOMPARE(table->RecordCount(), 3);
        QCOMPARE(table->FieldByName(kScore).AsInteger(), 9);
    }

    void unmodifiedEditIsDroppedByAMove()
    {
        auto table = MakeTable({5, 6});
        int posts = 0;
        table->BeforePost = [&posts](MemTable*) {
            ++posts;
        };
        table->Edit();
        // An edit with no changes is dropped by the move without a post, and BeforePost does not
        // run.
        table->Next();
        QCOMPARE(posts, 0);
        QCOMPARE(table->State(), DataSetState::Browse);
        QCOMPARE(table->CurrentRow(), 1);

        // An explicit post runs the events even when nothing changed.
        table->Edit();
        table->Post();
        QCOMPARE(posts, 1);
    }

    void bookmarks()
    {
        auto table = MakeTable({5, 6, 7});
        table->MoveTo(2);
        const Bookmark mark = table->GetBookmark();
        QVERIFY(table->BookmarkValid(mark));
        table->First();
        table->GotoBookmark(mark);
        QCOMPARE(table->CurrentRow(), 2);
        QVERIFY(!table->Eof());

        table->GotoBookmark(Bookmark()); // leads nowhere: nothing happens
        QCOMPARE(table->CurrentRow(), 2);

        table->Close();
        table->Open();
        table->Append();
        table->Post();
        // The mark pointed at row 2 of the rows dropped by Close, and the table now holds one row.
        QVERIFY(!table->BookmarkValid(mark));
        try {
            table->GotoBookmark(mark);
            QFAIL("no exception");
        } catch (const Exception& error) {
            QCOMPARE(error.Message(), QStringLiteral("memRespostas: registro não encontrado."));
        }
    }

    void viewsHearOfEveryChange()
    {
        auto table = MakeTable({5, 6});
        DataSource source;
        source.SetDataSet(table.get());
        RecordingLink link;
        link.SetDataSource(&source);
        // Attaching a link reports the whole dataset once.
        QCOMPARE(link.events, Strings({"dataset"}));
        link.events.clear();

        table->Edit();
        table->FieldByName(kScore).SetAsInteger(3);
        table->Next();
        // In order: Edit changes state, the set changes row 0, the post from Next changes row 0
        // again and state, and then the current row moves.
        QCOMPARE(link.events, Strings({"state", "record 0", "record 0", "state", "current"}));
        link.events.clear();

        table->Append();
        table->Post();
        // Append moves the current row and enters Insert; Post reports the whole dataset, because
        // a row was added, and then the return to Browse.
        QCOMPARE(link.events, Strings({"current", "state", "dataset", "state"}));
    }

    // The table needs no data source: any observer hears what a view would.
    void observersHearOfEveryChange()
    {
        // Declared first: the observers outlive the table.
        RecordingObserver observer;
        RecordingObserver gone;
        auto table = MakeTable({5, 6});
        table->AddObserver(&observer);

        table->Edit();
        table->FieldByName(kScore).SetAsInteger(3);
        table->Next();
        QCOMPARE(observer.events, Strings({"state", "record 0", "record 0", "state", "current"}));
        QVERIFY(observer.updates > 0); // asked for pending edits before the post
        observer.events.clear();

        table->DisableControls();
        table->Last();
        table->First();
        // Moves made while controls are disabled are held back and, on enabling, reported as a
        // single current change.
        QVERIFY(observer.events.isEmpty());
        table->EnableControls();
        QCOMPARE(observer.events, Strings({"current"}));
        observer.events.clear();

        table->AddObserver(&gone);
        // A removed observer is not told of the table's destruction.
        table->RemoveObserver(&gone);
        table.reset();
        QCOMPARE(observer.events, Strings({"destroyed"}));
        QVERIFY(gone.events.isEmpty());
    }

    // A table filled aside replaces the rows in one change; the one it came
    // from is left empty, and tables of other fields are refused untouched.
    void takeRowsFromATableFilledAside()
    {
        auto shown = MakeTable({5, 6, 7});
        shown->Next();
        // The edit of row 1 is still pending when TakeRows runs.
        shown->Edit();
        shown->FieldByName(kScore).SetAsInteger(2);
        DataSource source;
        source.SetDataSet(shown.get());
        RecordingLink link;
        link.SetDataSource(&source);
        link.events.clear();

        auto aside = MakeTable({10, 20});
        shown->TakeRows(*aside);
        // The whole replacement reaches views as one dataset change.
        QCOMPARE(link.events, Strings({"dataset"}));
        QCOMPARE(shown->RecordCount(), 2);
        // The table ends in Browse state at row 0 of the rows it took.
        QCOMPARE(shown->State(), DataSetState::Browse);
        QCOMPARE(shown->CurrentRow(), 0);
        QCOMPARE(shown->FieldByName(kMax).AsInteger(), 10);
        QCOMPARE(aside->RecordCount(), 0);
        // The source table stays open, now with no rows.
        QVERIFY(aside->Active());

        MemTable other;
        other.AddField(QStringLiteral("X"), FieldType::Integer);
        other.Open();
        // A table with other fields is refused, and the rows already shown are kept.
        QVERIFY_THROWS_EXCEPTION(Exception, shown->TakeRows(other));
        QCOMPARE(shown->RecordCount(), 2);

        auto empty = MakeTable({});
        shown->TakeRows(*empty);
        QCOMPARE(shown->RecordCount(), 0);
        // Taking the rows of an empty table leaves this one empty and at its end.
        QVERIFY(shown->Eof());
    }

    void controlsDisabledNestAndNotifyOnce()
    {
        auto table = MakeTable({5, 6, 7});
        DataSource source;
        source.SetDataSet(table.get());
        RecordingLink link;
        link.SetDataSource(&source);
        link.events.clear();

        table->DisableControls();
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next()) {
            table->Edit();
            table->FieldByName(kScore).SetAsInteger(1);
            table->Post();
        }
        table->Append();
        table->Post();
        table->EnableControls();
        QVERIFY(link.events.isEmpty());
        // Disable calls nest: one Enable after two leaves controls disabled, and nothing is
        // reported yet.
        QVERIFY(table->ControlsDisabled());
        table->EnableControls();
        // The edits, posts and append made while disabled collapse into one dataset change.
        QCOMPARE(link.events, Strings({"dataset"}));
        QVERIFY(!table->ControlsDisabled());

        // Moves alone are told as a move.
        link.events.clear();
        const Bookmark mark = table->GetBookmark();
        table->DisableControls();
        for (table->First(); !table->Eof(); table->Next()) {
        }
        table->GotoBookmark(mark);
        table->MoveTo(0);
        table->EnableControls();
        // With only moves held back, one current change is reported.
        QCOMPARE(link.events, Strings({"current"}));

        // Nothing at all is told as nothing; an extra EnableControls is harmless.
        link.events.clear();
        table->DisableControls();
        table->EnableControls();
        // The second Enable finds nothing disabled and reports nothing.
        table->EnableControls();
        QVERIFY(link.events.isEmpty());
        table->DisableControls();
        // After the extra Enable, a single Disable still disables, so the count did not go below
        // zero.
        QVERIFY(table->ControlsDisabled());
        table->EnableControls();
    }

    void pendingEditsAreWrittenBeforeThePost()
    {
        auto table = MakeTable({5, 6});
        DataSource source;
        source.SetDataSet(table.get());
        RecordingLink link;
        link.SetDataSource(&source);
        QString pending = QStringLiteral("4");
        // Writes the pending text once and then clears it, like a view handing over its edit.
        link.onUpdateData = [&] {
            if (!pending.isEmpty())
                table->FieldByName(kScore).SetAsString(pending);
            pending.clear();
        };
        QList<int> seen;
        table->BeforePost = [&seen](MemTable* dataSet) {
            seen << dataSet->FieldByName(kScore).AsInteger();
        };

        // An edit that only a view holds still makes the move post the row.
        table->Edit();
        table->DisableControls();
        // Before leaving the row, the table asks views for pending edits; the view's write
        // modifies the row, so the move posts it with 4.
        table->Next();
        table->EnableControls();
        QCOMPARE(seen, QList<int>({4}));
        QCOMPARE(Scores(*table)[0], 4);

        // A view that cannot write its edit refuses the post.
        link.onUpdateData = [] {
            // Any exception from the view's UpdateData refuses the post.
            throw EConvertError(QStringLiteral("'-' inválido"));
        };
        table->Edit();
        QVERIFY_THROWS_EXCEPTION(EConvertError, table->Post());
        QCOMPARE(table->State(), DataSetState::Edit);
        // The post stops before BeforePost, so nothing new is seen, and the table stays in Edit.
        QCOMPARE(seen.size(), 1);
    }

    void sourcesAndLinksOutliveEachOther()
    {
        auto table = MakeTable({5});
        RecordingLink link;
        {
            DataSource source;
            source.SetDataSet(table.get());
            link.SetDataSource(&source);
            QCOMPARE(link.DataSet(), table.get());
            link.events.clear();
            table.reset();
            // Destroying the table tells the link of a dataset change and detaches it from the
            // table.
            QCOMPARE(link.events, Strings({"dataset"}));
            QCOMPARE(link.DataSet(), nullptr);
        }
        // When the source goes out of scope, the link lets go of it.
        QCOMPARE(link.Source(), nullptr);

        auto other = MakeTable({5});
        auto source = std::make_unique<DataSource>();
        source->SetDataSet(other.get());
        {
            RecordingLink shortLived;
            // The link is destroyed before its source, so the edit, post, move and source teardown
            // below must not reach it.
            shortLived.SetDataSource(source.get());
        }
        other->Edit();
        other->Post(); // no link left to tell
        source.reset();
        other->Next();
    }
};

QTEST_GUILESS_MAIN(TestMemTable)
#include "tst_memtable.moc"
