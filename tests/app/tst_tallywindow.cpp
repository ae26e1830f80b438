// Arquivo → "Apurar propostas…" driven headless: the original and the
// returned folder chosen through the dialogs' seams, the committee's window
// sorted, exported and read, and the suppliers' files never written.
#include "FindChild.h"
#include "GuiTestMain.h"
#include "Proposals.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/CreateCommand.h"
#include "app/FileDialog.h"
#include "app/TallyDialogs.h"
#include "app/TallyWindow.h"
#include "document/OpenProposal.h"
#include "rtl/MessageBox.h"
#include "tally/QuestionnaireCsv.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Drives the tally command end to end against fixtures built once in initTestCase. Its tests cover
// cancelling at either dialog, the tally window itself, and a proposal made from the example CSV.
class TestTallyWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Path returned by SaveProposal for the proposal saved before the loop changes the shared
    // data; the open dialog hands it over in tally.
    QString original_;
    // Subfolder "devolvidas" of the temporary directory, holding the three returned proposals and
    // one file that is not a zip; the returned-folder handler hands it back.
    QString folder_;
    // Keyed by path; tally compares each file's current bytes with these to prove nothing was
    // rewritten.
    QMap<QString, QByteArray> bytes_; // every returned file as written

    // First visible TallyWindow among the top-level widgets, or null; a window closed earlier no
    // longer counts.
    static TallyWindow* Shown()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TallyWindow*>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }

    // Index of the column whose header text matches exactly, or -1 when there is none.
    static int Column(QTableWidget* table, const QString& heading)
    {
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->horizontalHeaderItem(c)->text() == heading)
                return c;
        return -1;
    }

