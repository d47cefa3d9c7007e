#include "dialogs/UFrmChapter.h"

#include <QBrush>
#include <QList>
#include <QTreeWidgetItem>

#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRequest.h"
#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/UFrmEpub.h"
#include "dialogs/ui_UFrmChapter.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/EncodingBox.h"
#include "forms/ProgressWindow.h"
#include "forms/Wiring.h"
#include "platform/files/FileServices.h"
#include "platform/text/TextCodec.h"

namespace txt {

using forms::Application;
using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;

namespace {

QWidget* Control(Ui::TFrmChapter& ui, ChapterFocus focus) {
    switch (focus) {
        case ChapterFocus::BtnAddFile:
            return ui.BtnAddFile;
        case ChapterFocus::TxtPattern:
            return ui.TxtPattern;
        case ChapterFocus::Unchanged:
            break;
    }
    return nullptr;
}

enum RuleChoice { StandardChoice, SmartChoice, CustomChoice };

// A heading as the list shows it: the code page's text, or the characters of its encoding.
QString HeadingText(const CodePageText& heading, platform::Encoding encoding) {
    if (ReadsAsGbk(encoding)) {
        return forms::FromAnsi(heading);
    }
    return QString::fromStdString(platform::TextCodec::Of(encoding).ToUtf8(heading.View()));
}

// A heading under a volume heading is shown indented below it by two full-width spaces:
// the list stays one list of rows, numbered and ticked as before.
const QString UnderVolume = QStringLiteral("\u3000\u3000");

// A chapter's size as the merge list writes sizes in KB: "0 KB", "1 KB", "1,235 KB".
QString ChapterSizeText(std::size_t bytes) {
    if (bytes == 0) {
        return QStringLiteral("0 KB");
    }
    QString number = QString::number(bytes < 1024 ? 1 : (bytes + 512) / 1024);
    for (qsizetype at = number.size() - 3; at > 0; at -= 3) {
        number.insert(at, QLatin1Char(','));
    }
    return number + QStringLiteral(" KB");
}

}  // namespace

TFrmChapter::TFrmChapter(QWidget* parent) : TFrmChapter(ownNovel_, parent) {}

TFrmChapter::TFrmChapter(ChapterNovel& novel, QWidget* parent)
    : QDialog(parent), ui(new Ui::TFrmChapter), novel_(novel) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    ui->LvChapers->header()->resizeSection(0, 50);
    ui->LvChapers->header()->resizeSection(1, 360);
    ui->LvChapers->header()->resizeSection(2, 45);
    forms::Connect(ui->BtnAddFile, &QPushButton::clicked, this, &TFrmChapter::BtnAddFileClick);
    forms::AcceptFileDrops(*ui->LvChapers, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, forms::OpenFileChooser().filter, true, false,
                                [this](const QStringList& files) { TakeNovel(files.front()); });
    });
    forms::Connect(ui->BtnCut, &QPushButton::clicked, this, &TFrmChapter::BtnCutClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmChapter::BtnCancelClick);
    // In the room below the encoding box: the book of the list as it shows.
    auto* epub = new QPushButton(QStringLiteral("生成EPUB…"), this);
    epub->setObjectName(QStringLiteral("BtnEpub"));
    epub->setGeometry(505, 262, 75, 25);
    epub->setAutoDefault(false);
    forms::Connect(epub, &QPushButton::clicked, this, &TFrmChapter::BtnEpubClick);
    forms::JoinSentence({ui->StaticText1, ui->TxtDevelop, ui->StaticText6});
    forms::Connect(ui->TxtDevelop, &forms::LinkLabel::clicked, this, &TFrmChapter::TxtDevelopClick);
    forms::Connect(ui->CbRule, &QComboBox::currentIndexChanged, this, &TFrmChapter::CbRuleChange);
    forms::Connect(ui->TxtPattern, &QLineEdit::editingFinished, this,
                   &TFrmChapter::TxtPatternEditingFinished);
    // The box is as wide as the room beside the list: its tip shows the whole choice,
    // "自动检测（GB18030）"; its list opens as wide as its entries.
    ui->CmbEncoding->setToolTip(ui->CmbEncoding->currentText());
    forms::Connect(ui->CmbEncoding, &QComboBox::currentIndexChanged, this,
                   &TFrmChapter::CmbEncodingChange);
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
    novel_.path = forms::ToPath(path);
    setWindowTitle(QStringLiteral("章节分割 - ") +
                   forms::FromPath(platform::ExtractFileName(novel_.path)));
    chosen_ = true;
    detected_.reset();
    try {
        detected_ = ResolveEncoding(novel_.path, {});
    } catch (const std::exception&) {
        // A novel that cannot be read: the listing reports it as it always did.
    }
    ui->CmbEncoding->ShowDetected(detected_);
    ui->CmbEncoding->setToolTip(ui->CmbEncoding->currentText());
    if (ListHeadings()) {
        ShowScanRefusal();
    }
}

bool TFrmChapter::ListHeadings() {
    ui->LvChapers->clear();
    list_ = {};
    std::optional<ChapterRule> rule = ChosenRule();
    if (!rule) {
        return false;
    }
    forms::BusyCursor busy;
    Application::ProcessMessages();
    list_ = TChapterCut::ListChapters(novel_.path, *rule);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(list_.Entries.size()));
    bool inVolume = false;
    for (const ChapterEntry& entry : list_.Entries) {
        const bool volume = entry.Level == ChapterLevel::Volume;
        inVolume = inVolume || volume;
        QString heading = HeadingText(entry.Heading, list_.Rule.Encoding());
        if (inVolume && !volume) {
            heading.prepend(UnderVolume);
        }
        auto* row = new QTreeWidgetItem(
            {QString::number(entry.Number), heading, ChapterSizeText(entry.Size)});
        row->setCheckState(0, Qt::Checked);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (entry.Numbering != ChapterNumbering::InOrder) {
            row->setForeground(0, QBrush(Qt::red));
            row->setToolTip(0, entry.Numbering == ChapterNumbering::Jump
                                   ? QStringLiteral("章节编号跳过了")
                                   : QStringLiteral("章节编号倒退或重复"));
        }
        rows.append(row);
    }
    ui->LvChapers->addTopLevelItems(rows);
    return true;
}

