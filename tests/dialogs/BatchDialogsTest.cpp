// The replace and add-text dialogs and their shared file list, driven as a user drives
// them: files chosen through the scripted user, rows selected, headers and buttons
// clicked, and what was shown and written read back.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/batch/UBatchList.h"
#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmBatchList.h"
#include "dialogs/UFrmReplace.h"
#include "forms/Application.h"
#include "forms/LinkLabel.h"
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
using test::Control;
using test::FocusName;
using test::Gbk;
using test::Q;
using test::ReadFile;

/// The rows of a list as "name|folder", in order.
QStringList Rows(QDialog& dialog) {
    // Both dialogs name their list LvFiles, so one helper serves the two.
    auto& list = Control<QTreeWidget>(dialog, "LvFiles");
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        // The folder text ends in a slash, so b.txt in /m gives "b.txt|/m/".
        rows.push_back(list.topLevelItem(i)->text(0) + "|" + list.topLevelItem(i)->text(1));
    }
    return rows;
}

// Keeps what stands before the first bar of each row, so "b.txt|/m/" gives "b.txt". A file name
// that itself holds a bar would be cut short.
QStringList Names(QDialog& dialog) {
    QStringList names;
    for (const QString& row : Rows(dialog)) {
        names.push_back(row.section('|', 0, 0));
    }
    return names;
}

// The click is handled before this returns, including any message or chooser it brings up, so
// answers have to be queued beforehand. It looks for a button, so a link label cannot be clicked
// through it.
void Click(QDialog& dialog, const char* name) {
    QTest::mouseClick(&Control<QAbstractButton>(dialog, name), Qt::LeftButton);
}

// Clicks the middle of a column's header, well away from the edges where a drag would resize it.
// With the usual widths of 150 and 300, column 0 is hit at x = 75 and column 1 at 150 + 150 = 300.
// The event goes to the viewport, the widget in which the header takes its mouse events.
void ClickHeader(QDialog& dialog, int column) {
    QHeaderView* header = Control<QTreeWidget>(dialog, "LvFiles").header();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

// The sort direction is a global that outlives every dialog, so the constructor puts it back.
// Otherwise the result of a header click would depend on which test ran before.
class BatchDialogTest : public test::ScriptedUserTest {
protected:
    BatchDialogTest() { SortAscending = false; }  // as at program start

    /// Adds `paths` through the chooser.
    void AddFiles(QDialog& dialog, const std::vector<std::string>& paths) {
        QStringList chosen;
        for (const std::string& path : paths) {
            chosen.push_back(Q(path));
        }
        // Queued first, because the click opens the chooser and takes the answer at once.
        user.ChooseFiles(chosen);
        Click(dialog, "BtnAddFiles");
    }

    // Checks the one message shown since the last call and then forgets it, so that a test can
    // call this after each step. Caption and button are the same for all messages checked here,
    // and only text and icon vary. The clearing comes last because the message may still be
    // referred to until then.
    void ExpectOnlyMessage(const char* text, MsgIcon icon = MsgIcon::Warning) {
        const auto& shown = user.OnlyMessage();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.text, QString::fromUtf8(text));
        EXPECT_EQ(shown.icon, icon);
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        user.messages.clear();
    }

    test::TempDir dir;
};

// ---------------------------------------------------------------- layout

