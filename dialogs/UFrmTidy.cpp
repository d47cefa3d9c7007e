/*
 * Runs the text tidying from its dialog and lets the user edit the line rules it applies. Both the
 * preview and the rewrite go through Preview, which checks the request, settles the encodings,
 * makes a dry run and fills the two panes; the rewrite then reuses the files and encodings it
 * hands back. The rules editor and the tidy dialog share no object: they meet in the rules file,
 * which the editor writes and Options reads when the rules step is ticked. A rules text must parse
 * and compile before it is saved or exported.
 */
#include "dialogs/UFrmTidy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <algorithm>
#include <variant>

#include "core/batch/BatchMessages.h"
#include "core/batch/EncodedEdit.h"
#include "core/batch/UBatchRequest.h"
#include "core/tidy/TidyMessages.h"
#include "core/tidy/UTidy.h"
#include "dialogs/ShowRefusal.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/UndoButton.h"
#include "dialogs/ui_UFrmTidy.h"
#include "forms/Application.h"
#include "forms/Choosers.h"
#include "forms/DialogLook.h"
#include "forms/EncodingBox.h"
#include "forms/ProgressWindow.h"
#include "forms/ReadingChooser.h"
#include "forms/User.h"
#include "forms/Wiring.h"

namespace txt {

using forms::Application;
using forms::MsgIcon;

namespace {

// The changes a preview shows, over every file.
constexpr std::size_t ShownChanges = 20;

// Holds the path set by SetRulesFile in a function-local static, so it is shared by both dialogs
// and lasts as long as the program. An empty path means that none is set.
QString& RulesFileOverride() {
    static QString path;
    return path;
}

// Lists the steps that changed something, in the fixed order of the table, and leaves out those
// with a zero count. With rules 3, blank 2 and the rest 0, the result is two parts, "<rules step>
// 3" and "<blank step> 2", joined by a full-width comma. When all are zero the text is
// NothingToChange.
QString CountsText(const TidyCounts& counts) {
    const std::pair<const char*, std::size_t> steps[] = {
        {TidyMessages::StepRules, counts.rules},   {TidyMessages::StepWidth, counts.width},
        {TidyMessages::StepJoin, counts.join},     {TidyMessages::StepHeadings, counts.headings},
        {TidyMessages::StepIndent, counts.indent}, {TidyMessages::StepBlank, counts.blank}};
    QStringList parts;
    for (const auto& [name, count] : steps) {
        if (count != 0) {
            parts.push_back(QString::fromUtf8(name) + QStringLiteral(" %1").arg(count));
        }
    }
    return parts.isEmpty() ? QString::fromUtf8(TidyMessages::NothingToChange)
                           : parts.join(QStringLiteral("，"));
}

// The rules of a rules file's text, or a message naming its fault.
std::variant<std::vector<LineRule>, std::string> RulesOf(const QString& text) {
    try {
        std::vector<LineRule> rules = ReadLineRules(text.toUtf8().toStdString());
        // Built only to find faults that parsing lets through, such as a pattern that does not
        // compile; the compiled form is dropped and the plain rules are returned.
        CompiledRules compiled(rules);
        return rules;
    } catch (const LineRuleError& error) {
        return std::string(error.what());
    }
}

// Writes through QSaveFile, which fills a temporary file and puts it in place of the target at
// commit. A failure before that leaves the previous file as it was. The result is false when the
// file cannot be opened or committed.
bool WriteText(const QString& path, const QString& text) {
    // The configuration folder may not exist before the first save. A failure here is not tested,
    // since opening the file then fails and is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text.toUtf8());
    return file.commit();
}

const char* const RulesFilter = "规则文件(*.json)|*.json";

}  // namespace

TFrmTidy::TFrmTidy(QWidget* parent) : QDialog(parent), ui(new Ui::TFrmTidy) {
    // Creates the widgets that the rest of the constructor dereferences, so it has to come first.
    ui->setupUi(this);
    list_ = new TFrmBatchList(*this, *ui->LvFiles, *ui->BtnAddFiles, *ui->BtnDelete,
                              TFrmBatchList::HeaderClick::Sorts);
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *ui->BtbClose);
    forms::Connect(ui->BtnPreview, &QPushButton::clicked, this, &TFrmTidy::BtnPreviewClick);
    forms::Connect(ui->BtnTidy, &QPushButton::clicked, this, &TFrmTidy::BtnTidyClick);
    // In the free room of the bottom row, left of 预览.
    MakeUndoButton(*this, "tidy", QRect(228, 553, 95, 25));
    forms::Connect(ui->BtnRules, &QPushButton::clicked, this, &TFrmTidy::BtnRulesClick);
    forms::Connect(ui->BtbClose, &QPushButton::clicked, this, &TFrmTidy::BtbCloseClick);
    // The two panes scroll together, so that each change stands beside what it became.
    for (auto [from, to] :
         {std::pair{ui->TxtBefore, ui->TxtAfter}, {ui->TxtAfter, ui->TxtBefore}}) {
        // The connection runs both ways without looping: setValue emits valueChanged only when the
        // value differs, so the echo from the second bar stops at the first.
        connect(from->verticalScrollBar(), &QScrollBar::valueChanged, to->verticalScrollBar(),
                &QScrollBar::setValue);
    }
}

