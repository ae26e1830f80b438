#pragma once

#include <functional>

// Seams the window's tests set; production leaves them empty.
namespace WindowTestHooks {

// Called with each row's index as an open fills the answers: tests make the
// fill fail part-way with it. Empty to remove it.
void SetFillRowHook(std::function<void(int)> hook);

// Runs the fill hook, when set, for row `row`.
void FillRow(int row);

} // namespace WindowTestHooks
