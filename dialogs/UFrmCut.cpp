/*
 * Splits one text file into parts, by size or by number of parts, inside a chosen folder. Request
 * gathers the state of the widgets as plain values, and the check turns it into a verdict that
 * either names a message and the widget to focus or carries the source, folder, part size and
 * encoding to split with. BtnCutClick works from that verdict rather than reading those boxes
 * again. The source arrives by chooser or drop through TakeSourceFile, and the radio buttons
 * decide which number box can be typed in.
 */
#include "dialogs/UFrmCut.h"

#include "core/common/UUtils.h"
#include "core/split/UCommonCut.h"
#include "dialogs/ArchiveMembers.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/ui_UFrmCut.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/EncodingBox.h"
#include "forms/KeptChoices.h"
#include "forms/ProgressWindow.h"
#include "forms/Wiring.h"
#include "platform/files/FileServices.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

// Typed text in the code page. Text the code page cannot hold is no whole number either:
// its UTF-8 bytes are refused by the number check just the same.
CodePageText Typed(const QString& text) {
    return forms::ToAnsi(text).value_or(CodePageText(text.toUtf8().toStdString()));
}

}  // namespace

TFrmCut::TFrmCut(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmCut) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BitBtn1);
    forms::Connect(ui->BtnAddFile, &QPushButton::clicked, this, &TFrmCut::BtnAddFileClick);
    // A drop ends in the same TakeSourceFile as the chooser, so archives and the window title are
    // handled alike.
    forms::AcceptFileDrops(*ui->TxtFilePath, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(
            this, dropped, NovelOrArchiveFilter(), true, false,
            [this](const QStringList& files) { TakeSourceFile(files.front()); });
    });
    forms::AcceptFolderDrops(*ui->TxtFolderPath,
                             [this](const QString& folder) { ui->TxtFolderPath->setText(folder); });
    forms::Connect(ui->BtnBrowse, &QPushButton::clicked, this, &TFrmCut::BtnBrowseClick);
    // Both buttons share one handler, which looks at their checked states and not at the sender.
    // It hangs on clicked, which Qt does not emit when code calls setChecked.
    forms::Connect(ui->RBtnSplit2, &QRadioButton::clicked, this, &TFrmCut::RBtnSplit1Click);
    forms::Connect(ui->RBtnSplit1, &QRadioButton::clicked, this, &TFrmCut::RBtnSplit1Click);
    forms::Connect(ui->BtnCut, &QPushButton::clicked, this, &TFrmCut::BtnCutClick);
    // Enter in the size and count boxes starts the split: it writes new files only.
    forms::EnterClicks(*ui->TxtSize, *ui->BtnCut);
    forms::EnterClicks(*ui->TxtCount, *ui->BtnCut);
    forms::Connect(ui->BitBtn1, &QPushButton::clicked, this, &TFrmCut::BitBtn1Click);
    forms::Connect(ui->TxtDevelop, &forms::LinkLabel::clicked, this, &TFrmCut::TxtDevelopClick);
    // The automatic entry names what detection finds in the chosen file.
    forms::ShowDetectionOfBox(*ui->CmbEncoding, *ui->TxtFilePath);
    forms::KeepChoices(*this, {ui->CmbEncoding, ui->ChkPadNumbers, ui->ChkAtLineEnd});
}

TFrmCut::~TFrmCut() = default;

void TFrmCut::BtnAddFileClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要分割的Txt文件");
    chooser.filter = NovelOrArchiveFilter();
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeSourceFile(chosen->front());
}

void TFrmCut::TakeSourceFile(const QString& chosen) {
    // An archive stands for one of its members, read through a copy.
    const std::optional<QString> novel = TArchiveMembers::Of(*this).OneNovel(chosen);
    // No member settled on: the path and the title both stay as they were.
    if (!novel) {
        return;
    }
    const QString& path = *novel;
    ui->TxtFilePath->setText(path);
    setWindowTitle(QStringLiteral("普通分割 - ") +
                   forms::FromPath(platform::ExtractFileName(forms::ToPath(path))));
}

void TFrmCut::BtnBrowseClick() {
    QString folder;
    // The folder comes back through the reference, and is used only when the call returns true.
    if (forms::BrowseForFolder(this, QStringLiteral("请选择输出目录"), folder)) {
        ui->TxtFolderPath->setText(folder);
    }
}

