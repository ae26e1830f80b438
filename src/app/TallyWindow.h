#pragma once

#include "tally/Tally.h"

#include <QMainWindow>

#include <memory>

class QTableWidget;

// The committee's window: every returned file's row (sortable, the reasons
// in full), "Exportar CSV…", "Exportar PDF…", and a double-click that shows
// that proposal for reading. It never writes the suppliers' files.
class TallyWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Arquivo → "Apurar propostas…": the original, then the returned files
    // or folders, each through its dialog; then the tally in a new window.
    static TallyWindow* Start(QWidget* parent);

    TallyWindow(std::unique_ptr<Tally::Original> original, std::unique_ptr<Tally::Result> result,
                QWidget* parent);
    ~TallyWindow() override;

    const Tally::Result& Result() const { return *result_; }

    void ExportCsv();
    void ExportPdf();
    // Shows the proposal of the table's row `row` (as sorted) for reading.
    void ShowRow(int row);

private:
    void Fill();
    QString Suggested(const QString& suffix) const;
    // The file chosen to write `what`, refused when it is a file checked.
    QString OutputFile(const QString& caption, const QString& filter, const QString& suffix);

    std::unique_ptr<Tally::Original> original_;
    std::unique_ptr<Tally::Result> result_;
    QTableWidget* table_ = nullptr;
};
