#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

using namespace window;

class TestWindowCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString Proposal(const QString& name, int versao = 1, int subVersao = 0)
    {
        const QString path = dir.filePath(name);
        Proposta p;
        FillThreeFactors(p);
        p.Versao = versao;
        p.SubVersao = subVersao;
        if (!Write(path, p))
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

    // What a file manager hands over when files are dragged.
    static std::unique_ptr<QMimeData> Drag(const QStringList& paths)
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }

    // Drags `data` over the window and drops it; true when the window took it.
    static bool DropOn(QWidget& target, QMimeData* data)
    {
        const QPoint at = target.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }

    // The state the open dialog's path leaves, to compare both ways of opening.
    struct Shown
    {
        QString title;
        bool save = false;
        bool fornecedor = false;
        int rows = 0;
        QStringList boxes;
        bool operator==(const Shown&) const = default;
    };

    static Shown StateOf(Window& w)
    {
        Shown s;
        s.title = w.form.windowTitle();
        s.save = w.SaveEnabled();
        s.fornecedor = w.Fornecedor()->isEnabled();
        s.rows = w.Table()->Active() ? w.Table()->RecordCount() : 0;
        for (const auto& box : w.boxes.boxes())
            s.boxes << box.caption + QLatin1Char('|') + box.text;
        return s;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("file");
        const QString program = QStringLiteral("ofertis");
        QTest::newRow("nothing") << QStringList{program} << true << QString();
        QTest::newRow("one file") << QStringList{program, QStringLiteral("a b.Ofertis")} << true
                                  << QStringLiteral("a b.Ofertis");
        QTest::newRow("two files")
            << QStringList{program, QStringLiteral("a.Ofertis"), QStringLiteral("b.Ofertis")}
            << false << QString();
        QTest::newRow("an option")
            << QStringList{program, QStringLiteral("--help")} << false << QString();
        QTest::newRow("option and file")
            << QStringList{program, QStringLiteral("-v"), QStringLiteral("a.Ofertis")} << false
            << QString();
        QTest::newRow("empty argument") << QStringList{program, QString()} << false << QString();
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, valid);
        QFETCH(QString, file);
        const CommandLine line = CommandLine::Parse(arguments);
        QCOMPARE(line.valid, valid);
        QCOMPARE(line.file, file);
    }

    // Every way of opening a file ends as choosing it in the dialog does.
    void sameAsTheDialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("valid") << QStringLiteral("valid");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("newer version") << QStringLiteral("newer");
    }

    void sameAsTheDialog()
    {
        QFETCH(QString, kind);
        QString path = dir.filePath(QStringLiteral("missing.Ofertis"));
        if (kind == QLatin1String("valid"))
            path = Proposal(QStringLiteral("valid.Ofertis"));
        else if (kind == QLatin1String("newer"))
            path = Proposal(QStringLiteral("newer.Ofertis"), 1, 1);

        Window byDialog;
        QVERIFY(byDialog.ok);
        byDialog.Open(path);

        Window byCommandLine;
        byCommandLine.form.AbrirArquivo(path);

        Window byDrop;
        auto data = Drag({path});
        QVERIFY(DropOn(byDrop.form, data.get()));

        const Shown expected = StateOf(byDialog);
        QCOMPARE(StateOf(byCommandLine), expected);
        QCOMPARE(StateOf(byDrop), expected);
        if (kind == QLatin1String("valid")) {
            QCOMPARE(expected.title, QStringLiteral("Ofertis - ") + path);
            QCOMPARE(expected.rows, 6);
            QVERIFY(expected.boxes.isEmpty());
        } else {
            QCOMPARE(expected.title, QStringLiteral("Ofertis"));
            QCOMPARE(expected.boxes.size(), 1);
            QCOMPARE(expected.boxes.front(),
                     QStringLiteral("Aviso|") +
                         (kind == QLatin1String("missing") ? kErroAbrir : kDesatualizado));
        }
    }

    void relativePathIsTakenFromTheCurrentFolder()
    {
        const QString path = Proposal(QStringLiteral("relativa.Ofertis"));
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        Window w;
        w.form.AbrirArquivo(QStringLiteral("relativa.Ofertis"));
        QDir::setCurrent(before);
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
        QCOMPARE(w.boxes.count(), 0);
    }

    void onlyOneLocalFileIsTakenByADrop()
    {
        const QString a = Proposal(QStringLiteral("a.Ofertis"));
        const QString b = Proposal(QStringLiteral("b.Ofertis"));
        Window w;
        auto two = Drag({a, b});
        QVERIFY(!DropOn(w.form, two.get()));
        auto folder = Drag({dir.path()});
        QVERIFY(!DropOn(w.form, folder.get()));
        QMimeData text;
        text.setText(a);
        QVERIFY(!DropOn(w.form, &text));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.com/a.Ofertis"))});
        QVERIFY(!DropOn(w.form, &remote));
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis"));
        QCOMPARE(w.boxes.count(), 0);
    }

    void badCommandLineGetsUsageAndExitCode2()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/ofertis");
        const QList<QStringList> cases = {
            {QStringLiteral("a.Ofertis"), QStringLiteral("b.Ofertis")},
            {QStringLiteral("--help")},
        };
        for (const QStringList& arguments : cases) {
            QProcess process;
            process.start(program, arguments);
            QVERIFY(process.waitForFinished(30000));
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(process.exitCode(), 2);
            QVERIFY(QString::fromLocal8Bit(process.readAllStandardError())
                        .contains(QStringLiteral("Uso: ofertis")));
            QVERIFY(process.readAllStandardOutput().isEmpty());
        }
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowCommandLine)
#include "tst_windowcommandline.moc"