// Defined here, where Ui::TFrmTidy is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFrmTidy::~TFrmTidy() = default;

void TFrmTidy::SetRulesFile(const QString& path) {
    RulesFileOverride() = path;
}

QString TFrmTidy::RulesFile() {
    if (!RulesFileOverride().isEmpty()) {
        return RulesFileOverride();
    }
    // An unset variable and an empty one are treated alike: both lead to .config in the home
    // folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) {
        config = QDir::homePath() + QStringLiteral("/.config");
    }
    return config + QStringLiteral("/txtsplitter/tidy-rules.json");
}

// A file that opens but holds faulty rules also gives the default list, with no message. The
// faults are told by the editor, through CheckedRules.
std::vector<LineRule> TFrmTidy::KeptRules() {
    QFile file(RulesFile());
    if (file.open(QIODevice::ReadOnly)) {
        auto rules = RulesOf(QString::fromUtf8(file.readAll()));
        if (auto* list = std::get_if<std::vector<LineRule>>(&rules)) {
            return *list;
        }
    }
    return DefaultLineRules();
}

TidyOptions TFrmTidy::Options() const {
    TidyOptions options;
    options.join = ui->ChkJoin->isChecked();
    options.headings = ui->ChkHeadings->isChecked();
    options.width = ui->ChkWidth->isChecked();
    options.indent = ui->ChkIndent->isChecked();
    // Indexed by the row of CmbIndent: row 0 gives 2, row 1 gives 1, row 2 gives 4, and rows 3 and
    // 4 give 0. With no row chosen currentIndex is -1, which is raised to 0 and so gives 2. The
    // order must match the rows of the list.
    static constexpr std::size_t Widths[] = {2, 1, 4, 0, 0};
    const int indent = std::max(0, ui->CmbIndent->currentIndex());
    options.indentWidth = Widths[std::min(indent, 4)];
    // Rows 3 and 4 both have width 0; this flag is what tells them apart.
    options.indentKeep = indent == 4;
    options.blank = ui->ChkBlank->isChecked();
    // Also tied to the row order of its list. The clamp turns -1, no choice, into row 0 and so
    // into One.
    static constexpr BlankLines Modes[] = {BlankLines::One, BlankLines::None, BlankLines::Keep};
    options.blankLines = Modes[std::clamp(ui->CmbBlank->currentIndex(), 0, 2)];
    options.rules = ui->ChkRules->isChecked();
    // The rules file is read only when the step is ticked, and afresh on each call, so an edit
    // made in the rules editor counts from the next run.
    if (options.rules) {
        options.ruleList = KeptRules();
    }
    return options;
}

