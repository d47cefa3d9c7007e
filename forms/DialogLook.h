#pragma once

// The shared look of the windows: fixed client size, centred, button-face background,
// 11-pixel font, close and context-help buttons in the title bar; Esc clicks the cancel
// button.

#include <initializer_list>

class QAbstractButton;
class QDialog;
class QWidget;

namespace txt::forms {

/// Fixed client area of `width` x `height`, centred on the screen, the dialog look.
void ApplyDialogLook(QDialog& dialog, int width, int height);
/// The Esc key clicks `button`, which closes the dialog through its handler.
void SetCancelButton(QDialog& dialog, QAbstractButton& button);
/// Tab order: the focus moves through `chain` in the order given.
void SetTabOrder(std::initializer_list<QWidget*> chain);
/// The font of the windows: the system sans serif at a pixel height of 11 (bold, 15 px,
/// for the main window's large buttons).
void ApplyWindowFont(QWidget& widget, int pixelHeight = 11, bool bold = false);

}  // namespace txt::forms
