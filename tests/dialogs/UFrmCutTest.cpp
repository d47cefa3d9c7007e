// The split dialog driven as a user drives it: boxes filled, buttons clicked, the scripted
// user answering the choosers and recording the messages.

#include "dialogs/UFrmCut.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "forms/LinkLabel.h"
#include "platform/files/FileServices.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgButtons;
using forms::MsgIcon;
using test::Control;
using test::FocusName;

// Exercises the plain split, in which a source is cut into numbered parts either by a size in KB
// or by a number of parts. Helpers fill the boxes directly and click as a mouse would; the
// scripted user then yields the messages, and the output folder shows what was written. The dialog
// checks its inputs in a fixed order and stops at the first failure, so a test that aims at one
// check has to satisfy those before it. Mode, boxes and options stay set between clicks, which is
// why loops over one dialog restore or compare the state first.
class FrmCutTest : public test::ScriptedUserTest {
protected:
    // The members are already built when the body runs, so the temporary folder is there to hold
    // the output folder. It exists from the start; a test that wants the folder check to fail
    // leaves the box empty.
    FrmCutTest() { std::filesystem::create_directory(Out()); }

    std::string Out() const { return dir / "out"; }

    /// A source of `bytes` bytes (sparse: only its size matters to the checks).
    std::string Source(std::int64_t bytes, const char* name = "novel.txt") {
        // Writing an empty file first also resets one of the same name from an earlier call;
        // truncate then extends it without storing data.
        const std::string path = dir.Write(name, "");
        EXPECT_EQ(truncate(path.c_str(), bytes), 0);
        return path;
    }

    QLineEdit& Box(const char* name) { return Control<QLineEdit>(frm, name); }
    // The common base class covers push buttons, radio buttons and check boxes alike.
    QAbstractButton& Button(const char* name) { return Control<QAbstractButton>(frm, name); }
    void Click(const char* name) { QTest::mouseClick(&Button(name), Qt::LeftButton); }

    // Both boxes are read-only to the user, but setText still works from code, so tests can skip
    // the choosers.
    void Fill(const std::string& source, const std::string& folder) {
        Box("TxtFilePath").setText(QString::fromStdString(source));
        Box("TxtFolderPath").setText(QString::fromStdString(folder));
    }

    test::TempDir dir;
    // Declared after the folder and so destroyed before it.
    TFrmCut frm;
};

TEST_F(FrmCutTest, InitialStateLayoutAndTabOrder) {
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("普通分割"));
    EXPECT_EQ(frm.size(), QSize(600, 351));
    EXPECT_TRUE(Box("TxtFilePath").isReadOnly());
    EXPECT_TRUE(Box("TxtFolderPath").isReadOnly());
    EXPECT_EQ(Box("TxtSize").text(), QStringLiteral("500"));
    EXPECT_EQ(Box("TxtSize").maxLength(), 10);
    EXPECT_EQ(Box("TxtCount").text(), QStringLiteral("3"));
    // Disabled because splitting by size is selected at the start; the radio buttons switch the
    // two boxes over.
    EXPECT_FALSE(Box("TxtCount").isEnabled());
    EXPECT_TRUE(Button("RBtnSplit2").isChecked());
    EXPECT_FALSE(Button("RBtnSplit1").isChecked());
    EXPECT_TRUE(Button("ChBOpen").isChecked());
    EXPECT_EQ(Button("BtnBrowse").text(), QStringLiteral("浏览(&B)..."));
    EXPECT_EQ(Control<QLabel>(frm, "StaticText8").text(),
              QStringLiteral("1、分割后的文件名称格式为\u3000文件名称+ 01开始自动编号 + \".txt\""));
    EXPECT_EQ(Control<forms::LinkLabel>(frm, "TxtDevelop").text(), QStringLiteral("需要定制"));
    for (QPushButton* button : frm.findChildren<QPushButton*>()) {
        // No button answers Enter from elsewhere in the dialog, so pressing it in a box does not
        // start a split.
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << button->objectName().toStdString();
    }

    // The three labels of the closing sentence overlap slightly: StaticText1 ends at 64 + 82 =
    // 146, while the link starts at 143.
    struct Place {
        const char* name;
        QRect geometry;
    } places[] = {
        {"StaticText5", {20, 20, 91, 17}},    {"TxtFilePath", {20, 42, 475, 21}},
        {"BtnAddFile", {505, 41, 75, 25}},    {"StaticText7", {20, 73, 67, 17}},
        {"TxtFolderPath", {20, 95, 475, 21}}, {"BtnBrowse", {505, 94, 75, 25}},
        {"RBtnSplit2", {20, 136, 90, 17}},    {"TxtSize", {112, 136, 75, 21}},
        {"StaticText3", {195, 136, 111, 17}}, {"RBtnSplit1", {20, 168, 90, 17}},
        {"TxtCount", {112, 168, 75, 21}},     {"StaticText6", {195, 168, 16, 17}},
        {"BtnCut", {505, 147, 75, 25}},       {"ChBOpen", {22, 205, 181, 17}},
        {"BitBtn1", {505, 200, 75, 25}},      {"StaticText4", {20, 296, 40, 17}},
        {"StaticText8", {64, 296, 343, 17}},  {"StaticText1", {64, 320, 82, 17}},
        {"TxtDevelop", {143, 320, 52, 17}},   {"StaticText2", {192, 320, 16, 17}},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(Control(frm, place.name).geometry(), place.geometry);
    }

    EXPECT_EQ(test::TabOrder(Box("TxtFilePath")),
              QStringLiteral("TxtFilePath BtnAddFile TxtFolderPath BtnBrowse "
                             "RBtnSplit2 TxtSize RBtnSplit1 TxtCount BtnCut "
                             "ChBOpen BitBtn1 CmbEncoding ChkPadNumbers ChkAtLineEnd"));
}