// Goes through the stages in order: check, readings, dry run, display. Leaving early at any of
// them returns false and leaves files and encodings untouched, so callers may use those two only
// after true. Files the dry run refused do not make it false; they are in outcome.refusals for the
// caller to deal with.
bool TFrmTidy::Preview(std::vector<FsPath>& files, std::vector<platform::Encoding>& encodings,
                       TidyOutcome& outcome) {
    TidyRequest request;
    request.files = list_->Paths();
    request.options = Options();
    request.encoding = ui->CmbEncoding->Choice();
    const Verdict<TidyFocus, TidyAccepted> verdict = CheckTidyRequest(request);
    if (!verdict.Passed()) {
        ShowRefusal(this, *verdict.refusal, [this](TidyFocus focus) -> QWidget* {
            switch (focus) {
                case TidyFocus::BtnAddFiles:
                    return &list_->BtnAddFiles();
                // A refusal about the steps as a whole has no single widget, so ChkJoin stands for
                // the group.
                case TidyFocus::Steps:
                    return ui->ChkJoin;
                case TidyFocus::Rules:
                    return ui->BtnRules;
                case TidyFocus::Unchanged:
                    break;
            }
            return nullptr;
        });
        return false;
    }
    const std::vector<UnsureReading>& unsure = verdict.accepted.unsure;
    const std::optional<std::vector<PickedReading>> picked = forms::AskReadings(this, unsure);
    if (!picked) {
        return false;
    }
    BatchFiles batch = FilesToRewrite(request.files, verdict.accepted.encodings, unsure, *picked);
    // Nothing is left to tidy when the user chose to skip every file, so there is no run and no
    // message.
    if (batch.files.empty()) {
        return false;
    }
    const Tidier tidier(request.options);
    forms::BusyCursor busy;
    const forms::WorkOutcome work = forms::RunWithProgress(this, [&](Progress& progress) {
        // The false makes this a dry run that writes nothing; BtnTidyClick passes true. The last
        // argument limits the changes kept for display.
        TidyFiles(batch.files, batch.encodings, tidier, false, outcome, &progress, ShownChanges);
    });
    if (work.cancelled) {
        return false;
    }
    ShowPreview(outcome);
    // Moved out only now, because the run above still worked on them through references.
    files = std::move(batch.files);
    encodings = std::move(batch.encodings);
    return true;
}

// The label takes its counts from the totals of the whole run, while the panes show only the
// changes recorded in each file's list.
void TFrmTidy::ShowPreview(const TidyOutcome& outcome) {
    ui->LblCounts->setText(QStringLiteral("共 %1 个文件：").arg(outcome.files.size()) +
                           CountsText(outcome.total));
    // Each change as a block in both panes, the shorter side padded so that they stand
    // side by side.
    QStringList before;
    QStringList after;
    std::size_t shown = 0;
    for (const TidiedFile& file : outcome.files) {
        // In the order of the file's lines, whichever step made them.
        std::vector<TidyChange> changes = file.changes;
        // The steps record their changes separately, so they are put in line order here. A stable
        // sort keeps changes of the same line in the order they were recorded. It works on a copy,
        // as outcome is const.
        std::stable_sort(changes.begin(), changes.end(),
                         [](const TidyChange& a, const TidyChange& b) { return a.line < b.line; });
        for (const TidyChange& change : changes) {
            if (shown++ == ShownChanges) {
                break;
            }
            const QString head = QStringLiteral("【%1 第%2行 %3】")
                                     .arg(QFileInfo(forms::FromPath(file.path)).fileName())
                                     .arg(change.line)
                                     .arg(QString::fromUtf8(change.step));
            QStringList left = QString::fromStdString(change.before).split(QLatin1Char('\n'));
            // An empty result means the text was removed; a marker is shown, as a blank line would
            // look like a change to an empty line.
            QStringList right = change.after.empty()
                                    ? QStringList{QStringLiteral("（删除）")}
                                    : QString::fromStdString(change.after).split(QLatin1Char('\n'));
            // Both sides must end with the same number of lines, or every later block would be out
            // of step. If three lines were joined into one, left has 3 and right has 1, so right
            // gets two empty lines. Only one of the two loops can run for a given change.
            while (left.size() < right.size()) {
                left.push_back(QString());
            }
            while (right.size() < left.size()) {
                right.push_back(QString());
            }
            before.push_back(head);
            after.push_back(head);
            before += left;
            after += right;
        }
    }
    ui->TxtBefore->setPlainText(before.join(QLatin1Char('\n')));
    ui->TxtAfter->setPlainText(after.join(QLatin1Char('\n')));
}