TEST_F(BatchDialogTest, ReplaceDialogLayout) {
    TFrmReplace frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("字符替换"));
    EXPECT_EQ(frm.size(), QSize(600, 422));
    // The text is compared for labels and push buttons only. For the list and the edit boxes the
    // empty string merely fills the column.
    struct Place {
        const char* name;
        QRect geometry;
        const char* text;
    } places[] = {
        {"StaticText3", {20, 20, 220, 17}, "友情提示：文件字符替换前最好先备份。"},
        {"LvFiles", {20, 42, 475, 185}, ""},
        {"BtnAddFiles", {505, 42, 75, 25}, "添加文件"},
        {"BtnDelete", {505, 77, 75, 25}, "删除"},
        {"StaticText2", {20, 257, 52, 17}, "原字符："},
        {"TxtSource", {20, 280, 553, 21}, ""},
        {"StaticText1", {20, 316, 52, 17}, "替换为："},
        {"TxtTarget", {20, 336, 553, 21}, ""},
        {"StaticText4", {20, 384, 196, 17}, "说明：一次批量替换多个不同字符串"},
        {"BtnReplace", {419, 379, 75, 25}, "开始替换"},
        {"BtbClose", {505, 378, 75, 25}, "取消"},
        // The closing sentence reads as one: link and full stop follow the text.
        {"TxtDevelop", test::JoinedTo(Control<QLabel>(frm, "StaticText4"), {212, 384, 52, 17}),
         "需要定制"},
        {"StaticText6", test::JoinedTo(Control<QLabel>(frm, "TxtDevelop"), {261, 384, 16, 17}),
         "。"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // Without a type argument the control comes back as a plain widget, which is enough for
        // the geometry. The casts below find out which kind it is.
        QWidget& control = Control(frm, place.name);
        EXPECT_EQ(control.geometry(), place.geometry);
        QString text = QString::fromUtf8(place.text);
        if (auto* label = qobject_cast<QLabel*>(&control)) {
            EXPECT_EQ(label->text(), text);
        } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
            EXPECT_EQ(button->text(), text);
            // An auto-default button would be pressed by Enter while the user is typing in one of
            // the edit boxes, and that could start a run.
            EXPECT_FALSE(button->autoDefault());
        }
    }
    EXPECT_EQ(Control<QLineEdit>(frm, "TxtSource").maxLength(), 200);
    EXPECT_EQ(Control<QLineEdit>(frm, "TxtTarget").maxLength(), 200);
    EXPECT_EQ(Control<QLineEdit>(frm, "TxtSource").text(), QString());
    // The cast gives null for an ordinary label, so this proves that the text can be clicked as a
    // link.
    EXPECT_NE(qobject_cast<forms::LinkLabel*>(&Control(frm, "TxtDevelop")), nullptr);
    // The order is followed from the add button. The list comes after the two closing buttons, and
    // the encoding box, the regex box and the undo button come last.
    EXPECT_EQ(test::TabOrder(Control(frm, "BtnAddFiles")),
              QStringLiteral("BtnAddFiles BtnDelete TxtSource TxtTarget BtnReplace BtbClose "
                             "LvFiles CmbEncoding ChkRegex BtnUndo"));
}

TEST_F(BatchDialogTest, AddDialogLayout) {
    TFrmAdd frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("添加字符"));
    EXPECT_EQ(frm.size(), QSize(600, 502));
    // Same scheme as for the replace dialog: an empty text for the list and the memos is not
    // compared.
    struct Place {
        const char* name;
        QRect geometry;
        const char* text;
    } places[] = {
        {"StaticText3", {20, 20, 220, 17}, "友情提示：文件添加字符前最好先备份。"},
        {"LvFiles", {20, 42, 475, 185}, ""},
        {"BtnAddFiles", {505, 42, 75, 25}, "添加文件"},
        {"BtnDelete", {505, 77, 75, 25}, "删除"},
        {"StaticText2", {20, 257, 88, 17}, "文件开头字符："},
        {"Memo1", {20, 274, 559, 60}, ""},
        {"StaticText1", {20, 364, 88, 17}, "文件结尾字符："},
        {"Memo2", {20, 381, 559, 60}, ""},
        {"StaticText4", {20, 464, 208, 17}, "说明：只在文件开头和结尾添加字符。"},
        {"BtnAdd", {419, 459, 75, 25}, "开始添加"},
        {"BtbClose", {505, 458, 75, 25}, "取消"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        QWidget& control = Control(frm, place.name);
        EXPECT_EQ(control.geometry(), place.geometry);
        QString text = QString::fromUtf8(place.text);
        if (auto* label = qobject_cast<QLabel*>(&control)) {
            EXPECT_EQ(label->text(), text);
        } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
            EXPECT_EQ(button->text(), text);
        }
    }
    // The memos' settings decide what gets written, because a wrapped row becomes a line in the
    // file. Wrapping follows the widget's width, and a scroll bar would take some of that width
    // away and move the breaks.
    for (const char* name : {"Memo1", "Memo2"}) {
        SCOPED_TRACE(name);
        auto& memo = Control<QPlainTextEdit>(frm, name);
        EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_TRUE(memo.toPlainText().isEmpty());
    }
    EXPECT_EQ(test::TabOrder(Control(frm, "BtnAddFiles")),
              QStringLiteral("BtnAddFiles BtnDelete Memo1 Memo2 BtnAdd BtbClose LvFiles "
                             "CmbEncoding BtnUndo"));
}

