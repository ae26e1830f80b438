#pragma once

#include "draft/Draft.h"

#include <QString>

#include <optional>
#include <vector>

class MaskEdit;
class MemTable;
class QLineEdit;
class QRadioButton;

// The kind of the supplier's document: one type wherever the window, its
// undo steps and its drafts meet it.
enum class DocumentKind
{
    Cnpj,
    Cpf,
};

// The supplier's values as the window shows them: the document's kind, the
// document in its mask's form, the name.
struct SupplierValues
{
    DocumentKind kind = DocumentKind::Cnpj;
    QString document;
    QString name;

    friend bool operator==(const SupplierValues&, const SupplierValues&) = default;
};

// Reads and writes the supplier's values on the window's widgets (the two
// radio buttons, the document's mask edit, the name's edit) and the score
// column of its answers table. Loading, undo, drafts and the record go
// through it; none of them touches those widgets.
class SupplierBinder
{
public:
    // A score as stored: a number, or none (an empty cell).
    using Score = std::optional<qint32>;

    SupplierBinder(QRadioButton* cnpj, QRadioButton* cpf, MaskEdit* document, QLineEdit* name,
                   MemTable* answers);

    // The kind a stored document shows: a CPF in its mask's form has 14
    // characters; anything else is taken for a CNPJ.
    static DocumentKind KindOfStored(const QString& document);
    // "CPF" or "CNPJ", as drafts keep it; and back (anything else: a CNPJ).
    static QString KindName(DocumentKind kind);
    static DocumentKind KindNamed(const QString& name);
    // What the document edit holds: "CPF do fornecedor", "CNPJ do fornecedor".
    static QString DocumentName(DocumentKind kind);

    DocumentKind Kind() const;
    // The document as the mask edit holds it, blanks of the empty positions
    // included.
    QString Document() const;
    // Something was typed into the document (not only the mask's literals).
    bool DocumentTyped() const;
    QString Name() const;
    SupplierValues Values() const;

    // Sets the document's mask (and the edit's accessible name) for the kind
    // selected. The characters typed so far move into the new mask.
    void ApplyMask();

    // Shows `document` under `kind`: selecting the kind's button runs its
    // handler, which sets the mask. With `fresh`, the earlier document is
    // not carried into that mask (an open, a draft); without, it is (an undo
    // step puts back a kind and its text together).
    void ShowDocument(DocumentKind kind, const QString& document, bool fresh);
    // Shows the name; with `fromStart`, its beginning when it is wider than
    // the edit.
    void ShowName(const QString& name, bool fromStart);
    // Shows values as a draft kept them: as an open shows them.
    void Show(const SupplierValues& values);
    // Shows a stored document and name, the kind found from the document.
    void ShowStored(const QString& document, const QString& name);

    // The score column: a row's stored score, every row's as a draft keeps
    // them (by factor and question, in table order), and a row's score
    // written (made current, edited and posted, with the table's checks).
    MemTable& Answers() const { return *answers_; }
    Score StoredScore(int row) const;
    std::vector<Draft::Score> Scores() const;
    void WriteScore(int row, const Score& score);

private:
    QRadioButton* cnpj_;
    QRadioButton* cpf_;
    MaskEdit* document_;
    QLineEdit* name_;
    MemTable* answers_;
};
