#include "dialogs/UFrmChapter.h"

#include <QList>
#include <QTreeWidgetItem>

#include "core/UChapterCut.h"
#include "core/UChapterRequest.h"
#include "core/UUtils.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/ui_UFrmChapter.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/ProgressWindow.h"
#include "forms/Wiring.h"
#include "platform/FileServices.h"

namespace txt {

FsPath ChapterSourceFile;

using forms::Application;
using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;

namespace {

QWidget* Control(Ui::TFrmChapter& ui, ChapterFocus focus) {
    return focus == ChapterFocus::BtnAddFile ? ui.BtnAddFile : nullptr;
}

}  // namespace

TFrmChapter::TFrmChapter(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmChapter) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    ui->LvChapers->header()->resizeSection(0, 50);
    ui->LvChapers->header()->resizeSection(1, 360);
    forms::Connect(ui->BtnAddFile, &QPushButton::clicked, this, &TFrmChapter::BtnAddFileClick);
    forms::AcceptFileDrops(*ui->LvChapers, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, forms::OpenFileChooser().filter, true, false,
                                [this](const QStringList& files) { TakeNovel(files.front()); });
    });
    forms::Connect(ui->BtnCut, &QPushButton::clicked, this, &TFrmChapter::BtnCutClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmChapter::BtnCancelClick);
    forms::JoinSentence({ui->StaticText1, ui->TxtDevelop, ui->StaticText6});
    forms::Connect(ui->TxtDevelop, &forms::LinkLabel::clicked, this, &TFrmChapter::TxtDevelopClick);
}

TFrmChapter::~TFrmChapter() = default;

void TFrmChapter::BtnAddFileClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要分割的文件");
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeNovel(chosen->front());
}

void TFrmChapter::TakeNovel(const QString& path) {
    ChapterSourceFile = forms::ToPath(path);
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
    const Verdict<ChapterFocus> verdict =
        CheckChapterScan(static_cast<std::size_t>(ui->LvChapers->topLevelItemCount()));
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal,
                    [this](ChapterFocus focus) { return Control(*ui, focus); });
    }
}

void TFrmChapter::BtnCutClick() {
    ChapterSplitRequest request;
    request.novel = ChapterSourceFile;
    request.headingCount = static_cast<std::size_t>(ui->LvChapers->topLevelItemCount());
    const Verdict<ChapterFocus> verdict = CheckChapterSplit(request);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal,
                    [this](ChapterFocus focus) { return Control(*ui, focus); });
        return;
    }
    QString chosen;
    if (!forms::BrowseForFolder(this, QStringLiteral("请选择输出目录"), chosen)) {
        return;
    }
    const FsPath folder = forms::ToPath(chosen);
    // The hourglass stays over the question and returns after it, or with an error.
    forms::BusyCursor busy;
    Application::ProcessMessages();
    const FsPath novel = ChapterSourceFile;
    const forms::WorkOutcome outcome = forms::RunWithProgress(
        this, [&](Progress& progress) { TChapterCut::SplitByChapters(novel, folder, &progress); });
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ChapterMessages::Cancelled, outcome);
        return;
    }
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
