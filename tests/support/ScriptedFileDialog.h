#pragma once

#include <QString>
#include <QStringList>

#include <deque>

// Answers the file-open dialog in place of the user while it lives: each
// call takes the next scripted path; an empty path (or none left) cancels.
class ScriptedFileDialog
{
public:
    ScriptedFileDialog();
    ~ScriptedFileDialog();
    ScriptedFileDialog(const ScriptedFileDialog&) = delete;
    ScriptedFileDialog& operator=(const ScriptedFileDialog&) = delete;

    void setNextFileName(const QString& path) { paths_.push_back(path); }
    void setNextCancel() { paths_.push_back(QString()); }

    int calls() const { return calls_; }
    const QString& lastFilter() const { return lastFilter_; }
    const QStringList& lastMimeTypes() const { return lastMimeTypes_; }
    // The folder the last dialog was asked to start in.
    const QString& lastDirectory() const { return lastDirectory_; }

private:
    std::deque<QString> paths_;
    int calls_ = 0;
    QString lastFilter_;
    QStringList lastMimeTypes_;
    QString lastDirectory_;
};
