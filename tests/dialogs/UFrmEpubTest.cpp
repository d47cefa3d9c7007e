// The EPUB dialog driven as a user drives it: from the 操作 menu with the smart rule, and
// from the chapter dialog with its list as it shows; refusals before the question where
// to save, the book written and said so.

#include "dialogs/UFrmEpub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/book/BookMessages.h"
#include "dialogs/UFrmChapter.h"
#include "tests/core/EpubReading.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgIcon;
using test::Gbk;
using test::ListFolder;

// Runs the EPUB dialog through its named controls while a scripted user answers the file choosers
// and modal dialogs it raises. A test queues its answers first, because a click opens the chooser
// and uses the answer before it returns; it then checks the recorded messages and the files in a
// temporary folder. The novel shared by the tests is GBK text with CRLF line ends: a volume line
// with lead text, then two chapters of one body line, so the choice of rule changes what counts as
// a heading.
const std::string Novel = Gbk(
    "第一卷 风起\r\n　　卷首。\r\n第一章 开端\r\n　　正文一。\r\n第二章 风云\r\n　　正文二。\r\n");

class FrmEpubTest : public test::ScriptedUserTest {
protected:
    // An answer still queued at the end means that a chooser the test counted on never opened,
    // which the checks in the test body could miss.
    void TearDown() override { EXPECT_TRUE(user.ScriptUsedUp()) << "answers left unused"; }

    template <typename T = QPushButton>
    T& Control(QWidget& dialog, const char* name) {
        // The qualifier is needed: a bare Control would find this member, which hides the support
        // function of the same name, and call itself.
        return test::Control<T>(dialog, name);
    }

    // Google Test builds a new fixture for each test, so the folder holds just what that test
    // wrote and its files can be counted.
    test::TempDir dir;
};

TEST_F(FrmEpubTest, LooksLikeTheOtherDialogsAndDefaultsToTheSmartRule) {
    TFrmEpub frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("生成EPUB电子书"));
    EXPECT_EQ(frm.size(), QSize(600, 255));
    for (const char* button : {"BtnAdd", "BtnCover", "BtnMake", "BtnCancel"}) {
        EXPECT_EQ(Control(frm, button).size(), QSize(75, 25)) << button;
    }
    EXPECT_EQ(Control<QComboBox>(frm, "CbRule").currentText(), QStringLiteral("智能"));
    EXPECT_TRUE(Control<QCheckBox>(frm, "ChkIndent").isChecked());
    EXPECT_FALSE(Control<QWidget>(frm, "SpnEvery").isEnabled());
    // The count field is disabled under the initial choice; the entry at index 2 is the one shown
    // here to switch it on.
    Control<QComboBox>(frm, "CbSplit").setCurrentIndex(2);
    EXPECT_TRUE(Control<QWidget>(frm, "SpnEvery").isEnabled());
}

TEST_F(FrmEpubTest, RefusesBeforeAskingWhereToSave) {
    TFrmEpub frm;
    Control(frm, "BtnMake").click();
    EXPECT_EQ(user.OnlyMessage().text, QString::fromUtf8(BookMessages::NoNovel));
    EXPECT_EQ(user.OnlyMessage().icon, MsgIcon::Warning);

    // Drops the first refusal, so that OnlyMessage below sees the second one alone.
    user.messages.clear();
    const std::string novel = dir.Write("风云.txt", Novel);
    // The name says image but the bytes are plain text, so a check of the extension alone would
    // let this cover through.
    const std::string cover = dir.Write("封面.jpg", "text");
    user.ChooseFiles({QString::fromStdString(novel)});
    Control(frm, "BtnAdd").click();
    Control<QLineEdit>(frm, "TxtCover").setText(QString::fromStdString(cover));
    Control(frm, "BtnMake").click();
    EXPECT_EQ(user.OnlyMessage().text, QString::fromUtf8(BookMessages::CoverNotImage));
    // Adding the novel has already recorded an open chooser, so the list is not empty and the
    // kinds are compared instead.
    for (const test::ShownChooser& chooser : user.choosers) {
        EXPECT_NE(chooser.kind, test::ShownChooser::SaveFile);
    }
    // The novel and the cover; a third entry would mean that a refused book still left a file
    // behind.
    EXPECT_EQ(ListFolder(dir.Path()).size(), 2u);
}

