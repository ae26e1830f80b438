#pragma once

#include "model/TypedList.h"

#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

// The screen cursor: the application's override cursor, shown over all its
// windows. No value means no override: each widget shows its own cursor.
class ScreenCursor
{
public:
    using CursorType = QCursor;

    // The one screen of the application.
    static ScreenCursor* Instance();

    std::optional<QCursor> Cursor() const;
    // Replaces the top override cursor in place, or sets one where there is
    // none, so that others' overrides below stay as they are; no value takes
    // the top override off.
    void SetCursor(const std::optional<QCursor>& cursor);
};

// Shows a cursor on the target for as long as it lives, and puts back the
// cursor that was showing when it was made.
template <typename T> class TTemplateCursorChanger
{
public:
    using TCursor = typename T::CursorType;

    TTemplateCursorChanger(T* target, const TCursor& cursor)
        : SavedCursor(target->Cursor()), Target(target)
    {
        Target->SetCursor(cursor);
    }
    ~TTemplateCursorChanger() { Target->SetCursor(SavedCursor); }

    TTemplateCursorChanger(const TTemplateCursorChanger&) = delete;
    TTemplateCursorChanger& operator=(const TTemplateCursorChanger&) = delete;

private:
    decltype(std::declval<const T&>().Cursor()) SavedCursor;
    T* Target;
};

// Changes the application's screen cursor for as long as it lives.
class TvxScreenCursorChanger : public TTemplateCursorChanger<ScreenCursor>
{
public:
    explicit TvxScreenCursorChanger(const TCursor& cursor);
};

// Makes a window busy for as long as it lives: the hourglass cursor, and
// every enabled control of the window disabled. On destruction, unless the
// window is a dialog whose result is set, the pending events are processed
// while the controls are still disabled and the recorded controls are enabled
// again, in list order; the cursor is restored last, in every case.
//
// The walk visits the window's own controls and the controls placed inside
// containers (panels, group boxes, tab pages, scroll areas, splitters, docks).
// A control made of inner widgets (a line edit, a combo box, a spin box, a
// scroll area's bars, a list or text view) counts as one, its inner widgets
// untouched; separate windows (a child dialog, a pop-up) and menu bars are
// left alone. Labels and status bars are left alone (a status bar's children
// too); group boxes and the window itself, or a window widget embedded in it,
// stay enabled while their controls are handled. Controls already disabled
// are skipped with everything inside them. A control destroyed meanwhile is
// skipped.
class TvxDisableControls
{
public:
    explicit TvxDisableControls(QWidget* form);
    ~TvxDisableControls();

    TvxDisableControls(const TvxDisableControls&) = delete;
    TvxDisableControls& operator=(const TvxDisableControls&) = delete;

    // Disables control and what it holds, children before their parent,
    // recording each control it disables.
    void DisableControlsRecursive(QWidget* control);

    // The control is enabled on destruction, even if it was disabled before.
    void EnableWhenFinished(QWidget* control);
    // The control stays as it is on destruction.
    void MaintainDisabled(QWidget* control);
    // No control is enabled on destruction.
    void MaintainAllDisabled();
    void SetEnabledWhenFinished(QWidget* control, bool enabled);

    // The controls to enable on destruction, in order.
    const TypedList<QPointer<QWidget>>& GetControlsToEnable() const { return ControlsToEnable; }

private:
    bool ResultIsSet() const;

    TvxScreenCursorChanger CursorChanger;
    TypedList<QPointer<QWidget>> ControlsToEnable;
    QPointer<QWidget> Form;
};
