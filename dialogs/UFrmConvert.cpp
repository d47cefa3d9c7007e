#include "dialogs/UFrmConvert.h"

#include "core/LineList.h"
#include "core/UConvertRequest.h"
#include "core/UFileConvert.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/ui_UFrmConvert.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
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
    forms::Connect(ui->BtnConvert, &QPushButton::clicked, this, &TFrmConvert::BtnConvertClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmConvert::BtnCancelClick);
}

TFrmConvert::~TFrmConvert() = default;

void TFrmConvert::BtnAddClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要编码转换的Txt文件");
    const auto chosen = forms::User::Current().ChooseOpenFiles(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    ui->TxtFile->clear();
    ui->TxtFile->setText(chosen->front());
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
    const auto target = forms::User::Current().ChooseSaveFile(this, chooser);
    if (!target) {
        return;
    }
    // The source is read whole and closed before the target is written, and an existing
    // target is replaced only once its new content is complete: the source itself may be
    // the target.
    LineList lines;
    EncodingKind kind = ekAnsi;
    if (!TFileConvert::LoadDecodedText(source, lines, kind)) {
        Application::MessageBox(this, QString::fromUtf8(ConvertMessages::DecodeFailed),
                                MsgIcon::Warning);
        return;
    }
    lines.SaveToFile(forms::ToPath(*target));
    Application::MessageBox(this, QString::fromUtf8(ConvertMessages::Succeeded), MsgIcon::Warning);
}

void TFrmConvert::BtnCancelClick() {
    reject();
}

}  // namespace txt