// Each case passes the checks before the one it is named for, so the table also fixes their order:
// source, folder, number, range, and last the part size against the source size.
TEST_F(FrmCutTest, ChecksInOrderWithMessageIconAndFocus) {
    test::ShowAndWait(frm);
    // In the last case 4 bytes in 2 parts give 4 / 2 + 2 = 4 bytes a part, which is not smaller
    // than the source. The limits themselves are refused as well: 10240 as a size and 500 as a
    // count are both out of range.
    struct Case {
        const char* name;
        std::int64_t sourceBytes;  // -1: no source chosen
        bool folder;
        bool byCount;
        // Box text exactly as typed: "12 " with a trailing space is no number, while " 12" is 12
        // and "$10" is read as hexadecimal. When splitting by count, "abc" here does no harm
        // because the size is not read.
        const char* size;
        const char* count;
        const char* message;
        MsgIcon icon;
        const char* focus;  // after the message; "BtnCut" is where the click left it
    } cases[] = {
        {"nothing chosen", -1, false, false, "500", "3", "请先选择需要分割的文件!",
         MsgIcon::Warning, "BtnAddFile"},
        {"no folder", 4096, false, false, "500", "3", "输出的文件夹不存在!", MsgIcon::None,
         "BtnBrowse"},
        {"size no number", 4096, true, false, "12 ", "3", "分割大小无效，请重新输入!",
         MsgIcon::None, "TxtSize"},
        {"size out of range", 4096, true, false, "10240", "3",
         "分割大小应大于1KB，且小于10240KB，请重新输入!", MsgIcon::None, "TxtSize"},
        {"count no number", 4096, true, true, "abc", "", "分割份数无效，请全新输入!", MsgIcon::None,
         "TxtCount"},
        {"count out of range", 4096, true, true, "abc", "500",
         "分割份数应大于1，且小于500，请重新输入!", MsgIcon::None, "TxtCount"},
        // By size the count box is never read, and " 12" is 12: a part of 12 KB is not
        // smaller than a source of 12 KB.
        {"size 12 with a leading space", 12 * 1024, true, false, " 12", "x",
         "分割大小大于文件大小,不能分割!", MsgIcon::None, "BtnCut"},
        {"size $10 is 16", 16 * 1024, true, false, "$10", "x", "分割大小大于文件大小,不能分割!",
         MsgIcon::None, "BtnCut"},
        {"500 KB of a 500 KB source", 500 * 1024, true, false, "500", "3",
         "分割大小大于文件大小,不能分割!", MsgIcon::None, "BtnCut"},
        {"4 bytes in 2 parts", 4, true, true, "abc", "2", "分割大小大于文件大小,不能分割!",
         MsgIcon::None, "BtnCut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        // Source() is called only for a real size. It reuses one file name, so each case resizes
        // the same file.
        Fill(c.sourceBytes < 0 ? "" : Source(c.sourceBytes), c.folder ? Out() : "");
        // The mode carries over from the case before, so the radio button is clicked only when the
        // other mode is wanted.
        if (c.byCount != Button("RBtnSplit1").isChecked()) {
            Click(c.byCount ? "RBtnSplit1" : "RBtnSplit2");
        }
        // One of the two boxes is disabled in either mode, but setting its text from code still
        // works.
        Box("TxtSize").setText(QString::fromUtf8(c.size));
        Box("TxtCount").setText(QString::fromUtf8(c.count));
        Click("BtnCut");

        const auto& shown = user.OnlyMessage();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        // The mouse click has put the focus on BtnCut; a case that expects another name shows that
        // the dialog moved it.
        EXPECT_EQ(FocusName(), QString::fromLatin1(c.focus));
        EXPECT_EQ(Box("TxtSize").selectedText(), QString());  // focus without selecting
        // A refusal at any of these checks comes before the first part is written.
        EXPECT_TRUE(test::ListFolder(Out()).empty());
    }
}

TEST_F(FrmCutTest, SourceThatCannotBeOpenedIsSaidSo) {
    test::ShowAndWait(frm);
    // The size box still holds 500, so a source of 100 KB would normally be refused as too small.
    // The message expected below shows that a failed open is reported ahead of that comparison.
    const std::string source = Source(100 * 1024);
    Fill(source, Out());
    // Held without sharing until the test ends, so even a reader is turned away.
    auto held = platform::File::Open(FsPath(source), platform::Access::Read, platform::Share::None);
    ASSERT_TRUE(held.IsOpen());
    Click("BtnCut");
    EXPECT_EQ(user.OnlyMessage().text,
              QStringLiteral("无法打开需要分割的文件，可能正被其他程序使用或没有读取权限!"));
    EXPECT_EQ(user.OnlyMessage().icon, MsgIcon::None);
    EXPECT_EQ(FocusName(), QStringLiteral("BtnCut"));
    EXPECT_TRUE(test::ListFolder(Out()).empty());
}

// The size is the exact quotient rounded to a whole number, ties going to the even neighbour, plus
// 2. Rounding takes away at most half a byte, so the result is above the quotient and the parts
// never outnumber the count asked for. They can be fewer: 10 bytes at 3 a part make 4 parts, not
// 7.
TEST_F(FrmCutTest, PartSizeByCountRoundsTiesToEvenPlusTwo) {
    struct Case {
        std::int64_t sourceBytes;
        const char* count;
        std::int64_t partSize;
    } cases[] = {
        {1001, "2", 502},  // 500.5 -> 500
        {1003, "2", 504},  // 501.5 -> 502
        {10, "7", 3},      // 1.43 -> 1
        {1000, "3", 335},  // 333.3 -> 333
    };
    Click("RBtnSplit1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sourceBytes);
        Fill(Source(c.sourceBytes), Out());
        Box("TxtCount").setText(QString::fromLatin1(c.count));
        // Reads the boxes and the selected mode, so no split has to be run to check the
        // arithmetic.
        EXPECT_EQ(frm.ComputePartSize(), c.partSize);
    }
    Click("RBtnSplit2");
    Box("TxtSize").setText(QStringLiteral("499"));
    // By size the number is taken as KB, with no rounding and no added bytes: 499 * 1024 = 510976.
    EXPECT_EQ(frm.ComputePartSize(), 499 * 1024);
    EXPECT_EQ(frm.SourceFileSize(FsPath(Source(1234))), 1234);
    // A negative value marks a size that cannot be read, which keeps it apart from an empty file.
    EXPECT_EQ(frm.SourceFileSize(FsPath(dir / "missing.txt")), -1);
}

TEST_F(FrmCutTest, RadioButtonsEnableAndFocusTheirBox) {
    // Focus and selection are checked below, so the window has to be active.
    test::ShowAndWait(frm);
    Click("RBtnSplit1");
    EXPECT_TRUE(Box("TxtCount").isEnabled());
    EXPECT_FALSE(Box("TxtSize").isEnabled());
    EXPECT_EQ(FocusName(), QStringLiteral("TxtCount"));
    // The old value is selected so that typing replaces it. After a refused input the box gets the
    // focus without a selection.
    EXPECT_EQ(Box("TxtCount").selectedText(), QStringLiteral("3"));

    Click("RBtnSplit2");
    EXPECT_FALSE(Box("TxtCount").isEnabled());
    EXPECT_TRUE(Box("TxtSize").isEnabled());
    EXPECT_EQ(FocusName(), QStringLiteral("TxtSize"));
    EXPECT_EQ(Box("TxtSize").selectedText(), QStringLiteral("500"));
}

TEST_F(FrmCutTest, ChoosingTheSourceNamesItInTheCaption) {
    // The file does not exist; choosing it only fills the box and the caption, which takes the
    // part after the last slash, space included.
    const QString first = QStringLiteral("/home/reader/books/小说 一.txt");
    user.ChooseFiles({first});
    Click("BtnAddFile");
    ASSERT_EQ(user.choosers.size(), 1u);
    const auto& chooser = user.choosers[0];
    EXPECT_EQ(chooser.kind, test::ShownChooser::OpenFiles);
    EXPECT_EQ(chooser.title, QStringLiteral("选择需要分割的Txt文件"));
    EXPECT_EQ(chooser.open.initialFolder, QStringLiteral(","));
    EXPECT_EQ(chooser.open.defaultExtension, QStringLiteral("*.txt"));
    EXPECT_EQ(chooser.open.filter, QStringLiteral("文本文档(*.txt)|*.txt|压缩文件(*.zip)|*.zip"));
    EXPECT_FALSE(chooser.open.multiSelect);
    EXPECT_EQ(Box("TxtFilePath").text(), first);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("普通分割 - 小说 一.txt"));

    // Box and caption belong together, so a cancel must leave both as they were.
    user.CancelOpen();
    Click("BtnAddFile");
    EXPECT_EQ(Box("TxtFilePath").text(), first);
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("普通分割 - 小说 一.txt"));
}

