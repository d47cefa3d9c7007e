// The chapter dialog, driven headless: its controls, the scan, the split, the messages,
// the focus and the cursor.

#include "dialogs/UFrmChapter.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "core/chapters/UChapterCut.h"
#include "forms/Application.h"
#include "platform/files/FileServices.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;
using test::Gbk;
using test::ListFolder;
using test::ReadFile;

// Drives the chapter dialog through real widget clicks while a scripted user supplies the chooser
// and message answers. A test writes a GBK novel into a temporary folder, queues the answers,
// clicks, and then compares the recorded choosers and messages, the files written and the state of
// the dialog. Answers have to be queued before the click that uses them, because the click runs
// the whole action before it returns. The chosen path lives in the fixture and not in the dialog,
// so several dialogs in one test share it. After each test the fixture checks that no wait cursor
// is left and no queued answer is unused.
class ChapterDialogTest : public test::ScriptedUserTest {
protected:
    // Runs when the test body has returned and its local dialogs are destroyed, so a cursor left
    // behind on any way out of the test shows up here.
    void TearDown() override {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass was left up";
        EXPECT_TRUE(user.ScriptUsedUp()) << "answers left unused";
    }

    // Finds a child by its object name, push buttons being the default type. A function that
    // returns a value cannot use ASSERT, so a missing control is recorded as a failure and null is
    // still returned; a caller that must not dereference null has to check for itself.
    template <typename T = QPushButton>
    T* Control(TFrmChapter& dialog, const char* name) {
        T* control = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The lookup is by exact object name, so this string must stay spelled as the dialog spells
    // it.
    QTreeWidget* List(TFrmChapter& dialog) { return Control<QTreeWidget>(dialog, "LvChapers"); }
    // Flattens the list to "number|title" strings so that one comparison covers count, order and
    // text: the first row of novelText becomes "1|第一章 开端". The size column is left out.
    QStringList Rows(TFrmChapter& dialog) {
        QStringList rows;
        QTreeWidget* list = List(dialog);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            rows << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        }
        return rows;
    }
    // Tests that look at the focus need this, since Qt reports a focus widget only for an active
    // window. A failed ASSERT here leaves just this helper, and the calling test goes on.
    void Show(TFrmChapter& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Chooses `path` with the open button.
    void Open(TFrmChapter& dialog, const std::string& path) {
        // The answer is queued first because the chooser is asked for inside click().
        user.ChooseFiles({forms::FromPath(FsPath(path))});
        Control(dialog, "BtnAddFile")->click();
    }

    test::TempDir dir;
    // Dialogs are built on this object and write the chosen path into it, so it must outlive them;
    // as a fixture member it does.
    ChapterNovel chosen;  ///< what the main window keeps for its chapter dialogs
    // One line before the first heading, two headings, and a last line without a line break. The
    // leading line is what makes a split produce a preface file numbered 0.
    const std::string novelText = Gbk("序\r\n第一章 开端\r\n正文\r\n第二章 风云\r\n完");
};

// Pins positions, captions and tab order to exact values, so a change of layout has to be made
// here as well.
TEST_F(ChapterDialogTest, HasTheControlsOfTheDesign) {
    TFrmChapter dialog(chosen);
    EXPECT_EQ(dialog.windowTitle(), "章节分割");
    EXPECT_EQ(dialog.minimumSize(), QSize(600, 351));
    EXPECT_EQ(dialog.maximumSize(), QSize(600, 351));
    // Most rows carry fixed rectangles. The last two are computed from the label before them,
    // since where a text ends depends on the font in use.
    struct Case {
        const char* name;
        QRect geometry;
        QString text;
    } cases[] = {
        {"BtnAddFile", {505, 19, 75, 25}, "打开文件"},
        {"BtnCut", {505, 54, 75, 25}, "开始分割"},
        {"BtnCancel", {505, 89, 75, 25}, "取消"},
        {"StaticText1",
         {21, 320, 437, 17},
         "说明：章节分割只适合章节名称比较规范的小说，如\"第一章 爱恨情仇\"，特殊分割"},
        // The closing sentence reads as one: link and full stop follow the text.
        {"TxtDevelop", test::JoinedTo(*Control<QLabel>(dialog, "StaticText1"), {455, 320, 52, 17}),
         "需要定制"},
        {"StaticText6", test::JoinedTo(*Control<QLabel>(dialog, "TxtDevelop"), {504, 320, 16, 17}),
         "。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = Control<QWidget>(dialog, c.name);
        // Control() has only recorded a missing widget, so the loop has to stop here before
        // geometry() is called on null.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), c.geometry);
        // Whatever is not a push button is taken for a label, so a case of another widget type
        // would need a branch of its own.
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), c.text);
        } else {
            EXPECT_EQ(qobject_cast<QLabel*>(control)->text(), c.text);
        }
    }
    QTreeWidget* list = List(dialog);
    EXPECT_EQ(list->geometry(), QRect(20, 20, 475, 285));
    // Fatal, because the header texts below are read by column index.
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), "序号");
    EXPECT_EQ(list->headerItem()->text(1), "章节名称");
    EXPECT_EQ(list->headerItem()->text(2), "大小");
    EXPECT_EQ(list->header()->sectionSize(0), 50);
    EXPECT_EQ(list->header()->sectionSize(1), 360);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(list->rootIsDecorated());
    EXPECT_EQ(list->topLevelItemCount(), 0);

    // Tab order: the list, cancel, split, open, then the rule, its pattern, the padding,
    // the encoding and the book.
    EXPECT_EQ(
        test::TabOrder(*list),
        QStringLiteral(
            "LvChapers BtnCancel BtnCut BtnAddFile CbRule TxtPattern ChkPadNumbers CmbEncoding "
            "BtnEpub"));
}

