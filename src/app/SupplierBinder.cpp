/*
 * Binds the supplier's document-kind radio buttons, masked document edit and name edit to
 * SupplierValues, and reads and writes the supplier's score in the answers table. The kind comes
 * from which radio is checked, and ApplyMask sets the edit's mask and accessible name to match it.
 * A stored document's kind is decided by its length. Scores are written with the table's move,
 * edit and post sequence.
 */
#include "app/SupplierBinder.h"

#include "app/MaskEdit.h"
#include "data/MemTable.h"
#include "draft/AnswerScores.h"
#include "model/AnswersTable.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// The CNPJ's first twelve positions take letters too (upper-cased), its check
// digits only digits.
const QString kMascaraCnpj = QStringLiteral(">aa.aaa.aaa/aaaa-99;1");
// Unlike the CNPJ mask, every position of the CPF mask is a digit.
const QString kMascaraCpf = QStringLiteral("999.999.999-99;1;_");

// A CPF in its mask's form: 999.999.999-99.
constexpr int kCpfLength = 14;

} // namespace

SupplierBinder::SupplierBinder(QRadioButton* cnpj, QRadioButton* cpf, MaskEdit* document,
                               QLineEdit* name, MemTable* answers)
    : cnpj_(cnpj), cpf_(cpf), document_(document), name_(name), answers_(answers)
{
}

DocumentKind SupplierBinder::KindOfStored(const QString& document)
{
    // Only a length of exactly 14 is a CPF, e.g. "123.456.789-01". A longer masked CNPJ, or any
    // other length, counts as CNPJ.
    return document.size() == kCpfLength ? DocumentKind::Cpf : DocumentKind::Cnpj;
}

QString SupplierBinder::KindName(DocumentKind kind)
{
    return kind == DocumentKind::Cpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
}

DocumentKind SupplierBinder::KindNamed(const QString& name)
{
    // Any name other than exactly "CPF" maps to CNPJ.
    return name == QLatin1String("CPF") ? DocumentKind::Cpf : DocumentKind::Cnpj;
}

QString SupplierBinder::DocumentName(DocumentKind kind)
{
    return kind == DocumentKind::Cpf ? QStringLiteral("CPF do fornecedor")
                                     : QStringLiteral("CNPJ do fornecedor");
}

DocumentKind SupplierBinder::Kind() const
{
    // When neither radio is checked, the kind is CNPJ.
    return cpf_->isChecked() ? DocumentKind::Cpf : DocumentKind::Cnpj;
}

QString SupplierBinder::Document() const
{
    return document_->MaskedText();
}

bool SupplierBinder::DocumentTyped() const
{
    return !document_->TypedCharacters().isEmpty();
}

QString SupplierBinder::Name() const
{
    return name_->text();
}

SupplierValues SupplierBinder::Values() const
{
    return {Kind(), Document(), Name()};
}

void SupplierBinder::ApplyMask()
{
    document_->SetEditMask(Kind() == DocumentKind::Cnpj ? kMascaraCnpj : kMascaraCpf);
    // Screen readers name the edit by what it now takes.
    document_->setAccessibleName(DocumentName(Kind()));
}

void SupplierBinder::ShowDocument(DocumentKind kind, const QString& document, bool fresh)
{
    // Clearing first means the radio's handler, when it runs, and PlaceText both start from an
    // empty edit.
    if (fresh)
        document_->setText(QString());
    (kind == DocumentKind::Cpf ? cpf_ : cnpj_)->setChecked(true);
    // There is no ApplyMask here; the mask changes only when a handler of the radio runs.
    document_->PlaceText(document);
}

void SupplierBinder::ShowName(const QString& name, bool fromStart)
{
    name_->setText(name);
    // Moving the cursor to 0 shows the beginning of a name longer than the edit.
    if (fromStart)
        name_->setCursorPosition(0);
}

void SupplierBinder::Show(const SupplierValues& values)
{
    ShowDocument(values.kind, values.document, true);
    ShowName(values.name, true);
}

void SupplierBinder::ShowStored(const QString& document, const QString& name)
{
    // The button may already be the one selected: then no handler runs, and
    // the mask is set here.
    document_->setText(QString());
    (KindOfStored(document) == DocumentKind::Cpf ? cpf_ : cnpj_)->setChecked(true);
    ApplyMask();
    document_->PlaceText(document);
    ShowName(name, true);
}

SupplierBinder::Score SupplierBinder::StoredScore(int row) const
{
    return answers_->StoredInteger(
        row, answers_->FindField(QLatin1String(AnswersTable::PONTOFORNECEDOR)));
}

std::vector<Draft::Score> SupplierBinder::Scores() const
{
    return AnswerScores(*answers_);
}

void SupplierBinder::WriteScore(int row, const Score& score)
{
    MemField field = answers_->FieldByName(QLatin1String(AnswersTable::PONTOFORNECEDOR));
    // The table is moved to the row before Edit, and Post commits the change.
    answers_->MoveTo(row);
    answers_->Edit();
    // An empty score clears the field rather than writing 0.
    if (score)
        field.SetAsInteger(*score);
    else
        field.Clear();
    answers_->Post();
}
