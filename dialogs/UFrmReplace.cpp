#include "dialogs/UFrmReplace.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include "core/batch/BatchCounts.h"
#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchList.h"
#include "core/batch/UBatchRequest.h"
#include "core/tidy/RegexReplace.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/UndoButton.h"
#include "dialogs/ui_UFrmReplace.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/EncodingBox.h"
#include "forms/KeptChoices.h"
#include "forms/ProgressWindow.h"
#include "forms/ReadingChooser.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

Utf8Text Typed(const QString& text) {
    return Utf8Text(text.toUtf8().toStdString());
}

}  // namespace

TFrmReplace::TFrmReplace(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmReplace) {
    ui->setupUi(this);
    list_ = new TFrmBatchList(*this, *ui->LvFiles, *ui->BtnAddFiles, *ui->BtnDelete,
                              TFrmBatchList::HeaderClick::Sorts);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtbClose);
    forms::Connect(ui->BtnReplace, &QPushButton::clicked, this, &TFrmReplace::BtnReplaceClick);
    forms::Connect(ui->BtbClose, &QPushButton::clicked, this, &TFrmReplace::BtbCloseClick);
    forms::JoinSentence({ui->StaticText4, ui->TxtDevelop, ui->StaticText6});
    forms::Connect(ui->TxtDevelop, &forms::LinkLabel::clicked, this, &TFrmReplace::TxtDevelopClick);
    forms::KeepChoices(*this, {ui->CmbEncoding});
    // In the free room of the bottom row, left of the main button.
    MakeUndoButton(*this, "replace", QRect(314, 379, 95, 25));
}

TFrmReplace::~TFrmReplace() = default;

void TFrmReplace::BtnReplaceClick() {
    EncodedReplaceRequest request;
    request.files = list_->Paths();
    request.source = Typed(ui->TxtSource->text());
    request.target = Typed(ui->TxtTarget->text());
    request.encoding = ui->CmbEncoding->Choice();
    const Verdict<ReplaceFocus, EncodedReplaceTexts> verdict = CheckEncodedReplaceRequest(request);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](ReplaceFocus focus) -> QWidget* {
            switch (focus) {
                case ReplaceFocus::BtnAddFiles:
                    return &list_->BtnAddFiles();
                case ReplaceFocus::TxtSource:
                    return ui->TxtSource;
                case ReplaceFocus::TxtTarget:
                    return ui->TxtTarget;
                case ReplaceFocus::Unchanged:
                    break;
            }
            return nullptr;
        });
        return;
    }
    // 正则: the pattern and its replacement as typed, untrimmed; a pattern that does not
    // compile is refused, naming where.
    const bool regex = ui->ChkRegex->isChecked();
    if (regex) {
        if (std::optional<std::string> fault = CheckReplacePattern(request.source)) {
            Application::MessageBox(this, QString::fromStdString(*fault), MsgIcon::Warning);
            ui->TxtSource->setFocus();
            return;
        }
    }
    const Utf8Text& source = regex ? request.source : verdict.accepted.source;
    const Utf8Text& target = regex ? request.target : verdict.accepted.target;
    // No file is rewritten with a guess of its encoding: the user picks the reading of each
    // file detection is not sure of, or leaves the file as it is.
    const std::vector<UnsureReading>& unsure = verdict.accepted.unsure;
    const std::optional<std::vector<PickedReading>> picked = forms::AskReadings(this, unsure);
    if (!picked) {
        return;
    }
    const BatchFiles batch =
        FilesToRewrite(request.files, verdict.accepted.encodings, unsure, *picked);
    if (batch.files.empty()) {
        return;  // every file was skipped
    }

    forms::BusyCursor busy;
    std::vector<EditRefusal> refusals;
    std::vector<EditWarning> warnings;
    BatchCounts counts;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        CountingBatch counting(counts);  // on the walk's own thread
        refusals = regex ? RegexReplaceInFiles(batch.files, batch.encodings, source, target,
                                               &progress, &warnings)
                         : ReplaceInFiles(batch.files, batch.encodings, source, target, &progress,
                                          nullptr, &warnings);
    });
    if (outcome.cancelled) {
        forms::ShowCancelled(this, BatchMessages::Cancelled, outcome);
        return;
    }
    if (!refusals.empty()) {
        ShowEditRefusals(this, refusals);
        if (!warnings.empty()) {
            Application::MessageBox(this, QString::fromStdString(CompletionNote("", warnings)),
                                    MsgIcon::Warning);
        }
        return;
    }
    // The tool's own text, then how much was done.
    const std::string done =
        std::string(BatchMessages::ReplaceDone) + '\n' + ReplaceCountsText(counts);
    // The bytes a file kept because they decode to no character are told with the note.
    Application::MessageBox(this, QString::fromStdString(CompletionNote(done.c_str(), warnings)),
                            MsgIcon::Warning);
}

void TFrmReplace::TxtDevelopClick() {
    OpenDialog<TFrmDevelop>();
}

void TFrmReplace::BtbCloseClick() {
    reject();
}

}  // namespace txt
