#pragma once

// The conversion dialog: one text file with a UTF-8 or UTF-16 mark written anew in the
// ANSI code page, with CR LF line ends and no mark.

#include <QDialog>
#include <memory>

namespace Ui {
class TFrmConvert;
}

namespace txt {

class TFrmConvert : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConvert(QWidget* parent = nullptr);
    ~TFrmConvert() override;

    /// Chooses the source file into TxtFile.
    void BtnAddClick();
    /// Checks the source, asks for the new file, decodes the source and saves it there.
    void BtnConvertClick();
    /// Closes the dialog.
    void BtnCancelClick();

private:
    /// Takes `path` as the source, as when it is chosen (the chooser or a drop).
    void TakeSource(const QString& path);

    std::unique_ptr<Ui::TFrmConvert> ui;
};

}  // namespace txt
