/*
 * Produces each failure of opening or saving a proposal for real, then checks the boxes the window
 * shows and that the file on disk is unchanged. failures covers damaged files, removed settings
 * and folders, a full file system and a file-size limit, and settingsWithoutPassword a settings
 * file lacking its key. unprivileged needs a user who fails permission checks, so it runs this
 * same program again under setpriv as nobody, one data row at a time. The child, seeing
 * OFERTIS_CHILD_ACTION, runs RunChild and prints its boxes and status as JSON, which RunAsNobody
 * parses for the parent.
 */
#include "DamagedFiles.h"
#include "GuiTestMain.h"
#include "TestFiles.h"
#include "WindowFixture.h"
#include "app/PanelStatusBar.h"
#include "model/ProposalSettings.h"
#include "rtl/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace window;

// Every open and save failure made for real, each seen through the
// message-box seam: the Part's message as the box's text, the cause as its
// informative text, and the old file intact byte for byte.
namespace {

// User and group id handed to setpriv, and given ownership of the writable file in unprivileged.
constexpr uid_t kNobody = 65534;

// Quotes a path with native separators, the form every expected message uses for paths.
QString Q(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// The builders below give the exact informative texts the tests expect, from the same paths the
// test uses. SettingsMissing joins the searched folders with commas.
QString SettingsMissing(const QStringList& folders)
{
    return QStringLiteral("O arquivo de configuração ofertis.conf, que guarda a senha dos "
                          "arquivos de proposta, não foi encontrado. Pastas procuradas: %1.")
        .arg(folders.join(QStringLiteral(", ")));
}
QString WrongPassword(const QString& path)
{
    return QStringLiteral("A senha configurada não abre o arquivo %1: ele foi gravado com outra "
                          "senha.")
        .arg(Q(path));
}
QString Damaged(const QString& path)
{
    return QStringLiteral("O arquivo %1 está danificado ou incompleto.").arg(Q(path));
}
QString NotAProposal(const QString& path)
{
    return QStringLiteral("O arquivo %1 não é um arquivo de proposta do Ofertis.").arg(Q(path));
}
QString NoReadPermission(const QString& path)
{
    return QStringLiteral("Sem permissão para ler o arquivo %1.").arg(Q(path));
}
QString NoWritePermission(const QString& path, const QString& folder)
{
    return QStringLiteral("Sem permissão para gravar o arquivo %1 nem para criar arquivos na "
                          "pasta %2.")
        .arg(Q(path), Q(folder));
}
QString FolderGone(const QString& folder)
{
    return QStringLiteral("A pasta %1 não existe mais.").arg(Q(folder));
}
QString DiskFull(const QString& path)
{
    return QStringLiteral("Não há espaço livre no disco para gravar o arquivo %1.").arg(Q(path));
}
QString TooLarge(const QString& path)
{
    return QStringLiteral("O arquivo %1 passaria do tamanho máximo permitido para arquivos.")
        .arg(Q(path));
}

// Rows of failures. The data column stores the enumerator as an int, and the test casts it back.
enum class Case
{
    SettingsRemoved,
    OtherPassword,
    Truncated,
    PlainText,
    FolderRemovedBeforeOpen,
    FolderRemovedBeforeSave,
    FullFileSystem,
    FileSizeLimit,
};

// Rows of unprivileged, each run in a child process as nobody.
enum class AsNobody
{
    ReadDenied,
    ReadOnlyFolderAndFile,
    ReadOnlyFolderWritableFile,
    ReadOnlyFolderWritableFileSizeLimit,
};

// Writes a proposal as the model does: three questions, no supplier yet.
// The proposal the window opens: three factors of one question each.
TvxLicitacaoTecnicaProposta_Dados Questions()
{
    TvxLicitacaoTecnicaProposta_Dados p;
    FillThreeFactors(p, 1);
    return p;
}

void WriteProposal(const QString& path)
{
    SaveProposal(path, Questions());
}

// Python's zipfile, an independent reader, refuses the password at once
// ("Bad password"), as it does for all but one in 256 random encryption
// headers.
bool PythonRefusesPassword(const QString& path, const QByteArray& password)
{
    // The script prints refused only for a RuntimeError whose text mentions the password; any
    // other error prints its own text, so the check fails. The password goes in as Latin-1.
    const ProgramResult python =
        Run(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\n"
                            "try:\n"
                            "    zipfile.ZipFile(sys.argv[1]).read('proposta.txt', "
                            "pwd=sys.argv[2].encode('latin-1'))\n"
                            "except RuntimeError as e:\n"
                            "    print('refused' if 'password' in str(e).lower() else e)\n"),
             path, QString::fromLatin1(password)});
    // Both a successful run and the exact output are needed, so if python3 cannot run, the
    // password counts as not refused.
    return python.ok && python.out.trimmed() == "refused";
}

