#include "dialogs/UFrmAdd.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QTreeWidget>

#include "core/batch/BatchCounts.h"
#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchList.h"
#include "core/batch/UBatchRequest.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/UndoButton.h"
#include "dialogs/ui_UFrmAdd.h"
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

/// The memo's lines as typed.
std::vector<Utf8Text> TypedLines(QPlainTextEdit& memo) {
    std::vector<Utf8Text> lines;
    for (const QString& line : TFrmAdd::MemoLines(memo)) {
        lines.emplace_back(line.toUtf8().toStdString());
    }
    return lines;
}

}  // namespace

TFrmAdd::TFrmAdd(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmAdd) {
    ui->setupUi(this);
    list_ = new TFrmBatchList(*this, *ui->LvFiles, *ui->BtnAddFiles, *ui->BtnDelete,
                              TFrmBatchList::HeaderClick::Ignored);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtbClose);
    for (QPlainTextEdit* memo : {ui->Memo1, ui->Memo2}) {
        memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    forms::Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmAdd::BtnAddClick);
    forms::Connect(ui->BtbClose, &QPushButton::clicked, this, &TFrmAdd::BtbCloseClick);
    forms::KeepChoices(*this, {ui->CmbEncoding});
    // In the free room of the bottom row, left of the main button.
    MakeUndoButton(*this, "add", QRect(314, 459, 95, 25));
}

TFrmAdd::~TFrmAdd() = default;

QStringList TFrmAdd::MemoLines(QPlainTextEdit& memo) {
    // The lines as the memo lays them out at its width (a memo that was never shown has
    // no width yet, and shows no lines to wrap).
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(memo.document()->documentLayout());
    QStringList lines;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next()) {
        if (layout != nullptr) {
            layout->ensureBlockLayout(block);
        }
        const QString text = block.text();
        const QTextLayout* shown = block.layout();
        if (shown == nullptr || shown->lineCount() == 0) {
            lines.push_back(text);
            continue;
        }
        for (int i = 0; i < shown->lineCount(); ++i) {
            const QTextLine line = shown->lineAt(i);
            lines.push_back(text.mid(line.textStart(), line.textLength()));
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

void TFrmAdd::BtnAddClick() {
    auto show = [this](const Refusal<AddFocus>& refusal) {
        ShowRefusal(this, refusal, [this](AddFocus focus) -> QWidget* {
            switch (focus) {
                case AddFocus::BtnAddFiles:
                    return &list_->BtnAddFiles();
                case AddFocus::Memo1:
                    return ui->Memo1;
                case AddFocus::Memo2:
                    return ui->Memo2;
                case AddFocus::Unchanged:
                    break;
            }
            return nullptr;
        });
    };
    // Text that every listed file's encoding cannot hold is refused before any file is
    // touched; text that only some cannot hold is refused for those files alone.
    const EncodedAddRequest request = Request();
    const Verdict<AddFocus, EncodedAddLines> verdict = CheckEncodedAddRequest(request);
    if (!verdict.Passed()) {
        show(*verdict.refusal);
        return;
    }

    // No file is rewritten with a guess of its encoding: the user picks the reading of each
    // file detection is not sure of, or leaves the file as it is.
    const EncodedAddLines& lines = verdict.accepted;
    const std::optional<std::vector<PickedReading>> picked = forms::AskReadings(this, lines.unsure);
    if (!picked) {
        return;
    }
    const BatchFiles batch = FilesToRewrite(request.files, lines.encodings, lines.unsure, *picked);
    if (batch.files.empty()) {
        return;  // every file was skipped
    }

    // The memos are read once, here on the GUI thread: they cannot change while the walk
    // runs, so every file gets the lines that were checked.
    forms::BusyCursor busy;
    std::vector<EditRefusal> refusals;
    std::vector<EditWarning> warnings;
    BatchCounts counts;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        CountingBatch counting(counts);  // on the walk's own thread
        refusals = AddTextToFiles(batch.files, batch.encodings, lines.leading, lines.trailing,
                                  &progress, nullptr, &warnings);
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
    const std::string done = std::string(BatchMessages::AddDone) + '\n' + AddCountsText(counts);
    // The bytes a file kept because they decode to no character are told with the note.
    Application::MessageBox(this, QString::fromStdString(CompletionNote(done.c_str(), warnings)),
                            MsgIcon::Warning);
}

EncodedAddRequest TFrmAdd::Request() const {
    EncodedAddRequest request;
    request.files = list_->Paths();
    request.leading = TypedLines(*ui->Memo1);
    request.trailing = TypedLines(*ui->Memo2);
    request.encoding = ui->CmbEncoding->Choice();
    return request;
}

void TFrmAdd::BtbCloseClick() {
    reject();
}

}  // namespace txt