TEST_F(BatchDialogTest, TheFocusStartsOnTheFirstControlOfTheTabOrder) {
    TFrmReplace replace;
    TFrmAdd add;
    // The casts give both elements one type, without which the loop could not deduce its list.
    for (QDialog* frm : {static_cast<QDialog*>(&replace), static_cast<QDialog*>(&add)}) {
        SCOPED_TRACE(frm->windowTitle().toStdString());
        // The dialog has to be on screen and active, since a hidden window holds no keyboard
        // focus.
        test::ShowAndWait(*frm);
        EXPECT_EQ(FocusName(), QStringLiteral("BtnAddFiles"));
        // Hidden before the next one is shown, so that the two do not compete for the focus.
        frm->hide();
    }
}

TEST_F(BatchDialogTest, FileListSettings) {
    TFrmReplace replace;
    TFrmAdd add;
    for (QDialog* frm : {static_cast<QDialog*>(&replace), static_cast<QDialog*>(&add)}) {
        SCOPED_TRACE(frm->windowTitle().toStdString());
        auto& list = Control<QTreeWidget>(*frm, "LvFiles");
        EXPECT_EQ(list.columnCount(), 2);
        EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("文件名称"));
        EXPECT_EQ(list.headerItem()->text(1), QStringLiteral("所在文件夹"));
        EXPECT_EQ(list.columnWidth(0), 150);
        EXPECT_EQ(list.columnWidth(1), 300);
        EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(list.rootIsDecorated());
        EXPECT_TRUE(list.uniformRowHeights());
        // Selected rows keep their colour when the focus moves to another control, so the user
        // still sees what the delete button will remove.
        EXPECT_EQ(list.palette().color(QPalette::Inactive, QPalette::Highlight),
                  list.palette().color(QPalette::Active, QPalette::Highlight));
        EXPECT_EQ(list.topLevelItemCount(), 0);
    }
    // Sorting belongs to the replace dialog alone. In the add dialog a click on the header must do
    // nothing, which the sorting test checks as well.
    EXPECT_TRUE(Control<QTreeWidget>(replace, "LvFiles").header()->sectionsClickable());
    EXPECT_FALSE(Control<QTreeWidget>(add, "LvFiles").header()->sectionsClickable());
}

// ---------------------------------------------------------------- the list

TEST_F(BatchDialogTest, AddingAndRemovingRows) {
    TFrmAdd frm;
    const std::string a = dir.Write("a.txt", "");
    const std::string b = dir.Write("b.txt", "");
    // The folder column ends in a slash, so the expected rows need one too.
    const QString folder = Q(dir.Path()) + "/";

    AddFiles(frm, {a, b});
    ASSERT_EQ(user.choosers.size(), 1u);
    // The request the dialog made is checked, not only its effect: several files may be picked,
    // and the filter offers text files only.
    const auto& chooser = user.choosers.front();
    EXPECT_EQ(chooser.kind, test::ShownChooser::OpenFiles);
    EXPECT_EQ(chooser.title, QStringLiteral("添加文件"));
    EXPECT_TRUE(chooser.open.multiSelect);
    EXPECT_EQ(chooser.open.initialFolder, QStringLiteral(","));
    EXPECT_EQ(chooser.open.filter, QStringLiteral("文本文档(*.txt)|*.txt"));

    // The same file again is another row; a cancelled chooser adds nothing.
    AddFiles(frm, {a});
    // Queues a cancelled chooser for the click that follows. The three rows below come from the
    // two calls that did choose files.
    user.CancelOpen();
    Click(frm, "BtnAddFiles");
    EXPECT_EQ(Rows(frm), QStringList({"a.txt|" + folder, "b.txt|" + folder, "a.txt|" + folder}));
    // The stored folder already ends in a slash and another one joins it to the name, which is why
    // the paths hold "//". The system reads that as a single separator.
    EXPECT_EQ(frm.FileList().Paths(), test::FsPaths({dir.Path() + "//a.txt", dir.Path() + "//b.txt",
                                                     dir.Path() + "//a.txt"}));

    auto& list = Control<QTreeWidget>(frm, "LvFiles");
    Click(frm, "BtnDelete");  // nothing selected
    EXPECT_EQ(list.topLevelItemCount(), 3);
    // Rows 0 and 2 are not neighbours, and removing the first shifts the other up by one. Deleting
    // by row numbers taken beforehand would hit the wrong row, and b.txt alone must be left.
    list.topLevelItem(0)->setSelected(true);
    list.topLevelItem(2)->setSelected(true);
    Click(frm, "BtnDelete");
    EXPECT_EQ(Rows(frm), QStringList({"b.txt|" + folder}));
    list.selectAll();
    Click(frm, "BtnDelete");
    EXPECT_EQ(list.topLevelItemCount(), 0);

    // A file in the root folder: the folder is "/", the path holds "//".
    AddFiles(frm, {"/a.txt"});
    // The test makes no such file, and yet it is listed: adding takes the chosen path as it is.
    EXPECT_EQ(Rows(frm), QStringList({"a.txt|/"}));
    EXPECT_EQ(frm.FileList().Paths(), test::FsPaths({"//a.txt"}));
}

