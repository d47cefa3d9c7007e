/*
 * Collects what an EPUB book needs, has it checked and writes it with a progress window. Buttons,
 * file drops and typing all feed the novel list and the archive path, and the making step reads
 * that stored list, not the text shown. Making runs in a fixed order: gather the request, check
 * it, ask for the target, check the target, write, report. A refusal, a closed chooser or a
 * cancelled write ends the run early and leaves the dialog open with its inputs.
 */
#include "dialogs/UFrmEpub.h"

#include "core/book/BookRequest.h"
#include "dialogs/ArchiveMembers.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/ui_UFrmEpub.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/EncodingBox.h"
#include "forms/ProgressWindow.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

// Places of the rule box: 标准, 智能.
constexpr int StandardRule = 0;
// These places must match the order of the box's entries, since the index is both set and read
// back through them.
constexpr int SmartRule = 1;

// "; " between the novels TxtFile shows.
const QString NovelSeparator = QStringLiteral("; ");

}  // namespace

TFrmEpub::TFrmEpub(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmEpub) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    ui->CbRule->setCurrentIndex(SmartRule);
    forms::Connect(ui->BtnAdd, &QPushButton::clicked, this, &TFrmEpub::BtnAddClick);
    forms::Connect(ui->BtnCover, &QPushButton::clicked, this, &TFrmEpub::BtnCoverClick);
    forms::Connect(ui->BtnMake, &QPushButton::clicked, this, &TFrmEpub::BtnMakeClick);
    forms::Connect(ui->BtnCancel, &QPushButton::clicked, this, &TFrmEpub::BtnCancelClick);
    // Changes of the split choice alone reach this slot, so the count box starts as the form sets
    // it up.
    forms::Connect(ui->CbSplit, &QComboBox::currentIndexChanged, this, &TFrmEpub::CbSplitChange);
    // A path typed stands for the novels chosen before.
    QObject::connect(ui->TxtFile, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited fires for typing only, not for setText, so the text TakeNovels writes does
        // not come back here. With two novels the box shows "a.txt; b.txt", which would otherwise
        // be stored as one path.
        novels_ = QStringList{text};
        archive_.clear();
    });
    forms::AcceptFileDrops(*ui->TxtFile, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, NovelOrArchiveFilter(), false, true,
                                [this](const QStringList& files) { TakeNovels(files); });
    });
    forms::ShowDetectionOfBox(*ui->CmbEncoding, *ui->TxtFile);
}

// Runs the plain constructor first, so the wiring and default rule are in place before the given
// list overrides them and the inputs are locked.
TFrmEpub::TFrmEpub(const FsPath& novel, const ChapterList& list, QWidget* parent)
    : TFrmEpub(parent) {
    list_ = list;
    TakeNovels({forms::FromPath(novel)});
    ui->TxtFile->setReadOnly(true);
    ui->BtnAdd->setEnabled(false);
    ui->CbRule->setCurrentIndex(list.Rule.Kind() == ChapterRuleKind::Standard ? StandardRule
                                                                              : SmartRule);
    // A custom rule has no place of its own in the box, so an entry is appended and selected:
    // after 标准 at 0 and 智能 at 1 it gets index 2. It exists in this dialog only.
    if (list.Rule.Kind() == ChapterRuleKind::Custom) {
        ui->CbRule->addItem(QStringLiteral("自定义"));
        ui->CbRule->setCurrentIndex(ui->CbRule->count() - 1);
    }
    ui->CbRule->setEnabled(false);
    ui->CmbEncoding->SetChoice({list.Rule.Encoding()});
    ui->CmbEncoding->setEnabled(false);
}

// Defaulted here because unique_ptr needs the complete Ui::TFrmEpub to delete it, and the header
// only declares that class.
TFrmEpub::~TFrmEpub() = default;

// Replaces the earlier choice as a whole; nothing is added to it. When several archives are
// chosen, the first in the list is kept as the one the book is named after.
void TFrmEpub::TakeNovels(const QStringList& chosen) {
    // An archive stands for all its members, read through copies, and names the book.
    archive_.clear();
    for (const QString& path : chosen) {
        if (IsArchivePath(path)) {
            archive_ = path;
            break;
        }
    }
    const QStringList paths = TArchiveMembers::Of(*this).AllNovels(chosen);
    novels_ = paths;
    ui->TxtFile->setText(paths.join(NovelSeparator));
}

void TFrmEpub::BtnAddClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择要生成EPUB的小说文件");
    chooser.filter = NovelOrArchiveFilter();
    chooser.multiSelect = true;
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    // A closed chooser keeps the novels chosen before.
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeNovels(*chosen);
}

