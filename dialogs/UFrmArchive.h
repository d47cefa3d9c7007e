#pragma once

// The two archive dialogs of the 操作 menu. The extract dialog lists a zip archive's
// members under their right names and extracts them into a folder; the names dialog lists
// the names under a folder that are GBK or Big5 bytes or mojibake of them, old and new,
// and makes the renames (应用).

#include <QDialog>
#include <vector>

#include "core/archive/UNameRepair.h"

class QLineEdit;
class QPushButton;

namespace txt {

namespace forms {
class ReportView;
}

class TFrmExtract : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExtract(QWidget* parent = nullptr);
    ~TFrmExtract() override;

    /// Chooses the archive into TxtArchive and lists its members.
    void BtnAddClick();
    /// Chooses the folder into TxtFolder.
    void BtnFolderClick();
    /// Checks the two boxes and every member, then extracts.
    void BtnExtractClick();
    void BtnCancelClick();

    /// Takes `path` as the archive, as when it is chosen: lists its members.
    void TakeArchive(const QString& path);

private:
    QLineEdit* TxtArchive;
    QLineEdit* TxtFolder;
    forms::ReportView* ListMembers;
    QPushButton* BtnAdd;
    QPushButton* BtnFolder;
    QPushButton* BtnExtract;
    QPushButton* BtnCancel;
};

class TFrmNames : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNames(QWidget* parent = nullptr);
    ~TFrmNames() override;

    /// Chooses the folder into TxtFolder and lists the renames found under it.
    void BtnFolderClick();
    /// Lists the renames found under the folder of TxtFolder (the dry run).
    void BtnFindClick();
    /// Makes the renames listed, then lists what is left.
    void BtnApplyClick();
    /// Takes back the renames of the last 应用, and says how many.
    void BtnUndoClick();
    void BtnCancelClick();

private:
    QLineEdit* TxtFolder;
    forms::ReportView* ListNames;
    QPushButton* BtnFolder;
    QPushButton* BtnFind;
    QPushButton* BtnApply;
    QPushButton* BtnCancel;
    QPushButton* BtnUndo;
    std::vector<NameChange> changes_;
};

}  // namespace txt
