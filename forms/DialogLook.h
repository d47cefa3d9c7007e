#pragma once

// The shared look of the windows: fixed client size, centred, button-face background,
// 11-pixel font, close and context-help buttons in the title bar; Esc clicks the cancel
// button, Enter the focused push button, and the arrow keys select radio buttons as a
// click does.

class QAbstractButton;
class QDialog;
class QLineEdit;
class QWidget;

namespace txt::forms {

/// The dialog look: its client area fixed at the size its form gave it, centred on the
/// screen.
void ApplyDialogLook(QDialog& dialog);
/// Enter clicks the focused push button of `window`, and an arrow key on a radio button
/// selects the next one of its group as a click does (the dialog look includes this).
void UseWindowKeys(QWidget& window);
/// The Esc key clicks `button`, which closes the dialog through its handler; Esc on an
/// open drop-down list closes the list only.
void SetCancelButton(QDialog& dialog, QAbstractButton& button);
/// The Delete key on `list` (while it has the focus, not while a row is being edited)
/// clicks `button`, the one that removes the selected rows.
void DeleteKeyClicks(QWidget& list, QAbstractButton& button);
/// Enter in `box` clicks `button`, the dialog's main button, where running it from the box
/// is safe.
void EnterClicks(QLineEdit& box, QAbstractButton& button);

/// The font of the windows: the system sans serif at a pixel height of 11 (bold, 15 px,
/// for the main window's large buttons).
void ApplyWindowFont(QWidget& widget, int pixelHeight = 11, bool bold = false);

}  // namespace txt::forms
