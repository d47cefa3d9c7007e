#pragma once

// Opening a dialog, the same for every opener: a new instance with no owner, shown modally
// through the installed user; the result of the modal run is not looked at, and the
// instance is gone when the run ends, so every opening starts from the designed state.

#include "forms/User.h"

namespace txt {

template <typename Dialog, typename... Args>
void OpenDialog(Args&... args) {
    Dialog dialog(args...);
    forms::User::Current().ShowModal(dialog);
}

}  // namespace txt
