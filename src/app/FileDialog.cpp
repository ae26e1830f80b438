#include "app/FileDialog.h"

#include <QFileDialog>

namespace FileDialog {
namespace {

Handler& Current()
{
    static Handler handler;
    return handler;
}

} // namespace

QString GetOpenFileName(const OpenRequest& request)
{
    if (const Handler& handler = Current())
        return handler(request);
    // The dialog returns a typed name even when no such file exists: the
    // open then tells the user that it could not read it.
    QFileDialog dialog(request.parent, QString(), QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

Handler SetHandler(Handler handler)
{
    Handler previous = std::move(Current());
    Current() = std::move(handler);
    return previous;
}

} // namespace FileDialog
