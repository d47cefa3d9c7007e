#pragma once

// The main window: a launcher of the tools and the information dialogs, with links to the
// maker's web pages. It holds no data and does no file work.

#include <QMainWindow>
#include <memory>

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
    void BtnDevelopClick();
    void BtnContactClick();
    void MenuContactClick();
    void MenuHomePageClick();
    void TxtAdClick();
    void TxtMethodClick();
    void MenuExitClick();
    void BtnExitClick();

private:
    std::unique_ptr<Ui::TFrmMain> ui;
};

}  // namespace txt
