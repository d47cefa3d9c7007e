// Files dropped onto the dialogs' boxes and lists, and the folders the choosers open in.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/batch/UBatchList.h"
#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmChapter.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmReplace.h"
#include "forms/Choosers.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgIcon;
using test::Control;
using test::Q;
using test::ShownChooser;

// Feeds files to the dialogs by drop and by chooser and checks that both ways end in the same
// state, then follows the folder in which each tool's next chooser opens. The fixture lays out a
// small tree of text files, other files and nested folders that the tests share by name. Dropping
// goes straight to a control, while choosing means queueing an answer on the scripted user and
// clicking the button that opens the chooser. The scripted user records every chooser with its
// starting folder, so a test reads the last record after the click. Remembered folders outlive a
// dialog, so the order of steps in those tests matters.
void Click(QWidget& dialog, const char* name) {
    QTest::mouseClick(&Control<QAbstractButton>(dialog, name), Qt::LeftButton);
}

// Drops `paths` onto `target` as a file manager does: the drag enters, then the drop.
void Drop(QWidget& target, const QStringList& paths) {
    EXPECT_TRUE(test::DropFiles(target, paths));
}

// Reads the first column of the top-level rows in display order, which is how the tests see both
// what was taken and in what sequence.
QStringList Rows(QWidget& dialog, const char* list) {
    auto& tree = Control<QTreeWidget>(dialog, list);
    QStringList rows;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        rows.push_back(tree.topLevelItem(i)->text(0));
    }
    return rows;
}

class DropsAndFoldersTest : public test::ScriptedUserTest {
protected:
    // The test framework builds a new fixture for each test, so the sort setting and the tree are
    // the same at every start, whatever a previous test changed.
    DropsAndFoldersTest() {
        SortAscending = false;
        dir.Write("a.txt", "a\r\n");
        // The upper-case extension is for the checks that the *.txt filter ignores case.
        dir.Write("B.TXT", "b\r\n");
        dir.Write("novel.txt", test::Gbk("第一章 开端\r\n甲\r\n"));
        dir.Write("notes.doc", "x");
        // Creates books and deeper in one call; both must exist before the files below are written
        // into them.
        std::filesystem::create_directories(dir / "books/deeper");
        // 2.txt is written before 1.txt, so a list sorted by name differs from one in order of
        // creation.
        dir.Write("books/2.txt", "2\r\n");
        dir.Write("books/1.txt", "1\r\n");
        dir.Write("books/cover.jpg", "j");
        // One level further down than a dropped books reaches: the expected lists below hold 1.txt
        // and 2.txt but not 3.txt.
        dir.Write("books/deeper/3.txt", "3\r\n");
    }

    QString At(const char* name) const { return Q(dir / name); }

    test::TempDir dir;
};

TEST_F(DropsAndFoldersTest, DroppedFilesAreTakenAsIfChosen) {
    // The start of the warning; a case appends the names it expects, without their folders.
    const QString notText = QStringLiteral("以下文件不是文本文档(*.txt)，未添加：");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* target;
        QStringList dropped;
        std::function<QString(QDialog&)> taken;  // what the dialog took, as one text
        QString expected;
        QString message;  // "" for none
    };
    // Builds a reader for one text box. The name is captured by value because the returned
    // function runs after this call has ended.
    auto box = [](const char* name) {
        return [name](QDialog& dialog) { return Control<QLineEdit>(dialog, name).text(); };
    };
    // The same for a list, its rows joined by spaces so that one comparison covers both names and
    // order.
    auto rows = [](const char* list) {
        return [list](QDialog& dialog) { return Rows(dialog, list).join(QLatin1Char(' ')); };
    };
    auto cut = [] { return std::make_unique<TFrmCut>(); };
    // Two rules show up across the cases. A file dropped by itself that is no text file is named
    // in the warning, as notes.doc is, while cover.jpg inside the dropped books is passed over
    // without a word. A box takes the first text file and ignores further ones silently, and it
    // warns about a folder, which a list would open up instead.
    const std::vector<Case> cases = {
        {"the split box takes the first",
         cut,
         "TxtFilePath",
         {At("a.txt"), At("B.TXT")},
         box("TxtFilePath"),
         At("a.txt"),
         ""},
        {"the filter's letters in any case",
         cut,
         "TxtFilePath",
         {At("B.TXT")},
         box("TxtFilePath"),
         At("B.TXT"),
         ""},
        {"what the chooser would not show is named",
         cut,
         "TxtFilePath",
         {At("notes.doc"), At("a.txt")},
         box("TxtFilePath"),
         At("a.txt"),
         notText + QStringLiteral("notes.doc")},
        {"a folder is no file for a box",
         cut,
         "TxtFilePath",
         {At("books")},
         box("TxtFilePath"),
         "",
         notText + QStringLiteral("books")},
        {"the conversion box",
         [] { return std::make_unique<TFrmConvert>(); },
         "TxtFile",
         {At("B.TXT")},
         box("TxtFile"),
         At("B.TXT"),
         ""},
        {"the merge list takes all in the order dropped, a folder's text files by name",
         [] { return std::make_unique<TFrmMerge>(); },
         "LvFiles",
         {At("B.TXT"), At("notes.doc"), At("a.txt"), At("books")},
         rows("LvFiles"),
         QStringLiteral("B.TXT a.txt 1.txt 2.txt"),
         notText + QStringLiteral("notes.doc")},
        {"the batch list takes a folder's text files",
         [] { return std::make_unique<TFrmReplace>(); },
         "LvFiles",
         {At("a.txt"), At("books")},
         rows("LvFiles"),
         QStringLiteral("a.txt 1.txt 2.txt"),
         ""},
        {"the add-text list likewise, and names the rest",
         [] { return std::make_unique<TFrmAdd>(); },
         "LvFiles",
         {At("books"), At("notes.doc")},
         rows("LvFiles"),
         QStringLiteral("1.txt 2.txt"),
         notText + QStringLiteral("notes.doc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        Drop(Control<QWidget>(*dialog, c.target), c.dropped);
        EXPECT_EQ(c.taken(*dialog), c.expected);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(user.messages.empty());
        } else {
            // The size is asserted before front() is read, since front() on an empty list is
            // undefined.
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_EQ(user.messages.front().text, c.message);
            EXPECT_EQ(user.messages.front().icon, MsgIcon::Warning);
        }
        // The scripted user is shared by the cases, so a message left here would break the next
        // case's check for silence.
        user.messages.clear();
    }
}

