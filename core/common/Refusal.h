#pragma once

// The shape every tool's checks answer in: the first refusal (its message, its icon and
// where the focus goes), or what the checks accepted. A dialog shows a refusal in a
// message box and moves the focus; the command line prints it on standard error and
// exits with status 1. A refusal is an answer, never an error.

#include <optional>
#include <string>
#include <variant>

namespace txt {

/// The icon of a refusal's message box.
enum class RefusalIcon { None, Warning, Information };

/// One refused check. `Focus` names the dialog's controls the focus may go to.
template <class Focus>
struct Refusal {
    std::string message;  ///< UTF-8
    RefusalIcon icon;
    Focus focus;
};

/// The outcome of a tool's checks: the first refusal, or the inputs as the checks
/// accepted them (trimmed, converted).
template <class Focus, class Accepted = std::monostate>
struct Verdict {
    std::optional<Refusal<Focus>> refusal;
    Accepted accepted{};

    bool Passed() const { return !refusal; }
};

}  // namespace txt
