#include "util/Uvxdisablecontrols.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QRubberBand>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>

namespace {

// A control built of inner widgets of its own (a line edit's clear button, a
// scroll area's bars and viewport, a combo box's line edit and pop-up, a
// spin box's line edit): it is handled as one control.
bool IsCompound(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || qobject_cast<const QProgressBar*>(widget) ||
           qobject_cast<const QCalendarWidget*>(widget) ||
           qobject_cast<const QKeySequenceEdit*>(widget) || qobject_cast<const QToolBar*>(widget);
}

// The controls placed in widget, in order: a container's own controls, the
// pages of a tab widget or tool box, the content of a scroll area or dock,
// the panes of a splitter; nothing for a compound control. Separate windows
// (dialogs, pop-ups), menu bars and Qt's own inner parts (handles, size
// grips, rubber bands, widgets it names "qt_...") are never among them.
QList<QPointer<QWidget>> PlacedControls(QWidget* widget)
{
    QList<QPointer<QWidget>> placed;
    const auto add = [&placed](QWidget* child) {
        if (child && !child->isWindow())
            placed.append(child);
    };
    if (auto* scrollArea = qobject_cast<QScrollArea*>(widget)) {
        add(scrollArea->widget());
        return placed;
    }
    if (IsCompound(widget))
        return placed;
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i)
            add(tabs->widget(i));
    } else if (auto* toolBox = qobject_cast<QToolBox*>(widget)) {
        for (int i = 0; i < toolBox->count(); ++i)
            add(toolBox->widget(i));
    } else if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        for (int i = 0; i < splitter->count(); ++i)
            add(splitter->widget(i));
    } else if (auto* dock = qobject_cast<QDockWidget*>(widget)) {
        add(dock->widget());
    } else {
        for (QObject* object : widget->children()) {
            if (!object->isWidgetType() || object->objectName().startsWith(QLatin1String("qt_")))
                continue;
            auto* child = static_cast<QWidget*>(object);
            if (qobject_cast<QMenuBar*>(child) || qobject_cast<QSizeGrip*>(child) ||
                qobject_cast<QRubberBand*>(child))
                continue;
            add(child);
        }
    }
    return placed;
}

} // namespace

ScreenCursor* ScreenCursor::Instance()
{
    static ScreenCursor screen;
    return &screen;
}

std::optional<QCursor> ScreenCursor::Cursor() const
{
    if (const QCursor* cursor = QGuiApplication::overrideCursor())
        return *cursor;
    return std::nullopt;
}

void ScreenCursor::SetCursor(const std::optional<QCursor>& cursor)
{
    const bool overridden = QGuiApplication::overrideCursor() != nullptr;
    if (!cursor) {
        if (overridden)
            QGuiApplication::restoreOverrideCursor();
    } else if (overridden) {
        QGuiApplication::changeOverrideCursor(*cursor);
    } else {
        QGuiApplication::setOverrideCursor(*cursor);
    }
}

TvxScreenCursorChanger::TvxScreenCursorChanger(const TCursor& cursor)
    : TTemplateCursorChanger<ScreenCursor>(ScreenCursor::Instance(), cursor)
{
}

TvxDisableControls::TvxDisableControls(QWidget* form)
    : CursorChanger(QCursor(Qt::WaitCursor)), Form(form)
{
    if (!form)
        return;
    DisableControlsRecursive(form);
    form->repaint();
}

TvxDisableControls::~TvxDisableControls()
{
    if (ResultIsSet())
        return;
    try {
        QCoreApplication::processEvents();
    } catch (...) {
        // The controls come back and the cursor is restored all the same.
    }
    const int count = ControlsToEnable.Count();
    for (int i = 0; i < count; ++i) {
        if (QWidget* control = ControlsToEnable.Items(i))
            control->setEnabled(true);
    }
}

void TvxDisableControls::DisableControlsRecursive(QWidget* control)
{
    // A widget's own enabled flag: isEnabled() would also answer for its parents.
    if (!control || control->testAttribute(Qt::WA_ForceDisabled))
        return;
    if (qobject_cast<QLabel*>(control) || qobject_cast<QStatusBar*>(control))
        return;

    // Snapshot of the controls inside; one destroyed by a handler meanwhile
    // is skipped.
    const QList<QPointer<QWidget>> children = PlacedControls(control);
    for (const QPointer<QWidget>& child : children)
        DisableControlsRecursive(child);

    if (qobject_cast<QGroupBox*>(control))
        return;
    if (control->isWindow() || qobject_cast<QDialog*>(control) ||
        qobject_cast<QMainWindow*>(control))
        return;
    ControlsToEnable.Add(control);
    control->setEnabled(false);
}

void TvxDisableControls::EnableWhenFinished(QWidget* control)
{
    if (control && !ControlsToEnable.Contains(control))
        ControlsToEnable.Add(control);
}

void TvxDisableControls::MaintainDisabled(QWidget* control)
{
    if (control)
        ControlsToEnable.Remove(control);
}

void TvxDisableControls::MaintainAllDisabled()
{
    ControlsToEnable.Clear();
}

void TvxDisableControls::SetEnabledWhenFinished(QWidget* control, bool enabled)
{
    if (enabled)
        EnableWhenFinished(control);
    else
        MaintainDisabled(control);
}

bool TvxDisableControls::ResultIsSet() const
{
    const auto* dialog = qobject_cast<const QDialog*>(Form.data());
    return dialog && dialog->result() != 0;
}
