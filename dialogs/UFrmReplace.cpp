#include "dialogs/UFrmReplace.h"

#include <QPushButton>
#include <QTreeWidget>

#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/ui_UFrmReplace.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

/// Typed text in the code page; nothing when the code page cannot hold it (a NUL, which a
/// rewritten file would end at, counts as such).
std::optional<AnsiText> Typed(const QString& text) {
    std::optional<AnsiText> ansi = forms::ToAnsi(text);
    if (ansi && ansi->find('\0') != AnsiText::npos) {
        return std::nullopt;
    }
    return ansi;
}

}  // namespace

TFrmReplace::TFrmReplace(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmReplace) {
    ui->setupUi(this);
    list_ = new TFrmBatchList(*this, TFrmBatchList::HeaderClick::Sorts);
    forms::ApplyDialogLook(*this, 600, 422);
    forms::SetCancelButton(*this, *ui->BtbClose);
    forms::SetTabOrder({&list_->BtnAddFiles(), &list_->BtnDelete(), ui->TxtSource, ui->TxtTarget,
                        ui->BtnReplace, ui->BtbClose, &list_->LvFiles()});
    forms::Connect(ui->BtnReplace, &QPushButton::clicked, this, &TFrmReplace::BtnReplaceClick);
    forms::Connect(ui->BtbClose, &QPushButton::clicked, this, &TFrmReplace::BtbCloseClick);
    forms::Connect(ui->TxtDevelop, &forms::LinkLabel::clicked, this, &TFrmReplace::TxtDevelopClick);
}

TFrmReplace::~TFrmReplace() = default;

void TFrmReplace::BtnReplaceClick() {
    auto refuse = [this](const char* message, QWidget& focus) {
        Application::MessageBox(this, QString::fromUtf8(message), MsgIcon::Warning);
        focus.setFocus();
    };
    if (list_->RowCount() == 0) {
        refuse(BatchMessages::NoFiles, list_->BtnAddFiles());
        return;
    }
    const std::optional<AnsiText> typedSource = Typed(ui->TxtSource->text());
    if (!typedSource) {
        refuse(BatchMessages::SourceNotAnsi, *ui->TxtSource);
        return;
    }
    const AnsiText source = TBatchEdit::Trim(*typedSource);
    if (source.empty()) {
        refuse(BatchMessages::EmptySource, *ui->TxtSource);
        return;
    }
    const std::optional<AnsiText> typedTarget = Typed(ui->TxtTarget->text());
    if (!typedTarget) {
        refuse(BatchMessages::TargetNotAnsi, *ui->TxtTarget);
        return;
    }
    const AnsiText target = TBatchEdit::Trim(*typedTarget);

    forms::BusyCursor busy;
    WalkRewrites(list_->Paths(),
                 [&](const std::string& path) { ReplaceInFile(path, source, target); });
    Application::MessageBox(this, QString::fromUtf8(BatchMessages::ReplaceDone), MsgIcon::Warning);
}

void TFrmReplace::ReplaceInFile(const AnsiText& path, const AnsiText& source,
                                const AnsiText& target) {
    TBatchEdit::ReplaceInFile(path, source, target);
}

void TFrmReplace::TxtDevelopClick() {
    OpenDialog<TFrmDevelop>();
}

void TFrmReplace::BtbCloseClick() {
    reject();
}

}  // namespace txt
