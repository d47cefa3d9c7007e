/*
 * Restores each control of a dialog from an INI file and writes every later change by the user
 * back at once. Both directions meet in one key, the dialog's tool name and the control's object
 * name, so renaming either loses the kept choice.
 */
#include "forms/KeptChoices.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QSettings>

#include "forms/Choosers.h"

namespace txt::forms {

QString KeptChoicesFile() {
    return QFileInfo(RememberedFoldersFile()).absolutePath() + QStringLiteral("/choices.ini");
}

void KeepChoices(QWidget& dialog, std::initializer_list<QWidget*> controls) {
    const QString tool = ToolOf(&dialog);
    const QSettings kept(KeptChoicesFile(), QSettings::IniFormat);
    for (QWidget* control : controls) {
        const QString key = tool + QLatin1Char('/') + control->objectName();
        const QVariant value = kept.value(key);
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            bool number = false;
            // A missing or non-numeric value leaves `number` false; with 7 entries a kept 7 is
            // refused too, and the designed default stays.
            const int index = value.toInt(&number);
            if (number && index >= 0 && index < box->count()) {
                box->setCurrentIndex(index);
            }
            // activated() comes from the user only, so the restore above writes nothing.
            QObject::connect(box, &QComboBox::activated, box, [key](int chosen) {
                QSettings(KeptChoicesFile(), QSettings::IniFormat).setValue(key, chosen);
            });
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // Without this check a missing value would read as false and clear a box checked by
            // design.
            if (value.isValid()) {
                button->setChecked(value.toBool());
            }
            // Only the user's clicks are kept, not the dialog's own settings.
            QObject::connect(button, &QAbstractButton::clicked, button, [key](bool checked) {
                QSettings(KeptChoicesFile(), QSettings::IniFormat).setValue(key, checked);
            });
        }
    }
}

}  // namespace txt::forms
