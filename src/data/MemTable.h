#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class MemTable;
class TableObserver;

enum class FieldType
{
    Integer, // 32-bit signed integer
    Memo,    // text of any length
    String,  // text cut at the field's size
};

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert,
};

// A field's value: empty, an integer or a text.
using FieldValue = std::variant<std::monostate, qint32, QString>;

// A value as text: an integer in decimal, empty for no value.
QString FieldText(const FieldValue& value);

// A value worked out from the other values of a row (`row` points at the
// row's first field).
using FieldCalc = std::function<FieldValue(const FieldValue* row)>;

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0; // maximum length of a String field, in UTF-16 code units
    // When set, the field reads as this while it holds no value of its own:
    // a table filled without it keeps nothing for it.
    FieldCalc calc;
};

// A remembered row. A bookmark taken before the table was closed, or on no
// row at all, leads nowhere.
struct Bookmark
{
    quint64 generation = 0;
    int row = -1;

    bool IsNull() const { return row < 0; }
    bool operator==(const Bookmark&) const = default;
};

// Access to one field of the table's current row (the edit buffer while a row
// is being edited or appended).
class MemField
{
public:
    const QString& FieldName() const;
    FieldType DataType() const;
    int Size() const;
    int Index() const { return index_; }

    bool IsNull() const;
    // An empty field reads as 0; a text field is converted with StrToInt.
    int AsInteger() const;
    // An integer field reads as its decimal text, or "" when empty.
    QString AsString() const;

    void SetAsInteger(int value);
    // For an integer field "" empties it and any other text must be a whole
    // number (EConvertError otherwise). A String field keeps at most its size.
    void SetAsString(const QString& value);
    void Clear();

private:
    friend class MemTable;
    MemField(MemTable* table, int index) : table_(table), index_(index) {}

    MemTable* table_;
    int index_;
};

// An in-memory table: typed fields, rows kept in the order they were
// appended, one current row, browse and edit states, before- and after-post
// events, bookmarks, and the notification of the views bound to it through
// data sources (its observers).
class MemTable : public QObject
{
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);
    ~MemTable() override;

    // Structure; it can change only while the table is closed.
    void AddField(const QString& name, FieldType type, int size = 0, FieldCalc calc = {});
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const FieldDef& FieldDefs(int index) const;
    // The field's index (names compared without regard to case), or -1.
    int FindField(const QString& name) const;
    MemField FieldByName(const QString& name);
    MemField Fields(int index);

    bool Active() const { return state_ != DataSetState::Inactive; }
    void SetActive(bool active);
    // Opening starts with no rows; closing drops every row.
    void Open();
    void Close();

    // Replaces every row with those of `other`, which has the same fields and
    // is left without rows: one change, after which this table is open, in
    // browse mode, on its first row. A table filled aside this way takes the
    // place of the one shown only once it is complete.
    void TakeRows(MemTable& other);

    DataSetState State() const { return state_; }
    bool Modified() const { return modified_; }

    int RecordCount() const;
    // Room for this many rows in all, so that appending them moves nothing.
    void Reserve(int rows);
    bool IsEmpty() const { return RecordCount() == 0; }
    // The current row's index (0-based), or -1 when there is none.
    int CurrentRow() const { return current_; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }

    // Moving to another row first posts a row in editing (when it was
    // modified) with its events; a refused post stops the move.
    void First();
    void Next();
    void Prior();
    void Last();
    void MoveTo(int row);

    void Append();
    void Edit();
    // Runs BeforePost (any exception refuses the post and leaves the row in
    // editing with its values), stores the row, then runs AfterPost.
    void Post();
    void Cancel();
    // Posts a row in editing that was modified, cancels one that was not.
    void CheckBrowseMode();
    // Asks the bound views to write their pending edits into the row.
    void UpdateRecord();

    Bookmark GetBookmark() const;
    void GotoBookmark(const Bookmark& bookmark);
    bool BookmarkValid(const Bookmark& bookmark) const;

    // While disabled (the calls nest), views are not told of changes; the
    // last EnableControls tells them once.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Reading any row without moving: what a view shows (the edit buffer for
    // the row being edited) and what is stored; a field with a calculation
    // that holds no value reads as the calculation on that row.
    FieldValue DisplayValue(int row, int field) const;
    FieldValue StoredValue(int row, int field) const;
    // An integer field's stored value; none when the row holds no value.
    std::optional<qint32> StoredInteger(int row, int field) const;

    // Those told of every change, in the order they were added.
    void AddObserver(TableObserver* observer);
    void RemoveObserver(TableObserver* observer);

    std::function<void(MemTable* DataSet)> BeforePost;
    std::function<void(MemTable* DataSet)> AfterPost;

private:
    friend class MemField;

    enum Pending : unsigned
    {
        PendingNone = 0,
        PendingDataSet = 1,
        PendingCurrent = 2,
        PendingState = 4,
    };

    [[noreturn]] void Fail(const QString& what) const;
    void CheckActive() const;
    void CheckField(int index) const;
    FieldValue CurrentValue(int field) const;
    FieldValue ValueIn(const FieldValue* row, int field) const;
    void SetCurrentValue(int field, FieldValue value);
    FieldValue* RowBegin(int row)
    {
        return cells_.data() + static_cast<size_t>(row) * FieldCount();
    }
    const FieldValue* RowBegin(int row) const
    {
        return cells_.data() + static_cast<size_t>(row) * FieldCount();
    }
    void SetCurrent(int row, bool bof, bool eof);
    void Reset(DataSetState state);

    void NotifyDataSet();
    void NotifyRecord(int row);
    void NotifyCurrent();
    void NotifyState();
    void Dispatch(unsigned pending, int row);

    std::vector<FieldDef> fields_;
    std::vector<FieldValue> cells_; // row after row, FieldCount() values each
    std::vector<FieldValue> buffer_;
    DataSetState state_ = DataSetState::Inactive;
    int current_ = -1;
    int rowBeforeInsert_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    bool updatingRecord_ = false;
    quint64 generation_ = 1;
    int disableCount_ = 0;
    unsigned pending_ = PendingNone;
    std::vector<TableObserver*> observers_;
};