// The vectors are needed only to call Preview and are dropped. Refusals are shown after the panes
// are filled, and only when the dry run finished.
void TFrmTidy::BtnPreviewClick() {
    std::vector<FsPath> files;
    std::vector<platform::Encoding> encodings;
    TidyOutcome outcome;
    if (Preview(files, encodings, outcome) && !outcome.refusals.empty()) {
        ShowEditRefusals(this, outcome.refusals);
    }
}

// Preview always comes first: it supplies the counts for the question and the chosen encodings, so
// the user is not asked for the readings a second time.
void TFrmTidy::BtnTidyClick() {
    std::vector<FsPath> files;
    std::vector<platform::Encoding> encodings;
    TidyOutcome preview;
    if (!Preview(files, encodings, preview)) {
        return;
    }
    if (preview.total.Total() == 0) {
        Application::MessageBox(this, QString::fromUtf8(TidyMessages::NothingToChange),
                                MsgIcon::Information);
        return;
    }
    const QString question = QStringLiteral("将整理 %1 个文件（%2）。是否开始整理？")
                                 .arg(preview.files.size())
                                 .arg(CountsText(preview.total));
    if (Application::MessageBox(this, question, MsgIcon::Information, forms::MsgButtons::YesNo) !=
        forms::MsgResult::Yes) {
        return;
    }
    // The Tidier of the dry run was local to Preview, so another is built from the same controls.
    const Tidier tidier(Options());
    TidyOutcome outcome;
    forms::BusyCursor busy;
    const forms::WorkOutcome work = forms::RunWithProgress(this, [&](Progress& progress) {
        // The limit is 0 because this run's changes are not displayed; only its totals, refusals
        // and warnings are used.
        TidyFiles(files, encodings, tidier, true, outcome, &progress, 0);
    });
    if (work.cancelled) {
        forms::ShowCancelled(this, TidyMessages::Cancelled, work);
        return;
    }
    // Unlike a cancelled run, refusals do not end the method: the other files may have been
    // rewritten, so the closing message with the counts of this run still follows.
    if (!outcome.refusals.empty()) {
        ShowEditRefusals(this, outcome.refusals);
    }
    const std::string done =
        std::string(TidyMessages::Done) + CountsText(outcome.total).toStdString();
    Application::MessageBox(this,
                            QString::fromStdString(CompletionNote(done.c_str(), outcome.warnings)),
                            outcome.warnings.empty() ? MsgIcon::Information : MsgIcon::Warning);
}

// The result of the editor is not needed, since accepted rules reach this dialog through the rules
// file.
void TFrmTidy::BtnRulesClick() {
    TFrmTidyRules editor(this);
    forms::User::Current().ShowModal(editor);
}

void TFrmTidy::BtbCloseClick() {
    reject();
}

// ---- the rules editor ----

