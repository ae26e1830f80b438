#pragma once

#include <QString>

// The texts the window and `ofertis --pdf` both show about a proposal file.
namespace ProposalMessages {

// A proposal file that could not be opened (the cause goes after it).
QString OpenFailed();

// A proposal of a newer format than this program's.
QString Outdated();

} // namespace ProposalMessages
