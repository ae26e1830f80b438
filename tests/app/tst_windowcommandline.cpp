/*
 * Checks how a proposal file reaches the main window and how the program reads its arguments.
 * CommandLine::Parse and the usage text are checked from data tables. The same file is then opened
 * three ways: through the open dialog, by calling AbrirArquivo as the command line does, and by a
 * simulated drag and drop. StateOf takes a snapshot of each window so the three results can be
 * compared with ==. Finally, the built program runs as a child process with every display variable
 * removed, and the test checks its output streams, its exit code and that it refuses argument
 * bytes that are not UTF-8.
 */
#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

using namespace window;

class TestWindowCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes a three-factor proposal under the temporary folder and returns its path. A version or
    // subversion above the defaults 1.0 (sameAsTheDialog uses 1.1) makes a file the window reports
    // as outdated.
    QString Proposal(const QString& name, int versao = 1, int subVersao = 0)
    {
        const QString path = dir.filePath(name);
        TvxLicitacaoTecnicaProposta_Dados p;
        FillThreeFactors(p);
        p.Versao = versao;
        p.SubVersao = subVersao;
        return SaveProposal(path, p);
    }

    // What a file manager hands over when files are dragged.
    static std::unique_ptr<QMimeData> Drag(const QStringList& paths)
    {
        // One file URL per path, the form in which a file manager hands dragged files over; the
        // caller owns the data for as long as the events use it.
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
        // Sends drag-enter and then drop at the widget's centre. When the enter is refused the
        // drop is never sent, so false covers a refusal at either step.
        const QPoint at = target.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
        // Runs any events the drop posted before the caller reads the window's state.
        QCoreApplication::processEvents();
        return drop.isAccepted();
    }

    // The state the open dialog's path leaves, to compare both ways of opening.
    struct Shown
    {
        // Window title, whether Save is enabled, whether the supplier panel is enabled, the loaded
        // record count, and each message box as "caption|text".
        QString title;
        bool save = false;
        bool fornecedor = false;
        int rows = 0;
        QStringList boxes;
        // Defaulted == compares every field, so QCOMPARE fails on any difference between the
        // routes.
        bool operator==(const Shown&) const = default;
    };

    static Shown StateOf(Window& w)
    {
        Shown s;
        s.title = w.form.windowTitle();
        s.save = w.SaveEnabled();
        s.fornecedor = w.Fornecedor()->isEnabled();
        // A table that is not active (nothing loaded) counts as 0 rows instead of asking it for a
        // count.
        s.rows = w.Table()->Active() ? w.Table()->RecordCount() : 0;
        for (const auto& box : w.boxes.boxes())
            s.boxes << box.caption + QLatin1Char('|') + box.text;
        return s;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Each row gets the program name prepended, as argv has it. The rows show the precedence:
    // --help or -v wins over a file, an unknown option wins over --help, Qt's own options and
    // their values are skipped, and "--" makes the next argument a file even when it starts with a
    // dash.
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        const QString program = QStringLiteral("ofertis");
        const int open = int(CommandLine::Action::Open);
        const int help = int(CommandLine::Action::Help);
        const int version = int(CommandLine::Action::Version);
        const int invalid = int(CommandLine::Action::Invalid);
        auto row = [&](const char* name, const QStringList& rest, int action,
                       const QString& file = {}, const QString& error = {}) {
            QTest::newRow(name) << (QStringList{program} + rest) << action << file << error;
        };
        row("nothing", {}, open);
        row("one file", {QStringLiteral("a b.Ofertis")}, open, QStringLiteral("a b.Ofertis"));
        row("file after --", {QStringLiteral("--"), QStringLiteral("-a.Ofertis")}, open,
            QStringLiteral("-a.Ofertis"));
        row("Qt's options",
            {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("-reverse"),
             QStringLiteral("a.Ofertis")},
            open, QStringLiteral("a.Ofertis"));
        row("--help", {QStringLiteral("--help")}, help);
        row("-h", {QStringLiteral("-h")}, help);
        row("help and a file", {QStringLiteral("a.Ofertis"), QStringLiteral("--help")}, help);
        row("--version", {QStringLiteral("--version")}, version);
        row("-v and a file", {QStringLiteral("-v"), QStringLiteral("a.Ofertis")}, version);
        row("two files", {QStringLiteral("a.Ofertis"), QStringLiteral("b.Ofertis")}, invalid, {},
            QStringLiteral("mais de um arquivo: a.Ofertis b.Ofertis"));
        row("unknown option", {QStringLiteral("--nao-existe"), QStringLiteral("a")}, invalid, {},
            QStringLiteral("opção desconhecida: --nao-existe"));
        row("unknown short option", {QStringLiteral("-x")}, invalid, {},
            QStringLiteral("opção desconhecida: -x"));
        row("unknown option and help", {QStringLiteral("--help"), QStringLiteral("--nao")}, invalid,
            {}, QStringLiteral("opção desconhecida: --nao"));
        row("value for a switch", {QStringLiteral("--help=sim")}, invalid, {},
            QStringLiteral("a opção --help não aceita valor"));
        row("missing value", {QStringLiteral("-platform")}, invalid, {},
            QStringLiteral("falta o valor da opção -platform"));
        row("empty argument", {QString()}, invalid, {}, QStringLiteral("nome de arquivo vazio"));
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, file);
        QFETCH(QString, error);
        // valid() must be true exactly when the action is not Invalid, and file and error must be
        // empty when they are not expected.
        const CommandLine line = CommandLine::Parse(arguments);
        QCOMPARE(int(line.action), action);
        QCOMPARE(line.valid(), action != int(CommandLine::Action::Invalid));
        QCOMPARE(line.file, file);
        QCOMPARE(line.error, error);
    }

    void usageIsPortugueseAndFitsATerminal()
    {
        const QString usage = CommandLine::Usage();
        QVERIFY(usage.startsWith(QStringLiteral("Uso: ofertis [ARQUIVO.Ofertis]\n")));
        QVERIFY(usage.endsWith(QLatin1Char('\n')));
        for (const QString& needle :
             {QStringLiteral("-h, --help"), QStringLiteral("-v, --version"),
              QStringLiteral("Códigos de saída"), QStringLiteral("xvfb-run -a ofertis")})
            QVERIFY2(usage.contains(needle), qPrintable(needle));
        // Every usage line must fit an 80-column terminal; a line that fails is printed as the
        // message.
        for (const QString& line : usage.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(line));
        // The version text comes from the build's expected-version macro.
        QCOMPARE(CommandLine::VersionText(), QStringLiteral("ofertis " OFERTIS_EXPECTED_VERSION));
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
        // The path defaults to a file that is never created, which gives the "missing" case.
        QString path = dir.filePath(QStringLiteral("missing.Ofertis"));
        if (kind == QLatin1String("valid"))
            path = Proposal(QStringLiteral("valid.Ofertis"));
        else if (kind == QLatin1String("newer"))
            path = Proposal(QStringLiteral("newer.Ofertis"), 1, 1);

        // The dialog route sets the expected state; the command-line and drop routes must match it
        // field by field.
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
        // A valid file gives the path in the title, 6 rows and no message. A missing or newer file
        // leaves the plain title and shows one "Aviso" box with kErroAbrir or kDesatualizado.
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
        // The current folder is put back before any comparison, so a failing check cannot leave
        // later tests running in the temporary folder.
        QDir::setCurrent(dir.path());
        Window w;
        w.form.AbrirArquivo(QStringLiteral("relativa.Ofertis"));
        QDir::setCurrent(before);
        // The relative name must come back as the absolute path under the folder that was current
        // when it was opened.
        QCOMPARE(w.form.windowTitle(), QStringLiteral("Ofertis - ") + path);
        QCOMPARE(w.boxes.count(), 0);
    }

    // Two files, a folder, plain text and a remote URL must each be refused, leaving the window
    // untitled and with no message box.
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

    // The real program, with no display at all: what it prints, where, and its
    // exit code, for each kind of command line.
    void realProgramWithoutDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // An empty string leaves DISPLAY unset; any other value is put into DISPLAY.
        QTest::addColumn<QString>("display"); // DISPLAY, or nothing when empty
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QString usage = CommandLine::Usage();
        const QString version = QStringLiteral("ofertis " OFERTIS_EXPECTED_VERSION "\n");
        // The message names the full path of the program, as Program() gives it.
        const QString noDisplay =
            QStringLiteral("Nenhuma tela disponível (DISPLAY vazio ou inacessível): inicie o "
                           "Ofertis com: xvfb-run -a ") +
            Program() + QLatin1Char('\n');
        // Errors in the arguments go to stderr as "ofertis: <error>", a blank line and then the
        // usage text, with exit code 2.
        auto bad = [&](const QString& error) {
            return QStringLiteral("ofertis: ") + error + QStringLiteral("\n\n") + usage;
        };
        const QString a = QStringLiteral("a.Ofertis");
        const QString b = QStringLiteral("b.Ofertis");

        // Help and version need no display: they print to stdout and exit with 0.
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << QString() << 0 << usage
                                << QString();
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << QString() << 0 << usage
                            << QString();
        QTest::newRow("--version")
            << QStringList{QStringLiteral("--version")} << QString() << 0 << version << QString();
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << QString() << 0 << version
                            << QString();
        // With an unknown option and two files, only the unknown option is reported.
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--nao-existe"), a, b} << QString() << 2 << QString()
            << bad(QStringLiteral("opção desconhecida: --nao-existe"));
        QTest::newRow("two files")
            << QStringList{a, b} << QString() << 2 << QString()
            << bad(QStringLiteral("mais de um arquivo: a.Ofertis b.Ofertis"));
        QTest::newRow("empty file name") << QStringList{QString()} << QString() << 2 << QString()
                                         << bad(QStringLiteral("nome de arquivo vazio"));
        // Any run that needs the window ends with exit code 1 and the no-display message on
        // stderr.
        QTest::newRow("window, no file")
            << QStringList{} << QString() << 1 << QString() << noDisplay;
        QTest::newRow("window with a file")
            << QStringList{a} << QString() << 1 << QString() << noDisplay;
        QTest::newRow("window, Qt option")
            << QStringList{QStringLiteral("-style"), QStringLiteral("fusion"), a} << QString() << 1
            << QString() << noDisplay;
        // DISPLAY is set but points at a display that does not answer, and the result must match
        // having none.
        QTest::newRow("display unreachable")
            << QStringList{a} << QStringLiteral(":987") << 1 << QString() << noDisplay;
    }

    // Runs the built program in a copy of the environment without DISPLAY, WAYLAND_DISPLAY or
    // QT_QPA_PLATFORM, so no window system or forced platform can be found. It waits up to 30
    // seconds, then compares the exit status, both streams and the exit code.
    void realProgramWithoutDisplay()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