TEST_F(FrmCutTest, BrowsingPutsTheChosenFolderInItsBox) {
    user.ChooseFolderAnswer(QStringLiteral("/home/reader/分割"));
    Click("BtnBrowse");
    ASSERT_EQ(user.choosers.size(), 1u);
    EXPECT_EQ(user.choosers[0].kind, test::ShownChooser::Folder);
    EXPECT_EQ(user.choosers[0].title, QStringLiteral("请选择输出目录"));
    EXPECT_EQ(Box("TxtFolderPath").text(), QStringLiteral("/home/reader/分割"));

    // A cancelled folder chooser must not empty the box.
    user.CancelFolder();
    Click("BtnBrowse");
    EXPECT_EQ(Box("TxtFolderPath").text(), QStringLiteral("/home/reader/分割"));
}

TEST_F(FrmCutTest, KeysDoWhatTheCaptionsAndFocusPromise) {
    test::ShowAndWait(frm);
    // Alt+B: the underlined letter of "浏览(B)..." (the button shows itself pressed a
    // moment before it clicks).
    user.ChooseFolderAnswer(QStringLiteral("/home/reader/甲"));
    // Sent to whatever has the focus, because a shortcut has to work from anywhere in the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
    // The click comes after a short delay, so the loop polls for up to 100 * 10 ms, about a
    // second, and ends as soon as the box is filled.
    for (int i = 0; i < 100 && Box("TxtFolderPath").text().isEmpty(); ++i) {
        QTest::qWait(10);
    }
    EXPECT_EQ(Box("TxtFolderPath").text(), QStringLiteral("/home/reader/甲"));
    // Enter on a focused button clicks it.
    user.ChooseFolderAnswer(QStringLiteral("/home/reader/乙"));
    Button("BtnBrowse").setFocus();
    // The buttons are neither default nor auto-default, so this click does not come from Qt's
    // default-button handling. The folder differs from the one before, which shows that a second
    // click took place.
    QTest::keyClick(&Button("BtnBrowse"), Qt::Key_Return);
    EXPECT_EQ(Box("TxtFolderPath").text(), QStringLiteral("/home/reader/乙"));
    // An arrow key on a radio button selects the next one as a click does, enabling its
    // box; the focus stays in the group, so that the opposite arrow comes back.
    struct Case {
        const char* from;
        Qt::Key key;
        const char* selected;
        bool countEnabled;
    } cases[] = {
        {"RBtnSplit2", Qt::Key_Down, "RBtnSplit1", true},
        {"RBtnSplit1", Qt::Key_Up, "RBtnSplit2", false},
        {"RBtnSplit2", Qt::Key_Right, "RBtnSplit1", true},
        {"RBtnSplit1", Qt::Key_Left, "RBtnSplit2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.selected);
        // Selects the starting button whatever the case before left behind. Selecting may move the
        // focus to the box, so the next line brings it back to the button before the key is sent.
        Button(c.from).click();
        Button(c.from).setFocus();
        QTest::keyClick(&Button(c.from), c.key);
        EXPECT_TRUE(Button(c.selected).isChecked());
        EXPECT_EQ(test::FocusName(), QString::fromLatin1(c.selected));
        EXPECT_EQ(Box("TxtCount").isEnabled(), c.countEnabled);
    }
    // Down then up again, as a user goes there and back; Tab then moves on to the box.
    Button("RBtnSplit2").click();
    Button("RBtnSplit2").setFocus();
    // From here the keys go to the widget that really has the focus, not to a named one, so a
    // focus that jumped into a box after the first arrow would break the sequence.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_TRUE(Button("RBtnSplit2").isChecked());
    EXPECT_EQ(test::FocusName(), QStringLiteral("RBtnSplit2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    // In the tab order TxtCount follows RBtnSplit1, and the arrow has just enabled it; a disabled
    // box would be skipped.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(test::FocusName(), QStringLiteral("TxtCount"));
}

TEST_F(FrmCutTest, SuccessReportsThenOpensTheFolderOnlyWhenAsked) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "open the folder" : "leave it");
        user.messages.clear();
        desktop.openedFolders.clear();
        // The parts of the first round would otherwise satisfy the checks of the second.
        std::filesystem::remove_all(Out());
        std::filesystem::create_directory(Out());

        // 500 KB cut at 499 KB gives two parts, 510976 and 1024 bytes, so the last one is a short
        // remainder.
        const std::string source = dir.Write("novel.txt", std::string(499 * 1024 + 1024, 'a'));
        Fill(source, Out());
        Box("TxtSize").setText(QStringLiteral("499"));
        // A click toggles the box, so it is clicked only when its state is not the wanted one.
        if (Button("ChBOpen").isChecked() != open) {
            Click("ChBOpen");
        }
        Click("BtnCut");

        const auto& shown = user.OnlyMessage();
        EXPECT_EQ(shown.text, QStringLiteral("分割文件成功!"));
        EXPECT_EQ(shown.icon, MsgIcon::Information);
        // The count is taken when the message appears, so it shows the order of message and
        // folder, which the final list alone could not.
        EXPECT_EQ(shown.foldersOpened, 0u) << "the folder opens after the message";
        EXPECT_FALSE(user.BusyAt(0));
        EXPECT_EQ(desktop.openedFolders,
                  open ? std::vector<std::string>{Out()} : std::vector<std::string>{});
        EXPECT_EQ(test::ListFolder(Out()),
                  (std::vector<std::string>{"novel01.txt", "novel02.txt"}));
        EXPECT_EQ(std::filesystem::file_size(Out() + "/novel01.txt"), 499u * 1024);
        EXPECT_EQ(std::filesystem::file_size(Out() + "/novel02.txt"), 1024u);
        // The dialog stays, with its inputs.
        EXPECT_EQ(Box("TxtFilePath").text(), QString::fromStdString(source));
        EXPECT_EQ(Box("TxtFolderPath").text(), QString::fromStdString(Out()));
        EXPECT_EQ(Box("TxtSize").text(), QStringLiteral("499"));
    }
}

