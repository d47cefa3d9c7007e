#pragma once

// The split dialog: one source file cut into numbered parts of a size in KB, or into a
// number of parts, written into a folder.

#include <QDialog>
#include <cstdint>
#include <memory>

#include "core/split/UCutRequest.h"

namespace Ui {
class TFrmCut;
}

namespace txt {

class TFrmCut : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCut(QWidget* parent = nullptr);
    ~TFrmCut() override;

    /// Chooses the source file; the caption names it.
    void BtnAddFileClick();
    /// Chooses the output folder.
    void BtnBrowseClick();
    /// Both radio buttons: enables the edit box of the chosen mode and focuses it.
    void RBtnSplit1Click();
    /// Checks the inputs in order, then splits and reports.
    void BtnCutClick();
    /// Closes the dialog.
    void BitBtn1Click();
    /// Opens the custom-development notice over this dialog.
    void TxtDevelopClick();

    /// Size of the source in bytes, or -1 when it cannot be opened for reading unshared.
    std::int64_t SourceFileSize(const FsPath& path) const;
    /// The part size in bytes from the dialog's inputs.
    std::int64_t ComputePartSize() const;

private:
    /// Takes `path` as the file to split, as when it is chosen (the chooser or a drop).
    void TakeSourceFile(const QString& path);
    /// The inputs as they stand in the boxes.
    CutRequest Request() const;

    std::unique_ptr<Ui::TFrmCut> ui;
};

}  // namespace txt
