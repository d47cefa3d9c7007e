// Every dialog's file box and list, with files dropped onto them as a file manager drops
// them, and the folders the dialogs' choosers open in from one opening to the next.

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/UChapterCut.h"
#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmChapter.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmReplace.h"
#include "forms/FileDrop.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgIcon;
using test::Control;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Gives one string per top-level row: the text of the columns asked for, then the column 0 data
// under role, joined by |. The default role of -1 leaves the data out, as Qt's roles start at 0.
// The merge list with columns 0 and 1 and its PathRole gives b.txt|1 KB| and the file's path.
QStringList Rows(QDialog& dialog, const char* list, std::vector<int> columns, int role = -1) {
    auto& view = Control<QTreeWidget>(dialog, list);
    QStringList rows;
    for (int i = 0; i < view.topLevelItemCount(); ++i) {
        QStringList fields;
        for (int column : columns) {
            fields.push_back(view.topLevelItem(i)->text(column));
        }
        if (role >= 0) {
            fields.push_back(view.topLevelItem(i)->data(0, role).toString());
        }
        rows.push_back(fields.join(QLatin1Char('|')));
    }
    return rows;
}

// One dialog's drop target: the control files are dropped onto, the button whose chooser
// a drop answers, and what the dialog shows of the files it took.
struct Target {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* dropOnto;
    const char* chooserButton;
    bool takesAll;  // a list (all files) or a box (the first)
    std::function<QStringList(QDialog&)> taken;
};

// Turns a dialog type into a factory for the Targets table. The unique_ptr to the concrete type
// converts to one for QDialog, whose virtual destructor makes deleting through it correct.
template <typename Dialog>
std::function<std::unique_ptr<QDialog>()> Make() {
    return [] { return std::make_unique<Dialog>(); };
}

// The caption is part of the result because some dialogs put the file name there: split shows 普通分割
// - b.txt, while the conversion keeps 文件编码转换.
QStringList Box(QDialog& dialog, const char* box) {
    return {Control<QLineEdit>(dialog, box).text(), dialog.windowTitle()};
}

// The order is fixed: one test picks entries by the numbers 0 to 5 and another uses Targets[2] for
// merge, so a new dialog goes at the end. The table is set up during static initialisation, which
// is why it holds functions that make dialogs: no widget may be made before the QApplication.
const Target Targets[] = {
    {"split", Make<TFrmCut>(), "TxtFilePath", "BtnAddFile", false,
     [](QDialog& d) { return Box(d, "TxtFilePath"); }},
    {"chapters", Make<TFrmChapter>(), "LvChapers", "BtnAddFile", false,
     [](QDialog& d) {
         return QStringList{d.windowTitle()} + Rows(d, "LvChapers", {0, 1});
     }},
    {"merge", Make<TFrmMerge>(), "LvFiles", "BtnAdd", true,
     [](QDialog& d) {
         return Rows(d, "LvFiles", {0, 1}, TFrmMerge::PathRole);
     }},
    {"convert", Make<TFrmConvert>(), "TxtFile", "BtnAdd", false,
     [](QDialog& d) { return Box(d, "TxtFile"); }},
    {"replace", Make<TFrmReplace>(), "LvFiles", "BtnAddFiles", true,
     [](QDialog& d) {
         return Rows(d, "LvFiles", {0, 1});
     }},
    {"add", Make<TFrmAdd>(), "LvFiles", "BtnAddFiles", true,
     [](QDialog& d) {
         return Rows(d, "LvFiles", {0, 1});
     }},
};

// Drop and Choose are the two ways into a dialog, both driven by a Target, so one test body can
// serve the six dialogs. Tests compare snapshots from target.taken before and after a drop, or
// between the two ways.
class DropsTest : public test::ScriptedUserTest {
protected:
    // A novel taken by the chapter dialog stays in ChapterSourceFile after the dialog is gone.
    // Clearing it on both sides keeps a path in this test's folder from reaching another test, and
    // the reverse.
    void SetUp() override { ChapterSourceFile = FsPath(); }
    void TearDown() override { ChapterSourceFile = FsPath(); }

    bool Drop(QDialog& dialog, const Target& target, const QStringList& paths) {
        return test::DropFiles(Control(dialog, target.dropOnto), paths);
    }
    void Choose(QDialog& dialog, const Target& target, const QStringList& paths) {
        // Queued before the click, because the chooser asks for its answer while the click is
        // still being handled.
        user.ChooseFiles(paths);
        Control<QPushButton>(dialog, target.chooserButton).click();
    }
    QString In(const std::string& name) const { return Q(dir / name); }

    test::TempDir dir;
};

