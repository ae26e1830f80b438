/*
 * Installs a FileDialog handler that records each open request and answers it from the queued
 * paths; the destructor removes the handler again.
 */
#include "ScriptedFileDialog.h"

#include "app/FileDialog.h"

ScriptedFileDialog::ScriptedFileDialog()
{
    FileDialog::SetHandler([this](const FileDialog::OpenRequest& request) {
        ++calls_;
        lastFilter_ = request.filter;
        lastMimeTypes_ = request.mimeTypes;
        lastDirectory_ = request.directory;
        if (paths_.empty())
            return QString();
        QString path = paths_.front();
        paths_.pop_front();
        return path;
    });
}

ScriptedFileDialog::~ScriptedFileDialog()
{
    FileDialog::SetHandler({});
}