TEST_F(FrmEpubTest, MakesOneBookOfTheChosenNovelsWhereItIsSaved) {
    TFrmEpub frm;
    const std::string first = dir.Write("1.txt", Novel);
    const std::string second = dir.Write("2.txt", Gbk("第三章 结局\r\n　　全书完。\r\n"));
    // 2.txt is handed over first, yet the book must start with the first line of 1.txt and end
    // with the last of 2.txt: the chooser's order is not the reading order.
    user.ChooseFiles({QString::fromStdString(second), QString::fromStdString(first)});
    Control(frm, "BtnAdd").click();
    Control<QLineEdit>(frm, "TxtTitle").setText(QStringLiteral("风云录"));
    user.SaveTo(QString::fromStdString(dir / "书.epub"));
    Control(frm, "BtnMake").click();
    EXPECT_EQ(user.OnlyMessage().text, QString::fromUtf8(BookMessages::Made));
    const test::EpubFile book = test::ReadEpub(dir / "书.epub");
    const std::vector<std::string> lines = test::ReadingOrder(book);
    // Stops here on an empty book, since front() and back() of an empty vector are undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "第一卷 风起");
    EXPECT_EQ(lines.back(), "全书完。");
    EXPECT_NE(book["OEBPS/content.opf"].find("<dc:title>风云录</dc:title>"), std::string::npos);
}

TEST_F(FrmEpubTest, TheChapterDialogsBookIsItsListAsItShows) {
    ChapterNovel chosen;
    TFrmChapter chapter(chosen);
    const std::string novel = dir.Write("风云.txt", Novel);
    // The standard rule lists 第一章 and 第二章; the second row is unticked.
    user.ChooseFiles({QString::fromStdString(novel)});
    Control(chapter, "BtnAddFile").click();
    QTreeWidget& list = Control<QTreeWidget>(chapter, "LvChapers");
    ASSERT_EQ(list.topLevelItemCount(), 2);
    list.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // Set before BtnEpub is clicked: that click returns only after the modal dialog has closed, so
    // the checks inside it have to run from this callback.
    user.OnModal([&](QDialog& dialog) {
        // Opened from the chapter dialog, the rule is 标准 and locked, not the 智能 default of the
        // first test.
        EXPECT_EQ(Control<QComboBox>(dialog, "CbRule").currentText(), QStringLiteral("标准"));
        EXPECT_FALSE(Control<QComboBox>(dialog, "CbRule").isEnabled());
        EXPECT_TRUE(Control<QLineEdit>(dialog, "TxtFile").isReadOnly());
        user.SaveTo(QString::fromStdString(dir / "风云.epub"));
        Control(dialog, "BtnMake").click();
        // Ends the modal dialog, so that the outer click can return.
        dialog.reject();
    });
    Control(chapter, "BtnEpub").click();
    EXPECT_EQ(user.modalDialogs, std::vector<QString>{QStringLiteral("txt::TFrmEpub")});
    const test::EpubFile book = test::ReadEpub(dir / "风云.epub");
    std::vector<std::string> titles;
    for (const test::ContentsEntry& entry : test::NavContents(book["OEBPS/nav.xhtml"])) {
        titles.push_back(entry.title);
    }
    // 前言 is no line of the novel; it stands for the text ahead of 第一章. The unticked 第二章 gets no
    // entry.
    EXPECT_EQ(titles, (std::vector<std::string>{"前言", "第一章 开端"}));
}

}  // namespace
}  // namespace txt