// What a dialog shows of the files it took: its boxes, caption and rows, whole.
QStringList Shown(QDialog& dialog) {
    QStringList shown{dialog.windowTitle()};
    // findChildren searches the whole widget tree, so boxes nested in groups are included; the
    // object name in front tells equal texts in different boxes apart.
    for (const QLineEdit* box : dialog.findChildren<QLineEdit*>()) {
        shown.push_back(box->objectName() + "=" + box->text());
    }
    for (const QTreeWidget* list : dialog.findChildren<QTreeWidget*>()) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            QStringList fields;
            for (int column = 0; column < row->columnCount(); ++column) {
                fields.push_back(row->text(column));
            }
            // Adds the data stored behind the row under UserRole, so two rows that look alike but
            // carry different data still differ.
            fields.push_back(row->data(0, Qt::UserRole).toString());
            shown.push_back(list->objectName() + ":" + fields.join(QLatin1Char('|')));
        }
    }
    return shown;
}

TEST_F(DropsAndFoldersTest, ADropLeavesEachDialogAsTheChooserLeavesIt) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* target;
        const char* chooserButton;
        // Decides how many files the chooser is given; the drop gets the full list in either case.
        bool takesAll;  // a list, or a box that takes the first
    };
    const Case cases[] = {
        {"split", [] { return std::make_unique<TFrmCut>(); }, "TxtFilePath", "BtnAddFile", false},
        {"chapters", [] { return std::make_unique<TFrmChapter>(); }, "LvChapers", "BtnAddFile",
         false},
        {"merge", [] { return std::make_unique<TFrmMerge>(); }, "LvFiles", "BtnAdd", true},
        {"convert", [] { return std::make_unique<TFrmConvert>(); }, "TxtFile", "BtnAdd", false},
        {"replace", [] { return std::make_unique<TFrmReplace>(); }, "LvFiles", "BtnAddFiles", true},
        {"add", [] { return std::make_unique<TFrmAdd>(); }, "LvFiles", "BtnAddFiles", true},
    };
    // novel.txt comes twice, so a list has to treat a repeated file the same way whether it was
    // dropped or chosen.
    const QStringList dropped = {At("novel.txt"), At("a.txt"), At("novel.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> chosenIn = c.make();
        // For a box the chooser returns one file while the drop brings three; equal results then
        // show that the drop used the first and left the others.
        user.ChooseFiles(c.takesAll ? dropped : dropped.mid(0, 1));
        Click(*chosenIn, c.chooserButton);
        // Counted after the chooser has been used, so any growth from here on would come from the
        // drop.
        const std::size_t choosers = user.choosers.size();

        const std::unique_ptr<QDialog> droppedOn = c.make();
        Drop(Control<QWidget>(*droppedOn, c.target), dropped);
        EXPECT_EQ(Shown(*droppedOn), Shown(*chosenIn));
        // Two dialogs that both took nothing would be equal as well, so the result is also
        // compared with an untouched dialog.
        EXPECT_NE(Shown(*droppedOn), Shown(*c.make())) << "nothing was taken";
        EXPECT_EQ(user.choosers.size(), choosers) << "no chooser shows for a drop";
        EXPECT_TRUE(user.messages.empty());
    }
}

TEST_F(DropsAndFoldersTest, ANovelDroppedOnTheChapterListIsListed) {
    // Handed to the dialog's constructor and read back below: the drop must reach the caller's
    // object, not just the window.
    ChapterNovel chosen;
    TFrmChapter frm(chosen);
    Drop(Control<QWidget>(frm, "LvChapers"), {At("novel.txt"), At("a.txt")});
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("章节分割 - novel.txt"));
    EXPECT_EQ(chosen.path, FsPath(dir / "novel.txt"));
    // The novel has the single heading 第一章, hence one row whose first column reads 1.
    EXPECT_EQ(Rows(frm, "LvChapers"), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(user.messages.empty());
}