private Q_SLOTS:
    // The same data object is reused, so every returned file keeps the original's questions and
    // changes only the supplier and the scores.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        TvxLicitacaoTecnicaProposta_Dados data;
        FillThreeFactors(data);
        // Saved before the loop, so it carries none of the names or scores the loop sets.
        original_ = SaveProposal(dir_.filePath(QStringLiteral("original.Ofertis")), data);
        folder_ = dir_.filePath(QStringLiteral("devolvidas"));
        QVERIFY(QDir().mkpath(folder_));
        // Totals 9, 12 and 100: sorted as numbers, not as texts.
        const QList<std::pair<const char*, int>> files = {
            {"a.Ofertis", 9}, {"b.Ofertis", 12}, {"c.Ofertis", 100}};
        for (const auto& [name, total] : files) {
            // "a.Ofertis" gives supplier name "A", and so on.
            data.NomeFornecedor = QString::fromUtf8(name).left(1).toUpper();
            // The same document on all three files is what produces the "same supplier" reason in
            // the tally.
            data.DocumentoFornecedor = QStringLiteral("11.222.333/0001-81");
            for (int i = 0; i < data.Respostas.Count(); ++i)
                data.Respostas.Items(i).PontuacaoFornecedor = i == 0 ? total : 0;
            const QString path = QDir(folder_).filePath(QString::fromUtf8(name));
            SaveProposal(path, data);
            bytes_.insert(path, ReadAll(path));
        }
        // The broken file is still listed, which makes four rows with the three proposals.
        const QString broken = QDir(folder_).filePath(QStringLiteral("d.Ofertis"));
        WriteAll(broken, QByteArrayLiteral("não é zip"));
        bytes_.insert(broken, ReadAll(broken));
    }

    // Cancelling at either step shows neither the tally window nor any message box: first the open
    // dialog is cancelled, then an original is chosen but the returned-folder handler gives an
    // empty list.
    void cancelled()
    {
        window::Window w;
        QVERIFY(w.ok);
        w.dialog.setNextCancel();
        w.Action("acArquivoApurar")->trigger();
        QVERIFY(!Shown());
        w.dialog.setNextFileName(original_);
        const auto previous = TallyDialogs::SetReturnedHandler(
            [](QWidget*, const QString&) { return QStringList(); });
        w.Action("acArquivoApurar")->trigger();
        // Puts the previous handler back so later tests get the normal dialog.
        TallyDialogs::SetReturnedHandler(previous);
        QVERIFY(!Shown());
        QCOMPARE(w.boxes.count(), 0);
    }

    void tally()
    {
        window::Window w;
        QVERIFY(w.ok);
        w.dialog.setNextFileName(original_);
        QString directory;
        const auto previous =
            TallyDialogs::SetReturnedHandler([this, &directory](QWidget*, const QString& start) {
                directory = start;
                return QStringList{folder_};
            });
        w.Action("acArquivoApurar")->trigger();
        TallyDialogs::SetReturnedHandler(previous);
        // The folder offered at first is the folder that holds the original.
        QCOMPARE(directory, dir_.path());
        TallyWindow* window = Shown();
        QVERIFY(window);
        auto* table = FindChild<QTableWidget>(window, "grdApuracao");
        QCOMPARE(table->rowCount(), 4);

        // Sorted by the total, as numbers; each row's reasons in full.
        const int total = Column(table, QStringLiteral("Total"));
        const int reasons = Column(table, QStringLiteral("Motivos"));
        // Greater than 0 also rules out column 0, which holds the file name.
        QVERIFY(total > 0 && reasons > 0);
        // Compared as text, "9" > "12" > "100" would put 9 first; compared as numbers the order is
        // 100, 12, 9.
        table->sortItems(total, Qt::DescendingOrder);
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("c.Ofertis"));
        QCOMPARE(table->item(0, total)->text(), QStringLiteral("100"));
        QCOMPARE(table->item(1, total)->text(), QStringLiteral("12"));
        QCOMPARE(table->item(2, total)->text(), QStringLiteral("9"));
        QCOMPARE(table->item(0, reasons)->text(),
                 QStringLiteral("pontuação fora dos limites: questão 2.1 com 100 (de 0 a 1)\n"
                                "sem assinatura digital (c.Ofertis.p7s não encontrado)\n"
                                "o mesmo fornecedor (11.222.333/0001-81) também em a.Ofertis"));

        // Double-click: the proposal for reading.
        int rows = -1;
        QString title;
        QTimer poll;
        // The viewer is looked for as the active modal widget. Every 20 ms the timer copies its
        // title and grid row count and then closes it, so the double-click can return.
        QObject::connect(&poll, &QTimer::timeout, [&rows, &title] {
            QWidget* viewer = QApplication::activeModalWidget();
            if (!viewer)
                return;
            title = viewer->windowTitle();
            if (auto* grid = FindChild<QTableWidget>(viewer, "grdLeitura"))
                rows = grid->rowCount();
            viewer->close();
        });
        poll.start(20);
        // After the sort, row 1 is b.Ofertis, with total 12.
        const QPoint cell = table->visualItemRect(table->item(1, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        poll.stop();
        QCOMPARE(title, QStringLiteral("b.Ofertis (somente leitura)"));
        QCOMPARE(rows, 6);

        // The exports; one over a file checked is refused.
        QStringList answers{dir_.filePath(QStringLiteral("apuracao.csv")),
                            dir_.filePath(QStringLiteral("apuracao.pdf")),
                            QDir(folder_).filePath(QStringLiteral("a.Ofertis"))};
        QStringList suggested;
        const auto save = FileDialog::SetSaveHandler(
            [&answers, &suggested](const FileDialog::SaveRequest& request) {
                suggested << request.suggested;
                return answers.isEmpty() ? QString() : answers.takeFirst();
            });
        FindChild<QPushButton>(window, "btnExportarCsv")->click();
        FindChild<QPushButton>(window, "btnExportarPdf")->click();
        // The third export aims at a.Ofertis, a checked file, so it must be refused with one
        // message box and must leave that file unchanged.
        FindChild<QPushButton>(window, "btnExportarCsv")->click();
        FileDialog::SetSaveHandler(save);
        QCOMPARE(suggested.value(0), dir_.filePath(QStringLiteral("apuracao.csv")));
        const QByteArray csv = ReadAll(dir_.filePath(QStringLiteral("apuracao.csv")));
        // UTF-8 byte order mark, then a header line starting with the file name and the SHA-256
        // columns.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"
                               "Arquivo;SHA-256;"));
        const QList<QuestionnaireCsv::Record> records =
            QuestionnaireCsv::Records(QString::fromUtf8(csv.mid(3)), QLatin1Char(';'));
        // The header plus one record for each of the four files.
        QCOMPARE(records.size(), 5);
        // The first data record names a.Ofertis, even though the table on screen was sorted with
        // c.Ofertis first.
        QCOMPARE(records.at(1).cells.value(0), QStringLiteral("a.Ofertis"));
        QVERIFY(ReadAll(dir_.filePath(QStringLiteral("apuracao.pdf"))).startsWith("%PDF"));
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text,
                 QStringLiteral("A apuração não pode substituir um arquivo conferido."));

        // No supplier's file was written.
        for (auto it = bytes_.cbegin(); it != bytes_.cend(); ++it)
            QCOMPARE(ReadAll(it.key()), it.value());
        // Closes the window so Shown() in later tests does not find it.
        window->close();
    }

    void createdProposalFillsAndSaves()
    {
        // A proposal made from the example's CSV opens, fills and saves in
        // the window like any other.
        const QString path = dir_.filePath(QStringLiteral("criada.Ofertis"));
        // Exit code 0 from the create command means the proposal file was written.
        QCOMPARE(CreateCommand::Run(QStringLiteral(OFERTIS_EXAMPLES "/exemplo.csv"), path), 0);
        window::Window w;
        QVERIFY(w.ok);
        w.Open(path);
        QCOMPARE(w.boxes.count(), 0);
        // Typed as bare digits; the saved document comes back masked as 11.222.333/0001-81.
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Construtora Ávila"));
        // Copies each maximum into the supplier score, answering Yes to the confirmation.
        w.Bulk("acCopiarPtMaxParaFornecedor", MessageBox::IdYes);
        w.Save();
        // A disabled Save means nothing is left unsaved.
        QVERIFY(!w.SaveEnabled());
        OpenProposal saved;
        QVERIFY(saved.Open(path));
        QCOMPARE(saved.Data().NomeFornecedor, QStringLiteral("Construtora Ávila"));
        QCOMPARE(saved.Data().DocumentoFornecedor, QStringLiteral("11.222.333/0001-81"));
        QVERIFY(saved.Data().Respostas.Count() > 0);
        // Every answer read back from disk must hold its maximum, proving the bulk copy was saved.
        for (int i = 0; i < saved.Data().Respostas.Count(); ++i)
            QCOMPARE(saved.Data().Respostas.Items(i).PontuacaoFornecedor,
                     saved.Data().Respostas.Items(i).PontuacaoMaxima);
    }
};

// Generates main for this test class.
OFERTIS_GUI_TEST_MAIN(TestTallyWindow)
#include "tst_tallywindow.moc"
