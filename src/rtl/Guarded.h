#pragma once

#include <exception>
#include <functional>

// Receives an exception that a guarded action let out.
using ErrorReporter = std::function<void(const std::exception& error)>;

// Runs `action` so that no exception leaves it: the silent abort (EAbort)
// ends it without a word, any other exception goes to `report` (one that is
// not a std::exception as an empty Exception). True when the action ran to
// its end. A reporter that throws is not guarded.
bool GuardedCall(const std::function<void()>& action, const ErrorReporter& report);