#ifdef Q_OS_WIN
        if (exitCode == 1)
            QSKIP("Windows always has its window system: the window opens");
#endif

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);

        QProcess process;
        process.setProcessEnvironment(environment);
        // Relative names such as a.Ofertis are resolved inside the temporary folder.
        process.setWorkingDirectory(dir.path());
        process.start(Program(), arguments);
        QVERIFY(process.waitForFinished(30000));
        // An abort (Qt's fatal message) is a crash exit, not a normal one.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), out);
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()), err);
        QCOMPARE(process.exitCode(), exitCode);
    }

    // A name that is not UTF-8 is refused whole: read as text, it would
    // name another file, and the output would go under another name.
    void nameThatIsNotTextIsRefused()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows hands the arguments over as UTF-16");
#else
        const QTemporaryDir work;
        QVERIFY(work.isValid());
        QProcess process;
        process.setWorkingDirectory(work.path());
        // The shell passes the bytes as they are; QProcess would encode them.
        process.start(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("exec \"$0\" --pdf \"$(printf 'x\\377.Ofertis')\" "
                                      "\"$(printf 'sa\\351da.pdf')\""),
                       Program()});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("ofertis: o argumento \"x\uFFFD.Ofertis\" tem "
                                               "bytes que não são texto UTF-8")),
                 qPrintable(err));
        // The working folder must still be empty, so no output was written under a changed name.
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList());
#endif
    }

private:
    // The program binary expected in the same folder as this test executable.
    static QString Program()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/ofertis");
    }
};

// Generates main for this test class.
OFERTIS_GUI_TEST_MAIN(TestWindowCommandLine)
#include "tst_windowcommandline.moc"
