#pragma once

#include <utility>

// Runs an action when the scope ends, however it ends (the "finally" of a
// handler). The action must not throw.
template <typename Action> class ScopeExit
{
public:
    explicit ScopeExit(Action action) : action_(std::move(action)) {}
    ~ScopeExit()
    {
        if (armed_)
            action_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    // The scope ended as it should: the action is not needed.
    void Dismiss() { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

// Sets a flag for the lifetime of the scope and puts its old value back.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool old_;
};
