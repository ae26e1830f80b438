#pragma once

#include "FindChild.h"
#include "Proposals.h"
#include "ScriptedFileDialog.h"
#include "ScriptedMessageBox.h"
#include "TestFiles.h"
#include "app/MaskEdit.h"
#include "app/Ufrmprincipal.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// The main window driven through its actions and widgets, with the file
// dialog and the message boxes answered by scripts; the proposals it opens
// come from Proposals.h.
namespace window {

using Questao = TvxLicitacaoTecnicaProposta_Questao;
using Proposta = TvxLicitacaoTecnicaProposta;
using ::MakeQuestao;

inline const QString kAbaixo = QStringLiteral("Pontuação fornecedor, não pode ser menor que zero.");
inline const QString kAcima =
    QStringLiteral("Pontuação fornecedor, não pode ser maior que a pontuação máxima.");
inline const QString kErroAbrir = QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON");
inline const QString kErroSalvar = QStringLiteral("Erro ao carregar arquivo.\nCarregarClasseJSON");
inline const QString kDesatualizado = QStringLiteral(
    "Ofertis desatualizado.\nBaixe o Ofertis atualizado no site da Vertaluz Sistemas!");

// The main window with its dialogs scripted, shown and active.
class Window
{
public:
    Window()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        ok = QTest::qWaitForWindowExposed(&form);
    }

    template <typename T> T* Find(const char* name) { return FindChild<T>(&form, name); }

    QAction* Action(const char* name) { return Find<QAction>(name); }
    bool SaveEnabled() { return Action("acArquivoSalvar")->isEnabled(); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    MaskEdit* Documento() { return Find<MaskEdit>("edtDocumento"); }
    QLineEdit* Nome() { return Edit("edtNomeFornecedor"); }
    QRadioButton* Cnpj() { return Find<QRadioButton>("rbCNPJ"); }
    QRadioButton* Cpf() { return Find<QRadioButton>("rbCPF"); }
    QWidget* Fornecedor() { return Find<QWidget>("pnlFornecedor"); }
    MemTable* Table() { return Find<MemTable>("memRespostas"); }
    GridTableView* View() { return Find<GridTableView>("grdRespostasDBTableView"); }
    GridModel* Model() { return View()->Model(); }

    // Opens `path` through the Open action, the dialog answering with it.
    void Open(const QString& path)
    {
        dialog.setNextFileName(path);
        Action("acArquivoAbrir")->trigger();
    }
    void Save() { Action("acArquivoSalvar")->trigger(); }

    // Triggers a bulk action, answering its question.
    void Bulk(const char* action, int answer)
    {
        boxes.setNextAnswer(answer);
        Action(action)->trigger();
    }

    MemField Field(const char* name) { return Table()->FieldByName(QLatin1String(name)); }
    FieldValue Stored(int row, const char* field)
    {
        return Table()->StoredValue(row, Table()->FindField(QLatin1String(field)));
    }
    // A row's stored score, or nothing when the cell is empty.
    std::optional<int> Score(int row)
    {
        const FieldValue value = Stored(row, AnswersTable::PONTOFORNECEDOR);
        if (const auto* number = std::get_if<qint32>(&value))
            return *number;
        return std::nullopt;
    }
    QString Text(int row, const char* field)
    {
        const FieldValue value = Stored(row, field);
        const auto* text = std::get_if<QString>(&value);
        return text ? *text : QString();
    }

    int Column(const char* field)
    {
        return View()->ColumnByFieldName(QLatin1String(field))->ModelColumn();
    }
    QStringList GroupTexts()
    {
        QStringList texts;
        for (int group = 0; group < Model()->GroupCount(); ++group)
            texts << Model()->GroupText(group);
        return texts;
    }
    QString FooterSum(const char* field) { return Model()->FooterSummaryText(Column(field)); }

    // Makes a table row current by clicking its score cell, as the user does.
    void ClickScore(int row)
    {
        const QModelIndex index = Model()->RowIndex(row, Column(AnswersTable::PONTOFORNECEDOR));
        View()->scrollTo(index);
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          View()->visualRect(index).center());
    }
    // Types into the grid (the score editor, once typing has opened it).
    void TypeInGrid(const QString& text)
    {
        View()->setFocus();
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    void PressInGrid(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    // Types a document from the start of the edit, as a user does.
    void TypeDocumento(const QString& digits)
    {
        MaskEdit* edit = Documento();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, digits);
    }
    void TypeNome(const QString& text)
    {
        Nome()->setFocus();
        TypeText(Nome(), text);
    }

    // Key presses that carry each character, beyond ASCII too.
    static void TypeText(QWidget* widget, const QString& text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClick(widget, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }

    ScriptedMessageBox boxes;
    ScriptedFileDialog dialog;
    TfrmPrincipal form;
    bool ok = false;
};

} // namespace window