TEST_F(DropsTest, DroppedFilesAreTakenAsTheChooserTakesThem) {
    dir.Write("a.txt", test::Gbk("第一章 开端\r\n正文\r\n第二章 风云\r\n完"));
    dir.Write("b.txt", test::Gbk("第一章 另一部\r\n正文"));
    // b.txt comes before a.txt and then again: sorting or removing duplicates would change the
    // rows. The two files have one and two chapters, so the chapter list also tells which was
    // read.
    const QStringList dropped = {In("b.txt"), In("a.txt"), In("b.txt")};
    for (const Target& target : Targets) {
        SCOPED_TRACE(target.name);
        // The same files through the chooser, in another opening of the dialog.
        const auto chosenIn = target.make();
        Choose(*chosenIn, target, target.takesAll ? dropped : dropped.mid(0, 1));
        const QStringList chosen = target.taken(*chosenIn);

        const auto droppedOn = target.make();
        const std::size_t choosersBefore = user.choosers.size();
        EXPECT_TRUE(Drop(*droppedOn, target, dropped));
        EXPECT_EQ(target.taken(*droppedOn), chosen);
        EXPECT_EQ(user.choosers.size(), choosersBefore) << "no chooser shows for a drop";
        EXPECT_TRUE(user.messages.empty());
        // The list keeps what it has: a second drop adds after it, a box takes the new file.
        EXPECT_TRUE(Drop(*droppedOn, target, {In("a.txt")}));
        if (target.takesAll) {
            // Three rows come from the first drop and one from the second; the new one stands
            // last.
            EXPECT_EQ(target.taken(*droppedOn).size(), 4);
            EXPECT_TRUE(target.taken(*droppedOn).back().contains(QStringLiteral("a.txt")));
        } else {
            EXPECT_TRUE(target.taken(*droppedOn).join(QString()).contains(QStringLiteral("a.txt")));
            EXPECT_FALSE(
                target.taken(*droppedOn).join(QString()).contains(QStringLiteral("b.txt")));
        }
    }
}

TEST_F(DropsTest, WhatEachDialogShowsOfADrop) {
    dir.Write("a.txt", "AB");
    dir.Write("b.txt", test::Gbk("第一章 另一部\r\n正文"));
    const QString folder = Q(dir.Path()) + "/";
    struct Case {
        int target;  // index into Targets
        QStringList taken;
    };
    // b.txt comes first in the drop, so the single-file dialogs show it alone. In the merge rows
    // the 2 bytes of a.txt and the 19 of b.txt both read 1 KB. The batch rows give the folder with
    // its closing slash in column 1.
    const Case cases[] = {
        {0, {In("b.txt"), "普通分割 - b.txt"}},
        {1, {"章节分割 - b.txt", "1|第一章 另一部"}},
        {2,
         {"b.txt|1 KB|" + In("b.txt"), "a.txt|1 KB|" + In("a.txt"), "b.txt|1 KB|" + In("b.txt")}},
        {3, {In("b.txt"), "文件编码转换"}},
        {4, {"b.txt|" + folder, "a.txt|" + folder, "b.txt|" + folder}},
        {5, {"b.txt|" + folder, "a.txt|" + folder, "b.txt|" + folder}},
    };
    for (const Case& c : cases) {
        const Target& target = Targets[c.target];
        SCOPED_TRACE(target.name);
        const auto dialog = target.make();
        EXPECT_TRUE(Drop(*dialog, target, {In("b.txt"), In("a.txt"), In("b.txt")}));
        EXPECT_EQ(target.taken(*dialog), c.taken);
    }
}

