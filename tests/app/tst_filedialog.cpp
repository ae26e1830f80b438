/*
 * Checks the file dialog's name filters. A filter string on its own is split at ";;" into its
 * entries. A known MIME type adds one more entry with a case-insensitive glob, and an unknown type
 * adds nothing. initTestCase copies the package's MIME declaration into a private data folder,
 * compiles it, and points XDG_DATA_DIRS at that folder, so it has to finish before anything in the
 * process queries the MIME database.
 */
#include "GuiTestMain.h"
#include "app/FileDialog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// The dialog's filters, with the proposal type taken from a MIME database
// built here from the package's own declaration.
class TestFileDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir data;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(data.isValid());
        const QString packages = data.filePath(QStringLiteral("mime/packages"));
        QVERIFY(QDir().mkpath(packages));
        QVERIFY(QFile::copy(QStringLiteral(OFERTIS_MIME_XML),
                            packages + QStringLiteral("/br.com.vertaluz.Ofertis.xml")));
        // update-mime-database compiles the copied XML into the cache files the MIME database
        // reads, and a nonzero exit fails the whole case.
        QCOMPARE(QProcess::execute(QStringLiteral("update-mime-database"),
                                   {data.filePath(QStringLiteral("mime"))}),
                 0);
        // Read before any use of the MIME database in this process.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()) + ":/usr/share");
    }

    void filterAloneWithoutTypes()
    {
        FileDialog::OpenRequest request;
        request.filter = QStringLiteral("Ofertis (*.[Oo]);;Todos (*.*')");
        QCOMPARE(FileDialog::NameFilters(request),
                 (QStringList{QStringLiteral("Ofertis (*.[Oo])"), QStringLiteral("Todos (*.*')")}));
    }

    void knownTypeIsOfferedInAnyCase()
    {
        FileDialog::OpenRequest request;
        request.filter = QStringLiteral("Ofertis (*.[Oo]);;Todos (*.*')");
        request.mimeTypes = {QStringLiteral("application/x-ofertis"),
                             QStringLiteral("application/x-nada-conhecido")};
        const QStringList filters = FileDialog::NameFilters(request);
        // The filter string gives two entries and the known type a third; the unknown type gives
        // none.
        QCOMPARE(filters.size(), 3);
        QCOMPARE(filters[2],
                 QStringLiteral("Proposta técnica do Ofertis (*.[Oo][Ff][Ee][Rr][Tt][Ii][Ss])"));
    }
};

OFERTIS_GUI_TEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
