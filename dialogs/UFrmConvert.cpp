#include "dialogs/UFrmConvert.h"

#include "core/LineList.h"
#include "core/UConvertRequest.h"
#include "core/UFileConvert.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/ui_UFrmConvert.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/ProgressWindow.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

TFrmConvert::TFrmConvert(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmConvert) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    forms::Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmConvert::BtnAddClick);
    forms::AcceptFileDrops(*ui->TxtFile, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, forms::OpenFileChooser().filter, true, false,
                                [this](const QStringList& files) { TakeSource(files.front()); });
    });
    forms::Connect(ui->BtnConvert, &QPushButton::clicked, this, &TFrmConvert::BtnConvertClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmConvert::BtnCancelClick);
}

TFrmConvert::~TFrmConvert() = default;

void TFrmConvert::BtnAddClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要编码转换的Txt文件");
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeSource(chosen->front());
}

void TFrmConvert::TakeSource(const QString& path) {
    ui->TxtFile->clear();
    ui->TxtFile->setText(path);
}

void TFrmConvert::BtnConvertClick() {
    const Verdict<ConvertFocus, FsPath> verdict =
        CheckConvertRequest({FsPath(forms::ToPath(ui->TxtFile->text()))});
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](ConvertFocus focus) -> QWidget* {
            return focus == ConvertFocus::BtnAdd ? ui->BtnAdd : nullptr;
        });
        return;
    }
    const FsPath& source = verdict.accepted;
    forms::SaveFileChooser chooser;
    chooser.title = QStringLiteral("另存为");
    const auto target = forms::ChooseFileToSave(this, chooser);
    if (!target) {
        return;
    }
    // The source is read whole and closed before the target is written, and an existing
    // target is replaced only once its new content is complete: the source itself may be
    // the target.
    const FsPath targetPath(forms::ToPath(*target));
    bool loaded = false;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        LineList lines;
        EncodingKind kind = ekAnsi;
        loaded = TFileConvert::LoadDecodedText(source, lines, kind, &progress);
        if (loaded) {
            ProgressFile(&progress, targetPath);
            lines.SaveToFile(targetPath);
        }
    });
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ConvertMessages::Cancelled, outcome);
        return;
    }
    if (!loaded) {
        Application::MessageBox(this, QString::fromUtf8(ConvertMessages::DecodeFailed),
                                MsgIcon::Warning);
        return;
    }
    Application::MessageBox(this, QString::fromUtf8(ConvertMessages::Succeeded), MsgIcon::Warning);
}

void TFrmConvert::BtnCancelClick() {
    reject();
}

}  // namespace txt
