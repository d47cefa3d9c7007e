#include "dialogs/UFrmChapter.h"

#include <QList>
#include <QTreeWidgetItem>

#include "core/UChapterCut.h"
#include "core/UUtils.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/ui_UFrmChapter.h"
#include "forms/Application.h"
#include "forms/DialogLook.h"
#include "forms/Wiring.h"
#include "platform/FileServices.h"

namespace txt {

AnsiText ChapterSourceFile;

using forms::Application;
using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;

namespace {

const QString NotSplittableMessage = QString::fromUtf8(ChapterMessages::NotSplittable);

}  // namespace

TFrmChapter::TFrmChapter(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmChapter) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    ui->LvChapers->header()->resizeSection(0, 50);
    ui->LvChapers->header()->resizeSection(1, 360);
    forms::Connect(ui->BtnAddFile, &QPushButton::clicked, this, &TFrmChapter::BtnAddFileClick);
    forms::Connect(ui->BtnCut, &QPushButton::clicked, this, &TFrmChapter::BtnCutClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmChapter::BtnCancelClick);
    forms::JoinSentence({ui->StaticText1, ui->TxtDevelop, ui->StaticText6});
    forms::Connect(ui->TxtDevelop, &forms::LinkLabel::clicked, this, &TFrmChapter::TxtDevelopClick);
}

TFrmChapter::~TFrmChapter() = default;

void TFrmChapter::BtnAddFileClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要分割的文件");
    const auto chosen = forms::User::Current().ChooseOpenFiles(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    ChapterSourceFile = forms::ToPath(chosen->front());
    setWindowTitle(QStringLiteral("章节分割 - ") +
                   forms::FromPath(platform::ExtractFileName(ChapterSourceFile)));
    ui->LvChapers->clear();
    {
        forms::BusyCursor busy;
        Application::ProcessMessages();
        const std::vector<ChapterHeading> headings =
            TChapterCut::FindChapterHeadings(ChapterSourceFile);
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(headings.size()));
        for (const ChapterHeading& heading : headings) {
            rows.append(new QTreeWidgetItem(
                {QString::number(heading.Number), forms::FromAnsi(heading.Heading)}));
        }
        ui->LvChapers->addTopLevelItems(rows);
    }
    if (ui->LvChapers->topLevelItemCount() == 0) {
        Application::MessageBox(this, NotSplittableMessage, MsgIcon::Information);
    }
}

void TFrmChapter::BtnCutClick() {
    if (ChapterSourceFile.empty()) {
        Application::MessageBox(this, QString::fromUtf8(ChapterMessages::NoNovel),
                                MsgIcon::Warning);
        ui->BtnAddFile->setFocus();
        return;
    }
    if (ui->LvChapers->topLevelItemCount() == 0) {
        Application::MessageBox(this, NotSplittableMessage, MsgIcon::Warning);
        return;
    }
    QString chosen;
    if (!forms::BrowseForFolder(this, QStringLiteral("请选择输出目录"), chosen)) {
        return;
    }
    const std::string folder = forms::ToPath(chosen);
    // The hourglass stays over the question and returns after it, or with an error.
    forms::BusyCursor busy;
    Application::ProcessMessages();
    TChapterCut::SplitByChapters(ChapterSourceFile, folder);
    if (Application::MessageBox(this, QString::fromUtf8(ChapterMessages::SplitQuestion),
                                MsgIcon::Information, MsgButtons::YesNo) == MsgResult::Yes) {
        TUtils::OpenFolder(folder);
    }
}

void TFrmChapter::BtnCancelClick() {
    reject();
}

void TFrmChapter::TxtDevelopClick() {
    OpenDialog<TFrmDevelop>();
}

}  // namespace txt
