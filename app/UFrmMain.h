#pragma once

// The main window: a launcher of the tools and the information dialogs, with links to the
// maker's web pages. It does no file work; it keeps only the novel last chosen in the
// chapter dialog.

#include <QMainWindow>
#include <memory>

#include "dialogs/UFrmChapter.h"

namespace Ui {
class TFrmMain;
}

namespace txt {

class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    void BtnCutClick();
    void BtnChapterClick();
    void BtnMergeClick();
    void BtnConvertClick();
    void BtnReplaceClick();
    void BtnAddClick();
    /// Opens the Simplified/Traditional dialog (操作 menu).
    void MenuChineseClick();
    /// Opens the EPUB dialog (操作 menu).
    void MenuEpubClick();
    /// Opens the tidy dialog (操作 menu, 文本整理).
    void MenuTidyClick();
    void BtnDevelopClick();
    void BtnContactClick();
    void MenuExtractClick();
    void MenuNamesClick();
    void MenuContactClick();
    void MenuHomePageClick();
    /// Opens the program's own help page.
    void MenuHelpClick();
    /// Opens the 关于 window.
    void MenuAboutClick();
    void TxtAdClick();
    void TxtMethodClick();
    void MenuExitClick();
    void BtnExitClick();

private:
    std::unique_ptr<Ui::TFrmMain> ui;
    /// The novel last chosen in the chapter dialog, for the next one.
    ChapterNovel chapterNovel_;
};

}  // namespace txt
