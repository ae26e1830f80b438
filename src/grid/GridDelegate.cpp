#include "grid/GridDelegate.h"

#include "grid/GridModel.h"
#include "grid/GridTableView.h"

#include <QLineEdit>
#include <limits>

QValidator::State IntegerValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Acceptable;
    const qsizetype start = input.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (start == input.size())
        return Intermediate;
    for (qsizetype i = start; i < input.size(); ++i)
        if (input[i] < QLatin1Char('0') || input[i] > QLatin1Char('9'))
            return Invalid;
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return Invalid;
    return Acceptable;
}

GridDelegate::GridDelegate(GridTableView* view) : QStyledItemDelegate(view), view_(view) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(view_->objectName() + QStringLiteral("Editor"));
    editor->setFrame(false);
    editor->setFont(view_->ContentFont());
    if (view_->Model()->IsIntegerColumn(index.column())) {
        editor->setValidator(new IntegerValidator(editor));
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    view_->EditorCreated(editor, index);
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* lineEdit = static_cast<QLineEdit*>(editor);
    // What the user typed is never replaced by a refresh of the row.
    if (lineEdit->isModified())
        return;
    lineEdit->setText(index.data(Qt::EditRole).toString());
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    editor->setGeometry(option.rect.adjusted(1, 1, -2, -2));
}

QSize GridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(option.rect.width(), view_->RowHeight(index));
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    return editor && view_->EditorEvent(editor, event);
}
