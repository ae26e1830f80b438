/*
 * Asks the user for a file to open or save. It uses a QFileDialog built from a request or, when
 * one is installed, a replacement handler. The open and save handlers are separate function-local
 * statics. SetHandler and SetSaveHandler install a new handler and return the previous one, so a
 * caller can put it back. Open dialogs list the request's own filters first, then one filter for
 * each known MIME type.
 */
#include "app/FileDialog.h"

#include <QFileDialog>
#include <QMimeDatabase>

namespace FileDialog {
namespace {

Handler& Current()
{
    static Handler handler;
    return handler;
}

SaveHandler& CurrentSave()
{
    static SaveHandler handler;
    return handler;
}

// "*.ofertis" as "*.[Oo][Ff]...": file names on Linux have letter case.
QString AnyCase(const QString& pattern)
{
    QString result;
    // Only letters that have two cases are bracketed: "*.ofertis" becomes
    // "*.[Oo][Ff][Ee][Rr][Tt][Ii][Ss]", while "*" and "." pass through.
    for (const QChar c : pattern) {
        if (c.isLetter() && c.toUpper() != c.toLower())
            result += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            result += c;
    }
    return result;
}

} // namespace

QStringList NameFilters(const OpenRequest& request)
{
    // Filters are separated by ";;" as QFileDialog expects, and empty pieces are dropped. A MIME
    // type unknown to the database, or one without glob patterns, adds no filter.
    QStringList filters = request.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const QMimeDatabase database;
    for (const QString& name : request.mimeTypes) {
        const QMimeType type = database.mimeTypeForName(name);
        if (!type.isValid() || type.globPatterns().isEmpty())
            continue;
        QStringList patterns;
        for (const QString& glob : type.globPatterns())
            patterns << AnyCase(glob);
        filters << type.comment() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

QString GetOpenFileName(const OpenRequest& request)
{
    // An empty std::function tests false, so the dialog shows only when no handler is installed.
    if (const Handler& handler = Current())
        return handler(request);
    // The dialog returns a typed name even when no such file exists: the
    // open then tells the user that it could not read it.
    QFileDialog dialog(request.parent);
    dialog.setNameFilters(NameFilters(request));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.directory.isEmpty())
        dialog.setDirectory(request.directory);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) returns an empty string for an empty list, the same result as a cancel.
    return dialog.selectedFiles().value(0);
}

Handler SetHandler(Handler handler)
{
    Handler previous = std::move(Current());
    Current() = std::move(handler);
    return previous;
}

QString GetSaveFileName(const SaveRequest& request)
{
    if (const SaveHandler& handler = CurrentSave())
        return handler(request);
    QFileDialog dialog(request.parent, request.caption);
    dialog.setNameFilter(request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Appends the suffix to a name typed without one.
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.suggested.isEmpty())
        dialog.selectFile(request.suggested);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

SaveHandler SetSaveHandler(SaveHandler handler)
{
    SaveHandler previous = std::move(CurrentSave());
    CurrentSave() = std::move(handler);
    return previous;
}

} // namespace FileDialog
