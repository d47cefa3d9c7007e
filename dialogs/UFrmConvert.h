#pragma once

// The conversion dialog: one text file, read in its encoding (detected or chosen), written
// anew in GBK (the default), GB18030, UTF-8 with or without a mark, UTF-16LE, Big5 or
// UTF-16BE, with CR LF (the default) or LF line ends, converted between Simplified and
// Traditional Chinese on the way when a configuration is chosen (none by default).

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
    /// Checks the source, asks which reading to take when detection is not sure of its
    /// encoding, asks for the new file, converts the source into it and says how
    /// many characters the target encoding could not hold.
    void BtnConvertClick();
    /// Closes the dialog.
    void BtnCancelClick();

private:
    /// Takes `path` as the source, as when it is chosen (the chooser or a drop).
    void TakeSource(const QString& path);

    std::unique_ptr<Ui::TFrmConvert> ui;
};

}  // namespace txt
