#pragma once

// A refusal of a tool's checks as a dialog shows it: the message box with the refusal's
// text and icon, then the focus on the control the refusal names.

#include <QString>
#include <QWidget>

#include "core/Refusal.h"
#include "forms/Application.h"

namespace txt {

inline forms::MsgIcon ToMsgIcon(RefusalIcon icon) {
    switch (icon) {
        case RefusalIcon::Warning:
            return forms::MsgIcon::Warning;
        case RefusalIcon::Information:
            return forms::MsgIcon::Information;
        case RefusalIcon::None:
            break;
    }
    return forms::MsgIcon::None;
}

/// Shows `refusal` over `owner`, then focuses `controlFor(refusal.focus)` unless that is
/// null (the focus stays where it is).
template <class Focus, class ControlFor>
void ShowRefusal(QWidget* owner, const Refusal<Focus>& refusal, ControlFor controlFor) {
    forms::Application::MessageBox(owner, QString::fromStdString(refusal.message),
                                   ToMsgIcon(refusal.icon));
    if (QWidget* control = controlFor(refusal.focus)) {
        control->setFocus();
    }
}

}  // namespace txt
