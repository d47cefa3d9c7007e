#pragma once

// Every handler is connected through Connect(): an exception that leaves a handler goes
// to the default error report instead of reaching Qt.

#include <QObject>
#include <exception>
#include <utility>

#include "forms/Application.h"

namespace txt::forms {

/// Runs `handler`, sending any exception to Application::ShowException.
template <typename F>
void Guarded(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& error) {
        Application::ShowException(error);
    } catch (...) {
        Application::ShowException(std::runtime_error("Unknown error"));
    }
}

/// connect(sender, signal, receiver, handler) with the handler guarded. The handler is a
/// member function of `receiver` taking no arguments (the Parts' `Sender` is not used).
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection Connect(Sender* sender, Signal signal, Receiver* receiver,
                                void (Receiver::*handler)()) {
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { Guarded([&] { (receiver->*handler)(); }); });
}

}  // namespace txt::forms
