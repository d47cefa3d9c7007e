/*
 * Splits a novel into chapters through a list that the user checks first. Taking a novel detects
 * its encoding and lists its headings; a change of rule, pattern or encoding lists them again. Row
 * i of the list and list_.Entries[i] are the same chapter, which ticking, renaming, previewing and
 * splitting rely on, so rows and entries are cleared and filled together. Changes made to rows in
 * code run under a signal blocker where they would otherwise come back as edits by the user. The
 * ticked and renamed list then goes to the split or to the EPUB dialog.
 */
#include "dialogs/UFrmChapter.h"

#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QTreeWidgetItem>

#include "core/chapters/UChapterCut.h"
#include "core/chapters/UChapterRequest.h"
#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "dialogs/ArchiveMembers.h"
#include "dialogs/OpenDialog.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/UFrmEpub.h"
#include "dialogs/UFrmPreview.h"
#include "dialogs/ui_UFrmChapter.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/Drops.h"
#include "forms/EncodingBox.h"
#include "forms/KeptChoices.h"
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

// Turns the focus a check asks for into a control of the form; null means the focus stays where it
// is.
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

// Compared with the index of CbRule, so the order here must match the order of the entries in that
// box.
enum RuleChoice { StandardChoice, SmartChoice, CustomChoice };

// The pause in typing after which a custom pattern is tried.
constexpr int PatternPause = 400;  // ms

// A heading as the list shows it: the code page's text, or the characters of its encoding.
QString HeadingText(const CodePageText& heading, platform::Encoding encoding) {
    // GBK text goes through the code page conversion, any other encoding through its own codec to
    // UTF-8.
    if (ReadsAsGbk(encoding)) {
        return forms::FromAnsi(heading);
    }
    return QString::fromStdString(platform::TextCodec::Of(encoding).ToUtf8(heading.View()));
}

// The number column's width as the dialog opens; it widens for numbers that need more.
constexpr int NumberColumnWidth = 50;

// A heading under a volume heading is shown indented below it by two full-width spaces:
// the list stays one list of rows, numbered and ticked as before.
const QString UnderVolume = QStringLiteral("\u3000\u3000");

// A chapter's size as the merge list writes sizes in KB: "0 KB", "1 KB", "1,235 KB".
QString ChapterSizeText(std::size_t bytes) {
    // Only an empty chapter shows 0 KB. From 1 to 1023 bytes the size is 1 KB, and above that it
    // is rounded to the nearest: 1535 bytes give 1 KB, 1536 give 2 KB.
    if (bytes == 0) {
        return QStringLiteral("0 KB");
    }
    QString number = QString::number(bytes < 1024 ? 1 : (bytes + 512) / 1024);
    // Puts the commas in from the right, so the positions still to come do not shift: "1234567"
    // becomes "1234,567" at 4 and "1,234,567" at 1. A number of three digits starts at 0 and gets
    // none.
    for (qsizetype at = number.size() - 3; at > 0; at -= 3) {
        number.insert(at, QLatin1Char(','));
    }
    return number + QStringLiteral(" KB");
}

}  // namespace

// Without a novel from the caller the dialog works on ownNovel_.
TFrmChapter::TFrmChapter(QWidget* parent) : TFrmChapter(ownNovel_, parent) {}