TEST_F(FrmCutTest, SplitByCountWritesThePartsOfTheRoundedSize) {
    // 1001 / 2 = 500.5 rounds to 500, and 2 more makes 502; the second part gets the remaining 499
    // bytes.
    const std::string source = dir.Write("count.txt", std::string(1001, 'b'));
    Fill(source, Out());
    // Keeps the folder from being opened, which is not under test here.
    Button("ChBOpen").setChecked(false);
    Click("RBtnSplit1");
    Box("TxtCount").setText(QStringLiteral("2"));
    Click("BtnCut");
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("分割文件成功!"));
    EXPECT_EQ(std::filesystem::file_size(Out() + "/count01.txt"), 502u);
    EXPECT_EQ(std::filesystem::file_size(Out() + "/count02.txt"), 499u);
}

TEST_F(FrmCutTest, FailedSplitIsReportedAndTheFolderStaysClosed) {
    test::ShowAndWait(frm);
    const std::string source = dir.Write("novel.txt", std::string(3 * 1024, 'c'));
    // The second part's name is taken by a folder: that part cannot be written.
    std::filesystem::create_directory(Out() + "/novel02.txt");
    Fill(source, Out());
    Box("TxtSize").setText(QStringLiteral("2"));
    Click("BtnCut");

    const auto& shown = user.OnlyMessage();
    EXPECT_EQ(shown.text, QStringLiteral("分割文件失败!"));
    EXPECT_EQ(shown.icon, MsgIcon::None);
    EXPECT_FALSE(user.BusyAt(0));
    EXPECT_TRUE(desktop.openedFolders.empty());
    // The failing path has to put the cursor back just as the successful one does.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(frm.isVisible());
    // The inputs stay, so the user can correct one and try again.
    EXPECT_EQ(Box("TxtFilePath").text(), QString::fromStdString(source));
    EXPECT_EQ(Box("TxtSize").text(), QStringLiteral("2"));
}

