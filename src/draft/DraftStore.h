#pragma once

#include "draft/Draft.h"
#include "file/FileError.h"

#include <QString>

#include <optional>
#include <vector>

// Where drafts live: one file per proposal in the user's data folder
// (SafeFile::DataFolder()/rascunhos), named by a hash of the proposal's
// canonical path, its owner's alone.
namespace DraftStore {

QString Folder();

// Makes the folder, its owner's alone, never through a link in its place;
// false, with *error (when given) saying why, when it cannot be had.
bool MakeFolder(FileError* error = nullptr);

// The canonical path of a proposal file (its absolute path while it does not
// exist): what drafts and locks are keyed by.
QString CanonicalPath(const QString& file);

// The draft file of the proposal at canonical path `file`.
QString PathFor(const QString& file);

// Writes bytes as the draft of `file` through a temporary file, the folder
// made first; a link in the draft's place is refused. False with *error
// saying why when it could not.
bool Write(const QString& file, const QByteArray& bytes, FileError* error);

// The draft at draftPath; nothing, with *error saying why, when it cannot be
// read or is not a valid draft.
std::optional<Draft> Read(const QString& draftPath, QString* error);

// Removes the draft of `file`, if any.
void Remove(const QString& file);

// Every draft in the folder, in no order; those that cannot be read come
// with their error.
struct Entry
{
    QString path;
    std::optional<Draft> draft;
    QString error;
};
std::vector<Entry> List();

} // namespace DraftStore