// Connects the controls to their handlers. Nothing is listed here: chosen_ is set when a novel is
// taken, and until then the handlers for rule, pattern and encoding do not list.
TFrmChapter::TFrmChapter(ChapterNovel& novel, QWidget* parent)
    : QDialog(parent), ui(new Ui::TFrmChapter), novel_(novel) {
    ui->setupUi(this);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtnCancel);
    ui->LvChapers->header()->resizeSection(0, NumberColumnWidth);
    ui->LvChapers->header()->resizeSection(1, 360);
    ui->LvChapers->header()->resizeSection(2, 45);
    forms::Connect(ui->BtnAddFile, &QPushButton::clicked, this, &TFrmChapter::BtnAddFileClick);
    forms::AcceptFileDrops(*ui->LvChapers, [this](const QStringList& dropped) {
        forms::TakeDroppedFiles(this, dropped, NovelOrArchiveFilter(), true, false,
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
    // Typing takes effect after a short pause, as well as on Enter and on leaving the box.
    patternPause_ = new QTimer(this);
    // Single shot and started anew by every edit, so it fires once, 400 ms after the last key, and
    // not in the middle of typing.
    patternPause_->setSingleShot(true);
    patternPause_->setInterval(PatternPause);
    forms::Connect(patternPause_, &QTimer::timeout, this, &TFrmChapter::TxtPatternPause);
    // The cast picks the overload of start that takes no argument. textEdited is sent for the
    // user's typing and not for a text set by code.
    connect(ui->TxtPattern, &QLineEdit::textEdited, patternPause_,
            static_cast<void (QTimer::*)()>(&QTimer::start));
    // The box is as wide as the buttons: it shows the encoding's name (what detection
    // found, in grey), its tip the whole choice, "自动检测（GB18030）"; its list opens as
    // wide as its entries.
    ui->CmbEncoding->SetCompact(true);
    ui->CmbEncoding->setToolTip(ui->CmbEncoding->currentText());
    forms::Connect(ui->CmbEncoding, &QComboBox::currentIndexChanged, this,
                   &TFrmChapter::CmbEncodingChange);
    // itemChanged is sent for changes made in code as well as for the user's, which is why the
    // methods that write to listed rows block the list's signals.
    connect(ui->LvChapers, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* row, int column) {
                forms::Guarded([&] { RowChanged(row, column); });
            });
    forms::Connect(ui->LvChapers, &QTreeWidget::itemDoubleClicked, this,
                   &TFrmChapter::PreviewChapterClick);
    ui->LvChapers->installEventFilter(this);
    ui->LvChapers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->LvChapers, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* row = ui->LvChapers->itemAt(at);
        if (row == nullptr) {
            return;
        }
        // The menu's commands act on the current row, so the row under the mouse has to become
        // current before the menu opens.
        ui->LvChapers->setCurrentItem(row);
        QMenu menu(this);
        forms::Connect(menu.addAction(QStringLiteral("预览(&P)\tEnter")), &QAction::triggered, this,
                       &TFrmChapter::PreviewChapterClick);
        forms::Connect(menu.addAction(QStringLiteral("修改章节名称(&R)\tF2")), &QAction::triggered,
                       this, &TFrmChapter::EditTitleClick);
        forms::Connect(menu.addAction(row->checkState(0) == Qt::Checked
                                          ? QStringLiteral("不单独成章(&T)\t空格")
                                          : QStringLiteral("单独成章(&T)\t空格")),
                       &QAction::triggered, this, &TFrmChapter::ToggleTicksClick);
        // exec returns when the menu has closed, so the menu can live on the stack.
        menu.exec(ui->LvChapers->viewport()->mapToGlobal(at));
    });
    forms::KeepChoices(*this, {ui->CbRule, ui->ChkPadNumbers, ui->CmbEncoding});
}

TFrmChapter::~TFrmChapter() = default;

void TFrmChapter::BtnAddFileClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要分割的文件");
    chooser.filter = NovelOrArchiveFilter();
    const auto chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    TakeNovel(chosen->front());
}

// Makes a file the novel of the dialog: path, title, detected encoding, then headings. When no
// novel comes out of the choice, the one already open stays with its list.
void TFrmChapter::TakeNovel(const QString& chosen) {
    // An archive stands for one of its members, read through a copy.
    const std::optional<QString> novel = TArchiveMembers::Of(*this).OneNovel(chosen);
    if (!novel) {
        return;
    }
    const QString& path = *novel;
    novel_.path = forms::ToPath(path);
    setWindowTitle(QStringLiteral("章节分割 - ") +
                   forms::FromPath(platform::ExtractFileName(novel_.path)));
    chosen_ = true;
    // Reset before the attempt, so a file that cannot be read does not keep the encoding of the
    // novel before it; NovelEncoding then falls back to GBK.
    detected_.reset();
    try {
        detected_ = ResolveEncoding(novel_.path, {});
    } catch (const std::exception&) {
        // A novel that cannot be read: the listing reports it as it always did.
    }
    ui->CmbEncoding->ShowDetected(detected_);
    // Set here too, because CmbEncodingChange runs when the index changes, and new detection can
    // change the text with the index unchanged.
    ui->CmbEncoding->setToolTip(ui->CmbEncoding->currentText());
    // False means the rule was refused and a box has already said so. The check for an empty list
    // is left out then, so the user gets one box and not two.
    if (ListHeadings()) {
        ShowScanRefusal();
    }
}