TEST_F(FrmCutTest, CancelAndEscClose) {
    test::ShowAndWait(frm);
    Click("BitBtn1");
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.result(), QDialog::Rejected);

    test::ShowAndWait(frm);
    // The key goes to the size box, which must let Escape pass up to the dialog.
    QTest::keyClick(&Box("TxtSize"), Qt::Key_Escape);
    EXPECT_FALSE(frm.isVisible());
}

TEST_F(FrmCutTest, NeedCustomLinkStacksTheNoticeAndTheContactDialog) {
    // The handler runs while the notice is open and plays its user. Both handlers have to be
    // queued before the click on the link, because that click works through the whole chain before
    // it returns.
    user.OnModal([&](QDialog& notice) {
        notice.show();
        // Opens the second modal dialog from inside the first handler, so the handler queued next
        // runs nested in this one.
        QTest::mouseClick(&Control<QPushButton>(notice, "BtnContact"), Qt::LeftButton);
        EXPECT_TRUE(notice.isVisible());  // the contact dialog is on top of it
        QTest::mouseClick(&Control<QPushButton>(notice, "BtnCancel"), Qt::LeftButton);
        EXPECT_FALSE(notice.isVisible());
    });
    // The contact dialog is expected to have no parent, although it is opened from the notice.
    user.OnModal([&](QDialog& contact) { EXPECT_EQ(contact.parent(), nullptr); });
    QTest::mouseClick(&Control<forms::LinkLabel>(frm, "TxtDevelop"), Qt::LeftButton);
    // Recorded in the order of opening, so the notice comes first.
    EXPECT_EQ(user.modalDialogs, (std::vector<QString>{QStringLiteral("txt::TFrmDevelop"),
                                                       QStringLiteral("txt::TFrmFeedBack")}));
}