// The caption is the tool's name, a dash and the file's name without its folder.
TEST_F(DropsAndFoldersTest, ADroppedSourceNamesTheSplitDialog) {
    TFrmCut frm;
    Drop(Control<QWidget>(frm, "TxtFilePath"), {At("a.txt")});
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("普通分割 - a.txt"));
}

// The cases share one memory of folders and run in table order. Each leaves its folder behind,
// which is what gives the case for another tool its meaning.
TEST_F(DropsAndFoldersTest, EachChooserOpensInTheFolderLastChosenInItsTool) {
    const QString books = At("books");
    const QString deeper = At("books/deeper");
    struct Case {
        const char* name;
        // Makes a choice in the tool, then opens its next chooser; gives where that opened.
        std::function<QString()> run;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"split: the file's folder, then the output folder, each remembered apart",
         [&] {
             TFrmCut frm;
             user.ChooseFiles({books + "/1.txt"});
             Click(frm, "BtnAddFile");
             user.ChooseFolderAnswer(deeper);
             Click(frm, "BtnBrowse");
             // No output folder has been chosen yet, so the browser starts from the folder of the
             // source file.
             EXPECT_EQ(user.choosers.back().folderStart, books);
             TFrmCut again;  // a later window of the same tool
             user.CancelFolder();
             Click(again, "BtnBrowse");
             // The second window starts from the output folder picked in the first.
             EXPECT_EQ(user.choosers.back().folderStart, deeper);
             user.CancelOpen();
             Click(again, "BtnAddFile");
             // Opening the source chooser last shows that picking deeper as output folder did not
             // replace books as source folder.
             return user.choosers.back().open.initialFolder;
         },
         books},
        {"merge: the save chooser after the files, proposing a name",
         [&] {
             TFrmMerge frm;
             user.ChooseFiles({books + "/1.txt", books + "/2.txt"});
             Click(frm, "BtnAdd");
             user.CancelSave();
             Click(frm, "BtnMerge");
             // The name is built from the first file of the list: 1.txt gives 1_合并.txt.
             EXPECT_EQ(user.choosers.back().save.proposedName, QStringLiteral("1_合并.txt"));
             return user.choosers.back().save.initialFolder;
         },
         books},
        {"the batch list, a second time",
         [&] {
             TFrmReplace frm;
             user.ChooseFiles({deeper + "/3.txt"});
             Click(frm, "BtnAddFiles");
             user.CancelOpen();
             Click(frm, "BtnAddFiles");
             return user.choosers.back().open.initialFolder;
         },
         deeper},
        {"another tool keeps its own",
         [&] {
             TFrmAdd frm;
             user.CancelOpen();
             Click(frm, "BtnAddFiles");
             return user.choosers.back().open.initialFolder;
         },
         QStringLiteral(",")},
        {"a cancelled chooser changes nothing",
         [&] {
             TFrmConvert frm;
             user.ChooseFiles({books + "/2.txt"});
             Click(frm, "BtnAdd");
             user.CancelOpen();
             Click(frm, "BtnAdd");
             user.CancelOpen();
             Click(frm, "BtnAdd");
             // Read from the third opening, which follows a cancelled second one, so the folder
             // has survived a cancel.
             return user.choosers.back().open.initialFolder;
         },
         books},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run(), c.expected);
        // Answers left in the queue would mean that a click opened no chooser, and the next case
        // would receive them.
        EXPECT_TRUE(user.ScriptUsedUp());
        user.messages.clear();
    }
}

TEST_F(DropsAndFoldersTest, OnlyTheFoldersAreStoredAndAFolderGoneSinceIsForgotten) {
    // A directory of its own for the settings file, so that removing books later leaves the file
    // alone.
    const test::TempDir settings;
    const std::string file = settings / "folders.ini";
    forms::SetRememberedFoldersFile(Q(file));
    {
        // The dialog ends with this block, so a write made on closing would be in the file as well
        // by the time it is read.
        TFrmCut frm;
        user.ChooseFiles({At("books/1.txt")});
        Click(frm, "BtnAddFile");
    }
    // The whole file is compared, so an additional entry fails the test: one section, the dialog's
    // class name as key, and the folder without 1.txt.
    EXPECT_EQ(test::ReadFile(file), "[folders]\nTFrmCut=" + (dir / "books") + "\n");

    // The stored path now leads nowhere; the new dialog must fall back to the value for no folder
    // instead of opening there.
    std::filesystem::remove_all(dir / "books");
    TFrmCut frm;
    user.CancelOpen();
    Click(frm, "BtnAddFile");
    EXPECT_EQ(user.choosers.back().open.initialFolder, QStringLiteral(","));
}

}  // namespace
}  // namespace txt