// Lists the novel's headings by the chosen rule. Returns false when the rule is refused, with the
// list left empty; true says the novel was scanned, even if no heading was found.
bool TFrmChapter::ListHeadings() {
    // Rows and entries go together, before the rule is known, so a refusal cannot leave rows
    // without their entries.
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
    // Stays true from the first volume heading to the end. For a preface, a volume and a chapter,
    // in that order, only the chapter is indented.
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
        // Giving the cell a check state is what makes its tick box appear. The row is not in the
        // list yet, so this sends no itemChanged.
        row->setCheckState(0, Qt::Checked);
        row->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        // A number out of order is pointed out in red with its reason as the tip; the row stays
        // listed and ticked like the others.
        if (entry.Numbering != ChapterNumbering::InOrder) {
            row->setForeground(0, QBrush(Qt::red));
            row->setToolTip(0, entry.Numbering == ChapterNumbering::Jump
                                   ? QStringLiteral("章节编号跳过了")
                                   : QStringLiteral("章节编号倒退或重复"));
        }
        rows.append(row);
    }
    {
        const QSignalBlocker quiet(ui->LvChapers);
        ui->LvChapers->addTopLevelItems(rows);
    }
    FitNumberColumn();
    return true;
}

// Widens the number column for long numbers and takes the room from the heading column, so the
// sizes stay where they are. From the opening widths of 50 and 360, a number that needs 62 leaves
// 348 for the headings.
void TFrmChapter::FitNumberColumn() {
    QHeaderView& header = *ui->LvChapers->header();
    const int count = ui->LvChapers->topLevelItemCount();
    int wanted = NumberColumnWidth;
    if (count != 0) {
        // The last row holds the largest number, the widest text.
        QTreeWidgetItem* last = ui->LvChapers->topLevelItem(count - 1);
        const QModelIndex index = ui->LvChapers->indexFromItem(last, 0);
        QStyleOptionViewItem option;
        option.initFrom(ui->LvChapers);
        // Never below the opening width, so short lists look alike. The delegate's own measure is
        // used, as it allows for the tick box and the margins beside the text.
        wanted = std::max(wanted, ui->LvChapers->itemDelegate()->sizeHint(option, index).width());
    }
    // The sum is taken before the first resize, since it would otherwise include the new width.
    const int names = header.sectionSize(0) + header.sectionSize(1);
    header.resizeSection(0, wanted);
    header.resizeSection(1, names - wanted);
}

// Writes the sizes of the whole list again and not just of the row ticked, because RowFileSizes
// works them out from the list with its ticks. An unticked row has its size in grey.
void TFrmChapter::ShowRowSizes() {
    const std::vector<std::size_t> sizes = list_.RowFileSizes();
    const QSignalBlocker quiet(ui->LvChapers);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        QTreeWidgetItem* row = ui->LvChapers->topLevelItem(static_cast<int>(i));
        row->setText(2, ChapterSizeText(sizes[i]));
        row->setForeground(2, list_.Entries[i].Ticked ? QBrush() : QBrush(Qt::gray));
    }
}

// Carries the user's edit of a row into its entry: column 0 is the tick, column 1 the chapter's
// name. Other columns are ignored, and so is a row that is not in the list, for which the index is
// -1.
void TFrmChapter::RowChanged(QTreeWidgetItem* row, int column) {
    const int at = ui->LvChapers->indexOfTopLevelItem(row);
    if (at < 0 || static_cast<std::size_t>(at) >= list_.Entries.size()) {
        return;
    }
    ChapterEntry& entry = list_.Entries[static_cast<std::size_t>(at)];
    if (column == 0) {
        const bool ticked = row->checkState(0) == Qt::Checked;
        // itemChanged for column 0 also comes when something other than the tick changes, and the
        // sizes need working out only when the tick really differs.
        if (ticked != entry.Ticked) {
            entry.Ticked = ticked;
            ShowRowSizes();
        }
        return;
    }
    if (column != 1) {
        return;
    }
    const platform::Encoding encoding = list_.Rule.Encoding();
    const bool indented = row->text(1).startsWith(UnderVolume) ||
                          HeadingText(entry.Name(), encoding).startsWith(UnderVolume);
    // The indentation belongs to the row and not to the name, so it is taken off before the text
    // is stored.
    QString typed = row->text(1).trimmed();
    while (typed.startsWith(QChar(0x3000))) {
        typed.remove(0, 1);
    }
    // Clearing the name gives the chapter its own heading back.
    if (typed.isEmpty()) {
        entry.Title.reset();
    } else {
        // The title is kept in the novel's encoding, like the headings. It stays unset when a
        // character has no form there, and the typed name is then turned down.
        std::optional<CodePageText> title;
        if (ReadsAsGbk(encoding)) {
            title = forms::ToAnsi(typed);
        } else if (std::optional<std::string> bytes =
                       platform::TextCodec::Of(encoding).FromUtf8Exact(typed.toStdString())) {
            title = CodePageText(std::move(*bytes));
        }
        if (!title) {
            // The title stays as it was.
            Application::MessageBox(this, QStringLiteral("章节名称含有小说的编码不能表示的字符！"),
                                    MsgIcon::Warning, MsgButtons::Ok);
        } else if (*title == entry.Heading) {
            // Typing the heading as it was counts as no title, so the row gets no tip about an
            // original name.
            entry.Title.reset();
        } else {
            entry.Title = std::move(title);
        }
    }
    // The row shows what names the chapter now.
    const bool volume = entry.Level == ChapterLevel::Volume;
    // Done after a refused name as well: the cell already holds what was typed and has to go back
    // to the name still in force.
    QString shown = HeadingText(entry.Name(), encoding);
    if (indented && !volume) {
        shown.prepend(UnderVolume);
    }
    // Without this, setText would send itemChanged and run this method again on its own output.
    const QSignalBlocker quiet(ui->LvChapers);
    row->setText(1, shown);
    row->setToolTip(1, entry.Title
                           ? QStringLiteral("原标题：") + HeadingText(entry.Heading, encoding)
                           : QString());
}

