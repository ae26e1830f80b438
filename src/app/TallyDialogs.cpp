/*
 * Asks the committee for the returned proposals. A handler installed by tests answers when one is
 * set; otherwise a multi-file open dialog, filtered to proposal files and opened in the given
 * folder, does.
 */
#include "app/TallyDialogs.h"

#include <QFileDialog>

namespace TallyDialogs {
namespace {

// A function-local static, built on first use and shared by GetReturned and SetReturnedHandler.
ReturnedHandler& Current()
{
    static ReturnedHandler handler;
    return handler;
}

} // namespace

QStringList GetReturned(QWidget* parent, const QString& directory)
{
    // A non-empty handler answers in place of the dialog.
    if (const ReturnedHandler& handler = Current())
        return handler(parent, directory);
    QFileDialog dialog(parent, QStringLiteral("Propostas devolvidas (Ctrl+A escolhe todas as da "
                                              "pasta)"));
    dialog.setNameFilters({QStringLiteral("Propostas (*.Ofertis *.OFERTIS *.ofertis)"),
                           QStringLiteral("Todos os arquivos (*)")});
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!directory.isEmpty())
        dialog.setDirectory(directory);
    // Cancelling yields an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

ReturnedHandler SetReturnedHandler(ReturnedHandler handler)
{
    // The old handler is moved out before the new one takes its place, so the caller can put it
    // back later.
    ReturnedHandler previous = std::move(Current());
    Current() = std::move(handler);
    return previous;
}

} // namespace TallyDialogs
