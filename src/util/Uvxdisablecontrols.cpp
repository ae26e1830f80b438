#include "util/Uvxdisablecontrols.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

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

    // Snapshot of the children; one destroyed by a handler meanwhile is skipped.
    QList<QPointer<QWidget>> children;
    for (QObject* child : control->children()) {
        if (child->isWidgetType())
            children.append(static_cast<QWidget*>(child));
    }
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