// The current row, of which there is at most one, and not the selection, which may hold several.
// Null when the list has no current row.
QTreeWidgetItem* TFrmChapter::SelectedRow() const {
    return ui->LvChapers->currentItem();
}

// Shows the opening of the current chapter under its name as the row has it, without the
// indentation.
void TFrmChapter::PreviewChapterClick() {
    QTreeWidgetItem* row = SelectedRow();
    if (row == nullptr) {
        return;
    }
    const auto at = static_cast<std::size_t>(ui->LvChapers->indexOfTopLevelItem(row));
    if (at >= list_.Entries.size()) {
        return;
    }
    // Read inside a lambda so that the busy cursor ends with it and is not still showing over the
    // modal preview.
    const Utf8Text opening = [&] {
        forms::BusyCursor busy;
        return ChapterOpening(novel_.path, list_, at);
    }();
    TFrmPreview preview(row->text(1).trimmed(), QString::fromStdString(opening.Bytes()), this);
    forms::User::Current().ShowModal(preview);
}

// A tree item is not editable until it is given the flag, and editItem needs it. Setting the flag
// sends itemChanged, so signals are blocked for that step alone; they must work again when the
// edit ends, for RowChanged to store the name.
void TFrmChapter::EditTitleClick() {
    if (QTreeWidgetItem* row = SelectedRow()) {
        {
            const QSignalBlocker quiet(ui->LvChapers);
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        ui->LvChapers->editItem(row, 1);
    }
}

// The current row decides and the selected rows follow: if it is ticked, the whole selection is
// unticked, even rows that differed before. RowChanged then stores each tick that really changed.
void TFrmChapter::ToggleTicksClick() {
    QTreeWidgetItem* current = SelectedRow();
    if (current == nullptr) {
        return;
    }
    const Qt::CheckState state =
        current->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    QList<QTreeWidgetItem*> rows = ui->LvChapers->selectedItems();
    // The current row can be outside the selection, and it must change too.
    if (!rows.contains(current)) {
        rows.append(current);
    }
    for (QTreeWidgetItem* row : rows) {
        row->setCheckState(0, state);
    }
}

// Takes Space, Enter and F2 before the list sees them. Returning true ends the event, so Space
// does not also toggle the row by the list's own handling, and Enter does not go on to the
// dialog's default button.
bool TFrmChapter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->LvChapers && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad arrives with KeypadModifier, so that one is let through; with
        // Ctrl, Shift or Alt the key goes on to the list.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
                case Qt::Key_Space:
                    forms::Guarded([this] { ToggleTicksClick(); });
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    forms::Guarded([this] { PreviewChapterClick(); });
                    return true;
                case Qt::Key_F2:
                    forms::Guarded([this] { EditTitleClick(); });
                    return true;
                default:
                    break;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Tells the user when the scan left nothing to split. It counts the rows, so it must run after
// ListHeadings.
void TFrmChapter::ShowScanRefusal() {
    const Verdict<ChapterFocus> verdict =
        CheckChapterScan(static_cast<std::size_t>(ui->LvChapers->topLevelItemCount()));
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal,
                    [this](ChapterFocus focus) { return Control(*ui, focus); });
    }
}

// The encoding picked in the box comes first, then the detected one, then GBK when detection gave
// nothing.
platform::Encoding TFrmChapter::NovelEncoding() const {
    if (const platform::EncodingChoice chosen = ui->CmbEncoding->Choice(); chosen.fixed) {
        return *chosen.fixed;
    }
    // ASCII reads as GBK, as every tool always read it.
    const platform::Encoding found = detected_.value_or(platform::Encoding::Gbk);
    return found == platform::Encoding::Ascii ? platform::Encoding::Gbk : found;
}