TFrmTidyRules::TFrmTidyRules(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TFrmTidyRules"));
    setWindowTitle(QStringLiteral("整理规则"));
    resize(560, 420);
    auto* hint = new QLabel(
        QStringLiteral("每条规则：find 查找的文字或正则表达式，regex 是否正则，action 为 delete"
                       "（删除所在行）或 rewrite（替换为 with，可用 $1 引用分组）。"),
        this);
    hint->setObjectName(QStringLiteral("LblHint"));
    hint->setWordWrap(true);
    hint->setGeometry(20, 12, 520, 34);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("TxtRules"));
    text_->setGeometry(20, 50, 520, 315);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFile file(TFrmTidy::RulesFile());
    // The file's text is shown as it stands, without a check, so that faulty rules can be mended
    // here. Without a readable file the editor starts from the default list written as JSON.
    text_->setPlainText(file.open(QIODevice::ReadOnly)
                            ? QString::fromUtf8(file.readAll())
                            : QString::fromStdString(WriteLineRules(DefaultLineRules())));
    // One row of the button table. A null click marks the cancel button, and exactly one row must
    // have it, as cancel is dereferenced after the loop. The last button ends at 465 + 75 = 540,
    // level with the right edge of the text at 20 + 520.
    struct Button {
        const char* name;
        const char* caption;
        int x;
        void (TFrmTidyRules::*click)();
    };
    QPushButton* cancel = nullptr;
    for (const Button& b : {Button{"BtnImport", "导入…", 20, &TFrmTidyRules::BtnImportClick},
                            Button{"BtnExport", "导出…", 105, &TFrmTidyRules::BtnExportClick},
                            Button{"BtnDefault", "恢复默认", 190, &TFrmTidyRules::BtnDefaultClick},
                            Button{"BtnOk", "确定", 380, &TFrmTidyRules::BtnOkClick},
                            Button{"BtnCancel", "取消", 465, nullptr}}) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setGeometry(b.x, 378, 75, 25);
        button->setAutoDefault(false);
        if (b.click != nullptr) {
            forms::Connect(button, &QPushButton::clicked, this, b.click);
        } else {
            cancel = button;
            forms::Connect(button, &QPushButton::clicked, static_cast<QDialog*>(this),
                           &QDialog::reject);
        }
    }
    forms::ApplyDialogLook(*this);
    forms::SetCancelButton(*this, *cancel);
}

// Checks the text as it is now in the editor. On a fault the focus returns to the text, so callers
// just stop.
std::optional<std::vector<LineRule>> TFrmTidyRules::CheckedRules() {
    auto rules = RulesOf(text_->toPlainText());
    if (auto* message = std::get_if<std::string>(&rules)) {
        Application::MessageBox(this, QString::fromStdString(*message), MsgIcon::Warning);
        text_->setFocus();
        return std::nullopt;
    }
    return std::get<std::vector<LineRule>>(rules);
}

void TFrmTidyRules::BtnOkClick() {
    if (!CheckedRules()) {
        return;
    }
    // Saves the text as typed, not the parsed rules written out again, so the user's own layout is
    // kept. If saving fails the dialog stays open and the text is not lost.
    if (!WriteText(TFrmTidy::RulesFile(), text_->toPlainText())) {
        Application::MessageBox(this,
                                QStringLiteral("无法保存规则文件“%1”。").arg(TFrmTidy::RulesFile()),
                                MsgIcon::Warning);
        return;
    }
    accept();
}

void TFrmTidyRules::BtnImportClick() {
    forms::OpenFileChooser chooser;
    chooser.title = QStringLiteral("导入规则");
    chooser.defaultExtension = QStringLiteral("*.json");
    chooser.filter = QString::fromUtf8(RulesFilter);
    const std::optional<QStringList> chosen = forms::ChooseFilesToOpen(this, chooser);
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    QFile file(chosen->front());
    if (!file.open(QIODevice::ReadOnly)) {
        Application::MessageBox(this, QStringLiteral("无法读取规则文件“%1”。").arg(chosen->front()),
                                MsgIcon::Warning);
        return;
    }
    // The text is replaced before it is checked, so a faulty import stays in the editor to be
    // corrected. The kept rules file does not change until BtnOkClick.
    text_->setPlainText(QString::fromUtf8(file.readAll()));
    CheckedRules();  // its faults told at once
}

// Writes only to the chosen target; exporting does not keep the rules for the tidy tool.
void TFrmTidyRules::BtnExportClick() {
    if (!CheckedRules()) {
        return;
    }
    forms::SaveFileChooser chooser;
    chooser.title = QStringLiteral("导出规则");
    chooser.defaultExtension = QStringLiteral("*.json");
    chooser.filter = QString::fromUtf8(RulesFilter);
    const std::optional<QString> target = forms::ChooseFileToSave(this, chooser);
    if (target && !WriteText(*target, text_->toPlainText())) {
        Application::MessageBox(this, QStringLiteral("无法保存规则文件“%1”。").arg(*target),
                                MsgIcon::Warning);
    }
}

// Changes the editor's text alone, so cancelling afterwards still leaves the kept rules as they
// were.
void TFrmTidyRules::BtnDefaultClick() {
    text_->setPlainText(QString::fromStdString(WriteLineRules(DefaultLineRules())));
}

}  // namespace txt