void TFrmChapter::ShowScanRefusal() {
    const Verdict<ChapterFocus> verdict =
        CheckChapterScan(static_cast<std::size_t>(ui->LvChapers->topLevelItemCount()));
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal,
                    [this](ChapterFocus focus) { return Control(*ui, focus); });
    }
}

platform::Encoding TFrmChapter::NovelEncoding() const {
    if (const platform::EncodingChoice chosen = ui->CmbEncoding->Choice(); chosen.fixed) {
        return *chosen.fixed;
    }
    // ASCII reads as GBK, as every tool always read it.
    const platform::Encoding found = detected_.value_or(platform::Encoding::Gbk);
    return found == platform::Encoding::Ascii ? platform::Encoding::Gbk : found;
}

void TFrmChapter::CmbEncodingChange() {
    ui->CmbEncoding->setToolTip(ui->CmbEncoding->currentText());
    if (chosen_ &&
        !(ui->CbRule->currentIndex() == CustomChoice && ui->TxtPattern->text().isEmpty())) {
        ListHeadings();
    }
}

std::optional<ChapterRule> TFrmChapter::ChosenRule() {
    ChapterRuleRequest request;
    request.encoding = NovelEncoding();
    switch (ui->CbRule->currentIndex()) {
        case SmartChoice:
            request.kind = ChapterRuleKind::Smart;
            break;
        case CustomChoice:
            request.kind = ChapterRuleKind::Custom;
            listedPattern_ = ui->TxtPattern->text();
            request.pattern = Utf8Text(listedPattern_.toStdString());
            break;
        default:
            break;
    }
    Verdict<ChapterFocus, ChapterRule> verdict = CheckChapterRule(request);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal,
                    [this](ChapterFocus focus) { return Control(*ui, focus); });
        return std::nullopt;
    }
    return std::move(verdict.accepted);
}

void TFrmChapter::CbRuleChange() {
    const bool custom = ui->CbRule->currentIndex() == CustomChoice;
    ui->TxtPattern->setEnabled(custom);
    if (!chosen_) {
        return;
    }
    if (custom && ui->TxtPattern->text().isEmpty()) {
        // Nothing to list with until a pattern is typed.
        ui->LvChapers->clear();
        list_ = {};
        ui->TxtPattern->setFocus();
        return;
    }
    ListHeadings();
}

void TFrmChapter::TxtPatternEditingFinished() {
    if (chosen_ && ui->CbRule->currentIndex() == CustomChoice &&
        ui->TxtPattern->text() != listedPattern_) {
        ListHeadings();
    }
}

void TFrmChapter::BtnCutClick() {
    ChapterSplitRequest request;
    request.novel = novel_.path;
    request.headingCount = static_cast<std::size_t>(ui->LvChapers->topLevelItemCount());
    // An empty list under a typed pattern that does not compile: the pattern is wrong, not
    // the novel.
    if (chosen_ && *request.headingCount == 0 && ui->CbRule->currentIndex() == CustomChoice &&
        !ui->TxtPattern->text().isEmpty() && !ChosenRule()) {
        return;
    }
    const Verdict<ChapterFocus, ChapterSplitPlan> verdict = CheckChapterSplit(request);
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
    for (int i = 0; i < ui->LvChapers->topLevelItemCount(); ++i) {
        list_.Entries[static_cast<std::size_t>(i)].Ticked =
            ui->LvChapers->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    const bool pad = ui->ChkPadNumbers->isChecked();
    const FsPath novel = novel_.path;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        // The rows as listed, unless the novel changed since (the split decides).
        TChapterCut::SplitByChapters(novel, folder, list_, {.PadNumbers = pad}, &progress);
    });
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ChapterMessages::Cancelled, outcome);
        return;
    }
    if (Application::MessageBox(this, QString::fromUtf8(ChapterMessages::SplitQuestion),
                                MsgIcon::Information, MsgButtons::YesNo) == MsgResult::Yes) {
        TUtils::OpenFolder(folder);
    }
}

void TFrmChapter::BtnEpubClick() {
    const Verdict<ChapterFocus> verdict =
        novel_.path.Empty()
            ? Verdict<ChapterFocus>{Refusal<ChapterFocus>{
                  ChapterMessages::NoNovel, RefusalIcon::Warning, ChapterFocus::BtnAddFile}}
            : CheckChapterScan(static_cast<std::size_t>(ui->LvChapers->topLevelItemCount()));
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal,
                    [this](ChapterFocus focus) { return Control(*ui, focus); });
        return;
    }
    ChapterList list = list_;
    for (int i = 0; i < ui->LvChapers->topLevelItemCount(); ++i) {
        list.Entries[static_cast<std::size_t>(i)].Ticked =
            ui->LvChapers->topLevelItem(i)->checkState(0) == Qt::Checked;
    }
    OpenDialog<TFrmEpub>(novel_.path, list);
}

void TFrmChapter::BtnCancelClick() {
    reject();
}

void TFrmChapter::TxtDevelopClick() {
    OpenDialog<TFrmDevelop>();
}

}  // namespace txt
