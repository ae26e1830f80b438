#pragma once

#include <QString>
#include <QStringList>

// PDF files read back by poppler's tools, as a person's viewer would show them.

// Whether they run: not from a Windows build under Wine, which cannot wait
// for a Linux program.
#ifdef _WIN32
constexpr bool kPdfToolsRun = false;
#else
constexpr bool kPdfToolsRun = true;
#endif

// The text of pages `first` to `last` (1-based; 0: from the start, to the
// end) through pdftotext, in UTF-8; `layout` keeps the text's positions on
// the page (one table row on one line). A failure fails the test with an
// empty text.
QString PdfText(const QString& pdf, int first = 0, int last = 0, bool layout = false);

// The page count that pdfinfo reads, 0 when it cannot.
int PdfPages(const QString& pdf);

// Every run of white space (line breaks included) as one blank.
QString Squeezed(const QString& text);

// How often `needle` occurs in `text`.
int Occurrences(const QString& text, const QString& needle);

// The 64-digit hexadecimal words of the text (SHA-256 fingerprints).
QStringList Fingerprints(const QString& text);