TEST_F(DropsTest, AFolderGivesTheBatchListItsTextFilesAndIsRefusedElsewhere) {
    const std::string books = dir / "books";
    ASSERT_EQ(::mkdir(books.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((books + "/deeper").c_str(), 0755), 0);
    for (const char* name : {"2.txt", "1.txt", "10.TXT", "cover.jpg", "deeper/3.txt"}) {
        test::WriteFile(books + "/" + name, "x");
    }
    const QString refused = QString::fromUtf8(forms::DropMessages::NotText) + "books";
    for (const Target& target : Targets) {
        SCOPED_TRACE(target.name);
        const auto dialog = target.make();
        const QStringList before = target.taken(*dialog);
        EXPECT_TRUE(Drop(*dialog, target, {Q(books)}));
        // Comparing with a std::string compares the characters; two char pointers would compare
        // addresses. The button name picks out replace and add, the two dialogs that open a
        // folder.
        if (target.chooserButton == std::string("BtnAddFiles")) {
            const QString in = Q(books) + "/";
            // Names sort as text, not as numbers: the dot sorts before 0, so 1.txt precedes
            // 10.TXT, and 1 before 2 puts 10.TXT ahead of 2.txt. cover.jpg and deeper/3.txt are
            // left out without a message.
            EXPECT_EQ(target.taken(*dialog),
                      QStringList({"1.txt|" + in, "10.TXT|" + in, "2.txt|" + in}));
            EXPECT_TRUE(user.messages.empty());
        } else {
            EXPECT_EQ(target.taken(*dialog), before);
            ASSERT_EQ(user.messages.size(), 1u);
            EXPECT_EQ(user.messages.front().text, refused);
        }
        user.messages.clear();
    }
}

TEST_F(DropsTest, AFileTheChooserWouldNotShowIsRefusedWithItsName) {
    dir.Write("novel.txt", test::Gbk("第一章 开端\r\n正文"));
    dir.Write("cover.png", "x");
    dir.Write("notes.doc", "x");
    for (const Target& target : Targets) {
        SCOPED_TRACE(target.name);
        const auto dialog = target.make();
        const QStringList before = target.taken(*dialog);
        // The drop itself is accepted even though nothing is taken; the refusal comes as a
        // message.
        EXPECT_TRUE(Drop(*dialog, target, {In("cover.png")}));
        EXPECT_EQ(target.taken(*dialog), before);
        const auto& shown = user.OnlyMessage();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.text, QStringLiteral("只能添加文本文件(*.txt)：cover.png"));
        EXPECT_EQ(shown.icon, MsgIcon::Warning);
        user.messages.clear();

        // Beside text files, the others are refused and the text files taken.
        EXPECT_TRUE(Drop(*dialog, target, {In("novel.txt"), In("cover.png"), In("notes.doc")}));
        EXPECT_NE(target.taken(*dialog), before);
        if (target.takesAll) {
            EXPECT_EQ(user.OnlyMessage().text,
                      QStringLiteral("只能添加文本文件(*.txt)：cover.png、notes.doc"));
        } else {
            EXPECT_TRUE(user.messages.empty()) << "a box looks at the first file only";
        }
        user.messages.clear();
    }
}

TEST_F(DropsTest, TheChoosersOpenWhereTheLastOpeningOfTheToolChose) {
    const std::string books = dir / "books";
    const std::string out = dir / "out";
    ASSERT_EQ(::mkdir(books.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    test::WriteFile(books + "/novel.txt", test::Gbk("第一章 开端\r\n正文"));
    const QStringList novel = {Q(books + "/novel.txt")};
    for (const Target& target : Targets) {
        SCOPED_TRACE(target.name);
        {
            const auto first = target.make();
            Choose(*first, target, novel);
            // From the second round of the loop on, other tools have already chosen books, so an
            // empty start here also shows that the tools do not share a folder.
            EXPECT_EQ(user.choosers.back().initialFolder, QString()) << "nothing chosen yet";
        }
        const auto second = target.make();
        Choose(*second, target, novel);
        EXPECT_EQ(user.choosers.back().initialFolder, Q(books));
        user.messages.clear();
    }

    // One folder a tool, whichever of its choosers chose it last; a drop counts as a choice.
    {
        TFrmCut cut;
        user.ChooseFolderAnswer(Q(out));
        Control<QPushButton>(cut, "BtnBrowse").click();
        // The record holds where the chooser opened, not the answer given, so out shows up only in
        // the next block.
        EXPECT_EQ(user.choosers.back().initialFolder, Q(books));
    }
    {
        TFrmCut cut;
        user.CancelOpen();
        Control<QPushButton>(cut, "BtnAddFile").click();
        EXPECT_EQ(user.choosers.back().initialFolder, Q(out));
        // The cancelled chooser leaves out in place; the drop then moves the folder back to books
        // without any chooser.
        EXPECT_TRUE(test::DropFiles(Control(cut, "TxtFilePath"), novel));
        user.CancelFolder();
        Control<QPushButton>(cut, "BtnBrowse").click();
        EXPECT_EQ(user.choosers.back().initialFolder, Q(books));
    }
    {
        TFrmMerge merge;
        // Two choices give the list two rows to merge. Saving to out counts as a choice of the
        // tool as well, so the next merge window opens its file chooser there.
        Choose(merge, Targets[2], novel);
        Choose(merge, Targets[2], novel);
        user.SaveTo(Q(out + "/merged.txt"));
        Control<QPushButton>(merge, "BtnMerge").click();
        EXPECT_EQ(user.choosers.back().initialFolder, Q(books));
        user.messages.clear();
    }
    {
        TFrmMerge merge;
        user.CancelOpen();
        Control<QPushButton>(merge, "BtnAdd").click();
        EXPECT_EQ(user.choosers.back().initialFolder, Q(out));
    }
}

}  // namespace
}  // namespace txt