void TFrmCut::RBtnSplit1Click() {
    // The box is enabled before it is focused, since a disabled widget cannot take the focus. Its
    // text is selected so that typing replaces the old number: with RBtnSplit1 checked and "10" in
    // TxtCount, typing 5 gives "5", not "105".
    ui->TxtCount->setEnabled(ui->RBtnSplit1->isChecked());
    if (ui->TxtCount->isEnabled()) {
        ui->TxtCount->selectAll();
        ui->TxtCount->setFocus();
    }
    ui->TxtSize->setEnabled(ui->RBtnSplit2->isChecked());
    if (ui->TxtSize->isEnabled()) {
        ui->TxtSize->selectAll();
        ui->TxtSize->setFocus();
    }
}

std::int64_t TFrmCut::SourceFileSize(const FsPath& path) const {
    // The txt:: prefix reaches the free function; without it the name would find this member,
    // which would call itself without end.
    return txt::SourceFileSize(path);
}

std::int64_t TFrmCut::ComputePartSize() const {
    // Qualified for the same reason. The widgets are read anew at each call, so the result follows
    // what is typed now.
    return txt::ComputePartSize(Request());
}

// Shared by ComputePartSize and BtnCutClick, so both work from the same reading of the widgets.
CutRequest TFrmCut::Request() const {
    CutRequest request;
    request.filePath = forms::ToPath(ui->TxtFilePath->text());
    request.folderPath = forms::ToPath(ui->TxtFolderPath->text());
    // Whatever is not RBtnSplit1 counts as a split by size. Both number texts are passed on in
    // either mode, the mode telling which one is meant.
    request.mode = ui->RBtnSplit1->isChecked() ? CutMode::ByCount : CutMode::BySize;
    request.sizeText = Typed(ui->TxtSize->text());
    request.countText = Typed(ui->TxtCount->text());
    request.encoding = ui->CmbEncoding->Choice();
    return request;
}

void TFrmCut::BtnCutClick() {
    const CutVerdict verdict = CheckCutRequest(Request());
    if (!verdict.Passed()) {
        // An icon other than Warning is shown as none at all.
        Application::MessageBox(
            this, QString::fromUtf8(verdict.message),
            verdict.icon == CutIcon::Warning ? MsgIcon::Warning : MsgIcon::None);
        // The focus moves without selecting the text.
        switch (verdict.focus) {
            case CutFocus::BtnAddFile:
                ui->BtnAddFile->setFocus();
                break;
            case CutFocus::BtnBrowse:
                ui->BtnBrowse->setFocus();
                break;
            case CutFocus::TxtSize:
                ui->TxtSize->setFocus();
                break;
            case CutFocus::TxtCount:
                ui->TxtCount->setFocus();
                break;
            // The refusal names no widget, so the focus is left where it is.
            case CutFocus::Unchanged:
                break;
        }
        return;
    }

    bool split = false;
    forms::WorkOutcome outcome;
    {
        // The inner block ends the busy cursor before a result message is shown.
        forms::BusyCursor busy;
        Application::ProcessMessages();
        outcome = forms::RunWithProgress(this, [&](Progress& progress) {
            split =
                TCommonCut::SplitFile(verdict.source, static_cast<std::uint64_t>(verdict.partSize),
                                      verdict.folder, &progress, verdict.encoding,
                                      {.PadNumbers = ui->ChkPadNumbers->isChecked(),
                                       .AtLineEnd = ui->ChkAtLineEnd->isChecked()});
        });
    }
    // Comes before the test of split, which may still be false after a cancelled run and would
    // then be told as a failure.
    if (outcome.cancelled) {
        forms::ShowCancelled(this, CutMessages::Cancelled, outcome);
        return;
    }
    if (!split) {
        Application::MessageBox(this, QString::fromUtf8(CutMessages::Failed), MsgIcon::None);
        return;
    }
    Application::MessageBox(this, QString::fromUtf8(CutMessages::Succeeded), MsgIcon::Information);
    Application::ProcessMessages();
    // Reached only after a completed split, once its message is closed; the folder opened is the
    // verdict's, the one the parts were written to.
    if (ui->ChBOpen->isChecked()) {
        TUtils::OpenFolder(verdict.folder);
    }
}

void TFrmCut::BitBtn1Click() {
    reject();
}

void TFrmCut::TxtDevelopClick() {
    OpenDialog<TFrmDevelop>();
}

}  // namespace txt
