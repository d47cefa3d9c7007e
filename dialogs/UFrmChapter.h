#pragma once

// The chapter dialog: a novel opened, its chapter headings listed, then split into one
// file per chapter in a folder.

#include <QDialog>
#include <memory>

#include "core/Errors.h"

namespace Ui {
class TFrmChapter;
}

namespace txt {

/// The novel last chosen in a chapter dialog; it outlives the dialog for the rest of the
/// run, so a later dialog starts with it (and an empty list).
extern FsPath ChapterSourceFile;

class TFrmChapter : public QDialog {
    Q_OBJECT
public:
    explicit TFrmChapter(QWidget* parent = nullptr);
    ~TFrmChapter() override;

    /// Chooses a novel and lists its headings.
    void BtnAddFileClick();
    /// Splits the chosen novel into a folder, then offers to open the folder.
    void BtnCutClick();
    /// Closes the dialog.
    void BtnCancelClick();
    /// Opens the custom-development notice over this dialog.
    void TxtDevelopClick();

private:
    /// Takes `path` as the novel and lists its headings, as when it is chosen (the chooser
    /// or a drop onto the list).
    void TakeNovel(const QString& path);

    std::unique_ptr<Ui::TFrmChapter> ui;
};

}  // namespace txt