TEST_F(ChapterDialogTest, ListsTheHeadingsOfTheChosenNovel) {
    std::string novel = dir.Write("novel.txt", novelText);
    TFrmChapter dialog(chosen);
    bool eventsHandled = false;
    bool busyWhileHandled = false;
    // Posts a probe to the event queue. Open() clicks synchronously and nothing else in the test
    // runs the event loop, so the probe can run only if the dialog handles pending events itself
    // during the scan; it then notes whether the wait cursor was up at that moment.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            eventsHandled = true;
            busyWhileHandled = QApplication::overrideCursor() != nullptr;
        },
        Qt::QueuedConnection);
    Open(dialog, novel);

    // Fatal, because the next line takes the first element.
    ASSERT_EQ(user.choosers.size(), 1u);
    const test::ShownChooser& chooser = user.choosers[0];
    EXPECT_EQ(chooser.kind, test::ShownChooser::OpenFiles);
    EXPECT_EQ(chooser.title, "选择需要分割的文件");
    EXPECT_EQ(chooser.open.initialFolder, ",");
    EXPECT_EQ(chooser.open.defaultExtension, "*.txt");
    EXPECT_EQ(chooser.open.filter, "文本文档(*.txt)|*.txt|压缩文件(*.zip)|*.zip");
    EXPECT_FALSE(chooser.open.multiSelect);

    EXPECT_EQ(chosen.path, novel);
    EXPECT_EQ(dialog.windowTitle(), "章节分割 - novel.txt");
    // The lines 序, 正文 and 完 are not headings and get no row; numbering starts at 1 here, although
    // the preface takes number 0 in the files of a split.
    EXPECT_EQ(Rows(dialog), (QStringList{"1|第一章 开端", "2|第二章 风云"}));
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(eventsHandled);
    EXPECT_TRUE(busyWhileHandled) << "pending events are handled under the hourglass";

    // A second novel replaces the list; headings are listed as found, not cleaned.
    std::string second = dir.Write("second.txt", Gbk("第9章 谁?  \r\n第十章 <终>"));
    Open(dialog, second);
    EXPECT_EQ(chosen.path, second);
    EXPECT_EQ(dialog.windowTitle(), "章节分割 - second.txt");
    EXPECT_EQ(Rows(dialog), (QStringList{"1|第9章 谁?  ", "2|第十章 <终>"}));

    // Cancelling the chooser changes nothing.
    user.CancelOpen();
    // Path, caption and rows must all still be those of the second novel.
    Control(dialog, "BtnAddFile")->click();
    EXPECT_EQ(chosen.path, second);
    EXPECT_EQ(dialog.windowTitle(), "章节分割 - second.txt");
    EXPECT_EQ(List(dialog)->topLevelItemCount(), 2);
}

TEST_F(ChapterDialogTest, ANovelWithoutHeadingsCannotBeSplit) {
    // Differs from a heading of novelText in having no space after 章, and that alone keeps the
    // line from counting as a heading.
    std::string novel = dir.Write("plain.txt", Gbk("第一章开端\r\n"));
    TFrmChapter dialog(chosen);
    Show(dialog);
    Open(dialog, novel);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(user.messages[0].text, "此小说文件不能按章节分割!");
    EXPECT_EQ(user.messages[0].icon, MsgIcon::Information);
    EXPECT_EQ(user.messages[0].buttons, MsgButtons::Ok);
    // The index is that of the recorded message: it tells whether the wait cursor was up when that
    // message was shown.
    EXPECT_FALSE(user.BusyAt(0)) << "the hourglass is gone before the message";

    // Gives the focus a known place first. click() does not move the focus by itself, so any move
    // seen below would be the dialog's doing.
    List(dialog)->setFocus();
    Control(dialog, "BtnCut")->click();
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1].text, "此小说文件不能按章节分割!");
    // The same words as after the scan, but as a warning: the scan informs, whereas the split
    // button refuses.
    EXPECT_EQ(user.messages[1].icon, MsgIcon::Warning);
    EXPECT_EQ(QApplication::focusWidget(), List(dialog)) << "the focus does not move";
    // The one chooser is the one that opened the novel.
    EXPECT_EQ(user.choosers.size(), 1u) << "no folder chooser";
}

