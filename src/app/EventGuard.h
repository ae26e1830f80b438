#pragma once

#include <QObject>

#include <exception>
#include <functional>

// Exceptions never cross the Qt event loop: every handler runs through
// RunGuarded, the run-time layer's GuardedCall (rtl/Guarded.h) with the
// application's error box as its reporter.
void RunGuarded(const std::function<void()>& handler);

// The application's error box for an exception that reached the event loop.
void ShowException(const std::exception& error);

// Runs `handler` of `receiver` through RunGuarded each time `sender` emits
// `signal` (its arguments are not passed on).
template <typename Sender, typename Signal, typename Receiver>
void ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, void (Receiver::*handler)())
{
    QObject::connect(sender, signal, receiver, [receiver, handler] {
        RunGuarded([receiver, handler] { (receiver->*handler)(); });
    });
}
