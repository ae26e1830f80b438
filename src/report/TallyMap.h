#pragma once

#include "tally/Tally.h"

#include <QByteArray>
#include <QString>

// The "Mapa de apuração": the committee's record of a tally on paper, beside
// the proposal's own record. The tender's header, the ranking with each
// factor's sum, the files not apt with every reason, each file's SHA-256
// and signature, when it was made, and lines for the committee to sign.
namespace TallyMap {

// The map as HTML, as it is laid out on the pages.
QString Html(const Tally::Result& result);

// The map's PDF in memory (A4 landscape, its pages numbered at their foot).
QByteArray PdfBytes(const Tally::Result& result);

// Writes the map's PDF at `path` whole (SafeFile::WriteWhole): nothing
// half-written is left there. False with why in *error.
bool WritePdf(const Tally::Result& result, const QString& path, QString* error = nullptr);

} // namespace TallyMap
