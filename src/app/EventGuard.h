#pragma once

#include <exception>
#include <functional>

// Exceptions never cross the Qt event loop: every handler runs through
// RunGuarded, which drops the silent abort and shows anything else in the
// application's error box.
void RunGuarded(const std::function<void()>& handler);

// The application's error box for an exception that reached the event loop.
void ShowException(const std::exception& error);