void TFrmEpub::BtnCoverClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择封面图片");
    chooser.defaultExtension = QStringLiteral("*.jpg");
    chooser.filter = QStringLiteral("图片(*.jpg;*.jpeg;*.png)|*.jpg;*.jpeg;*.png");
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    ui->TxtCover->setText(chosen->front());
}

void TFrmEpub::CbSplitChange() {
    // Index 2 is the same entry that BtnMakeClick reads as BookSplit::Every; the two must change
    // together.
    ui->SpnEvery->setEnabled(ui->CbSplit->currentIndex() == 2);
}

void TFrmEpub::BtnMakeClick() {
    BookRequest request;
    for (const QString& novel : novels_) {
        // An emptied box leaves one blank string in novels_; skipping it gives CheckBook an empty
        // list instead of a blank path.
        if (!novel.trimmed().isEmpty()) {
            request.novels.push_back(forms::ToPath(novel.trimmed()));
        }
    }
    // Anything but 标准 counts as Smart here, the appended 自定义 entry too; the custom rule itself
    // travels inside the list.
    request.rule.kind = ui->CbRule->currentIndex() == StandardRule ? ChapterRuleKind::Standard
                                                                   : ChapterRuleKind::Smart;
    request.encoding = ui->CmbEncoding->Choice();
    // Empty unless the dialog was opened with a chapter list.
    request.list = list_;
    request.cover = forms::ToPath(ui->TxtCover->text().trimmed());
    request.options.title = ui->TxtTitle->text().trimmed().toStdString();
    request.options.author = ui->TxtAuthor->text().trimmed().toStdString();
    request.options.indent = ui->ChkIndent->isChecked();
    request.options.namedAfter = forms::ToPath(archive_);
    // Index 0, or no selection, keeps the default split of the options. The count is read for
    // index 2 only, so a number left in the disabled box has no effect.
    switch (ui->CbSplit->currentIndex()) {
        case 1:
            request.options.split = BookSplit::PerVolume;
            break;
        case 2:
            request.options.split = BookSplit::Every;
            request.options.every = static_cast<std::size_t>(ui->SpnEvery->value());
            break;
        default:
            break;
    }
    // Shared by both checks, so a refusal before or after the save question is shown the same way.
    auto refuse = [this](const Refusal<BookFocus>& refusal) {
        ShowRefusal(this, refusal, [this](BookFocus focus) -> QWidget* {
            switch (focus) {
                case BookFocus::Novel:
                    // A disabled button cannot take the focus. When the novel was fixed by the
                    // chapter dialog, BtnMake gets it instead.
                    return ui->BtnAdd->isEnabled() ? static_cast<QWidget*>(ui->BtnAdd)
                                                   : ui->BtnMake;
                case BookFocus::Cover:
                    return ui->BtnCover;
                case BookFocus::Rule:
                    return ui->CbRule;
                case BookFocus::Output:
                case BookFocus::Unchanged:
                    break;
            }
            return nullptr;
        });
    };
    // The checks on the novels and the cover come before the question where to save.
    Verdict<BookFocus, BookJob> verdict = CheckBook(request);
    if (!verdict.Passed()) {
        refuse(*verdict.refusal);
        return;
    }
    forms::SaveFileChooser chooser;
    chooser.title = QStringLiteral("保存EPUB电子书");
    chooser.defaultExtension = QStringLiteral("*.epub");
    chooser.filter = QStringLiteral("EPUB电子书(*.epub)|*.epub");
    const auto target = forms::ChooseFileToSave(this, chooser);
    if (!target) {
        return;
    }
    // A reference, so WriteBooks works on the very job that CheckBookTarget was given, its target
    // included.
    BookJob& job = verdict.accepted;
    const Verdict<BookFocus> placed = CheckBookTarget(job, forms::ToPath(*target));
    if (!placed.Passed()) {
        refuse(*placed.refusal);
        return;
    }
    // Declared outside the task because the number of books written picks the closing message.
    std::vector<FsPath> books;
    const forms::WorkOutcome outcome = forms::RunWithProgress(this, [&](Progress& progress) {
        books = WriteBooks(job.novels, job.target, job.options, &progress);
    });
    // Must come before the closing message, which would otherwise announce a book after a
    // cancelled write.
    if (outcome.cancelled) {
        forms::ShowCancelled(this, BookMessages::Cancelled, outcome);
        return;
    }
    Application::MessageBox(
        this,
        QString::fromStdString(books.size() == 1 ? std::string(BookMessages::Made)
                                                 : BookMessages::MadeMany(books.size())),
        MsgIcon::Information);
}

void TFrmEpub::BtnCancelClick() {
    reject();
}

}  // namespace txt