// Lists again in the new encoding. A custom rule with no pattern is left alone, since it would
// only bring up the refusal of an empty pattern.
void TFrmChapter::CmbEncodingChange() {
    ui->CmbEncoding->setToolTip(ui->CmbEncoding->currentText());
    if (chosen_ &&
        !(ui->CbRule->currentIndex() == CustomChoice && ui->TxtPattern->text().isEmpty())) {
        ListHeadings();
    }
}

// Builds the rule from the form and checks it. A refusal is shown here, so callers getting nullopt
// just stop and say no more.
std::optional<ChapterRule> TFrmChapter::ChosenRule() {
    ChapterRuleRequest request;
    request.encoding = NovelEncoding();
    switch (ui->CbRule->currentIndex()) {
        case SmartChoice:
            request.kind = ChapterRuleKind::Smart;
            break;
        case CustomChoice:
            request.kind = ChapterRuleKind::Custom;
            // Noted before the check, so a refused pattern counts as tried too: leaving the box
            // with the same text does not bring the refusal up again.
            listedPattern_ = ui->TxtPattern->text();
            request.pattern = Utf8Text(listedPattern_.toStdString());
            break;
        // The standard rule needs nothing set: the request starts out as one.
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

// The pattern box is open for the custom rule alone. Before a novel is taken there is nothing
// further to do.
void TFrmChapter::CbRuleChange() {
    const bool custom = ui->CbRule->currentIndex() == CustomChoice;
    ui->TxtPattern->setEnabled(custom);
    if (!chosen_) {
        return;
    }
    if (custom && ui->TxtPattern->text().isEmpty()) {
        // Nothing to list with until a pattern is typed.
        ui->LvChapers->clear();
        // Emptied with the rows, so that no entries are left without a row.
        list_ = {};
        ui->TxtPattern->setFocus();
        return;
    }
    ListHeadings();
}

void TFrmChapter::TxtPatternEditingFinished() {
    // Stops a pause still running, which would otherwise try the pattern a second time.
    patternPause_->stop();
    ListWithPattern(true);
}

void TFrmChapter::TxtPatternPause() {
    ListWithPattern(false);
}

// Lists with a newly typed pattern; `tell` says whether a bad one may bring up a box. Nothing
// happens if the text is the one last tried.
void TFrmChapter::ListWithPattern(bool tell) {
    if (!chosen_ || ui->CbRule->currentIndex() != CustomChoice ||
        ui->TxtPattern->text() == listedPattern_) {
        return;
    }
    // After a pause the pattern may be half typed, as "第(" is on the way to "第(.+)章". It is
    // checked quietly first, so ListHeadings, which would show the refusal, is reached only with a
    // pattern that passes.
    if (!tell) {
        ChapterRuleRequest request;
        request.encoding = NovelEncoding();
        request.kind = ChapterRuleKind::Custom;
        request.pattern = Utf8Text(ui->TxtPattern->text().toStdString());
        if (!CheckChapterRule(request).Passed()) {
            return;  // told when the typing is finished
        }
    }
    ListHeadings();
}

// Checks the request, asks for the folder, splits under a progress window and offers to open the
// folder. Leaving the folder question without an answer ends it with nothing written.
void TFrmChapter::BtnCutClick() {
    ChapterSplitRequest request;
    request.novel = novel_.path;
    request.headingCount = static_cast<std::size_t>(ui->LvChapers->topLevelItemCount());
    // An empty list under a typed pattern that does not compile: the pattern is wrong, not
    // the novel.
    if (chosen_ && *request.headingCount == 0 && ui->CbRule->currentIndex() == CustomChoice &&
        !ui->TxtPattern->text().isEmpty() && !ChosenRule()) {
        // ChosenRule has already shown what is wrong with the pattern.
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
    // The tick boxes have the last word: they are copied into the entries by row number just
    // before the split uses them.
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
    // A cancelled split ends here, before the question about opening the folder.
    if (outcome.cancelled) {
        forms::ShowCancelled(this, ChapterMessages::Cancelled, outcome);
        return;
    }
    if (Application::MessageBox(this, QString::fromUtf8(ChapterMessages::SplitQuestion),
                                MsgIcon::Information, MsgButtons::YesNo) == MsgResult::Yes) {
        TUtils::OpenFolder(folder);
    }
}

// Hands the novel and the list as it stands to the EPUB dialog. A missing novel is looked for
// first, so the user is told to choose one and not that no chapters were found.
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
    // A copy takes the ticks, so the entries of this dialog are not touched on the way to the
    // other one.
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
