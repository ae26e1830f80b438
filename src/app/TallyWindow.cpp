/*
 * Shows a tally of returned proposals in its own window. Start asks for the original and opens it,
 * asks for the returned files, runs the tally under a busy cursor, and hands the original and the
 * result to a new window that owns both. The window fills a sortable table from the CSV headings
 * and cells. Its two buttons export that same result as CSV or PDF after a save dialog, and a
 * double click opens the row's proposal in a viewer, found through the path kept on the row's
 * first item.
 */
#include "app/TallyWindow.h"

#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/ProposalViewer.h"
#include "app/TallyDialogs.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "document/OpenProposal.h"
#include "file/SafeFile.h"
#include "model/ProposalSettings.h"
#include "report/ReportPrinting.h"
#include "report/TallyMap.h"
#include "tally/TallyOutput.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The role under which each row's first item keeps its proposal's path, read back by ShowRow.
constexpr int kPathRole = Qt::UserRole + 1;

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo x(a), y(b);
    // The same test as the command's: an absolute match, or a canonical match when both files
    // exist, because a missing file's canonical path is empty.
    return x.absoluteFilePath() == y.absoluteFilePath() ||
           (x.exists() && y.exists() && x.canonicalFilePath() == y.canonicalFilePath());
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TallyWindow* TallyWindow::Start(QWidget* parent)
{
    FileDialog::OpenRequest request;
    request.parent = parent;
    request.filter = QStringLiteral("Proposta original (*.Ofertis)");
    const QString originalPath = FileDialog::GetOpenFileName(request);
    if (originalPath.isEmpty())
        return nullptr;
    auto original = std::make_unique<Tally::Original>();
    QString error;
    if (!original->Open(originalPath, &error)) {
        // The error's first line becomes the warning's text and the lines after it become its
        // detail.
        const qsizetype cut = error.indexOf(QLatin1Char('\n'));
        Avisar(cut < 0 ? error : error.left(cut), cut < 0 ? QString() : error.mid(cut + 1));
    }
    const QStringList inputs =
        TallyDialogs::GetReturned(parent, QFileInfo(originalPath).absolutePath());
    if (inputs.isEmpty())
        return nullptr;

    // The result is built on *original; moving the unique_ptrs into the window below leaves both
    // objects at their addresses.
    auto result = std::make_unique<Tally::Result>(*original);
    {
        // The busy cursor lasts only for the tally and is gone before the window shows.
        const ReportPrinting::BusyCursor busy;
        const Tally::Options options =
            Tally::Options::From(SignSettingsOf(ProposalSettings::Load()));
        result->madeAt = QDateTime::currentDateTime();
        Tally::Run(*result, Tally::Inputs(inputs, originalPath), options);
    }
    auto* window = new TallyWindow(std::move(original), std::move(result), parent);
    // Closing the window deletes it, and with it the original and the result it owns.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

TallyWindow::TallyWindow(std::unique_ptr<Tally::Original> original,
                         std::unique_ptr<Tally::Result> result, QWidget* parent)
    : QMainWindow(parent), original_(std::move(original)), result_(std::move(result))
{
    // Makes the window top-level even though it has a parent.
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("frmApuracao"));
    setWindowTitle(QStringLiteral("Apuração - ") + TallyOutput::TenderTitle(original_->data));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* heading = new QLabel(central);
    heading->setObjectName(QStringLiteral("lblApuracao"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    // Counted for the heading's last line; for example, 3 apt rows out of 5 read "3 de 5 propostas
    // aptas".
    int apt = 0;
    for (const TallyRow& row : result_->Rows())
        apt += row.Apt() ? 1 : 0;
    heading->setText(QStringLiteral("%1\n%2\nOriginal: %3 (SHA-256 %4)\n%5 de %6 propostas aptas")
                         .arg(TallyOutput::TenderTitle(original_->data),
                              TallyOutput::EntityLine(original_->data), original_->path,
                              original_->sha256, QString::number(apt),
                              QString::number(result_->Rows().size())));
    layout->addWidget(heading);

    table_ = new QTableWidget(central);
    table_->setObjectName(QStringLiteral("grdApuracao"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(true);
    layout->addWidget(table_);
    Fill();

    auto* buttons = new QHBoxLayout;
    QPushButton* csv = Button(central, "btnExportarCsv", QStringLiteral("Exportar CSV…"));
    QPushButton* pdf = Button(central, "btnExportarPdf", QStringLiteral("Exportar PDF…"));
    buttons->addStretch();
    buttons->addWidget(csv);
    buttons->addWidget(pdf);
    layout->addLayout(buttons);
    setCentralWidget(central);
    ConnectGuarded(csv, &QPushButton::clicked, this, &TallyWindow::ExportCsv);
    ConnectGuarded(pdf, &QPushButton::clicked, this, &TallyWindow::ExportPdf);
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { RunGuarded([this, row] { ShowRow(row); }); });
    resize(1100, 600);
}

TallyWindow::~TallyWindow() = default;

void TallyWindow::Fill()
{
    const QStringList headings = TallyOutput::CsvHeadings(*result_);
    table_->setColumnCount(int(headings.size()));
    table_->setHorizontalHeaderLabels(headings);
    table_->setRowCount(int(result_->Rows().size()));
    // The columns after "Motivos" hold numbers. There, a cell that parses as an integer is stored
    // as a number so that sorting compares values, putting "10" after "9" rather than before it as
    // text would.
    const int reasons = int(headings.indexOf(QStringLiteral("Motivos")));
    const int numbersFrom = reasons + 1;
    for (int r = 0; r < int(result_->Rows().size()); ++r) {
        const TallyRow& row = result_->Rows().at(r);
        const QStringList cells = TallyOutput::CsvCells(row);
        for (int c = 0; c < int(cells.size()); ++c) {
            auto* item = new QTableWidgetItem;
            bool number = false;
            const qlonglong value = cells.at(c).toLongLong(&number);
            if (c >= numbersFrom && number) {
                item->setData(Qt::DisplayRole, value);
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else {
                item->setText(cells.at(c));
            }
            // The reasons column is fixed at 420 pixels below, so its full text is also offered as
            // a tooltip.
            if (c == reasons && !cells.at(c).isEmpty())
                item->setToolTip(cells.at(c));
            table_->setItem(r, c, item);
        }
        // The path goes on the item rather than being found by row index, because once the user
        // sorts, the table's rows no longer follow result_->Rows().
        table_->item(r, 0)->setData(kPathRole, row.path);
    }
    // Enabled only after every item is set, since a table that sorts while items are inserted
    // would move rows out from under the loop's row index.
    table_->setSortingEnabled(true);
    table_->resizeColumnsToContents();
    // After fitting the contents, column 1 is narrowed to at most 160 pixels.
    table_->setColumnWidth(1, std::min(table_->columnWidth(1), 160));
    table_->setColumnWidth(reasons, 420);
    table_->resizeRowsToContents();
}

QString TallyWindow::Suggested(const QString& suffix) const
{
    // For example, the suffix "csv" gives apuracao.csv beside the original.
    return QDir(QFileInfo(original_->path).absolutePath())
        .filePath(QStringLiteral("apuracao.") + suffix);
}

QString TallyWindow::OutputFile(const QString& caption, const QString& filter,
                                const QString& suffix)
{
    FileDialog::SaveRequest request;
    request.parent = this;
    request.caption = caption;
    request.filter = filter;
    request.suggested = Suggested(suffix);
    request.defaultSuffix = suffix;
    const QString path = FileDialog::GetSaveFileName(request);
    if (path.isEmpty())
        return {};
    // The chosen path is compared with the original, with every returned file and with each file's
    // ".p7s" signature.
    bool input = SameFile(path, original_->path);
    for (const TallyRow& row : result_->Rows())
        input =
            input || SameFile(path, row.path) || SameFile(path, row.path + QStringLiteral(".p7s"));
    if (input)
        Avisar(QStringLiteral("A apuração não pode substituir um arquivo conferido."));
    return path;
}

void TallyWindow::ExportCsv()
{
    const QString path = OutputFile(QStringLiteral("Exportar CSV"), QStringLiteral("CSV (*.csv)"),
                                    QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    FileError failure;
    if (!SafeFile::WriteWhole(path, TallyOutput::Csv(*result_), &failure))
        Avisar(QStringLiteral("Não foi possível gravar o CSV."), failure.Message());
}

void TallyWindow::ExportPdf()
{
    const QString path = OutputFile(QStringLiteral("Exportar PDF"), QStringLiteral("PDF (*.pdf)"),
                                    QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    QString error;
    bool written = false;
    {
        // The cursor is restored before any warning appears.
        const ReportPrinting::BusyCursor busy;
        written = TallyMap::WritePdf(*result_, path, &error);
    }
    if (!written)
        Avisar(QStringLiteral("Não foi possível gravar o PDF."), error);
}

void TallyWindow::ShowRow(int row)
{
    const QTableWidgetItem* item = table_->item(row, 0);
    // A row with no first item has no path to show.
    if (!item)
        return;
    ProposalViewer viewer(item->data(kPathRole).toString(), this);
    // Modal: the viewer lives on the stack until it is closed.
    viewer.exec();
}
