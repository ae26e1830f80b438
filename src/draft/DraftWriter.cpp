#include "draft/DraftWriter.h"

#include "draft/DraftStore.h"

DraftWriter::DraftWriter(QObject* parent) : QObject(parent)
{
    // One thread: writes and removals happen in the order asked.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

DraftWriter::~DraftWriter()
{
    pool_.waitForDone();
}

void DraftWriter::Write(const QString& file, const QByteArray& bytes)
{
    // The writer outlives the task (its destructor waits); the result,
    // queued to its thread, is dropped if it is gone by then.
    pool_.start([this, file, bytes] {
        FileError error;
        const bool written = DraftStore::Write(file, bytes, &error);
        QMetaObject::invokeMethod(
            this,
            [this, file, written, error] {
                if (written)
                    Q_EMIT Written(file);
                else
                    Q_EMIT Failed(file, error);
            },
            Qt::QueuedConnection);
    });
}

void DraftWriter::Remove(const QString& file)
{
    if (file.isEmpty())
        return;
    pool_.start([file] { DraftStore::Remove(file); });
}

void DraftWriter::Wait()
{
    pool_.waitForDone();
}