TEST_F(BatchDialogTest, HeaderClicksSortAlternatelyAcrossDialogs) {
    // A click sorts in the direction the flag holds at that moment and then flips it. Starting
    // from false, the first click therefore sorts descending and leaves true, and the second sorts
    // ascending and leaves false.
    struct Case {
        const char* name;
        std::vector<const char*> files;
        int column;
        QStringList firstClick;   // descending: the first click after the start
        QStringList secondClick;  // ascending
    } cases[] = {
        {"ASCII letters fold",
         {"b.txt", "A.txt", "c.txt"},
         0,
         {"c.txt", "b.txt", "A.txt"},
         {"A.txt", "b.txt", "c.txt"}},
        {"underscore after letters",
         {"_a.txt", "b.txt"},
         0,
         {"_a.txt", "b.txt"},
         {"b.txt", "_a.txt"}},
        {"digits one by one", {"9.txt", "10.txt"}, 0, {"9.txt", "10.txt"}, {"10.txt", "9.txt"}},
        {"ideographs after ASCII",
         {"章.txt", "z.txt"},
         0,
         {"章.txt", "z.txt"},
         {"z.txt", "章.txt"}},
    };
    // The names are compared character by character. In ascending order 10.txt comes before 9.txt
    // because '1' is below '9', and the underscore comes after b, as it does when letters are
    // compared in upper case: 'B' is 0x42 and '_' is 0x5F.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from descending, whatever state the one before left behind.
        SortAscending = false;
        TFrmReplace frm;
        std::vector<std::string> paths;
        for (const char* name : c.files) {
            // Only paths are needed, as the list sorts names and the files themselves are never
            // made.
            paths.push_back(dir / name);
        }
        AddFiles(frm, paths);
        ClickHeader(frm, c.column);
        EXPECT_EQ(Names(frm), c.firstClick);
        EXPECT_TRUE(SortAscending);
        ClickHeader(frm, c.column);
        EXPECT_EQ(Names(frm), c.secondClick);
        EXPECT_FALSE(SortAscending);
    }

    // The flag outlives the dialog, is flipped by a click on an empty list, and is not
    // touched by the add-text dialog's header.
    SortAscending = false;
    {
        // The list is empty, so the only thing this click can change is the flag, which is read
        // after the dialog is gone.
        TFrmReplace first;
        ClickHeader(first, 1);
    }
    EXPECT_TRUE(SortAscending);
    TFrmAdd add;
    AddFiles(add, {dir / "b.txt", dir / "A.txt"});
    ClickHeader(add, 0);
    // The rows are still in the order of adding, and the flag checked next is still true, so the
    // click was ignored altogether.
    EXPECT_EQ(Names(add), QStringList({"b.txt", "A.txt"}));
    EXPECT_TRUE(SortAscending);
    TFrmReplace second;
    AddFiles(second, {dir / "b.txt", dir / "A.txt", dir / "c.txt"});
    // The first click in a new dialog sorts ascending here, because the flag was left true by the
    // dialog before it.
    ClickHeader(second, 0);
    EXPECT_EQ(Names(second), QStringList({"A.txt", "b.txt", "c.txt"}));
}

TEST_F(BatchDialogTest, SortingByNameIgnoresFoldersAndKeepsTheSelection) {
    TFrmReplace frm;
    // Two files share a name, and their folders are added as /z/ before /a/. If the folder settled
    // ties, sorting by name would put /a/ first.
    AddFiles(frm, {"/z/x.txt", "/a/x.txt", "/m/b.txt"});
    auto& list = Control<QTreeWidget>(frm, "LvFiles");
    list.topLevelItem(1)->setSelected(true);  // /a/x.txt
    // Makes the next click sort ascending. That click flips the flag, so the one after it sorts
    // descending.
    SortAscending = true;
    ClickHeader(frm, 0);
    // Equal names keep their order.
    EXPECT_EQ(Rows(frm), QStringList({"b.txt|/m/", "x.txt|/z/", "x.txt|/a/"}));
    // The selection belongs to the file and not to the position: /a/x.txt was selected as row 1
    // and is still the selected one as row 2.
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.selectedItems().front()->text(1), QStringLiteral("/a/"));
    ClickHeader(frm, 1);  // by folder, descending now
    EXPECT_EQ(Rows(frm), QStringList({"x.txt|/z/", "b.txt|/m/", "x.txt|/a/"}));
}