// Tells two refusals apart: no path chosen yet, and a path known while this dialog's own list is
// empty.
TEST_F(ChapterDialogTest, SplittingBeforeChoosingANovel) {
    {
        TFrmChapter dialog(chosen);
        Show(dialog);
        List(dialog)->setFocus();
        Control(dialog, "BtnCut")->click();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "请先选择要分割的小说文件！");
        EXPECT_EQ(user.messages[0].icon, MsgIcon::Warning);
        EXPECT_EQ(user.messages[0].buttons, MsgButtons::Ok);
        // This refusal moves the focus to the button that puts the matter right, unlike the
        // refusal for a novel without headings.
        EXPECT_EQ(QApplication::focusWidget(), Control(dialog, "BtnAddFile"));
    }
    // A novel chosen in an earlier dialog outlives it; the new dialog's list is empty.
    std::string novel = dir.Write("novel.txt", novelText);
    {
        TFrmChapter dialog(chosen);
        Open(dialog, novel);
    }
    // Built on the same shared object, so it starts with a path already set but with an empty list
    // and a plain caption.
    TFrmChapter later(chosen);
    EXPECT_EQ(later.windowTitle(), "章节分割");
    EXPECT_EQ(List(later)->topLevelItemCount(), 0);
    Control(later, "BtnCut")->click();
    ASSERT_EQ(user.messages.size(), 2u);
    // Not the "choose a file first" text: the path from the earlier dialog satisfies that check,
    // and the empty list is what stops the split.
    EXPECT_EQ(user.messages[1].text, "此小说文件不能按章节分割!");
    EXPECT_EQ(user.messages[1].icon, MsgIcon::Warning);
    EXPECT_EQ(user.choosers.size(), 1u) << "no folder chooser";
}

TEST_F(ChapterDialogTest, SplitsIntoTheChosenFolderAndAsksToOpenIt) {
    std::string novel = dir.Write("novel.txt", novelText);
    TFrmChapter dialog(chosen);
    Open(dialog, novel);

    // Cancelling the folder chooser writes and shows nothing.
    user.CancelFolder();
    Control(dialog, "BtnCut")->click();
    // The first chooser opened the novel and the second asked for the folder, hence index 1 below.
    ASSERT_EQ(user.choosers.size(), 2u);
    EXPECT_EQ(user.choosers[1].kind, test::ShownChooser::Folder);
    EXPECT_EQ(user.choosers[1].title, "请选择输出目录");
    EXPECT_TRUE(user.messages.empty());

    // The same dialog splits twice, which also shows that a split leaves it ready for another. The
    // output folder is new in each round, so files of the first cannot pass for files of the
    // second.
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
        test::TempDir out;
        // The records grow over the whole test; clearing them makes index 0 mean this round's
        // question.
        user.messages.clear();
        desktop.openedFolders.clear();
        user.ChooseFolderAnswer(forms::FromPath(FsPath(out.Path())));
        user.AnswerMessage(answer);
        Control(dialog, "BtnCut")->click();

        // The line before the first heading goes to number 0, and the chapters follow as 1 and 2
        // under their titles.
        EXPECT_EQ(ListFolder(out.Path()),
                  (std::vector<std::string>{"0前言.txt", "1第一章 开端.txt", "2第二章 风云.txt"}));
        // A chapter's file holds its own heading line and runs up to the next heading, line breaks
        // included.
        EXPECT_EQ(ReadFile(out / "1第一章 开端.txt"), Gbk("第一章 开端\r\n正文\r\n"));
        const test::ShownMessage& question = user.OnlyMessage();
        EXPECT_EQ(question.caption, "提示");
        EXPECT_EQ(question.text, "恭喜，小说文件分割完成！是否要加开目录");
        EXPECT_EQ(question.icon, MsgIcon::Information);
        EXPECT_EQ(question.buttons, MsgButtons::YesNo);
        // Unlike the other messages of this dialog, the question is asked while the wait cursor is
        // still up. TearDown checks that the cursor is gone in the end.
        EXPECT_TRUE(user.BusyAt(0)) << "the hourglass returns after the question";
        EXPECT_EQ(desktop.openedFolders, answer == MsgResult::Yes
                                             ? std::vector<std::string>{out.Path()}
                                             : std::vector<std::string>{});
    }
    // The split leaves the dialog as it was, and reads the novel as it is now.
    EXPECT_EQ(chosen.path, novel);
    EXPECT_EQ(List(dialog)->topLevelItemCount(), 2);
    // Rewrites the novel behind the dialog's back. It now begins with a heading, so there is no
    // preface and the only chapter gets number 0.
    test::WriteFile(novel, Gbk("第五章 新\r\n"));
    test::TempDir later;
    user.ChooseFolderAnswer(forms::FromPath(FsPath(later.Path())));
    user.AnswerMessage(MsgResult::No);
    Control(dialog, "BtnCut")->click();
    EXPECT_EQ(ListFolder(later.Path()), std::vector<std::string>{"0第五章 新.txt"});
    // Still the two rows of the first scan: the list lets the split start, but the files are made
    // from a fresh read, and the list is not refreshed.
    EXPECT_EQ(List(dialog)->topLevelItemCount(), 2);
}

