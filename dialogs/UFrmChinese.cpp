/*
 * Rewrites the listed text files in place, turning their Chinese from one script form to another
 * under the chosen configuration. One click runs a fixed chain: the list and the encoding box
 * become a request, the check refuses it or gives the accepted files, the user settles the
 * encodings detection is unsure of, and the remaining files are converted behind a progress
 * window. Files reach the conversion only in that last step, so each earlier return ends the click
 * before it.
 */
#include "dialogs/UFrmChinese.h"

#include <QPushButton>
#include <iterator>
#include <string_view>

#include "core/batch/BatchMessages.h"
#include "core/chinese/ChineseMessages.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/UndoButton.h"
#include "dialogs/ui_UFrmChinese.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/EncodingBox.h"
#include "forms/ProgressWindow.h"
#include "forms/ReadingChooser.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

TFrmChinese::TFrmChinese(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmChinese) {
    ui->setupUi(this);
    // Built after setupUi, since it takes references to widgets that exist only from then on.
    list_ = new TFrmBatchList(*this, *ui->LvFiles, *ui->BtnAddFiles, *ui->BtnDelete,
                              TFrmBatchList::HeaderClick::Ignored);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtbClose);
    for (std::size_t i = 0; i < std::size(ChineseConfigs); ++i) {
        const std::string_view label = ChineseConfigs[i].label;
        // The entry's data is its index in ChineseConfigs, which BtnConvertClick reads back to
        // find the configuration. The label goes in with its length because a string_view need not
        // end in a null.
        ui->CmbConfig->addItem(
            QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())),
            static_cast<int>(i));
    }
    forms::Connect(ui->BtnConvert, &QPushButton::clicked, this, &TFrmChinese::BtnConvertClick);
    forms::Connect(ui->BtbClose, &QPushButton::clicked, this, &TFrmChinese::BtbCloseClick);
    // Right of the configuration box, above the main button.
    MakeUndoButton(*this, "chinese", QRect(399, 245, 95, 25));
}

TFrmChinese::~TFrmChinese() = default;

void TFrmChinese::BtnConvertClick() {
    ChineseRequest request;
    request.files = list_->Paths();
    request.encoding = ui->CmbEncoding->Choice();
    const Verdict<ChineseFocus, ChineseFiles> verdict = CheckChineseRequest(request);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](ChineseFocus focus) -> QWidget* {
            return focus == ChineseFocus::BtnAddFiles ? &list_->BtnAddFiles() : nullptr;
        });
        return;
    }
    // No file is rewritten with a guess of its encoding: the user picks the reading of each
    // file detection is not sure of, or leaves the file as it is.
    const ChineseFiles& files = verdict.accepted;
    // No value ends the whole run, whereas a file merely skipped is left out by FilesToRewrite
    // while the others go on.
    const std::optional<std::vector<PickedReading>> picked = forms::AskReadings(this, files.unsure);
    if (!picked) {
        return;
    }
    const BatchFiles batch = FilesToRewrite(request.files, files.encodings, files.unsure, *picked);
    if (batch.files.empty()) {
        return;  // every file was skipped
    }

    forms::BusyCursor busy;
    const ChineseTransform transform(
        ChineseConfigs[static_cast<std::size_t>(ui->CmbConfig->currentData().toInt())]);
    // Both lists live outside the lambda, which fills them by reference, so they can be read after
    // the run.
    std::vector<EditRefusal> refusals;
    std::vector<EditWarning> warnings;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        refusals =
            ConvertChineseInFiles(batch.files, batch.encodings, transform, &progress, &warnings);
    });
    // Tested first: a cancelled run may have left the refusals unassigned, and an empty list would
    // read as success.
    if (outcome.cancelled) {
        forms::ShowCancelled(this, BatchMessages::Cancelled, outcome);
        return;
    }
    // With a file refused, the done message is not shown; the warnings then get a note of their
    // own with an empty headline.
    if (!refusals.empty()) {
        ShowEditRefusals(this, refusals);
        if (!warnings.empty()) {
            Application::MessageBox(this, QString::fromStdString(CompletionNote("", warnings)),
                                    MsgIcon::Warning);
        }
        return;
    }
    // The bytes a file kept because they decode to no character are told with the note.
    Application::MessageBox(this,
                            QString::fromStdString(CompletionNote(ChineseMessages::Done, warnings)),
                            MsgIcon::Warning);
}

void TFrmChinese::BtbCloseClick() {
    reject();
}

}  // namespace txt