// ---------------------------------------------------------------- replace

TEST_F(BatchDialogTest, ReplaceChecksInOrder) {
    TFrmReplace frm;
    // The dialog is shown because the checks are expected to move the focus, which needs an active
    // window.
    test::ShowAndWait(frm);
    const std::string file = dir.Write("a.txt", "abc");
    auto& source = Control<QLineEdit>(frm, "TxtSource");
    auto& target = Control<QLineEdit>(frm, "TxtTarget");

    // The source is good and the list is empty, so the missing files are the only possible
    // complaint.
    source.setText("a");
    Click(frm, "BtnReplace");
    ExpectOnlyMessage("请先添加文件！");
    EXPECT_EQ(FocusName(), QStringLiteral("BtnAddFiles"));

    AddFiles(frm, {file});
    // Each case has one thing wrong and names the control that must get the focus. Three spaces
    // count as an empty source, because the text is trimmed before it is checked.
    struct Case {
        const char* name;
        QString source, target;
        const char* message;
        const char* focus;
    } cases[] = {
        {"only spaces", "   ", "x", "原字符不能为空，请重新输入！", "TxtSource"},
        {"source outside the code page", "😀", "x", "原字符含有GBK编码不能表示的字符，请重新输入！",
         "TxtSource"},
        {"target outside the code page", "a", "😀",
         "替换为的字符含有GBK编码不能表示的字符，请重新输入！", "TxtTarget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.setText(c.source);
        target.setText(c.target);
        // The focus is put on the button first. Otherwise it could still be in the right field
        // from the case before, and the check would pass without any move.
        Control(frm, "BtnReplace").setFocus();
        Click(frm, "BtnReplace");
        ExpectOnlyMessage(c.message);
        EXPECT_EQ(FocusName(), QString::fromLatin1(c.focus));
        // A refused run must not have touched the file, not even its line breaks.
        EXPECT_EQ(ReadFile(file), "abc");
    }
}

TEST_F(BatchDialogTest, ReplaceRewritesEveryListedFileThatExists) {
    TFrmReplace frm;
    // Three spellings of the word and three line ends: a line feed, a carriage return and none.
    // All three must be matched whatever their case, and each line must come out ending in CR LF.
    const std::string first = dir.Write("1.txt", "ABC\nabc\rAbc");
    const std::string twice = dir.Write("2.txt", "a");
    const std::string gone = dir.Write("gone.txt", "abc");
    const std::string none = dir.Write("3.txt", Gbk("没有\n"));
    AddFiles(frm, {first, gone, twice, none, twice});
    // Removed after it was listed, so that the run meets a row whose file no longer exists.
    std::remove(gone.c_str());
    // The spaces around both texts must be dropped: the search is for "abc" and the result holds
    // "x" without blanks.
    Control<QLineEdit>(frm, "TxtSource").setText("  abc ");
    Control<QLineEdit>(frm, "TxtTarget").setText(" x ");
    Click(frm, "BtnReplace");
    // The file gone since it was listed is not counted; 3.txt and 2.txt have nothing to replace.
    ExpectOnlyMessage("替换字符成功！\n共改写 4 个文件，其中 1 个文件有替换，共替换 3 处。");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ReadFile(first), "x\r\nx\r\nx\r\n");
    // Nothing was replaced in this file, but it was still rewritten with CR LF, which is why it
    // counts among the four.
    EXPECT_EQ(ReadFile(none), Gbk("没有\r\n"));

    // Listed twice, replaced twice: every a becomes four.
    Control<QLineEdit>(frm, "TxtSource").setText("a");
    Control<QLineEdit>(frm, "TxtTarget").setText("aa");
    Click(frm, "BtnReplace");
    // Four again, as 2.txt counts once for each of its rows. Its first pass replaces one a and the
    // second replaces the two that came of it, so 1 + 2 = 3 replacements in 2 files.
    ExpectOnlyMessage("替换字符成功！\n共改写 4 个文件，其中 2 个文件有替换，共替换 3 处。");
    EXPECT_EQ(ReadFile(twice), "aaaa\r\n");
    EXPECT_EQ(Rows(frm).size(), 5);  // the walk changes no row
    // The search text stays in its box after a run, so the user can go on from it.
    EXPECT_EQ(Control<QLineEdit>(frm, "TxtSource").text(), QStringLiteral("a"));
}

