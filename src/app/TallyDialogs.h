#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The committee's choice of the returned proposals, behind a replaceable
// function so that tests answer it: files, or folders whose ".Ofertis" files
// all count.
namespace TallyDialogs {

// The chosen files or folders; empty when the dialog was cancelled.
using ReturnedHandler = std::function<QStringList(QWidget* parent, const QString& directory)>;

QStringList GetReturned(QWidget* parent, const QString& directory);

// Installs a handler and returns the one it replaces; an empty handler puts
// back the real dialog.
ReturnedHandler SetReturnedHandler(ReturnedHandler handler);

} // namespace TallyDialogs
