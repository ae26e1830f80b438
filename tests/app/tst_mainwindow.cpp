/*
 * Exercises the main window without opening any proposal: its starting state, its menu layout and
 * shortcuts, the link between the Save action and its button, the question asked on close, the
 * status bar and layout geometry, and how RunGuarded handles exceptions. Each test builds its own
 * window. Tests that measure geometry show the window and wait for it to be exposed, because sizes
 * only settle once it is laid out. Where message boxes matter, a ScriptedMessageBox is built first
 * and records each box the code shows.
 */
#include "FindChild.h"
#include "GuiTestMain.h"
#include "ScriptedMessageBox.h"
#include "app/EventGuard.h"
#include "app/PanelStatusBar.h"
#include "app/Ufrmprincipal.h"
#include "rtl/Exceptions.h"
#include "rtl/MessageBox.h"

#include <QAction>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class TestMainWindow : public QObject
{
    Q_OBJECT

    template <typename T> static T* Find(QWidget& window, const char* name)
    {
        return FindChild<T>(&window, name);
    }

private Q_SLOTS:
    void startState()
    {
        TfrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(window.windowTitle(), QStringLiteral("Ofertis"));
        auto* bar = Find<PanelStatusBar>(window, "StatusBar");
        QCOMPARE(bar->PanelCount(), 2);
        QVERIFY(bar->PanelText(0).startsWith(QStringLiteral("Vertaluz Sistemas - ")));
        // The prefix checked above is exactly 20 characters long, so this requires more text after
        // the dash.
        QVERIFY(bar->PanelText(0).size() > 20);
        QCOMPARE(bar->PanelText(1), QStringLiteral("Versão: 1.0"));

        auto* salvar = Find<QAction>(window, "acArquivoSalvar");
        QVERIFY(!salvar->isEnabled());
        QVERIFY(!Find<QPushButton>(window, "btnSalvar")->isEnabled());
        QVERIFY(!Find<QWidget>(window, "pnlFornecedor")->isEnabled());
        QVERIFY(Find<QRadioButton>(window, "rbCNPJ")->isChecked());
        QVERIFY(!Find<QRadioButton>(window, "rbCPF")->isChecked());
        for (const char* name : {"edtEntidade", "edtNumeroLicitacao", "edtExercicioLicitacao",
                                 "edtModalidadeLicitacao"}) {
            auto* edit = Find<QLineEdit>(window, name);
            // Read only, yet enabled so that Tab reaches it.
            QVERIFY(edit->isReadOnly());
            QVERIFY(edit->isEnabled());
            // All four header fields stay empty until a proposal fills them.
            QVERIFY(edit->text().isEmpty());
        }
    }

    void menuAndActions()
    {
        TfrmPrincipal window;
        auto* arquivo = Find<QMenu>(window, "mniArquivo");
        QCOMPARE(arquivo->title(), QStringLiteral("A&rquivo"));
        // Abrir, Abrir recente and Salvar, then a separator and the three
        // printing items (checked in tst_windowprint), then a separator and
        // "Apurar propostas…" (tst_tallywindow), then a separator and the two
        // signature items (checked in tst_windowsign), then "Recuperar
        // rascunhos…" (tst_drafts).
        QCOMPARE(arquivo->actions().size(), 13);
        QCOMPARE(arquivo->actions()[0]->objectName(), QStringLiteral("acArquivoAbrir"));
        QCOMPARE(arquivo->actions()[0]->text(), QStringLiteral("&Abrir"));
        // This entry is a submenu, identified by the menu it opens rather than by an object name.
        QCOMPARE(arquivo->actions()[1]->menu(), Find<QMenu>(window, "mniAbrirRecente"));
        QCOMPARE(arquivo->actions()[1]->text(), QStringLiteral("Abrir &recente"));
        QCOMPARE(arquivo->actions()[2]->objectName(), QStringLiteral("acArquivoSalvar"));
        QCOMPARE(arquivo->actions()[2]->text(), QStringLiteral("&Salvar"));
        QCOMPARE(Find<QPushButton>(window, "btnSalvar")->text(), QStringLiteral("&Salvar"));

        auto* popup = Find<QMenu>(window, "pmRespostasAcoes");
        QCOMPARE(popup->actions().size(), 2);
        QCOMPARE(popup->actions()[0]->text(),
                 QStringLiteral("Zerar todas respostas do fornecedor"));
        QCOMPARE(popup->actions()[1]->text(),
                 QStringLiteral("Copiar pontuação máxima para todos itens"));
        // Abrir, Salvar and Imprimir have the desktop's own shortcuts (Ctrl+O,
        // Ctrl+S, Ctrl+P), Desfazer and Refazer theirs (Ctrl+Z; Ctrl+Y first,
        // checked whole in tst_windowundo), the grid's pop-up menu Shift+F10;
        // no other action has one.
        const QHash<QString, QKeySequence> shortcuts{
            {QStringLiteral("acArquivoAbrir"), QKeySequence(Qt::CTRL | Qt::Key_O)},
            {QStringLiteral("acArquivoSalvar"), QKeySequence(Qt::CTRL | Qt::Key_S)},
            {QStringLiteral("acArquivoImprimir"), QKeySequence(Qt::CTRL | Qt::Key_P)},
            {QStringLiteral("acEditarDesfazer"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
            {QStringLiteral("acEditarRefazer"), QKeySequence(Qt::CTRL | Qt::Key_Y)},
            {QStringLiteral("acMenuGrade"), QKeySequence(Qt::SHIFT | Qt::Key_F10)},
        };
        // Every action in the window is checked, so any action missing from the table must have an
        // empty shortcut, because QHash::value returns a default-constructed QKeySequence for an
        // absent key.
        for (QAction* action : window.findChildren<QAction*>())
            QVERIFY2(action->shortcut() == shortcuts.value(action->objectName()),
                     qPrintable(action->objectName()));
    }

    void saveButtonFollowsTheAction()
    {
        TfrmPrincipal window;
        auto* salvar = Find<QAction>(window, "acArquivoSalvar");
        auto* button = Find<QPushButton>(window, "btnSalvar");
        // Enabling the action is enough to enable the button, even with no proposal open; the
        // button follows the action both ways.
        salvar->setEnabled(true);
        QVERIFY(button->isEnabled());
        salvar->setEnabled(false);
        QVERIFY(!button->isEnabled());
    }

    void closingRightAfterStartAsksNothing()
    {
        ScriptedMessageBox boxes;
        TfrmPrincipal window;
        window.show();
        // Nothing has marked the window as changed, so the close goes through without any box.
        QVERIFY(window.close());
        QCOMPARE(boxes.count(), 0);
    }

    void closingWithChangesAsks()
    {
        ScriptedMessageBox boxes;
        TfrmPrincipal window;
        window.show();
        // An enabled Save action is what makes closing ask, so enabling it is all this test needs
        // to do.
        Find<QAction>(window, "acArquivoSalvar")->setEnabled(true);

        // Answering No keeps the window open and visible and leaves Save enabled.
        boxes.setNextAnswer(MessageBox::IdNo);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Deseja sair sem salvar?"));
        QCOMPARE(boxes.last().caption, QStringLiteral("Confirmação"));
        QCOMPARE(boxes.last().flags, 0x124u);
        QVERIFY(Find<QAction>(window, "acArquivoSalvar")->isEnabled());

        // A second close asks again, and answering Yes lets the window close, bringing the count
        // of boxes to two.
        boxes.setNextAnswer(MessageBox::IdYes);
        QVERIFY(window.close());
        QCOMPARE(boxes.count(), 2);
    }

    void statusBarHalvesItsWidth()
    {
        TfrmPrincipal window;
        window.show();
        auto* bar = Find<PanelStatusBar>(window, "StatusBar");
        // 985 is odd, so each of the two panels gets 492, which is half rounded down, and one
        // pixel is left unassigned.
        window.resize(985, window.height());
        // Polls until the status bar has taken the window's new width.
        QTRY_COMPARE(bar->ClientWidth(), 985);
        QCOMPARE(bar->PanelWidth(0), 492);
        QCOMPARE(bar->PanelWidth(1), 492);
        // Calling the resize handler directly again gives the same widths, so running it twice
        // changes nothing.
        window.StatusBarResize();
        QCOMPARE(bar->PanelWidth(1), 492);
    }

    void clientAreaAsDesigned()
    {
        TfrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The designed client area is 984 wide, and the central widget and the 19-pixel status bar
        // share 541 pixels of height.
        QCOMPARE(window.centralWidget()->width(), 984);
        QCOMPARE(window.centralWidget()->height() +
                     Find<PanelStatusBar>(window, "StatusBar")->height(),
                 541);
        QCOMPARE(Find<QWidget>(window, "pnlTop")->height(), 49);
        QCOMPARE(Find<QWidget>(window, "pnlFornecedor")->height(), 49);
        QCOMPARE(Find<QWidget>(window, "Panel1")->height(), 36);
        QCOMPARE(Find<QWidget>(window, "StatusBar")->height(), 19);
        QCOMPARE(Find<QWidget>(window, "btnSalvar")->geometry(), QRect(903, 5, 75, 25));
        QCOMPARE(Find<QWidget>(window, "edtEntidade")->geometry(), QRect(8, 22, 635, 21));
    }

    void wideningFollowsTheAnchors()
    {
        TfrmPrincipal window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto geometryOf = [&](const char* name) {
            return Find<QWidget>(window, name)->geometry();
        };
        const QRect numero = geometryOf("edtNumeroLicitacao");
        const QRect exercicio = geometryOf("edtExercicioLicitacao");
        const QRect modalidade = geometryOf("edtModalidadeLicitacao");
        const QRect entidade = geometryOf("edtEntidade");
        const QRect nome = geometryOf("edtNomeFornecedor");
        const QRect documento = geometryOf("edtDocumento");
        const QRect salvar = geometryOf("btnSalvar");
        const int grid = Find<QWidget>(window, "grdRespostas")->width();

        // The window grows by 200 in width and 100 in height. Only the horizontal effects are
        // checked below, apart from the top panel's height.
        window.resize(window.width() + 200, window.height() + 100);
        // Waits for the layout to follow: 984 plus 200.
        QTRY_COMPARE(window.centralWidget()->width(), 1184);

        // Stretching fields keep their left edge and widen by the full 200.
        QCOMPARE(geometryOf("edtEntidade"), entidade.adjusted(0, 0, 200, 0));
        QCOMPARE(geometryOf("edtNomeFornecedor"), nome.adjusted(0, 0, 200, 0));
        // The document edit keeps exactly the same geometry.
        QCOMPARE(geometryOf("edtDocumento"), documento);
        // The licitation fields and the Save button move right by 200 without changing size.
        QCOMPARE(geometryOf("edtNumeroLicitacao"), numero.translated(200, 0));
        QCOMPARE(geometryOf("edtExercicioLicitacao"), exercicio.translated(200, 0));
        QCOMPARE(geometryOf("edtModalidadeLicitacao"), modalidade.translated(200, 0));
        QCOMPARE(geometryOf("btnSalvar"), salvar.translated(200, 0));
        QCOMPARE(Find<QWidget>(window, "grdRespostas")->width(), grid + 200);
        QCOMPARE(Find<QWidget>(window, "pnlTop")->height(), 49);
    }

    void guardDropsTheSilentAbortAndShowsOthers()
    {
        ScriptedMessageBox boxes;
        bool after = false;
        // Abort throws, so the lambda stops before setting after, and RunGuarded swallows the
        // exception without showing a box.
        RunGuarded([&] {
            Abort();
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(boxes.count(), 0);

        // Any other Exception is shown in one box. A message without a final period gets one
        // added, as "Falhou" becomes "Falhou.".
        RunGuarded([] { throw Exception(QStringLiteral("Falhou")); });
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, QStringLiteral("Falhou."));
        QCOMPARE(boxes.last().flags, 0x10u);

        // A message that already ends in a period is shown as it is.
        RunGuarded([] { throw Exception(QStringLiteral("Linha.")); });
        QCOMPARE(boxes.last().text, QStringLiteral("Linha."));

        // A thrown value that is not an Exception is still caught and shown, with empty text.
        RunGuarded([] { throw 42; });
        QCOMPARE(boxes.count(), 3);
        QCOMPARE(boxes.last().text, QString());
    }
};

OFERTIS_GUI_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
