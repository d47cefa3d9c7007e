#pragma once

// The EPUB dialog: one novel, or several made into one book in natural order of their
// names, with its title, author and cover, the rule its contents are found by (智能 unless
// chosen), a book per volume or per N chapters, and where the book is saved. Opened from
// the chapter dialog, it takes that dialog's list as it shows it (its rule, its ticks).

#include <QDialog>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/chapters/UChapterRules.h"
#include "platform/text/TextTypes.h"

namespace Ui {
class TFrmEpub;
}

namespace txt {

class TFrmEpub : public QDialog {
    Q_OBJECT
public:
    /// A dialog with no novel chosen, its rule 智能.
    explicit TFrmEpub(QWidget* parent = nullptr);
    /// A dialog for `novel` with the chapter list `list` as the chapter dialog shows it:
    /// the novel, the rule and the encoding are that dialog's and cannot be changed here.
    TFrmEpub(const FsPath& novel, const ChapterList& list, QWidget* parent = nullptr);
    ~TFrmEpub() override;

    /// Chooses one or more novels into TxtFile.
    void BtnAddClick();
    /// Chooses the cover image into TxtCover.
    void BtnCoverClick();
    /// Checks the choices, asks where to save the book, writes it and says so.
    void BtnMakeClick();
    /// Closes the dialog.
    void BtnCancelClick();
    /// The count of chapters per book is for 每N章一本 only.
    void CbSplitChange();

private:
    void TakeNovels(const QStringList& paths);

    std::unique_ptr<Ui::TFrmEpub> ui;
    QStringList novels_;               ///< the novels chosen (TxtFile shows them)
    QString archive_;                  ///< the archive they come from, or empty
    std::optional<ChapterList> list_;  ///< the chapter dialog's list
};

}  // namespace txt