TEST_F(ChapterDialogTest, ANovelThatCannotBeOpenedReachesTheErrorReport) {
    std::string novel = dir.Write("held.txt", novelText);
    // The holder only reads and lets others read, yet that is expected to make the dialog's open
    // fail. It has to stay alive until the novel has been chosen.
    platform::File holder =
        platform::File::Open(FsPath(novel), platform::Access::Read, platform::Share::Read);
    // Without the hold the dialog would open the novel and the test would prove nothing.
    ASSERT_TRUE(holder);
    TFrmChapter dialog(chosen);
    Open(dialog, novel);

    const test::ShownMessage& report = user.OnlyMessage();
    // The caption tells an error report from the dialog's own messages, which use 提示.
    EXPECT_EQ(report.caption, "沐篱分割器");
    EXPECT_EQ(report.icon, MsgIcon::Error);
    // Only the start and the final full stop are pinned; the reason in between comes from the
    // failure itself.
    EXPECT_TRUE(
        report.text.startsWith(QString::fromStdString("Cannot open file \"" + novel + "\". ")))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.endsWith(".")) << report.text.toStdString();
    EXPECT_FALSE(user.BusyAt(0)) << "the hourglass is gone before the report";
    // Path and caption are already set when the read fails and are not rolled back; only the list
    // stays empty.
    EXPECT_EQ(chosen.path, novel);
    EXPECT_EQ(dialog.windowTitle(), "章节分割 - held.txt");
    EXPECT_EQ(List(dialog)->topLevelItemCount(), 0);
}

TEST_F(ChapterDialogTest, SplitErrorsReachTheErrorReport) {
    std::string novel = dir.Write("novel.txt", novelText);
    // A path that is never created, so the first file of the split cannot be written.
    std::string missing = dir / "gone";
    struct Case {
        const char* name;
        std::string folder;
        std::string report;
    } cases[] = {
        {"folder gone", missing,
         "Cannot create file \"" + missing + "/0前言.txt\". No such file or directory."},
        {"would write over the novel", dir.Path(), "章节文件与小说文件同名，不能覆盖小说文件!"},
    };
    // The second case: the novel under the name of its own second chapter.
    std::string inPlace = dir.Write("1第一章 开端.txt", novelText);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        TFrmChapter dialog(chosen);
        // The folder of the case also decides which novel is opened.
        Open(dialog, c.folder == missing ? novel : inPlace);
        // No message answer is queued: a failed split must not get as far as the question about
        // opening the folder.
        user.ChooseFolderAnswer(forms::FromPath(FsPath(c.folder)));
        Control(dialog, "BtnCut")->click();

        const test::ShownMessage& report = user.OnlyMessage();
        EXPECT_EQ(report.caption, "沐篱分割器");
        EXPECT_EQ(report.icon, MsgIcon::Error);
        EXPECT_EQ(report.text, QString::fromStdString(c.report));
        EXPECT_FALSE(user.BusyAt(0)) << "the hourglass is gone before the report";
        EXPECT_TRUE(desktop.openedFolders.empty());
    }
    EXPECT_EQ(ReadFile(inPlace), novelText);
    // The preface would be written before the clashing chapter, so its absence shows that the
    // clash is found before any file is written.
    EXPECT_FALSE(platform::FileExists(FsPath(dir / "0前言.txt")));
}

TEST_F(ChapterDialogTest, TheLinkOpensTheNoticeAndCancelCloses) {
    TFrmChapter dialog(chosen);
    Show(dialog);
    QTest::mouseClick(Control<QLabel>(dialog, "TxtDevelop"), Qt::LeftButton);
    // The scripted user records modal dialogs by class name.
    EXPECT_EQ(user.modalDialogs, std::vector<QString>{"txt::TFrmDevelop"});

    Control(dialog, "BtnCancel")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    Show(dialog);
    // Escape goes to the list and not to the dialog, so the list must let the key pass up to its
    // parent.
    QTest::keyClick(List(dialog), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace txt