TEST_F(FrmCutTest, TheOptionsPadTheNumbersAndCutAtLineEnds) {
    EXPECT_FALSE(Button("ChkPadNumbers").isChecked());
    EXPECT_FALSE(Button("ChkAtLineEnd").isChecked());
    EXPECT_EQ(Button("ChkPadNumbers").text(), QStringLiteral("文件编号补零"));
    EXPECT_EQ(Button("ChkAtLineEnd").text(), QStringLiteral("在行尾处分割"));
    // 2,000 lines of 10 bytes; 150 parts by count, each of about 135 bytes.
    std::string text;
    // 20,000 bytes in 150 parts: 133.3 rounds to 133, plus 2 is 135. That is no multiple of the
    // 10-byte line, so without the line-end option parts would end in the middle of a line.
    for (int i = 0; i < 2000; ++i) {
        text += "abcdefgh\r\n";
    }
    const std::string source = dir.Write("lines.txt", text);
    Fill(source, Out());
    Button("ChBOpen").setChecked(false);
    Click("RBtnSplit1");
    Box("TxtCount").setText(QStringLiteral("150"));
    Button("ChkPadNumbers").setChecked(true);
    Button("ChkAtLineEnd").setChecked(true);
    Click("BtnCut");
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("分割文件成功!"));
    std::vector<std::string> names = test::ListFolder(Out());
    // More than 99 parts are needed for a third digit; with fewer, padding to three places could
    // not be told from the usual two.
    ASSERT_GT(names.size(), 100u);
    // Sorting as text matches the order of the numbers only because they are padded: unpadded, 100
    // would come before 11.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names.front(), "lines001.txt");
    std::string joined;
    for (const std::string& name : names) {
        const std::string part = test::ReadFile(Out() + "/" + name);
        // Holds for the last part too, since the text itself ends with a line break.
        EXPECT_TRUE(part.ends_with("\r\n")) << name;
        joined += part;
    }
    // The parts joined in order give back the source, so moving the cuts to line ends neither
    // loses nor repeats a byte.
    EXPECT_EQ(joined, text);
}

}  // namespace
}  // namespace txt