// 撤销上次修改 takes back the dialog's own tool's last run, and says how many files got their
// previous version and which were left because they changed since.
TEST_F(BatchDialogTest, TheUndoButtonTakesBackTheLastRunOfTheDialogsTool) {
    // A separate directory, so that the record of earlier runs starts empty and does not mix with
    // the files being edited.
    test::TempDir state;
    const char* before = std::getenv("XDG_STATE_HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid once the
    // variable is set again.
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
    TFrmReplace replace;
    TFrmAdd add;
    EXPECT_EQ(Control(replace, "BtnUndo").geometry(), QRect(314, 379, 95, 25));
    EXPECT_EQ(Control(add, "BtnUndo").geometry(), QRect(314, 459, 95, 25));
    EXPECT_EQ(Control<QPushButton>(replace, "BtnUndo").text(), QStringLiteral("撤销上次修改"));
    // No run has been recorded yet, and that is a piece of information, not a warning.
    Click(replace, "BtnUndo");
    ExpectOnlyMessage("没有可以撤销的修改。", MsgIcon::Information);

    const std::string first = dir.Write("1.txt", "abc\r\n");
    const std::string second = dir.Write("2.txt", "abc\r\n");
    AddFiles(replace, {first, second});
    Control<QLineEdit>(replace, "TxtSource").setText("b");
    Control<QLineEdit>(replace, "TxtTarget").setText("x");
    Click(replace, "BtnReplace");
    ExpectOnlyMessage("替换字符成功！\n共改写 2 个文件，其中 2 个文件有替换，共替换 2 处。");
    // The file now differs from what the run wrote. Undoing must leave it alone, or the later edit
    // would be lost.
    dir.Write("2.txt", "edited since\r\n");
    // The runs are kept apart by tool. If they were shared, this click would take back the
    // replacement before its own dialog could.
    Click(add, "BtnUndo");  // the add tool has no run to take back
    ExpectOnlyMessage("没有可以撤销的修改。", MsgIcon::Information);
    // 1.txt is as the run left it and gets its old text back, while 2.txt is named as left. Its
    // path appears with one separator, although the list holds it with two.
    Click(replace, "BtnUndo");
    ExpectOnlyMessage(
        ("已撤销上次修改：1 个文件已恢复原样。\n以下文件在那次修改之后又有改动，未恢复：\n" +
         second)
            .c_str());
    EXPECT_EQ(ReadFile(first), "abc\r\n");
    EXPECT_EQ(ReadFile(second), "edited since\r\n");
    // A variable that was not set is removed again and not left empty, since the two can mean
    // different things to a program.
    if (before != nullptr) {
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

TEST_F(BatchDialogTest, TheHourglassShowsUntilTheCompletionMessageIsAnswered) {
    TFrmReplace replace;
    TFrmAdd add;
    for (QDialog* frm : {static_cast<QDialog*>(&replace), static_cast<QDialog*>(&add)}) {
        // The file is written anew for the second dialog, as the first has already changed it.
        user.ChooseFiles({Q(dir.Write("f.txt", "a"))});
        Click(*frm, "BtnAddFiles");
        if (frm == &replace) {
            Control<QLineEdit>(replace, "TxtSource").setText("a");
            Click(replace, "BtnReplace");
        } else {
            Click(add, "BtnAdd");
        }
        // The cursor is back to normal once the click returns, so it cannot be examined from here
        // while the message is up. The scripted user notes it for each message, and those notes
        // are read below.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_TRUE(user.BusyAt(0));
    EXPECT_TRUE(user.BusyAt(1));
    EXPECT_EQ(
        user.messages[0].text,
        QStringLiteral("替换字符成功！\n共改写 1 个文件，其中 1 个文件有替换，共替换 1 处。"));
    // Both memos were empty, and the file is still rewritten and counted.
    EXPECT_EQ(user.messages[1].text, QStringLiteral("添加字符成功！\n共改写 1 个文件。"));
}

TEST_F(BatchDialogTest, AnErrorEndsTheRunAndReachesTheErrorReport) {
    TFrmReplace frm;
    const std::string first = dir.Write("1.txt", "a");
    const std::string readOnly = dir.Write("2.txt", "a");
    const std::string third = dir.Write("3.txt", "a");
    // Takes away the right to write, so that the run fails at the second of three files.
    // Permission bits do not hold back root, so this test needs an ordinary account.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    user.ChooseFiles({Q(first), Q(readOnly), Q(third)});
    Click(frm, "BtnAddFiles");
    Control<QLineEdit>(frm, "TxtSource").setText("a");
    Control<QLineEdit>(frm, "TxtTarget").setText("b");
    Click(frm, "BtnReplace");

    // The hourglass is gone before the error is reported.
    EXPECT_FALSE(user.BusyAt(0));
    const auto& shown = user.OnlyMessage();
    // The caption and icon differ from those of the dialog's own messages, which tells that the
    // error went through the general report.
    EXPECT_EQ(shown.caption, QStringLiteral("沐篱分割器"));
    EXPECT_EQ(shown.icon, MsgIcon::Error);
    // The list's path, "folder//name", is named with a single separator; the message
    // says which files were done and where the walk stopped.
    EXPECT_EQ(shown.text, Q("Cannot create file \"" + readOnly +
                            "\". Permission denied\n已修改完成 1 个文件（最后一个为 \"" + first +
                            "\"），\"" + readOnly + "\" 及其后的文件未作修改."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The run is not rolled back: the first file keeps its change, the second is as it was, and
    // the third was never reached.
    EXPECT_EQ(ReadFile(first), "b\r\n");
    EXPECT_EQ(ReadFile(readOnly), "a");
    EXPECT_EQ(ReadFile(third), "a");
    // The failed write must leave no helper file behind in the folder.
    EXPECT_EQ(test::ListFolder(dir.Path()), (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
}

TEST_F(BatchDialogTest, LinkAndClosing) {
    TFrmReplace frm;
    test::ShowAndWait(frm);
    // The link is a label and not a button, so the click helper cannot be used for it.
    QTest::mouseClick(&Control(frm, "TxtDevelop"), Qt::LeftButton);
    EXPECT_EQ(user.modalDialogs, std::vector<QString>{"txt::TFrmDevelop"});
    Click(frm, "BtbClose");
    EXPECT_FALSE(frm.isVisible());
    // Closing counts as a cancel, so a caller can tell it from an accepted dialog.
    EXPECT_EQ(frm.result(), QDialog::Rejected);

    // Esc clicks the cancel button of both dialogs.
    TFrmAdd add;
    // The replace dialog was closed above and is shown a second time here, so this also covers Esc
    // in a reopened dialog.
    for (QDialog* dialog : {static_cast<QDialog*>(&frm), static_cast<QDialog*>(&add)}) {
        test::ShowAndWait(*dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

// ---------------------------------------------------------------- add text

TEST_F(BatchDialogTest, AddWritesTheMemosDisplayLines) {
    // Each line of the first memo is written with CR LF before the content. The content gets CR LF
    // line ends, also after its last line. The lines of the second memo are joined by CR LF with
    // none after the last. So "T", "abc" and "E" give 1 + 2 + 3 + 2 + 1 = 9 bytes, and an empty
    // file contributes no line at all.
    struct Case {
        const char* name;
        QString memo1, memo2;
        std::string content, expected;
    } cases[] = {
        {"the nine bytes", "T", "E", "abc", "T\r\nabc\r\nE"},
        {"both memos empty, still normalised", "", "", "a\rb\n", "a\r\nb\r\n"},
        {"an empty file stays empty", "", "", "", ""},
        {"empty file, leading line", "T", "", "", "T\r\n"},
        {"one break at the end is no line", "T\n", "E\n", "x", "T\r\nx\r\nE"},
        {"two breaks at the end are one empty line", "T\n\n", "E\n\n", "x", "T\r\n\r\nx\r\nE\r\n"},
        {"Enter once", "\n", "\n", "x", "\r\nx\r\n"},
        {"trailing text after a break", "", "\nE", "x", "x\r\n\r\nE"},
        {"code-page text", "开头", "结尾", Gbk("正文"), Gbk("开头\r\n正文\r\n结尾")},
    };
    TFrmAdd frm;
    test::ShowAndWait(frm);
    const std::string file = dir / "f.txt";
    // Listed once, before the file exists. The row holds only the path, so each case can put new
    // content there and run again.
    AddFiles(frm, {file});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the content that the run before has rewritten.
        test::WriteFile(file, c.content);
        Control<QPlainTextEdit>(frm, "Memo1").setPlainText(c.memo1);
        Control<QPlainTextEdit>(frm, "Memo2").setPlainText(c.memo2);
        Click(frm, "BtnAdd");
        ExpectOnlyMessage("添加字符成功！\n共改写 1 个文件。");
        EXPECT_EQ(ReadFile(file), c.expected);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(BatchDialogTest, ALongTypedLineIsWrittenAsTheRowsItShowsAs) {
    TFrmAdd frm;
    auto& memo = Control<QPlainTextEdit>(frm, "Memo1");
    // Settles the font the style gives the memo, since the measuring below would otherwise be done
    // with another one.
    memo.ensurePolished();
    QString typed;
    const QFontMetrics metrics(memo.font());
    // The text grows until it is two and a half times as wide as the memo, so it cannot fit in
    // fewer than three rows. For a width of 559 that means at least 1397 pixels.
    while (metrics.horizontalAdvance(typed) < memo.width() * 5 / 2) {
        typed += QStringLiteral("第一章开端天下大势 ");
    }
    // Shown before the rows are read, so that the text is laid out at the width the user would
    // see.
    test::ShowAndWait(frm);
    memo.setPlainText(typed);
    const QStringList lines = TFrmAdd::MemoLines(memo);
    ASSERT_GE(lines.size(), 3);
    // Joining the rows with nothing between them must give back the typed text, so no character is
    // lost or added at a break, spaces included.
    EXPECT_EQ(lines.join(QString()), typed);
    for (const QString& line : lines) {
        // The blanks at the end of a row are not measured, since a space at a wrap may hang past
        // the edge without starting a new row.
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), memo.viewport()->width())
            << line.toStdString();
    }

    const std::string file = dir.Write("f.txt", "x");
    AddFiles(frm, {file});
    Click(frm, "BtnAdd");
    ExpectOnlyMessage("添加字符成功！\n共改写 1 个文件。");
    // The expected file is built from the rows and not from the typed line: each row ends in its
    // own CR LF, then comes the old content. The second memo is empty and adds nothing.
    std::string expected;
    for (const QString& line : lines) {
        // The conversion is dereferenced unchecked, which holds because the typed phrase consists
        // of characters GBK can express.
        expected += forms::ToAnsi(line)->Bytes() + "\r\n";
    }
    EXPECT_EQ(ReadFile(file), expected + "x\r\n");
}

TEST_F(BatchDialogTest, AddChecks) {
    TFrmAdd frm;
    test::ShowAndWait(frm);
    Click(frm, "BtnAdd");
    ExpectOnlyMessage("请先添加文件！");
    EXPECT_EQ(FocusName(), QStringLiteral("BtnAddFiles"));

    const std::string file = dir.Write("f.txt", "x");
    AddFiles(frm, {file});
    // Only the first memo is bad here, and only the second in the next step, so each message and
    // focus move can be told to belong to its own memo.
    Control<QPlainTextEdit>(frm, "Memo1").setPlainText("😀");
    Click(frm, "BtnAdd");
    ExpectOnlyMessage("文件开头字符含有GBK编码不能表示的字符，请重新输入！");
    EXPECT_EQ(FocusName(), QStringLiteral("Memo1"));
    Control<QPlainTextEdit>(frm, "Memo1").clear();
    Control<QPlainTextEdit>(frm, "Memo2").setPlainText("😀");
    Click(frm, "BtnAdd");
    ExpectOnlyMessage("文件结尾字符含有GBK编码不能表示的字符，请重新输入！");
    EXPECT_EQ(FocusName(), QStringLiteral("Memo2"));
    // None of the refused runs has written to the file.
    EXPECT_EQ(ReadFile(file), "x");

    // A file holding a NUL is left as it is, the run goes on, and the file is named at the
    // end.
    const std::string nul = dir.Write("nul.txt", std::string("a\0b", 3));
    const std::string after = dir.Write("z.txt", "z");
    Control<QPlainTextEdit>(frm, "Memo2").setPlainText("E");
    // The list now holds a good file, the one with the NUL and another good one, so it can be seen
    // that the run goes on past the middle row.
    AddFiles(frm, {nul, after});
    Click(frm, "BtnAdd");
    // Read directly, because the helper also expects the caption of the dialog's ordinary
    // messages. This one is an error naming the skipped file.
    const auto& shown = user.OnlyMessage();
    EXPECT_EQ(shown.icon, MsgIcon::Error);
    EXPECT_EQ(shown.text, Q("文件 \"" + nul + "\" 含有空字符(NUL)，为避免丢失内容未作修改."));
    EXPECT_EQ(ReadFile(file), "x\r\nE");
    EXPECT_EQ(ReadFile(nul), std::string("a\0b", 3));
    // The file after the skipped one is done too, whereas a file that cannot be written ends the
    // run on the spot.
    EXPECT_EQ(ReadFile(after), "z\r\nE");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace txt
