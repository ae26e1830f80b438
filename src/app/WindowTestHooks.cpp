/*
 * Holds one process-wide row callback, which SetFillRowHook replaces and FillRow calls only when
 * set.
 */
#include "app/WindowTestHooks.h"

#include <utility>

namespace {

std::function<void(int)>& FillRowHook()
{
    static std::function<void(int)> hook;
    return hook;
}

} // namespace

void WindowTestHooks::SetFillRowHook(std::function<void(int)> hook)
{
    FillRowHook() = std::move(hook);
}

void WindowTestHooks::FillRow(int row)
{
    // With no hook set, nothing runs.
    if (const auto& hook = FillRowHook())
        hook(row);
}
