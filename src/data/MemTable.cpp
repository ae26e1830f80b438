/*
 * Keeps an in-memory table as one flat vector of cells, row after row, with the row being edited
 * or appended held apart in a buffer until Post moves it into the cells. MemField reads and writes
 * one field of the current row through the table's private CurrentValue and SetCurrentValue.
 * Moving, posting and cancelling go through CheckBrowseMode, which first has the observers write
 * their pending edits. Each change is turned into a Change for the observers, or is kept as
 * pending bits while controls are disabled and told once by the last EnableControls.
 */
#include "data/MemTable.h"

#include "data/TableObserver.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"

#include <algorithm>

namespace {

// Cuts a text at a number of UTF-16 code units without splitting a
// surrogate pair.
QString Cut(const QString& text, int size)
{
    // A text that already fits is returned whole.
    if (text.size() <= size)
        return text;
    qsizetype length = size;
    // With "ab" followed by a surrogate pair (4 units) and size 3, unit 2 is the high half, so
    // length drops to 2 and "ab" is returned.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

// Edit and Insert both mean the buffer, not the cells, holds the current row's values.
bool IsEditing(DataSetState state)
{
    return state == DataSetState::Edit || state == DataSetState::Insert;
}

} // namespace

// Empty (monostate) gives an empty string.
QString FieldText(const FieldValue& value)
{
    if (const auto* number = std::get_if<qint32>(&value))
        return IntToStr(*number);
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    return QString();
}

// MemField

const QString& MemField::FieldName() const
{
    // FieldDefs checks the index, so a MemField whose index is out of range throws ERangeError
    // here.
    return table_->FieldDefs(index_).name;
}

FieldType MemField::DataType() const
{
    return table_->FieldDefs(index_).type;
}

int MemField::Size() const
{
    return table_->FieldDefs(index_).size;
}

bool MemField::IsNull() const
{
    // Goes through CurrentValue, so a calculated field with no stored value is not null when its
    // calculation returns a value.
    return std::holds_alternative<std::monostate>(table_->CurrentValue(index_));
}

int MemField::AsInteger() const
{
    const FieldValue& value = table_->CurrentValue(index_);
    if (const auto* number = std::get_if<qint32>(&value))
        return *number;
    // A text value is converted with StrToInt.
    if (const auto* text = std::get_if<QString>(&value))
        return StrToInt(*text);
    return 0;
}

QString MemField::AsString() const
{
    return FieldText(table_->CurrentValue(index_));
}

void MemField::SetAsInteger(int value)
{
    // For a non-integer field the number goes through SetAsString as decimal text, so a String
    // field cuts it at its size.
    if (DataType() == FieldType::Integer)
        table_->SetCurrentValue(index_, qint32(value));
    else
        SetAsString(IntToStr(value));
}

void MemField::SetAsString(const QString& value)
{
    // An empty text empties the field whatever its type.
    if (value.isEmpty()) {
        table_->SetCurrentValue(index_, std::monostate());
        return;
    }
    switch (DataType()) {
    case FieldType::Integer:
        table_->SetCurrentValue(index_, qint32(StrToInt(value)));
        break;
    case FieldType::String:
        // The cut keeps surrogate pairs whole, so the text can be one unit shorter than Size().
        table_->SetCurrentValue(index_, Cut(value, Size()));
        break;
    case FieldType::Memo:
        table_->SetCurrentValue(index_, value);
        break;
    }
}

void MemField::Clear()
{
    table_->SetCurrentValue(index_, std::monostate());
}

// MemTable

MemTable::MemTable(QObject* parent) : QObject(parent) {}

// The observers are copied and the member cleared first, so an observer that calls RemoveObserver
// from TableDestroyed changes nothing being iterated.
MemTable::~MemTable()
{
    const std::vector<TableObserver*> observers = observers_;
    observers_.clear();
    for (TableObserver* observer : observers)
        observer->TableDestroyed();
}

void MemTable::Fail(const QString& what) const
{
    // Messages start with the table's objectName, or a default name when it has none, and end with
    // a period.
    const QString name = objectName().isEmpty() ? QStringLiteral("Tabela") : objectName();
    throw Exception(name + QStringLiteral(": ") + what + QLatin1Char('.'));
}

void MemTable::CheckActive() const
{
    if (!Active())
        Fail(QStringLiteral("a tabela está fechada"));
}

void MemTable::CheckField(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw ERangeError(QStringLiteral("Índice de campo fora do intervalo: %1.").arg(index));
}

// Size is kept only for String fields and stored as 0 for the other types; each check throws
// through Fail.
void MemTable::AddField(const QString& name, FieldType type, int size, FieldCalc calc)
{
    if (Active())
        Fail(QStringLiteral("os campos só mudam com a tabela fechada"));
    if (name.isEmpty())
        Fail(QStringLiteral("campo sem nome"));
    if (FindField(name) >= 0)
        Fail(QStringLiteral("o campo '%1' já existe").arg(name));
    if (type == FieldType::String && size <= 0)
        Fail(QStringLiteral("o campo '%1' precisa de um tamanho").arg(name));
    fields_.push_back({name, type, type == FieldType::String ? size : 0, std::move(calc)});
}

const FieldDef& MemTable::FieldDefs(int index) const
{
    CheckField(index);
    return fields_[static_cast<size_t>(index)];
}

int MemTable::FindField(const QString& name) const
{
    // A linear scan that returns the first match, ignoring case.
    for (int i = 0; i < FieldCount(); ++i)
        if (fields_[static_cast<size_t>(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

MemField MemTable::FieldByName(const QString& name)
{
    const int index = FindField(name);
    if (index < 0)
        Fail(QStringLiteral("campo '%1' não encontrado").arg(name));
    return MemField(this, index);
}

MemField MemTable::Fields(int index)
{
    CheckField(index);
    return MemField(this, index);
}

void MemTable::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// Swapping with an empty vector releases the cells' memory, not just their contents. Raising
// generation_ makes every bookmark taken before this call invalid.
void MemTable::Reset(DataSetState state)
{
    std::vector<FieldValue>().swap(cells_);
    buffer_.clear();
    state_ = state;
    current_ = -1;
    rowBeforeInsert_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    ++generation_;
}

// Opening an open table does nothing and tells no one; a table with no fields cannot open.
void MemTable::Open()
{
    if (Active())
        return;
    if (fields_.empty())
        Fail(QStringLiteral("a tabela não tem campos"));
    Reset(DataSetState::Browse);
    NotifyDataSet();
}

void MemTable::Close()
{
    if (!Active())
        return;
    Reset(DataSetState::Inactive);
    NotifyDataSet();
}

// Only names (compared with case) and types must match; sizes and calculations are not compared.
void MemTable::TakeRows(MemTable& other)
{
    if (other.fields_.size() != fields_.size())
        Fail(QStringLiteral("as tabelas não têm os mesmos campos"));
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (other.fields_[i].name != fields_[i].name || other.fields_[i].type != fields_[i].type)
            Fail(QStringLiteral("as tabelas não têm os mesmos campos"));
    }
    // A row in editing on `other` is posted or cancelled before its cells are taken.
    other.CheckBrowseMode();
    std::vector<FieldValue> rows;
    rows.swap(other.cells_);
    // `other` keeps its open or closed state but loses its rows, and its bookmarks become invalid.
    other.Reset(other.Active() ? DataSetState::Browse : DataSetState::Inactive);
    Reset(DataSetState::Browse);
    cells_.swap(rows);
    // bof_ stays true from Reset; with no rows the table stays on no row with Bof and Eof both
    // true.
    if (RecordCount() > 0) {
        current_ = 0;
        eof_ = false;
    }
    NotifyDataSet(); // views read the rows and the current row anew
}

int MemTable::RecordCount() const
{
    // For example, 12 cells with 3 fields give 4 rows.
    return fields_.empty() ? 0 : static_cast<int>(cells_.size() / fields_.size());
}

void MemTable::Reserve(int rows)
{
    // Reserves cells, not rows: 100 rows of 3 fields reserve 300 cells.
    if (rows > 0)
        cells_.reserve(static_cast<size_t>(rows) * fields_.size());
}

// Observers hear of a move only when the row index changes; Bof and Eof alone change silently.
void MemTable::SetCurrent(int row, bool bof, bool eof)
{
    const bool moved = row != current_;
    current_ = row;
    bof_ = bof;
    eof_ = eof;
    if (moved)
        NotifyCurrent();
}

void MemTable::First()
{
    CheckBrowseMode();
    if (IsEmpty())
        SetCurrent(-1, true, true);
    else
        SetCurrent(0, true, false);
}

void MemTable::Next()
{
    CheckBrowseMode();
    // At the last row the current row stays and only eof_ is set, with no notification.
    if (current_ >= 0 && current_ + 1 < RecordCount())
        SetCurrent(current_ + 1, false, false);
    else
        eof_ = true;
}

void MemTable::Prior()
{
    CheckBrowseMode();
    // At row 0 (or no row) only bof_ is set.
    if (current_ > 0)
        SetCurrent(current_ - 1, false, false);
    else
        bof_ = true;
}

void MemTable::Last()
{
    CheckBrowseMode();
    if (IsEmpty())
        SetCurrent(-1, true, true);
    else
        SetCurrent(RecordCount() - 1, false, true);
}

// A pending edit is posted or cancelled before the range check, so a refused move can still have
// stored the row.
void MemTable::MoveTo(int row)
{
    CheckBrowseMode();
    if (row < 0 || row >= RecordCount())
        throw ERangeError(QStringLiteral("Registro fora do intervalo: %1.").arg(row));
    SetCurrent(row, false, false);
}

void MemTable::Append()
{
    CheckBrowseMode();
    // Kept so that Cancel can go back to the row that was current.
    rowBeforeInsert_ = current_;
    buffer_.assign(fields_.size(), FieldValue());
    state_ = DataSetState::Insert;
    modified_ = false;
    // While appending there is no current row index; Post gives the new row its index.
    SetCurrent(-1, false, true);
    NotifyState();
}

void MemTable::Edit()
{
    CheckActive();
    if (IsEditing(state_))
        return;
    // Edit only checks that the table is active, so an Edit call while editing is a no-op instead
    // of posting.
    if (current_ < 0)
        Fail(QStringLiteral("não há registro atual para editar"));
    buffer_.assign(RowBegin(current_), RowBegin(current_) + FieldCount());
    state_ = DataSetState::Edit;
    modified_ = false;
    NotifyState();
}

void MemTable::Post()
{
    CheckActive();
    if (!IsEditing(state_))
        Fail(QStringLiteral("a tabela não está em edição"));
    // Views write their pending edits into the buffer before BeforePost sees it.
    UpdateRecord();
    if (BeforePost)
        BeforePost(this);
    // BeforePost may itself have posted or cancelled the row; then nothing remains to store.
    if (!IsEditing(state_))
        return;

    const bool inserted = state_ == DataSetState::Insert;
    int row = current_;
    if (inserted) {
        cells_.insert(cells_.end(), std::make_move_iterator(buffer_.begin()),
                      std::make_move_iterator(buffer_.end()));
        // An appended row always goes at the end.
        row = RecordCount() - 1;
    } else {
        std::move(buffer_.begin(), buffer_.end(), RowBegin(row));
    }
    buffer_.clear();
    state_ = DataSetState::Browse;
    modified_ = false;
    current_ = row;
    bof_ = eof_ = false;
    // An insert changes the row count, so every view refreshes; an edit touches one row.
    if (inserted)
        NotifyDataSet();
    else
        NotifyRecord(row);
    NotifyState();

    if (AfterPost)
        AfterPost(this);
}

void MemTable::Cancel()
{
    CheckActive();
    // Nothing was written to the cells while editing, so dropping the buffer restores the row, and
    // views repaint it from the cells.
    if (state_ == DataSetState::Edit) {
        buffer_.clear();
        state_ = DataSetState::Browse;
        modified_ = false;
        NotifyRecord(current_);
        NotifyState();
    } else if (state_ == DataSetState::Insert) {
        buffer_.clear();
        state_ = DataSetState::Browse;
        modified_ = false;
        const int row = rowBeforeInsert_;
        // Restores the row from before Append; when there was none, Bof and Eof are both true.
        SetCurrent(row, row < 0, row < 0);
        NotifyState();
    }
}

void MemTable::CheckBrowseMode()
{
    CheckActive();
    if (!IsEditing(state_))
        return;
    // Views may still hold edits; writing them sets modified_ through SetCurrentValue, so this
    // must run before modified_ is read.
    UpdateRecord();
    if (modified_)
        Post();
    else
        Cancel();
}

void MemTable::UpdateRecord()
{
    // The flag stops a nested call while an observer's UpdateData runs, for example through Post
    // calling UpdateRecord again.
    if (updatingRecord_ || !IsEditing(state_))
        return;
    updatingRecord_ = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{updatingRecord_};
    const std::vector<TableObserver*> observers = observers_;
    for (TableObserver* observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            observer->UpdateData();
}

Bookmark MemTable::GetBookmark() const
{
    // The row being appended has no index yet, so it gives a null bookmark.
    if (!Active() || state_ == DataSetState::Insert || current_ < 0)
        return Bookmark();
    return Bookmark{generation_, current_};
}

bool MemTable::BookmarkValid(const Bookmark& bookmark) const
{
    // Bookmarks start at generation 0 while generation_ starts at 1 and only grows, so a default
    // or pre-Reset bookmark never matches.
    return Active() && !bookmark.IsNull() && bookmark.generation == generation_ &&
           bookmark.row < RecordCount();
}

void MemTable::GotoBookmark(const Bookmark& bookmark)
{
    if (bookmark.IsNull())
        return;
    // Posting or cancelling comes before the validity check; the generation does not change on
    // Post, so bookmarks taken before it remain valid.
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        Fail(QStringLiteral("registro não encontrado"));
    SetCurrent(bookmark.row, false, false);
}

void MemTable::DisableControls()
{
    ++disableCount_;
}

void MemTable::EnableControls()
{
    // Extra EnableControls calls at zero are ignored.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ > 0)
        return;
    // The bits are cleared before dispatching, so an observer's change during dispatch is told on
    // its own.
    const unsigned pending = pending_;
    pending_ = PendingNone;
    if (pending != PendingNone)
        Dispatch(pending, -1);
}

FieldValue MemTable::ValueIn(const FieldValue* row, int field) const
{
    const FieldValue& value = row[field];
    const FieldDef& def = fields_[static_cast<size_t>(field)];
    // A calculation is used only when the stored value is empty; a stored value wins.
    if (!def.calc || !std::holds_alternative<std::monostate>(value))
        return value;
    FieldValue calculated = def.calc(row);
    // A String calculation's text is cut to the field's size like a typed value.
    if (def.type == FieldType::String) {
        if (auto* text = std::get_if<QString>(&calculated))
            *text = Cut(*text, def.size);
    }
    return calculated;
}

FieldValue MemTable::DisplayValue(int row, int field) const
{
    // Only Edit has both a buffer and a row index; during Insert current_ is -1, so no stored row
    // matches.
    if (state_ == DataSetState::Edit && row == current_ && field >= 0 && field < FieldCount())
        return ValueIn(buffer_.data(), field);
    return StoredValue(row, field);
}

FieldValue MemTable::StoredValue(int row, int field) const
{
    // Out-of-range rows or fields read as empty instead of throwing.
    if (row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return {};
    return ValueIn(RowBegin(row), field);
}

std::optional<qint32> MemTable::StoredInteger(int row, int field) const
{
    const FieldValue value = StoredValue(row, field);
    // A text value in the field also gives nullopt.
    if (const auto* number = std::get_if<qint32>(&value))
        return *number;
    return std::nullopt;
}

FieldValue MemTable::CurrentValue(int field) const
{
    CheckActive();
    CheckField(field);
    if (IsEditing(state_))
        return ValueIn(buffer_.data(), field);
    // Browsing with no current row reads every field as empty.
    if (current_ >= 0)
        return ValueIn(RowBegin(current_), field);
    return {};
}

void MemTable::SetCurrentValue(int field, FieldValue value)
{
    CheckActive();
    CheckField(field);
    if (!IsEditing(state_))
        Fail(QStringLiteral("a tabela não está em edição"));
    buffer_[static_cast<size_t>(field)] = std::move(value);
    modified_ = true;
    // An inserted row has no index yet, so only an edited row is repainted.
    if (state_ == DataSetState::Edit)
        NotifyRecord(current_);
}

void MemTable::NotifyDataSet()
{
    if (ControlsDisabled())
        pending_ |= PendingDataSet;
    else
        Dispatch(PendingDataSet, -1);
}

void MemTable::NotifyRecord(int row)
{
    // The pending bits hold no row, so a row change while disabled is widened to a full refresh.
    if (ControlsDisabled())
        pending_ |= PendingDataSet;
    else
        Dispatch(PendingNone, row);
}

void MemTable::NotifyCurrent()
{
    if (ControlsDisabled())
        pending_ |= PendingCurrent;
    else
        Dispatch(PendingCurrent, -1);
}

void MemTable::NotifyState()
{
    if (ControlsDisabled())
        pending_ |= PendingState;
    else
        Dispatch(PendingState, -1);
}

void MemTable::Dispatch(unsigned pending, int row)
{
    // With `all` set, observers ignore the row and the other flags.
    const TableObserver::Change change{(pending & PendingDataSet) != 0, row,
                                       (pending & PendingCurrent) != 0,
                                       (pending & PendingState) != 0};
    // An observer may leave, or make another one leave, while it is told.
    const std::vector<TableObserver*> observers = observers_;
    // A copy is iterated and each entry is checked against the live list, so a removed observer is
    // not told.
    for (TableObserver* observer : observers)
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            observer->TableChanged(change);
}

void MemTable::AddObserver(TableObserver* observer)
{
    // No duplicate check: an observer added twice is told twice, and RemoveObserver drops every
    // copy.
    observers_.push_back(observer);
}

void MemTable::RemoveObserver(TableObserver* observer)
{
    std::erase(observers_, observer);
}
