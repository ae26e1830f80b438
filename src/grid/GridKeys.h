#pragma once

class QKeyEvent;
class QString;

// What the keys mean to a grid view.
namespace GridKeys {

// Ctrl+Tab and F6 leave the grid forwards, with Shift backwards: 1, -1, or 0
// for any other key.
int LeaveKey(const QKeyEvent* key);
// The keys that an open editor leaves to the grid: those that leave it,
// Escape, Tab, Return and the arrows up and down.
bool IsEditorKey(const QKeyEvent* key);
// A typed text that starts a number: one digit or a minus sign.
bool StartsNumber(const QString& text);

} // namespace GridKeys
