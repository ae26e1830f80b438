#pragma once

#include <exception>
#include <functional>

// Exceptions never cross the Qt event loop: every handler runs through
// RunGuarded, the run-time layer's GuardedCall (rtl/Guarded.h) with the
// application's error box as its reporter.
void RunGuarded(const std::function<void()>& handler);

// The application's error box for an exception that reached the event loop.
void ShowException(const std::exception& error);
