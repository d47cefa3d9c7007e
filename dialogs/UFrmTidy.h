#pragma once

// The tidy dialog "文本整理": the steps of the tidy tool as check boxes over a batch file list,
// a preview of the first changes (before and after, side by side) and of the count of changes
// of each step, then the rewrite of every listed file in its own encoding. The line rules are
// kept in a small JSON file in the user's configuration folder, edited with TFrmTidyRules.

#include <QDialog>
#include <memory>
#include <optional>
#include <vector>

#include "core/tidy/TidyText.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace Ui {
class TFrmTidy;
}

class QPlainTextEdit;

namespace txt {

class TFrmBatchList;
struct TidyOutcome;

class TFrmTidy : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTidy(QWidget* parent = nullptr);
    ~TFrmTidy() override;

    /// Checks the list and the steps, then shows the first changes and the counts of each
    /// step, writing nothing.
    void BtnPreviewClick();
    /// As BtnPreviewClick, then asks whether to go on, and rewrites every listed file that
    /// changes, each in its encoding.
    void BtnTidyClick();
    /// Opens the rules editor; the rules it keeps are those ChkRules applies.
    void BtnRulesClick();
    /// Closes the dialog.
    void BtbCloseClick();

    /// The batch file list (LvFiles, BtnAddFiles, BtnDelete and their handlers).
    TFrmBatchList& FileList() const { return *list_; }

    /// The steps as the check boxes and lists choose them.
    TidyOptions Options() const;

    /// The file the rules are kept in (tests point it elsewhere; "" restores the default,
    /// $XDG_CONFIG_HOME/txtsplitter/tidy-rules.json).
    static void SetRulesFile(const QString& path);
    static QString RulesFile();
    /// The rules kept, or the default list when none are (or the file cannot be read).
    static std::vector<LineRule> KeptRules();

private:
    /// The checks, the readings of unsure files and the dry run; false when refused or
    /// cancelled. Fills the preview.
    bool Preview(std::vector<FsPath>& files, std::vector<platform::Encoding>& encodings,
                 TidyOutcome& outcome);
    void ShowPreview(const TidyOutcome& outcome);

    std::unique_ptr<Ui::TFrmTidy> ui;
    TFrmBatchList* list_;
};

/// The rules editor "整理规则": the rules file's text (JSON), checked before it is kept, with
/// import, export and the default list.
class TFrmTidyRules : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTidyRules(QWidget* parent = nullptr);

    /// Reads and compiles the text's rules; a fault is told, naming where, and the dialog
    /// stays; else the rules are kept and the dialog closes.
    void BtnOkClick();
    /// Replaces the text by a rules file's.
    void BtnImportClick();
    /// Saves the text (once checked) as a rules file to share.
    void BtnExportClick();
    /// Replaces the text by the default list.
    void BtnDefaultClick();

private:
    /// The rules of the text, or nothing after telling its fault.
    std::optional<std::vector<LineRule>> CheckedRules();

    QPlainTextEdit* text_;
};

}  // namespace txt