// Puts something to save on screen.
void MakeChanges(Window& w)
{
    // A document, a name and a posted score of 1 on row 0. This is enough to enable saving, and it
    // is what the writable-file row reads back.
    w.TypeDocumento(QStringLiteral("11222333000181"));
    w.TypeNome(QStringLiteral("Empresa"));
    w.ClickScore(0);
    w.TypeInGrid(QStringLiteral("1"));
    w.PressInGrid(Qt::Key_Return);
}

bool Mount(const QString& folder)
{
    // Mounting needs root. Otherwise this returns false and the caller skips the row.
    if (::geteuid() != 0)
        return false;
    // A 64k tmpfs laid over the proposal folder, small enough for Fill to use it up.
    const ProgramResult mount =
        Run(QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
             QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder});
    return mount.ok;
}

// Fills the file system of `folder` until a write fails.
void Fill(const QString& folder)
{
    // The filler file is named enchimento, and failures drops that name when it lists what is
    // left.
    QFile filler(QDir(folder).filePath(QStringLiteral("enchimento")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(512, 'x');
    // Writes 512-byte blocks until a write comes back short or a flush fails, which on the tmpfs
    // means it is full.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
}

// One box as the child reported it in its JSON line.
struct ChildBox
{
    QString text;
    QString caption;
    QString informative;
};

// ran is true only if the child printed a result line. output keeps stdout and stderr for failure
// messages, and status is the status bar's first panel.
struct ChildResult
{
    bool ran = false;
    QString output;
    QList<ChildBox> boxes;
    QString status;
};

QString Setpriv()
{
    // Empty when setpriv is not found on PATH.
    return QStandardPaths::findExecutable(QStringLiteral("setpriv"));
}

QProcessEnvironment ChildEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Turns off AddressSanitizer leak detection in the child and points its HOME at the temp
    // folder.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.insert(QStringLiteral("HOME"), QDir::tempPath());
    return environment;
}

QStringList AsNobodyArguments(const QStringList& rest)
{
    // setpriv sets real and effective uid and gid to nobody and clears supplementary groups, then
    // runs this test binary with rest as its arguments.
    return QStringList{QStringLiteral("--reuid=%1").arg(kNobody),
                       QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"),
                       QStringLiteral("--"), QCoreApplication::applicationFilePath()} +
           rest;
}

// Why this program cannot run as the unprivileged user; empty when it can.
QString CannotRunAsNobody()
{
    if (::geteuid() != 0)
        return QStringLiteral("not root: cannot switch to the user nobody");
    if (Setpriv().isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    QProcess probe;
    probe.setProcessEnvironment(ChildEnvironment());
    // -functions makes the QtTest program list its test functions and exit. A zero exit shows the
    // binary starts under that user.
    probe.start(Setpriv(), AsNobodyArguments({QStringLiteral("-functions")}));
    // The wait is up to 60 s. On any failure, the first 400 characters of stderr become the
    // reason.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        return QStringLiteral("this test program does not run as nobody: ") +
               QString::fromLocal8Bit(probe.readAllStandardError()).left(400);
    return {};
}

// Runs the current row of `unprivileged` in this program as the user nobody,
// which there does `action` on `file` (RunChild).
ChildResult RunAsNobody(const QString& action, const QString& file, qint64 sizeLimit = 0)
{
    ChildResult result;
    QProcessEnvironment environment = ChildEnvironment();
    // Action, file and optional size limit travel in the environment. In the child, unprivileged
    // sees OFERTIS_CHILD_ACTION and calls RunChild instead of arranging files.
    environment.insert(QStringLiteral("OFERTIS_CHILD_ACTION"), action);
    environment.insert(QStringLiteral("OFERTIS_CHILD_FILE"), file);
    if (sizeLimit > 0)
        environment.insert(QStringLiteral("OFERTIS_CHILD_FSIZE"), QString::number(sizeLimit));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The argument unprivileged:<tag> makes the child run only the current data row.
    child.start(Setpriv(), AsNobodyArguments({QStringLiteral("unprivileged:") +
                                              QString::fromUtf8(QTest::currentDataTag())}));
    // The wait's result is not checked. Whatever the child printed is read anyway, and ran stays
    // false without a result line.
    child.waitForFinished(120000);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    result.output = out + QString::fromLocal8Bit(child.readAllStandardError());
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("OFERTIS-RESULT ")))
            continue;
        // mid(15) skips the 15 characters of the OFERTIS-RESULT prefix, space included.
        const QJsonObject object = QJsonDocument::fromJson(line.mid(15).toUtf8()).object();
        for (const QJsonValue& value : object.value(QStringLiteral("boxes")).toArray()) {
            const QJsonObject box = value.toObject();
            result.boxes.append({box.value(QStringLiteral("text")).toString(),
                                 box.value(QStringLiteral("caption")).toString(),
                                 box.value(QStringLiteral("informative")).toString()});
        }
        // Should several result lines appear, their boxes accumulate and status is the last one's.
        result.status = object.value(QStringLiteral("status")).toString();
        result.ran = true;
    }
    return result;
}

} // namespace

class TestWindowErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every test reads the settings password, so without it the whole class fails here.
        QVERIFY2(!ProposalSettings::Load().password.isEmpty(), "no settings file");
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("settings removed") << int(Case::SettingsRemoved);
        QTest::newRow("another password") << int(Case::OtherPassword);
        QTest::newRow("truncated file") << int(Case::Truncated);
        QTest::newRow("a plain text file") << int(Case::PlainText);
        QTest::newRow("the folder removed, then open") << int(Case::FolderRemovedBeforeOpen);
        QTest::newRow("the folder removed, then save") << int(Case::FolderRemovedBeforeSave);
        QTest::newRow("a small full file system") << int(Case::FullFileSystem);
        QTest::newRow("a file-size limit") << int(Case::FileSizeLimit);
    }

    void failures()
    {
        QFETCH(int, kind);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString folder = work.filePath(QStringLiteral("propostas"));
        QVERIFY(QDir().mkpath(folder));
        QString path = QDir(folder).filePath(QStringLiteral("proposta.Ofertis"));
        const QByteArray password = ProposalSettings::Load().password;

        bool mounted = false;
        // Unmounts the tmpfs lazily even when a QVERIFY or QSKIP returns early. Declared after
        // work, it runs before the temporary folder is deleted.
        const auto unmount = qScopeGuard([&] {
            if (mounted)
                Run(QStringLiteral("umount"), {QStringLiteral("-l"), folder});
        });
        // Open rows expect kErroAbrir, and save rows switch to kErroSalvar.
        QString message = kErroAbrir;
        QString cause;
        bool searchPathsSet = false;
        // Restores the default search paths after the row, whatever the outcome, so later tests
        // load the real settings.
        const auto restoreSettings = qScopeGuard([&] {
            if (searchPathsSet)
                ProposalSettings::SetSearchPaths({});
        });
        bool save = false;

        switch (Case(kind)) {
        case Case::SettingsRemoved: {
            WriteProposal(path);
            // The program's own folder and an installed one, as the program
            // searches them; the file is there, then removed.
            const QString bin = work.filePath(QStringLiteral("bin"));
            const QString etc = work.filePath(QStringLiteral("etc/ofertis"));
            QVERIFY(QDir().mkpath(bin) && QDir().mkpath(etc));
            const QString settings = QDir(bin).filePath(QStringLiteral("ofertis.conf"));
            QVERIFY(QFile::copy(ProposalSettings::FindFile(), settings));
            ProposalSettings::SetSearchPaths(
                {settings, QDir(etc).filePath(QStringLiteral("ofertis.conf"))});
            searchPathsSet = true;
            // The copy loads while it exists, so the failure comes from its removal alone.
            QVERIFY(!ProposalSettings::Load().password.isEmpty());
            QVERIFY(QFile::remove(settings));
            // The expected cause names the two searched folders, not the file paths.
            cause = SettingsMissing({bin, etc});
            break;
        }
        case Case::OtherPassword: {
            // The password and the random encryption header give the check
            // byte; an independent reader must see the refusal too.
            bool refused = false;
            // Up to 20 fresh files, each with a new random header, until python3 also refuses the
            // password.
            for (int attempt = 0; attempt < 20 && !refused; ++attempt) {
                MakeDamaged(Damage::OtherPassword, path, Questions());
                refused = PythonRefusesPassword(path, password);
            }
            QVERIFY2(refused, "python3 did not refuse the password");
            cause = WrongPassword(path);
            break;
        }
        case Case::Truncated:
            MakeDamaged(Damage::Truncated, path, Questions());
            cause = Damaged(path);
            break;
        case Case::PlainText:
            MakeDamaged(Damage::PlainText, path, Questions());
            cause = NotAProposal(path);
            break;
        case Case::FolderRemovedBeforeOpen:
            WriteProposal(path);
            // The file goes with its folder, so there is nothing to compare afterwards.
            QVERIFY(QDir(folder).removeRecursively());
            cause = FolderGone(folder);
            break;
        case Case::FolderRemovedBeforeSave:
            save = true;
            WriteProposal(path);
            message = kErroSalvar;
            cause = FolderGone(folder);
            break;
        case Case::FullFileSystem:
            // The proposal is written into the fresh tmpfs, and Fill uses up the space only after
            // the file is opened.
            mounted = Mount(folder);
            if (!mounted)
                QSKIP("a small file system could not be mounted here (needs root and mount "
                      "rights); the file-size limit row covers a failed write");
            save = true;
            WriteProposal(path);
            message = kErroSalvar;
            cause = DiskFull(path);
            break;
        case Case::FileSizeLimit:
            save = true;
            WriteProposal(path);
            message = kErroSalvar;
            cause = TooLarge(path);
            break;
        }
        // Bytes before the attempt, compared with the file afterwards.
        const QByteArray before = ReadAll(path);

        Window w;
        QVERIFY(w.ok);
        QString moved;
        if (save) {
            // The file opens without a box, so any box that follows comes from the save.
            w.Open(path);
            QCOMPARE(w.boxes.count(), 0);
            MakeChanges(w);
            QVERIFY(w.SaveEnabled());
            std::optional<FileSizeLimit> limit;
            switch (Case(kind)) {
            case Case::FolderRemovedBeforeSave:
                moved = work.filePath(QStringLiteral("movida"));
                // Renaming keeps the old file under movida for the byte check, while its path no
                // longer exists.
                QVERIFY(QDir().rename(folder, moved));
                break;
            case Case::FullFileSystem:
                Fill(folder);
                break;
            case Case::FileSizeLimit:
                // The limit equals the old file's size. limit is declared in this block, so
                // whatever it holds is destroyed when the block ends, after Save.
                limit.emplace(rlim_t(before.size()));
                break;
            default:
                break;
            }
            // A file gone since it was opened is written only when the user
            // says so: yes, here.
            if (Case(kind) == Case::FolderRemovedBeforeSave)
                w.boxes.setNextAnswer(MessageBox::IdYes);
            w.Save();
        } else {
            w.Open(path);
        }

        // The moved-folder row gives two boxes: the question answered Yes, then the warning. Every
        // other row gives one.
        QCOMPARE(w.boxes.count(), Case(kind) == Case::FolderRemovedBeforeSave ? 2 : 1);
        QCOMPARE(w.boxes.last().text, message);
        QCOMPARE(w.boxes.last().caption, QStringLiteral("Aviso"));
        // Exactly the warning icon, with no other flag set.
        QCOMPARE(w.boxes.last().flags, unsigned(MessageBox::IconWarning));
        QCOMPARE(w.boxes.last().informative, cause);
        // The cause never shows the configured password, nor the text outra-senha.
        QVERIFY(!w.boxes.last().informative.contains(QString::fromLatin1(password)));
        QVERIFY(!w.boxes.last().informative.contains(QStringLiteral("outra-senha")));
        // A failed save leaves the changes in place, so saving stays enabled.
        if (save)
            QVERIFY(w.SaveEnabled());

        // The old file, byte for byte.
        if (Case(kind) == Case::FolderRemovedBeforeSave)
            QCOMPARE(ReadAll(QDir(moved).filePath(QStringLiteral("proposta.Ofertis"))), before);
        else if (Case(kind) != Case::FolderRemovedBeforeOpen)
            QCOMPARE(ReadAll(path), before);
        // After a failed write, the folder holds only the proposal besides the filler: no other
        // file is left next to it.
        if (Case(kind) == Case::FullFileSystem || Case(kind) == Case::FileSizeLimit) {
            QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            left.removeAll(QStringLiteral("enchimento"));
            QCOMPARE(left, QStringList{QStringLiteral("proposta.Ofertis")});
        }
    }

    // The settings file that is there but holds no password.
    void settingsWithoutPassword()
    {
        QTemporaryDir work;
        const QString settings = work.filePath(QStringLiteral("ofertis.conf"));
        // A [Proposta] section without the Senha key the expected message names.
        WriteAll(settings, QByteArrayLiteral("[Proposta]\nOutra=1\n"));
        ProposalSettings::SetSearchPaths({settings});
        const auto restore = qScopeGuard([] { ProposalSettings::SetSearchPaths({}); });
        Window w;
        const QString path = work.filePath(QStringLiteral("p.Ofertis"));
        // The file holds two bytes, and the expected box reports the missing password, not a
        // damaged file.
        WriteAll(path, QByteArrayLiteral("PK"));
        w.Open(path);
        QCOMPARE(w.boxes.count(), 1);
        QCOMPARE(w.boxes.last().text, kErroAbrir);
        QCOMPARE(w.boxes.last().informative,
                 QStringLiteral("O arquivo de configuração %1 não tem a senha dos arquivos de "
                                "proposta (a chave Senha da seção [Proposta]).")
                     .arg(Q(settings)));
    }

    // Permissions, as an unprivileged user (the tests may run as root, who
    // passes every permission check): this program is run again as nobody.
    void unprivileged_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("unreadable file, open") << int(AsNobody::ReadDenied);
        QTest::newRow("read-only folder and file, save") << int(AsNobody::ReadOnlyFolderAndFile);
        QTest::newRow("read-only folder, writable file: rewritten in place")
            << int(AsNobody::ReadOnlyFolderWritableFile);
        QTest::newRow("read-only folder, writable file, no room for its journal: nothing written")
            << int(AsNobody::ReadOnlyFolderWritableFileSizeLimit);
    }

    void unprivileged()
    {
        QFETCH(int, kind);
        // In the child, this same row runs RunChild and returns before any setup.
        if (!qEnvironmentVariableIsEmpty("OFERTIS_CHILD_ACTION"))
            return RunChild();
        // Skips with the reason when not root, when setpriv is missing, or when the binary cannot
        // start as nobody.
        const QString why = CannotRunAsNobody();
        if (!why.isEmpty())
            QSKIP(qPrintable(QStringLiteral("skipped, needs an unprivileged user: ") + why));

        QTemporaryDir work;
        // Opens the temporary folder to other users so nobody can reach the files inside it.
        QVERIFY(::chmod(QFile::encodeName(work.path()).constData(), 0755) == 0);
        const QString folder = work.filePath(QStringLiteral("somente-leitura"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("proposta.Ofertis"));
        WriteProposal(path);
        const auto permissions = [](const QString& p, mode_t mode) {
            return ::chmod(QFile::encodeName(p).constData(), mode) == 0;
        };
        // The folder is root's: nobody may not create files in it.
        QVERIFY(permissions(folder, 0755));
        switch (AsNobody(kind)) {
        case AsNobody::ReadDenied:
            // Root-owned with 0600, so nobody cannot read the file.
            QVERIFY(permissions(path, 0600));
            break;
        case AsNobody::ReadOnlyFolderAndFile:
            // 0644: nobody can read the file but not write it, nor create files in the folder.
            QVERIFY(permissions(path, 0644));
            break;
        case AsNobody::ReadOnlyFolderWritableFile:
        case AsNobody::ReadOnlyFolderWritableFileSizeLimit:
            // The file becomes nobody's and writable by it, while the folder stays root's.
            QVERIFY(::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0);
            QVERIFY(permissions(path, 0640));
            break;
        }
        const QByteArray before = ReadAll(path);
        struct stat was
        {
        };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &was) == 0);

        const bool save = AsNobody(kind) != AsNobody::ReadDenied;
        const qint64 limit =
            AsNobody(kind) == AsNobody::ReadOnlyFolderWritableFileSizeLimit ? before.size() : 0;
        const ChildResult child =
            RunAsNobody(save ? QStringLiteral("save") : QStringLiteral("open"), path, limit);
        // Without a result line, the child's whole output is shown as the failure.
        QVERIFY2(child.ran, qPrintable(child.output));

        struct stat now
        {
        };
        QVERIFY(::stat(QFile::encodeName(path).constData(), &now) == 0);
        // Mode and owner must be the same after the child, and no other file may appear in the
        // folder.
        QCOMPARE(now.st_mode, was.st_mode);
        QCOMPARE(now.st_uid, was.st_uid);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("proposta.Ofertis")});

        if (AsNobody(kind) == AsNobody::ReadOnlyFolderWritableFile) {
            QVERIFY2(child.boxes.isEmpty(), qPrintable(child.output));
            QVERIFY(child.status.startsWith(QStringLiteral("Proposta salva às ")));
            // The same file, rewritten in place, with everything typed.
            QCOMPARE(now.st_ino, was.st_ino);
            Proposta saved;
            QVERIFY2(saved.AbrirArquivoJSON(path), qPrintable(saved.ErrorString()));
            QCOMPARE(saved.NomeFornecedor, QStringLiteral("Empresa"));
            // The typed digits come back formatted with dots, a slash and a dash.
            QCOMPARE(saved.DocumentoFornecedor, QStringLiteral("11.222.333/0001-81"));
            QCOMPARE(saved.Respostas.Items(0).PontuacaoFornecedor, 1);
            return;
        }
        // Every row left expects exactly one warning box from the child.
        QVERIFY2(child.boxes.size() == 1, qPrintable(child.output));
        const ChildBox& box = child.boxes.first();
        QCOMPARE(box.caption, QStringLiteral("Aviso"));
        switch (AsNobody(kind)) {
        case AsNobody::ReadDenied:
            QCOMPARE(box.text, kErroAbrir);
            QCOMPARE(box.informative, NoReadPermission(path));
            break;
        case AsNobody::ReadOnlyFolderAndFile:
            QCOMPARE(box.text, kErroSalvar);
            QCOMPARE(box.informative, NoWritePermission(path, folder));
            break;
        case AsNobody::ReadOnlyFolderWritableFileSizeLimit:
            // The old bytes are kept in a journal before a rewrite in place:
            // none can be kept, and the file is not touched.
            QCOMPARE(box.text, kErroSalvar);
            QVERIFY2(box.informative.startsWith(
                         QStringLiteral("Não foi possível regravar o arquivo %1 no lugar: ")
                             .arg(Q(path))) &&
                         box.informative.endsWith(
                             QStringLiteral("(o arquivo passaria do tamanho máximo permitido). "
                                            "Nada foi gravado nele.")),
                     qPrintable(box.informative));
            break;
        case AsNobody::ReadOnlyFolderWritableFile:
            break;
        }
        // Whatever failed, the file's bytes are unchanged.
        QCOMPARE(ReadAll(path), before);
    }

