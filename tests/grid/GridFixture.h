/*
 * Builds the answers grid over an in-memory answers table inside a window of its own, for the
 * editing tests to drive by keyboard and mouse. The constructor wires table, data source, grid,
 * view and a spare line edit together and collects the grid's errors; Fill then loads rows, and
 * Show must run before any key or click helper, since those act on the focus widget and on visual
 * rects. Score reads what is stored in a row, while Field and Set act on the current record.
 * ThreeFactors supplies the usual six questions.
 */
#pragma once

#include "app/AnswersGrid.h"
#include "data/DataSource.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"
#include "rtl/Exceptions.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

// One question as the window appends it to the answers table.
struct Question
{
    // Every field has a default; an empty fornecedor leaves PONTOFORNECEDOR unset, so Score
    // reports nothing for that row.
    int fator = 1;
    QString descricaoFator;
    int numero = 1;
    QString questao;
    int maxima = 0;
    std::optional<int> fornecedor;
};

// The answers grid over its table in a window of its own, filled the way the
// main window fills it, with an edit beside it to move the focus to.
class GridFixture
{
public:
    GridFixture()
    {
        table.setObjectName(QStringLiteral("memRespostas"));
        AnswersTable::DefineFields(table);
        source.setObjectName(QStringLiteral("dsRespostas"));
        source.SetDataSet(&table);
        auto* layout = new QVBoxLayout(&window);
        grid = AnswersGrid::Create(&source, &window);
        view = grid->View();
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(grid);
        layout->addWidget(other);
        // The factor column's display text is built from "Fator " and the record's value at this
        // column's index, not taken from the stored FATORDESC text.
        view->ColumnByFieldName(QStringLiteral("FATORDESC"))->OnGetDisplayText =
            [](GridColumn* sender, const GridRecord& record, QString& text) {
                text = QStringLiteral("Fator ") + record.Values(sender->Index()).toString();
            };
        // Each error the view reports is appended to errors: an Exception gives its Message, any
        // other exception its what() read as UTF-8. Tests compare this list, so an empty list
        // means nothing reached the handler.
        view->OnError = [this](const std::exception& error) {
            const auto* own = dynamic_cast<const Exception*>(&error);
            errors << (own ? own->Message() : QString::fromUtf8(error.what()));
        };
    }

    // Empties the table and appends the questions, with the grid detached.
    void Fill(const QList<Question>& questions, bool expand = true)
    {
        // DisableControls keeps the grid from following every Append and Post; it resynchronises
        // once at EnableControls.
        table.Close();
        table.Open();
        table.DisableControls();
        for (const Question& q : questions) {
            table.Append();
            Set(AnswersTable::CODFATOR, q.fator);
            Field(AnswersTable::DESCRICAOFATOR).SetAsString(q.descricaoFator);
            Set(AnswersTable::NUMEROQUESTAO, q.numero);
            Field(AnswersTable::QUESTAO).SetAsString(q.questao);
            Set(AnswersTable::PONTUACAOMAXIMA, q.maxima);
            // Only a given score is written, so the stored value stays unset otherwise.
            if (q.fornecedor)
                Set(AnswersTable::PONTOFORNECEDOR, *q.fornecedor);
            // The two description fields are derived; for fator 10, numero 2 from ThreeFactors
            // they read "10) Fator 10" and "10.2) Questão 10.2".
            Field(AnswersTable::FATORDESC)
                .SetAsString(QStringLiteral("%1) %2").arg(q.fator).arg(q.descricaoFator));
            Field(AnswersTable::QUESTAODESC)
                .SetAsString(QStringLiteral("%1.%2) %3").arg(q.fator).arg(q.numero).arg(q.questao));
            table.Post();
        }
        // First runs before EnableControls, so the grid comes back on table row 0, which the tests
        // expect as the starting current row.
        table.First();
        table.EnableControls();
        // With expand false the groups are left as the view builds them, without FullExpand.
        if (expand)
            view->FullExpand();
    }

