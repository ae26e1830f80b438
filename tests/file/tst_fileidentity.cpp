/*
 * Tests how FileIdentity tells a file's change on disk. Each row writes a file, takes its identity
 * with Of, applies one change (none, a rewrite, a new time, a replacement by another file or by a
 * link, a removal) and checks the text ChangeTo returns against a fresh identity; an empty text
 * means no change was seen. A separate case checks that an identity of nothing, compared with a
 * path where nothing is, also reports no change.
 */
#include "file/FileIdentity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Creates or truncates the file and writes bytes. A failed open or short write is recorded as a
// test failure, but the QtTest macros only return from this helper, so the caller goes on.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestFileIdentity : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs a change done to the file after its identity was taken with the exact text
    // ChangeTo must give for it.
    void changes_data()
    {
        using Change = std::function<void(const QString& path, const QString& folder)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("untouched") << Change([](const QString&, const QString&) {}) << QString();
        QTest::newRow("rewritten in place") << Change([](const QString& path, const QString&) {
            // The 8 bytes become 26, so the size alone already differs.
            Write(path, QByteArrayLiteral("outra proposta, mais longa"));
        }) << QStringLiteral("foi alterado por outro programa");
        QTest::newRow("same size, new time") << Change([](const QString& path, const QString&) {
            // The size stays at 8 bytes and only the modification time moves, to a fixed moment in
            // the past, so only a time comparison can see this change.
            const utimbuf times{1000000000, 1000000000};
            QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
        }) << QStringLiteral("foi alterado por outro programa");
        QTest::newRow("replaced by another file")
            << Change([](const QString& path, const QString& folder) {
                   // Same bytes and size under the same name, but a new file: the old one is
                   // removed first so the rename takes over the free name.
                   Write(folder + QStringLiteral("/nova"), QByteArrayLiteral("proposta"));
                   QVERIFY(QFile::remove(path));
                   QVERIFY(QFile::rename(folder + QStringLiteral("/nova"), path));
               })
            << QStringLiteral("foi substituído por outro arquivo");
        QTest::newRow("replaced by a link")
            << Change([](const QString& path, const QString& folder) {
                   // The link's target has the same bytes as the file had, so only the kind of
                   // thing at the name tells the change.
                   Write(folder + QStringLiteral("/alvo"), QByteArrayLiteral("proposta"));
                   QVERIFY(QFile::remove(path));
                   QVERIFY(QFile::link(folder + QStringLiteral("/alvo"), path));
               })
            << QStringLiteral("foi trocado por um link simbólico");
        QTest::newRow("removed") << Change([](const QString& path, const QString&) {
            QVERIFY(QFile::remove(path));
        }) << QStringLiteral("não existe mais");
    }
    void changes()
    {
        QFETCH(std::function<void(const QString&, const QString&)>, change);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("proposta.Ofertis"));
        Write(path, QByteArrayLiteral("proposta"));
        // Taken before the change; ChangeTo compares it with a second identity taken afterwards.
        const FileIdentity opened = FileIdentity::Of(path);
        QVERIFY(opened.exists);
        change(path, dir.path());
        QCOMPARE(opened.ChangeTo(FileIdentity::Of(path)), expected);
    }

    void nothingKnownNothingChanged()
    {
        // A default identity knows nothing, and a missing path gives an identity that does not
        // exist, so nothing counts as changed.
        QCOMPARE(FileIdentity().ChangeTo(FileIdentity::Of(QStringLiteral("/nao/existe"))),
                 QString());
        QVERIFY(!FileIdentity::Of(QStringLiteral("/nao/existe")).exists);
    }
};

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "tst_fileidentity.moc"
