#pragma once

// The chapter dialog: a novel opened, its chapter headings listed, then split into one
// file per chapter in a folder.

#include <QDialog>
#include <QTimer>
#include <QTreeWidgetItem>
#include <memory>
#include <optional>

#include "core/chapters/UChapterRules.h"
#include "core/common/Errors.h"
#include "platform/text/Encoding.h"

namespace Ui {
class TFrmChapter;
}

namespace txt {

/// The novel last chosen in a chapter dialog. Whoever opens the dialog keeps it (the main
/// window, for the rest of the run), so a later dialog starts with it (and an empty list).
struct ChapterNovel {
    FsPath path;  ///< empty until a novel is chosen
};

class TFrmChapter : public QDialog {
    Q_OBJECT
public:
    /// A dialog with a novel of its own, none chosen yet.
    explicit TFrmChapter(QWidget* parent = nullptr);
    /// A dialog that starts with (and chooses into) `novel`, which outlives it.
    explicit TFrmChapter(ChapterNovel& novel, QWidget* parent = nullptr);
    ~TFrmChapter() override;

    /// Chooses a novel and lists its headings.
    void BtnAddFileClick();
    /// Splits the chosen novel into a folder, then offers to open the folder.
    void BtnCutClick();
    /// Closes the dialog.
    void BtnCancelClick();
    /// Opens the EPUB dialog with the list as it shows (its rule, its ticks).
    void BtnEpubClick();
    /// Opens the custom-development notice over this dialog.
    void TxtDevelopClick();
    /// A rule chosen: the pattern box is for the custom rule; a novel chosen in this
    /// dialog is listed again under the new rule.
    void CbRuleChange();
    /// A custom pattern typed: the novel is listed again with it.
    void TxtPatternEditingFinished();
    /// An encoding chosen (or detection): the novel is listed again, read in it.
    void CmbEncodingChange();
    /// A pause in the typing of a custom pattern: the novel is listed again with it when
    /// it compiles (a pattern half typed is told of only when the typing is finished).
    void TxtPatternPause();
    /// Opens a preview of the selected row's chapter (Enter, a double-click, the menu).
    void PreviewChapterClick();
    /// Starts the editing of the selected row's chapter title (F2, the menu).
    void EditTitleClick();
    /// Ticks or unticks the selected rows (Space), all of them as the current one goes.
    void ToggleTicksClick();

private:
    /// Lists the headings of the chosen novel under the chosen rule; false when the rule
    /// was refused (its message shown) and nothing was listed.
    bool ListHeadings();
    /// The scan's check on the rows listed: a novel without headings is told so.
    void ShowScanRefusal();
    /// The chosen rule; a refused custom pattern is shown with its message (the focus to
    /// the pattern box) and gives nothing.
    std::optional<ChapterRule> ChosenRule();
    /// The encoding the novel is read in: the chosen one, or what detection found (GBK
    /// when it found nothing).
    platform::Encoding NovelEncoding() const;
    /// Takes `path` as the novel and lists its headings, as when it is chosen (the chooser
    /// or a drop onto the list).
    void TakeNovel(const QString& path);
    /// Lists again with the typed pattern; a refused one is told only when `tell`.
    void ListWithPattern(bool tell);
    /// A row changed: a tick moves its chapter's text (the sizes follow), a title edited
    /// names its chapter's file.
    void RowChanged(QTreeWidgetItem* row, int column);
    /// The size column as the ticks make the files.
    void ShowRowSizes();
    /// The number column as wide as the largest number needs, the name column giving way.
    void FitNumberColumn();
    /// The row the preview and the title editing act on: the current one, if any.
    QTreeWidgetItem* SelectedRow() const;
    /// Keys of the list: Space, Enter, F2.
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<Ui::TFrmChapter> ui;
    QTimer* patternPause_;
    ChapterNovel ownNovel_;  ///< the novel of a dialog opened without one
    ChapterNovel& novel_;
    ChapterList list_;       ///< what the rows show, ticks aside
    bool chosen_ = false;    ///< a novel was chosen in this dialog
    QString listedPattern_;  ///< the custom pattern of the last listing
    /// What detection found in the novel when it was chosen in this dialog.
    std::optional<platform::Encoding> detected_;
};

}  // namespace txt
