#pragma once

// The choices a dialog keeps for its next opening: the entries of its combo boxes and the
// states of its check boxes (rule, padding, encodings, line end), in the user's
// configuration folder beside the remembered folders (txtsplitter/choices.ini). A dialog
// opened for the first time shows its designed defaults.

#include <initializer_list>

#include <QString>

class QWidget;

namespace txt::forms {

/// Gives `controls` (combo boxes and check boxes of `dialog`) the choices kept from the
/// last opening of a dialog of its class, then keeps each change the user makes.
void KeepChoices(QWidget& dialog, std::initializer_list<QWidget*> controls);

/// The file the choices are kept in: choices.ini in the folder of the remembered folders.
QString KeptChoicesFile();

}  // namespace txt::forms
