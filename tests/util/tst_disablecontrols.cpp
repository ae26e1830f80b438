/*
 * Exercises TvxDisableControls, a scope object that disables the enabled controls placed on a
 * window and sets a wait override cursor for as long as it lives, and TvxScreenCursorChanger,
 * which changes the override cursor for its lifetime. Each test builds a widget tree and opens a
 * scope. It then checks which widgets were disabled and which were recorded through
 * GetControlsToEnable, and what is enabled and which cursor is current once the scope ends. The
 * helpers read a widget's own enabled flag, the current override shape and the override stack
 * depth. cleanup requires every test to leave no override cursor behind.
 */
#include "GuiTestMain.h"
#include "util/Uvxdisablecontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The widget's own enabled flag, whatever its parents are.
bool OwnEnabled(const QWidget* widget)
{
    // Qt sets WA_ForceDisabled only when setEnabled(false) is called on the widget itself, so
    // unlike isEnabled this ignores a disabled ancestor. For example, innerButton inside
    // disabledPanel gives true here but false from isEnabled.
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

// The override cursor's shape; -1 when there is none.
int OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    // Qt::CursorShape values are not negative, so -1 cannot be mistaken for a real shape.
    return cursor ? cursor->shape() : -1;
}

// Counts the override cursors by popping each one into a list and then pushing them all back.
// Prepending puts the bottom cursor first, so the second loop rebuilds the stack in its original
// order. The stack is left as it was, so this can be called in the middle of a test.
int OverrideDepth()
{
    int depth = 0;
    QList<QCursor> stack;
    while (const QCursor* cursor = QGuiApplication::overrideCursor()) {
        stack.prepend(*cursor);
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (const QCursor& cursor : stack)
        QGuiApplication::setOverrideCursor(cursor);
    return depth;
}

// Copies the recorded controls into a QList in their stored order, so that QCOMPARE checks both
// which controls were recorded and in what order.
QList<QWidget*> ListOf(const TvxDisableControls& busy)
{
    QList<QWidget*> widgets;
    const auto& list = busy.GetControlsToEnable();
    for (int i = 0; i < list.Count(); ++i)
        widgets << list.Items(i).data();
    return widgets;
}

// A small window:
//   form
//     panel: button1, button2
//     label
//     statusBar: statusButton
//     groupBox: edit, check (disabled)
//     disabledPanel (disabled): innerButton
//     innerWindow (a separate dialog parented inside): windowButton
struct Tree
{
    // Members are initialised in declaration order, so form exists before any child takes it as
    // parent. Destroying the Tree deletes form and, with it, every widget below it, so the raw
    // pointers are valid only while form lives.
    std::unique_ptr<QDialog> form = std::make_unique<QDialog>();
    QWidget* panel = new QWidget(form.get());
    QPushButton* button1 = new QPushButton(QStringLiteral("1"), panel);
    QPushButton* button2 = new QPushButton(QStringLiteral("2"), panel);
    QLabel* label = new QLabel(QStringLiteral("rótulo"), form.get());
    QStatusBar* statusBar = new QStatusBar(form.get());
    QPushButton* statusButton = new QPushButton(QStringLiteral("s"), statusBar);
    QGroupBox* groupBox = new QGroupBox(QStringLiteral("grupo"), form.get());
    QLineEdit* edit = new QLineEdit(groupBox);
    QCheckBox* check = new QCheckBox(QStringLiteral("c"), groupBox);
    QWidget* disabledPanel = new QWidget(form.get());
    QPushButton* innerButton = new QPushButton(QStringLiteral("i"), disabledPanel);
    // A QDialog with a parent is still its own top-level window, so the busy object is expected to
    // skip it together with its contents.
    QDialog* innerWindow = new QDialog(form.get());
    QPushButton* windowButton = new QPushButton(QStringLiteral("w"), innerWindow);

    // These two start disabled so the tests can show that controls disabled beforehand are neither
    // recorded nor re-enabled.
    Tree()
    {
        check->setEnabled(false);
        disabledPanel->setEnabled(false);
    }

    // The order in which the busy object is expected to record controls: button1 and button2
    // before their parent panel, then edit. The label, status bar, group box, the disabled widgets
    // and the inner window are absent.
    QList<QWidget*> Recorded() const { return {button1, button2, panel, edit}; }
};

} // namespace

class TestDisableControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function, so any scope that failed to pop its override cursor makes
    // that test fail here.
    void cleanup() { QCOMPARE(OverrideDepth(), 0); }

    // Children before their parents; labels, status bars, group boxes and
    // windows left enabled, a separate window with its contents; disabled
    // containers left alone with their contents.
    void disablesAndEnablesTheWindow()
    {
        Tree tree;
        // The window is shown and exposed before the scope opens, so the controls are disabled on
        // a live window.
        tree.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.form.get()));
        {
            TvxDisableControls busy(tree.form.get());
            QCOMPARE(ListOf(busy), tree.Recorded());
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
            for (QWidget* widget : tree.Recorded())
                QVERIFY2(!widget->isEnabled(), widget->metaObject()->className());
            // These keep their enabled state, and windowButton stays enabled as well, so the
            // separate window is skipped along with its contents.
            const QList<QWidget*> untouched{tree.form.get(),   tree.label,    tree.statusBar,
                                            tree.statusButton, tree.groupBox, tree.innerWindow};
            for (QWidget* widget : untouched)
                QVERIFY2(widget->isEnabled(), widget->metaObject()->className());
            QVERIFY(!tree.check->isEnabled());
            // disabledPanel keeps its own disabled flag and innerButton keeps its own enabled
            // flag: the busy object did not change anything inside the disabled container.
            QVERIFY(!OwnEnabled(tree.disabledPanel));
            QVERIFY(OwnEnabled(tree.innerButton));
            QVERIFY(tree.windowButton->isEnabled());
        }
        QCOMPARE(OverrideShape(), -1);
        for (QWidget* widget : tree.Recorded())
            QVERIFY(widget->isEnabled());
        // check was disabled before the scope, so it must come back disabled and not be switched
        // on.
        QVERIFY(!tree.check->isEnabled());
        QVERIFY(!OwnEnabled(tree.check));
        QVERIFY(!tree.disabledPanel->isEnabled());
        QVERIFY(OwnEnabled(tree.innerButton));
    }

    // In a QMainWindow the central widget and its button are recorded, child first, while the menu
    // bar, the status bar and the window itself stay enabled.
    void aMainWindowAndItsBars()
    {
        QMainWindow window;
        auto* central = new QWidget(&window);
        auto* button = new QPushButton(QStringLiteral("b"), central);
        window.setCentralWidget(central);
        QMenuBar* menuBar = window.menuBar();
        QStatusBar* statusBar = window.statusBar();
        {
            TvxDisableControls busy(&window);
            QVERIFY(!button->isEnabled());
            QVERIFY(!central->isEnabled());
            QVERIFY(menuBar->isEnabled());
            QVERIFY(statusBar->isEnabled());
            QVERIFY(window.isEnabled());
            QCOMPARE(ListOf(busy), (QList<QWidget*>{button, central}));
        }
        QVERIFY(button->isEnabled());
        QVERIFY(central->isEnabled());
        QVERIFY(menuBar->isEnabled());
    }

    // Only the controls placed on the form and in its containers: the inner
    // parts of compound controls, separate windows, pop-ups and the menu bar
    // are left alone. All come back enabled, children before their parents.
    void onlyPlacedControls()
    {
        QMainWindow form;
        form.menuBar()->addMenu(QStringLiteral("&Arquivo"))->addAction(QStringLiteral("Abrir"));
        form.statusBar()->showMessage(QStringLiteral("pronto"));
        auto* central = new QWidget(&form);
        form.setCentralWidget(central);
        auto* edit = new QLineEdit(central);
        edit->setClearButtonEnabled(true);
        edit->setText(QStringLiteral("texto"));
        auto* combo = new QComboBox(central);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("um"), QStringLiteral("dois")});
        auto* scroll = new QScrollArea(central);
        auto* content = new QWidget;
        auto* inside = new QPushButton(QStringLiteral("dentro"), content);
        scroll->setWidget(content);
        auto* tabs = new QTabWidget(central);
        auto* page = new QWidget;
        auto* check = new QCheckBox(QStringLiteral("c"), page);
        tabs->addTab(page, QStringLiteral("página"));
        auto* notes = new QPlainTextEdit(central);
        auto* dialog = new QDialog(central);
        auto* dialogButton = new QPushButton(QStringLiteral("d"), dialog);
        auto* spin = new QSpinBox(central);
        // The expected recording order, with children first: inside and content before scroll,
        // check and page before tabs, and central last.
        const QList<QWidget*> placed{edit, combo, inside, content, scroll, check,
                                     page, tabs,  notes,  spin,    central};
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        // Every other widget below the form keeps its own enabled flag.
        QList<QWidget*> others = form.findChildren<QWidget*>();
        for (QWidget* widget : placed)
            others.removeAll(widget);
        QVERIFY(others.contains(dialogButton));
        QVERIFY(others.contains(combo->lineEdit()));
        QVERIFY(others.contains(form.menuBar()));
        QVERIFY(others.contains(scroll->verticalScrollBar()));
        {
            TvxDisableControls busy(&form);
            QCOMPARE(ListOf(busy), placed);
            for (QWidget* widget : placed)
                QVERIFY2(!OwnEnabled(widget), widget->metaObject()->className());
            for (QWidget* widget : others)
                QVERIFY2(OwnEnabled(widget), widget->metaObject()->className());
        }
        // None of these widgets was disabled before the scope, so every one must have its own flag
        // back on.
        for (QWidget* widget : form.findChildren<QWidget*>())
            QVERIFY2(OwnEnabled(widget), widget->metaObject()->className());
        QVERIFY(edit->isEnabled() && inside->isEnabled() && check->isEnabled());
    }

    // An embedded main window is a window too: it stays enabled.
    void aWindowWidgetParentedInside()
    {
        QWidget form;
        auto* inner = new QMainWindow(&form);
        // Clearing the window flags makes isWindow false, so inner is expected to stay enabled and
        // out of the list for being a QMainWindow, not for being top-level.
        inner->setWindowFlags(Qt::Widget);
        auto* button = new QPushButton(QStringLiteral("b"), inner);
        QVERIFY(!inner->isWindow());
        // There is no inner scope here: busy lives until the function returns, so the checks below
        // run while the controls are still disabled.
        TvxDisableControls busy(&form);
        QVERIFY(inner->isEnabled());
        QVERIFY(!button->isEnabled());
        QVERIFY(ListOf(busy).contains(button));
        QVERIFY(!ListOf(busy).contains(inner));
    }

    void enableWhenFinished()
    {
        Tree tree;
        {
            TvxDisableControls busy(tree.form.get());
            // EnableWhenFinished adds check only once although it is called twice, and adds
            // nothing for button1, which is already recorded. The list is therefore the usual
            // record with check appended, and check stays disabled until the scope ends.
            busy.EnableWhenFinished(tree.check);
            busy.EnableWhenFinished(tree.check);
            busy.EnableWhenFinished(tree.button1);
            QCOMPARE(ListOf(busy), tree.Recorded() << tree.check);
            QVERIFY(!tree.check->isEnabled());
        }
        QVERIFY(tree.check->isEnabled());
        QVERIFY(tree.button1->isEnabled());
    }

    void maintainDisabled()
    {
        Tree tree;
        {
            TvxDisableControls busy(tree.form.get());
            // MaintainDisabled removes button1 from the list so it stays off, while its parent
            // panel is still re-enabled. label was never recorded, so the call leaves it as it
            // was.
            busy.MaintainDisabled(tree.button1);
            busy.MaintainDisabled(tree.label);
            QList<QWidget*> expected = tree.Recorded();
            expected.removeOne(tree.button1);
            QCOMPARE(ListOf(busy), expected);
        }
        QVERIFY(tree.panel->isEnabled());
        QVERIFY(!tree.button1->isEnabled());
        QVERIFY(tree.button2->isEnabled());
        QVERIFY(tree.label->isEnabled());
    }

    void setEnabledWhenFinished()
    {
        Tree tree;
        {
            TvxDisableControls busy(tree.form.get());
            // SetEnabledWhenFinished fixes the final state in either direction. check, disabled
            // beforehand, ends enabled. edit, which was recorded, ends disabled. The other
            // controls come back as usual.
            busy.SetEnabledWhenFinished(tree.check, true);
            busy.SetEnabledWhenFinished(tree.edit, false);
        }
        QVERIFY(tree.check->isEnabled());
        QVERIFY(!tree.edit->isEnabled());
        QVERIFY(tree.button1->isEnabled());
    }

    void maintainAllDisabledStillRestoresTheCursor()
    {
        Tree tree;
        {
            TvxDisableControls busy(tree.form.get());
            // MaintainAllDisabled empties the list, so nothing is re-enabled, yet the destructor
            // still pops the wait cursor, as the check at the end shows.
            busy.MaintainAllDisabled();
            QVERIFY(ListOf(busy).isEmpty());
        }
        for (QWidget* widget : tree.Recorded())
            QVERIFY(!widget->isEnabled());
        QCOMPARE(OverrideShape(), -1);
    }

    // Pending events run while the controls are still disabled and the cursor
    // still busy; the controls come back before the cursor does.
    void pendingEventsRunBeforeTheControlsComeBack()
    {
        Tree tree;
        bool ran = false;
        bool disabledWhenRun = false;
        int cursorWhenRun = -1;
        int cursorWhenEnabled = -1;
        QObject receiver;
        // Records the override shape at the moment button1 receives EnabledChange. Returning false
        // lets the event through unchanged.
        class Watch : public QObject
        {
        public:
            explicit Watch(int& shape) : shape_(shape) {}
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::EnabledChange)
                    shape_ = OverrideShape();
                return false;
            }

        private:
            int& shape_;
        } watch(cursorWhenEnabled);
        {
            TvxDisableControls busy(tree.form.get());
            // The filter is installed after construction, so the EnabledChange caused by disabling
            // is not seen; only the one caused by re-enabling sets cursorWhenEnabled.
            tree.button1->installEventFilter(&watch);
            // A queued call runs only when events are processed. Nothing processes events inside
            // the scope, so it can only run from the destructor.
            QMetaObject::invokeMethod(
                &receiver,
                [&] {
                    ran = true;
                    disabledWhenRun = !tree.button1->isEnabled();
                    cursorWhenRun = OverrideShape();
                },
                Qt::QueuedConnection);
            QVERIFY(!ran);
        }
        QVERIFY(ran);
        QVERIFY(disabledWhenRun);
        QCOMPARE(cursorWhenRun, int(Qt::WaitCursor));
        // Both values are the wait cursor. Together with the checks above, this shows that the
        // destructor ran pending events and re-enabled button1 before it popped the cursor.
        QCOMPARE(cursorWhenEnabled, int(Qt::WaitCursor));
        QVERIFY(tree.button1->isEnabled());
        QCOMPARE(OverrideShape(), -1);
    }

    // A dialog whose result is set is closing: nothing is processed or
    // enabled, but the cursor comes back.
    void dialogResultSet()
    {
        Tree tree;
        bool ran = false;
        {
            TvxDisableControls busy(tree.form.get());
            QMetaObject::invokeMethod(
                tree.form.get(), [&] { ran = true; }, Qt::QueuedConnection);
            // A nonzero result makes the destructor skip both event processing and re-enabling, as
            // the checks after the scope show.
            tree.form->setResult(QDialog::Accepted);
        }
        QVERIFY(!ran);
        for (QWidget* widget : tree.Recorded())
            QVERIFY(!widget->isEnabled());
        QCOMPARE(OverrideShape(), -1);
        // The queued call was never dropped: it is still pending and runs on the next pass through
        // the event loop.
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

    void dialogResultZeroEnables()
    {
        Tree tree;
        // Only the result at destruction counts. It is nonzero before the scope, then set to
        // Rejected, which is zero, inside it, so the controls come back.
        tree.form->setResult(QDialog::Accepted);
        {
            TvxDisableControls busy(tree.form.get());
            tree.form->setResult(QDialog::Rejected);
        }
        for (QWidget* widget : tree.Recorded())
            QVERIFY(widget->isEnabled());
    }

    // The inner object finds everything disabled already: it records nothing
    // and puts back the busy cursor of the outer one.
    void nested()
    {
        Tree tree;
        {
            TvxDisableControls outer(tree.form.get());
            {
                TvxDisableControls inner(tree.form.get());
                QVERIFY(ListOf(inner).isEmpty());
                // Only one override cursor is on the stack while both objects live, and the wait
                // cursor is still current after inner ends.
                QCOMPARE(OverrideDepth(), 1);
            }
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
            for (QWidget* widget : tree.Recorded())
                QVERIFY(!widget->isEnabled());
        }
        QCOMPARE(OverrideShape(), -1);
        for (QWidget* widget : tree.Recorded())
            QVERIFY(widget->isEnabled());
    }

    void aControlDestroyedMeanwhileIsSkipped()
    {
        Tree tree;
        {
            TvxDisableControls busy(tree.form.get());
            // button2 is deleted while it is recorded. The destructor must skip it and still
            // re-enable button1 and panel. check is added after the deletion.
            delete tree.button2;
            busy.EnableWhenFinished(tree.check);
        }
        QVERIFY(tree.button1->isEnabled());
        QVERIFY(tree.panel->isEnabled());
        QVERIFY(tree.check->isEnabled());
    }

    void aWindowDestroyedMeanwhile()
    {
        QLineEdit outside;
        outside.setEnabled(false);
        {
            auto form = std::make_unique<QDialog>();
            new QPushButton(QStringLiteral("b"), form.get());
            TvxDisableControls busy(form.get());
            busy.EnableWhenFinished(&outside);
            // The window is destroyed while busy is still alive. The destructor must still enable
            // the control added through EnableWhenFinished and pop the cursor.
            form.reset();
        }
        QVERIFY(outside.isEnabled());
        QCOMPARE(OverrideShape(), -1);
    }

    void noWindow()
    {
        QLineEdit edit;
        edit.setEnabled(false);
        {
            // With no window, only the cursor changes, and EnableWhenFinished still re-enables the
            // control at the end.
            TvxDisableControls busy(nullptr);
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
            busy.EnableWhenFinished(&edit);
        }
        QVERIFY(edit.isEnabled());
    }

    void screenCursorChanger()
    {
        {
            TvxScreenCursorChanger hourglass(QCursor(Qt::WaitCursor));
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
            {
                TvxScreenCursorChanger pointing(QCursor(Qt::PointingHandCursor));
                QCOMPARE(OverrideShape(), int(Qt::PointingHandCursor));
                // The nested changer replaces the top cursor instead of pushing a new one, so the
                // depth stays 1, and when it ends the wait cursor is current again.
                QCOMPARE(OverrideDepth(), 1);
            }
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
        }
        QCOMPARE(OverrideShape(), -1);
    }

    // An override set by others is put back as it was, at the same depth.
    void screenCursorChangerOverAnotherOverride()
    {
        // Two overrides are pushed from outside. Each changer replaces the top one instead of
        // pushing, so the depth stays 2, and when the outer changer ends the IBeam cursor is on
        // top again.
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        QGuiApplication::setOverrideCursor(QCursor(Qt::IBeamCursor));
        {
            TvxScreenCursorChanger hourglass(QCursor(Qt::WaitCursor));
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
            QCOMPARE(OverrideDepth(), 2);
            {
                TvxScreenCursorChanger pointing(QCursor(Qt::PointingHandCursor));
                QCOMPARE(OverrideShape(), int(Qt::PointingHandCursor));
                QCOMPARE(OverrideDepth(), 2);
            }
            QCOMPARE(OverrideShape(), int(Qt::WaitCursor));
        }
        QCOMPARE(OverrideShape(), int(Qt::IBeamCursor));
        // Pops the two overrides pushed above, so cleanup finds an empty stack.
        QGuiApplication::restoreOverrideCursor();
        QCOMPARE(OverrideShape(), int(Qt::CrossCursor));
        QGuiApplication::restoreOverrideCursor();
    }
};

OFERTIS_GUI_TEST_MAIN(TestDisableControls)
#include "tst_disablecontrols.moc"
