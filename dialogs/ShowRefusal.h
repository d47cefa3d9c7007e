#pragma once

// A refusal of a tool's checks as a dialog shows it: the message box with the refusal's
// text and icon, then the focus on the control the refusal names.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "core/batch/EncodedEdit.h"
#include "core/common/Refusal.h"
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

/// The files a batch left unchanged because their encoding cannot hold a typed text, told
/// in one warning box, a line for each file (the first few of a long list, then how many
/// more).
inline void ShowEditRefusals(QWidget* owner, const std::vector<EditRefusal>& refusals) {
    constexpr std::size_t Shown = 10;
    QStringList lines;
    for (std::size_t i = 0; i < refusals.size() && i < Shown; ++i) {
        lines.push_back(QString::fromStdString(refusals[i].message));
    }
    if (refusals.size() > Shown) {
        lines.push_back(
            QStringLiteral("……另有 %1 个文件同样未作修改").arg(refusals.size() - Shown));
    }
    forms::Application::MessageBox(owner, lines.join(QLatin1Char('\n')), forms::MsgIcon::Warning);
}

}  // namespace txt
