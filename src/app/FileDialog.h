#pragma once

#include <QString>
#include <functional>

class QWidget;

// The file-open dialog, behind a replaceable function so that tests can answer it.
namespace FileDialog {

struct OpenRequest
{
    QWidget* parent = nullptr;
    QString filter;
};

// The chosen file's full path, or an empty text when the dialog was cancelled.
using Handler = std::function<QString(const OpenRequest& request)>;

QString GetOpenFileName(const OpenRequest& request);

// Installs a handler and returns the one it replaces; an empty handler puts
// back the real dialog.
Handler SetHandler(Handler handler);

} // namespace FileDialog
