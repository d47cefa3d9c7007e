/*
 * Gives a dialog a button that takes back the last run of one tool, and reports how many files
 * were restored and which were left alone.
 */
#include "dialogs/UndoButton.h"

#include <QPushButton>
#include <QString>

#include "forms/Application.h"
#include "forms/Wiring.h"
#include "platform/files/RewriteStore.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

// The dialog is the button's parent and owns it, so the caller must not delete the returned
// pointer.
QPushButton* MakeUndoButton(QWidget& dialog, const char* tool, const QRect& geometry) {
    auto* button = new QPushButton(QStringLiteral("撤销上次修改"), &dialog);
    button->setObjectName(QStringLiteral("BtnUndo"));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    // Copied into a string because the handler runs long after this call, when the caller's
    // pointer may no longer be valid.
    const std::string name = tool;
    QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, name] {
        forms::Guarded([&] { UndoLastRunOf(&dialog, name.c_str()); });
    });
    return button;
}

void UndoLastRunOf(QWidget* parent, const char* tool) {
    platform::UndoOutcome outcome;
    {
        forms::BusyCursor busy;
        outcome = platform::UndoLastRun(tool);
    }
    // An empty tool name means there was no run to undo.
    if (outcome.tool.empty()) {
        Application::MessageBox(parent, QStringLiteral("没有可以撤销的修改。"),
                                MsgIcon::Information);
        return;
    }
    QString text =
        QStringLiteral("已撤销上次修改：%1 个文件已恢复原样。").arg(outcome.restored.size());
    if (!outcome.left.empty()) {
        text += QStringLiteral("\n以下文件在那次修改之后又有改动，未恢复：");
        for (const auto& [path, why] : outcome.left) {
            text += QStringLiteral("\n") + QString::fromStdString(path);
        }
    }
    // With 5 files restored and 1 left, the text names the one and the icon is a warning.
    Application::MessageBox(parent, text,
                            outcome.left.empty() ? MsgIcon::Information : MsgIcon::Warning);
}

}  // namespace txt
