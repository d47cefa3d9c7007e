#pragma once

// The "撤销上次修改" button of the batch dialogs: the files the last run of the dialog's tool
// rewrote get their previous versions back (platform::UndoLastRun), and a message says how
// many, naming each file left as it is because it changed since.

#include <QRect>

class QPushButton;
class QWidget;

namespace txt {

/// Makes the button on `dialog` at `geometry` for the runs of `tool` ("replace", "add",
/// ...), named "BtnUndo", after the dialog's other controls in the tab order.
QPushButton* MakeUndoButton(QWidget& dialog, const char* tool, const QRect& geometry);

/// What the button does: takes back the last run of `tool`, and tells so over `parent`.
void UndoLastRunOf(QWidget* parent, const char* tool);

}  // namespace txt
