#pragma once

#include <QString>

// The texts the window and the commands all show about a proposal file.
namespace ProposalMessages {

// A proposal file that could not be opened (the cause goes after it).
QString OpenFailed();

// A proposal of a newer format than this program's.
QString Outdated();

// The file at `path` was found half rewritten in place by a save that never
// completed, and was put back as it was before it.
QString SaveUndone(const QString& path);

} // namespace ProposalMessages
