#pragma once

#include "report/ProposalReport.h"

class QWidget;

// The document through the system's printing: Qt's print preview and print
// dialogs.
namespace ReportPrinting {

// Qt's print preview dialog over the document.
void Preview(QWidget* parent, const ProposalReport::Document& document);

// The system's print dialog, then the document on the chosen printer.
void Print(QWidget* parent, const ProposalReport::Document& document);

// The wait cursor while pages are laid out and drawn.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace ReportPrinting
