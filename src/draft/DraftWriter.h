#pragma once

#include "file/FileError.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Writes and removes drafts on a thread of its own, in the order asked, so
// that a large draft never holds up typing. Its results come back on the
// thread that owns it.
class DraftWriter : public QObject
{
    Q_OBJECT
public:
    explicit DraftWriter(QObject* parent = nullptr);
    // Waits for what was asked.
    ~DraftWriter() override;

    // Writes bytes as the draft of the proposal at canonical path `file`.
    void Write(const QString& file, const QByteArray& bytes);
    void Remove(const QString& file);

    // Waits until everything asked so far is done (its results still to come
    // through the event loop).
    void Wait();

Q_SIGNALS:
    void Written(const QString& file);
    void Failed(const QString& file, const FileError& error);

private:
    QThreadPool pool_;
};