private:
    // What `unprivileged` runs as another user: the action on the file, the
    // boxes shown and the status line printed for the parent.
    void RunChild()
    {
        const QString action = qEnvironmentVariable("OFERTIS_CHILD_ACTION");
        const QString path = qEnvironmentVariable("OFERTIS_CHILD_FILE");
        // qEnvironmentVariableIntValue gives 0 when OFERTIS_CHILD_FSIZE is absent, which means no
        // limit.
        const qint64 limitBytes = qEnvironmentVariableIntValue("OFERTIS_CHILD_FSIZE");
        Window w;
        w.Open(path);
        if (action == QStringLiteral("save")) {
            // As in failures, opening must succeed, so any box comes from the save.
            QCOMPARE(w.boxes.count(), 0);
            MakeChanges(w);
            std::optional<FileSizeLimit> limit;
            // The limit object lives until the end of the if block, so it covers Save.
            if (limitBytes > 0)
                limit.emplace(rlim_t(limitBytes));
            w.Save();
        }
        QJsonArray boxes;
        for (const auto& box : w.boxes.boxes())
            boxes.append(QJsonObject{{QStringLiteral("text"), box.text},
                                     {QStringLiteral("caption"), box.caption},
                                     {QStringLiteral("informative"), box.informative}});
        const QJsonObject result{
            {QStringLiteral("boxes"), boxes},
            {QStringLiteral("status"), w.Find<PanelStatusBar>("StatusBar")->PanelText(0)}};
        // One line with the prefix RunAsNobody looks for, flushed so it reaches the parent's pipe
        // before the process ends.
        std::printf("OFERTIS-RESULT %s\n",
                    QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowErrors)
#include "tst_windowerrors.moc"