    // Resizes, waits until the window is exposed, activates it and puts the focus on the view. The
    // result tells whether the view holds the focus, which every test verifies because keys go to
    // the focus widget.
    bool Show(int width = 984, int height = 500)
    {
        window.resize(width, height);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        QApplication::setActiveWindow(&window);
        view->setFocus();
        QApplication::processEvents();
        return view->hasFocus();
    }

    // Field and Set act on the table's current record, so they read and write the edit buffer of a
    // row in editing, not its stored value.
    MemField Field(const char* name) { return table.FieldByName(QLatin1String(name)); }
    void Set(const char* name, int value) { Field(name).SetAsInteger(value); }

    // The stored score of a table row, or nothing when empty.
    std::optional<int> Score(int row) const
    {
        // StoredValue reads the posted value of any row, ignoring a pending edit; a value that is
        // not a qint32, as an unset score, gives nullopt.
        const FieldValue& value =
            table.StoredValue(row, table.FindField(QLatin1String(AnswersTable::PONTOFORNECEDOR)));
        if (const auto* number = std::get_if<qint32>(&value))
            return *number;
        return std::nullopt;
    }

    GridModel* Model() const { return view->Model(); }
    // ColumnByFieldName's result is used unchecked, so the field must have a grid column.
    int Column(const char* field) const
    {
        return view->ColumnByFieldName(QLatin1String(field))->ModelColumn();
    }
    int ScoreColumn() const { return Column(AnswersTable::PONTOFORNECEDOR); }
    int MaxColumn() const { return Column(AnswersTable::PONTUACAOMAXIMA); }
    int QuestionColumn() const { return Column(AnswersTable::QUESTAODESC); }

    // The table row of the view's current index, or -1 (a group row, or none).
    int CurrentRow() const { return Model()->TableRow(view->currentIndex()); }

    QStringList GroupTexts() const
    {
        QStringList texts;
        // One text per group, in model group order.
        for (int group = 0; group < Model()->GroupCount(); ++group)
            texts << Model()->GroupText(group);
        return texts;
    }

    // Keys go where the focus is: the editor when one is open.
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Focus(), key, modifiers);
    }
    static void Type(const QString& text)
    {
        // One keyClicks per character, with the focus widget looked up each time, so a first key
        // that opens the editor is followed by keys sent to that editor.
        for (const QChar c : text)
            QTest::keyClicks(Focus(), QString(c));
    }

    QPoint CellCenter(int row, int column) const
    {
        // The row is a table row; RowIndex turns it into the model index whose visual rect is
        // used.
        return view->visualRect(Model()->RowIndex(row, column)).center();
    }
    void Click(int row, int column)
    {
        // The click lands on the viewport, where the view handles mouse events.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          CellCenter(row, column));
    }

    // Members are destroyed in reverse order, so the window, which owns grid, view and other, goes
    // before source and table.
    MemTable table;
    DataSource source;
    QWidget window;
    DataGrid* grid = nullptr;
    GridTableView* view = nullptr;
    QLineEdit* other = nullptr;
    QStringList errors;
};

// Questions of factors 2, 10 and 1 (appended in that order), two each,
// maxima 1 to 6, no score yet.
inline QList<Question> ThreeFactors()
{
    QList<Question> questions;
    // maxima counts up across all six questions: table rows 0 and 1 (fator 2) get 1 and 2, rows 2
    // and 3 (fator 10) get 3 and 4, rows 4 and 5 (fator 1) get 5 and 6.
    int maxima = 1;
    for (const int fator : {2, 10, 1})
        for (int numero = 1; numero <= 2; ++numero)
            questions << Question{fator,    QStringLiteral("Fator %1").arg(fator),
                                  numero,   QStringLiteral("Questão %1.%2").arg(fator).arg(numero),
                                  maxima++, std::nullopt};
    return questions;
}
