#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The file-open and file-save dialogs, behind replaceable functions so that
// tests can answer them.
namespace FileDialog {

struct OpenRequest
{
    QWidget* parent = nullptr;
    QString filter;
    // File types offered besides `filter`, by MIME type name, where the
    // system's MIME database knows them.
    QStringList mimeTypes;
    // The folder the dialog starts in; empty: the dialog's own choice.
    QString directory;
};

// The dialog's name filters: those of `filter`, then one per known MIME type
// of the request ("comment (patterns)", patterns in any letter case).
QStringList NameFilters(const OpenRequest& request);

// The chosen file's full path, or an empty text when the dialog was cancelled.
using Handler = std::function<QString(const OpenRequest& request)>;

QString GetOpenFileName(const OpenRequest& request);

// Installs a handler and returns the one it replaces; an empty handler puts
// back the real dialog.
Handler SetHandler(Handler handler);

struct SaveRequest
{
    QWidget* parent = nullptr;
    QString caption;
    // "PDF (*.pdf)"
    QString filter;
    // The full path offered: its folder opens, its name is filled in.
    QString suggested;
    // Added to a typed name that has no suffix ("pdf").
    QString defaultSuffix;
};

// The chosen file's full path (the dialog asks before replacing a file), or
// an empty text when the dialog was cancelled.
using SaveHandler = std::function<QString(const SaveRequest& request)>;

QString GetSaveFileName(const SaveRequest& request);

// Installs a save handler and returns the one it replaces; an empty handler
// puts back the real dialog.
SaveHandler SetSaveHandler(SaveHandler handler);

} // namespace FileDialog
