#include "GuiTestMain.h"
#include "WindowFixture.h"
#include "app/PanelStatusBar.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>
#include <QToolTip>

using namespace window;

// The everyday frictions of the window through the real window, headless, with the
// user's settings in a temporary folder (GuiTestMain).
namespace {

const QString kMakerLine = QStringLiteral("Vertaluz Sistemas - www.vertaluz.com.br");

QSettings UserSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vertaluz"),
                     QStringLiteral("Ofertis"));
}

QString WriteProposal(const QString& path, const QString& modalidade = QString(),
                      const QString& entidade = QString())
{
    TvxLicitacaoTecnicaProposta_Dados p;
    FillThreeFactors(p, 1);
    if (!modalidade.isEmpty())
        p.DescricaoTipoLicitacao = modalidade;
    if (!entidade.isEmpty())
        p.DescricaoEntidade = entidade;
    return SaveProposal(path, p);
}

QStringList RecentPaths(QMenu* menu)
{
    QStringList paths;
    for (QAction* action : menu->actions())
        paths << action->data().toString();
    return paths;
}

} // namespace

class TestWindowFrictions : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() { UserSettings().clear(); }

    // 3. A save says so in the status bar for a few seconds, without a box.
    void savedMessageInTheStatusBar()
    {
        const QString path = WriteProposal(dir.filePath(QStringLiteral("salvar.Ofertis")));
        Window w;
        w.Open(path);
        w.TypeDocumento(QStringLiteral("11222333000181"));
        w.TypeNome(QStringLiteral("Empresa"));
        auto* bar = w.Find<PanelStatusBar>("StatusBar");
        QCOMPARE(bar->PanelText(0), kMakerLine);
        const QTime before = QTime::currentTime();
        w.Save();
        const QTime after = QTime::currentTime();
        QCOMPARE(w.boxes.count(), 0);
        const QString shown = bar->PanelText(0);
        QVERIFY2(shown == QStringLiteral("Proposta salva às ") + before.toString(u"HH:mm") ||
                     shown == QStringLiteral("Proposta salva às ") + after.toString(u"HH:mm"),
                 qPrintable(shown));
        QTRY_COMPARE_WITH_TIMEOUT(bar->PanelText(0), kMakerLine,
                                  TfrmPrincipal::DuracaoMensagem + 3000);
    }

    // 6. The open dialog starts in the folder of the proposal opened last,
    // kept across runs of the program; with none, in Documents or home.
    void dialogStartsInTheLastFolder()
    {
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString expectedFirst = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        const QString folder = dir.filePath(QStringLiteral("licitacoes"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = WriteProposal(QDir(folder).filePath(QStringLiteral("a.Ofertis")));
        {
            Window w;
            w.dialog.setNextCancel();
            w.Action("acArquivoAbrir")->trigger();
            QCOMPARE(w.dialog.lastDirectory(), expectedFirst);
            w.Open(path);
            QCOMPARE(w.boxes.count(), 0);
        }
        // The program started again.
        Window again;
        again.dialog.setNextCancel();
        again.Action("acArquivoAbrir")->trigger();
        QCOMPARE(again.dialog.lastDirectory(), folder);

        // A folder that is gone is not offered.
        QVERIFY(QDir(folder).removeRecursively());
        again.dialog.setNextCancel();
        again.Action("acArquivoAbrir")->trigger();
        QCOMPARE(again.dialog.lastDirectory(), expectedFirst);
    }

    // 6. Arquivo → Abrir recente lists the last five proposals, the latest
    // first, after the program is started again; missing ones greyed.
    void recentProposals()
    {
        QStringList paths;
        for (int i = 1; i <= 6; ++i)
            paths << WriteProposal(dir.filePath(QStringLiteral("recente%1.Ofertis").arg(i)));
        {
            Window w;
            auto* menu = w.Find<QMenu>("mniAbrirRecente");
            QVERIFY(!menu->isEnabled());
            for (const QString& path : paths)
                w.Open(path);
            // Opening one again moves it to the top.
            w.Open(paths[3]);
            QCOMPARE(w.boxes.count(), 0);
            // A failed open is not remembered.
            w.Open(dir.filePath(QStringLiteral("nao-existe.Ofertis")));
            QCOMPARE(w.boxes.count(), 1);
        }
        Window again;
        auto* menu = again.Find<QMenu>("mniAbrirRecente");
        QVERIFY(menu->isEnabled());
        const QStringList expected{paths[3], paths[5], paths[4], paths[2], paths[1]};
        QCOMPARE(RecentPaths(menu), expected);
        QCOMPARE(menu->actions().first()->text(),
                 QStringLiteral("&1 ") + QDir::toNativeSeparators(paths[3]));
        for (QAction* action : menu->actions())
            QVERIFY(action->isEnabled());

        // A proposal removed since is greyed when the menu shows.
        QVERIFY(QFile::remove(paths[4]));
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QCOMPARE(RecentPaths(menu), expected);
        QVERIFY(!menu->actions()[2]->isEnabled());
        QVERIFY(menu->actions()[1]->isEnabled());

        // Choosing one opens it.
        menu->actions()[1]->trigger();
        QCOMPARE(again.boxes.count(), 0);
        QCOMPARE(again.form.windowTitle(), QStringLiteral("Ofertis - ") + paths[5]);
        QCOMPARE(RecentPaths(menu).first(), paths[5]);
    }

    // 7. A read-only text that does not fit shows whole as a tooltip, and
    // can be selected and copied.
    void readOnlyTextsShowWholeAndCopy()
    {
        const QString modalidade = QStringLiteral(
            "Concorrência pública do tipo técnica e preço para obras de engenharia — lote único");
        const QString entidade = QStringLiteral("Prefeitura Municipal de São José dos Campos "
                                                "— Secretaria de Obras, Habitação e Serviços "
                                                "Urbanos e Rurais, Meio Ambiente, Trânsito, "
                                                "Transportes, Cultura, Esporte e Lazer");
        Window w;
        w.Open(WriteProposal(dir.filePath(QStringLiteral("longa.Ofertis")), modalidade, entidade));
        QLineEdit* edit = w.Edit("edtModalidadeLicitacao");
        QCOMPARE(edit->text(), modalidade);
        QVERIFY(edit->isEnabled());
        QVERIFY(edit->isReadOnly());
        QCOMPARE(edit->toolTip(), modalidade);
        // A text that fits needs none.
        QCOMPARE(w.Edit("edtNumeroLicitacao")->toolTip(), QString());

        // Hovering shows it.
        QHelpEvent help(QEvent::ToolTip, edit->rect().center(),
                        edit->mapToGlobal(edit->rect().center()));
        QApplication::sendEvent(edit, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), modalidade);
        QToolTip::hideText();

        // Selected with the mouse and copied with the keyboard.
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(edit->selectedText(), modalidade);
        QApplication::clipboard()->clear();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), modalidade);
        // Still read only.
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(edit->text(), modalidade);

        // The entity's edit grows with the window: once its text fits, the
        // tooltip goes.
        QLineEdit* entity = w.Edit("edtEntidade");
        QCOMPARE(entity->toolTip(), entidade);
        w.form.resize(w.form.width() + 900, w.form.height());
        QTRY_COMPARE(entity->toolTip(), QString());
    }

    // 8. Shift+F10 opens the grid's pop-up menu at the current cell, as the
    // Menu key does, with or without the cell editor open.
    void shiftF10OpensTheGridMenu()
    {
        Window w;
        w.Open(WriteProposal(dir.filePath(QStringLiteral("menu.Ofertis"))));
        auto* popup = w.Find<QMenu>("pmRespostasAcoes");
        GridTableView* view = w.View();
        w.ClickScore(1);
        QVERIFY(!popup->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(popup->isVisible());
        const QPoint atShiftF10 = popup->pos();
        popup->close();
        QTRY_VERIFY(!popup->isVisible());

        // From the score editor.
        w.TypeInGrid(QStringLiteral("1"));
        QVERIFY(view->IsEditorOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(popup->isVisible());
        popup->close();

        // The Menu key (the keyboard's context-menu event) does the same, at
        // the same place: the current cell.
        QTRY_VERIFY(!popup->isVisible());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Escape);
        w.ClickScore(1);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(),
                                  view->mapToGlobal(QPoint()));
        QApplication::sendEvent(view, &menuKey);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->pos(), atShiftF10);
        popup->close();
    }
};

OFERTIS_GUI_TEST_MAIN(TestWindowFrictions)
#include "tst_windowfrictions.moc"
