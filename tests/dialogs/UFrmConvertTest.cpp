// The conversion dialog driven as a user drives it: the box filled, buttons clicked, the
// scripted user answering the choosers and recording the messages.

#include "dialogs/UFrmConvert.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/files/FileServices.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgButtons;
using forms::MsgIcon;
using test::FocusName;
using test::Gbk;
using test::ReadFile;

// Checks the encoding conversion from source box to written file. A test puts a path into the box,
// queues the answer for the save chooser and clicks the convert button; the dialog then either
// refuses with a message or writes the text in code page 936 with CR LF line ends. Unicode sources
// are built with a byte order mark in front, and this constant is the UTF-8 one. The output is
// compared byte by byte, and folder listings show where nothing may have been written.
const std::string Utf8Mark = "\xEF\xBB\xBF";

class FrmConvertTest : public test::ScriptedUserTest {
protected:
    // Binds the shared lookup to this fixture's dialog and returns a reference, so call sites need
    // no null check.
    template <typename T = QWidget>
    T& Control(const char* name) {
        return test::Control<T>(frm, name);
    }
    // Sends a real press and release, which, unlike click(), can also move the focus to the
    // button.
    void Click(const char* name) { QTest::mouseClick(&Control<QPushButton>(name), Qt::LeftButton); }
    // Sets the text in one step and replaces what was there; no key events are involved.
    void Type(const std::string& path) {
        Control<QLineEdit>("TxtFile").setText(QString::fromStdString(path));
    }

    // Declared before the dialog and therefore destroyed after it. GoogleTest builds a new fixture
    // for each test, so folder and dialog start fresh each time.
    test::TempDir dir;
    TFrmConvert frm;
};

TEST_F(FrmConvertTest, LayoutTextsAndTabOrder) {
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("文件编码转换"));
    EXPECT_EQ(frm.size(), QSize(600, 351));
    EXPECT_EQ(Control<QLineEdit>("TxtFile").text(), QString());
    EXPECT_FALSE(Control<QLineEdit>("TxtFile").isReadOnly());
    // Rectangles are relative to the parent widget. StaticText2 sits inside GroupBox1, so its (20,
    // 32) in a box at (20, 91) is (40, 123) in the dialog.
    struct Place {
        const char* name;
        QRect geometry;
        QString text;
    } places[] = {
        {"BtnAdd", {505, 40, 75, 25}, QStringLiteral("选择文件")},
        {"BtnConvert", {505, 75, 75, 25}, QStringLiteral("开始转换")},
        {"BtnCancel", {505, 110, 75, 25}, QStringLiteral("取消")},
        {"TxtFile", {20, 42, 470, 21}, QString()},
        {"StaticText1", {20, 20, 115, 17}, QStringLiteral("需要转换编码的文件:")},
        {"GroupBox1", {20, 91, 470, 240}, QStringLiteral("使用说明")},
        {"StaticText2",
         {20, 32, 412, 17},
         QStringLiteral("Txt文本文件一般是ASCII码格式的，但也有一些不是此格式，比如UTF-8等等。")},
        {"StaticText3",
         {20, 64, 430, 17},
         QStringLiteral(
             "本软件支持ASCII编码格式的Txt文件，如果不是这种格式文件，可能会产生乱码。")},
        {"StaticText4",
         {20, 96, 400, 17},
         QStringLiteral("如果分割或合并后的文件乱码，请在分割或合并之前把文件编码转换一下。")},
        {"StaticText5", {20, 128, 160, 17}, QStringLiteral("特此说明，感谢您的使用！\u3000")},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        QWidget& control = Control(place.name);
        EXPECT_EQ(control.geometry(), place.geometry);
        QString text;
        if (auto* button = qobject_cast<QPushButton*>(&control)) {
            text = button->text();
            // With neither flag set, Enter in the path box does not press a button, so a
            // conversion cannot start by accident while a path is being typed.
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
        } else if (auto* label = qobject_cast<QLabel*>(&control)) {
            text = label->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
            text = group->title();
        } else if (auto* box = qobject_cast<QLineEdit*>(&control)) {
            text = box->text();
        }
        // A control of a type not handled above leaves the text empty and fails against a
        // non-empty expectation.
        EXPECT_EQ(text, place.text);
    }
    // The positions above mean something different under another parent, so the parent is checked
    // as well.
    for (const char* inGroup : {"StaticText2", "StaticText3", "StaticText4", "StaticText5"}) {
        EXPECT_EQ(Control(inGroup).parentWidget(), &Control("GroupBox1")) << inGroup;
    }
    // The walk starts at BtnAdd and also covers the four option boxes, which the table above does
    // not place.
    EXPECT_EQ(test::TabOrder(Control("BtnAdd")),
              QStringLiteral("BtnAdd BtnConvert BtnCancel TxtFile CmbEncoding CmbTarget CmbLineEnd "
                             "CmbChinese"));
}

TEST_F(FrmConvertTest, ChoosingTheSourceFillsTheBoxAndCancellingKeepsIt) {
    Type("typed.txt");
    // A cancelled chooser must leave the typed path alone.
    user.CancelOpen();
    Click("BtnAdd");
    EXPECT_EQ(Control<QLineEdit>("TxtFile").text(), QStringLiteral("typed.txt"));
    // No such file exists: the path goes into the box unchecked, and its existence is tested only
    // on conversion.
    user.ChooseFiles({QStringLiteral("/novels/小说.txt")});
    Click("BtnAdd");
    EXPECT_EQ(Control<QLineEdit>("TxtFile").text(), QStringLiteral("/novels/小说.txt"));

    // The cancelled chooser is recorded too, so the one examined below is the second.
    ASSERT_EQ(user.choosers.size(), 2u);
    const test::ShownChooser& chooser = user.choosers.back();
    EXPECT_EQ(chooser.kind, test::ShownChooser::OpenFiles);
    EXPECT_EQ(chooser.title, QStringLiteral("选择需要编码转换的Txt文件"));
    EXPECT_EQ(chooser.open.initialFolder, QStringLiteral(","));
    EXPECT_EQ(chooser.open.defaultExtension, QStringLiteral("*.txt"));
    EXPECT_EQ(chooser.open.filter, QStringLiteral("文本文档(*.txt)|*.txt|压缩文件(*.zip)|*.zip"));
    EXPECT_FALSE(chooser.open.multiSelect);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(FrmConvertTest, AMissingSourceIsRefusedWithTheFocusOnBtnAdd) {
    // The dialog has to be on screen for the focus checks below.
    test::ShowAndWait(frm);
    // Three ways of not being a source: an empty box, a file that is not there, and a folder,
    // which does exist but is not a file.
    for (const std::string& path : {std::string(), dir / "missing.txt", dir.Path()}) {
        SCOPED_TRACE(path);
        user.messages.clear();
        Type(path);
        // The round before left the focus on BtnAdd; moving it away first makes the check at the
        // end of the round meaningful.
        Control("TxtFile").setFocus();
        Click("BtnConvert");
        const test::ShownMessage& message = user.OnlyMessage();
        EXPECT_EQ(message.caption, QStringLiteral("提示"));
        EXPECT_EQ(message.text, QStringLiteral("要转换的文件不存在，请重新选择!"));
        EXPECT_EQ(message.icon, MsgIcon::Warning);
        EXPECT_EQ(message.buttons, MsgButtons::Ok);
        EXPECT_EQ(FocusName(), QStringLiteral("BtnAdd"));
    }
    EXPECT_TRUE(user.choosers.empty());  // no save chooser after a refusal
}

TEST_F(FrmConvertTest, CancellingTheSaveChooserWritesNothing) {
    // A source that would convert without trouble, so the cancelled chooser is the only reason for
    // nothing being written.
    std::string source = dir.Write("utf8.txt", Utf8Mark + "正文");
    Type(source);
    user.CancelSave();
    Click("BtnConvert");
    ASSERT_EQ(user.choosers.size(), 1u);
    EXPECT_EQ(user.choosers[0].kind, test::ShownChooser::SaveFile);
    EXPECT_EQ(user.choosers[0].title, QStringLiteral("另存为"));
    EXPECT_EQ(user.choosers[0].save.defaultExtension, QStringLiteral("*.txt"));
    EXPECT_EQ(user.choosers[0].save.filter, QStringLiteral("文本文档(*.txt)|*.txt"));
    EXPECT_TRUE(user.messages.empty());
    // The listing holds the source alone, so no empty target or temporary file was created before
    // the cancel.
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"utf8.txt"});
    EXPECT_EQ(ReadFile(source), Utf8Mark + "正文");
}

TEST_F(FrmConvertTest, ConvertingWritesTheTextInCodePage936) {
    // Mixes a lone LF with two CRs in a row and leaves the last line unterminated. Each lone mark
    // becomes CR LF, so the pair of CRs yields an empty line, and the last line gains an ending.
    std::u16string units = u"第一章 开端\n正文\r\r末行";
    // Writes the mark and then both halves of each unit in the asked order: 第 is U+7B2C, so 2C 7B
    // in little endian and 7B 2C in big endian.
    auto utf16 = [&](bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t u : units) {
            char low = static_cast<char>(u & 0xFF), high = static_cast<char>(u >> 8);
            // Built from an initializer list and not from a C string, because a half may be zero,
            // as in 一 (U+4E00), and a C string would end there.
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        return bytes;
    };
    // The same bytes for the three Unicode sources; the byte order mark must not turn up in the
    // output.
    const std::string expected = Gbk("第一章 开端\r\n正文\r\n\r\n末行\r\n");
    // The last case has no mark and is plain ASCII. Its CR LF must count as one line end, not two,
    // while the lone LF and CR around it are widened.
    struct Case {
        const char* name;
        std::string content;
        std::string converted;
    } cases[] = {
        {"UTF-8", Utf8Mark + "第一章 开端\n正文\r\r末行", expected},
        {"UTF-16LE", utf16(false), expected},
        {"UTF-16BE", utf16(true), expected},
        {"ANSI with mixed ends", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        std::string source = dir.Write("source.txt", c.content);
        // The name is the same in each round, so from the second round on an existing target is
        // overwritten.
        std::string target = dir / "新文件.txt";
        Type("  " + source + " \t");  // used trimmed
        user.SaveTo(QString::fromStdString(target));
        Click("BtnConvert");
        EXPECT_EQ(ReadFile(target), c.converted);
        const test::ShownMessage& message = user.OnlyMessage();
        EXPECT_EQ(message.caption, QStringLiteral("提示"));
        EXPECT_EQ(message.text, QStringLiteral("转换成功!"));
        // Success carries the same warning icon as the refusals; only the text tells them apart.
        EXPECT_EQ(message.icon, MsgIcon::Warning);
    }
}

// Works only if the text of the source has been read before its file is overwritten. The listing
// at the end shows that no helper file stays behind.
TEST_F(FrmConvertTest, TheSourceItselfMayBeTheTarget) {
    std::string source = dir.Write("novel.txt", Utf8Mark + "第一章\n正文");
    Type(source);
    user.SaveTo(QString::fromStdString(source));
    Click("BtnConvert");
    EXPECT_EQ(ReadFile(source), Gbk("第一章\r\n正文\r\n"));
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("转换成功!"));
    EXPECT_EQ(test::ListFolder(dir.Path()), std::vector<std::string>{"novel.txt"});
}

TEST_F(FrmConvertTest, ASourceThatCannotBeReadOrDecodedIsReportedAndNothingWritten) {
    // Ends after two bytes of a three-byte UTF-8 sequence, so the mark promises UTF-8 but the text
    // does not decode.
    std::string broken = dir.Write("broken.txt", Utf8Mark + "cut short \xE4\xB8");
    std::string busy = dir.Write("busy.txt", Utf8Mark + "held open");
    // Opened without sharing and kept open for the whole loop, so the dialog cannot read this
    // source.
    platform::File writer =
        platform::File::Open(FsPath(busy), platform::Access::Write, platform::Share::None);
    ASSERT_TRUE(writer);
    for (const std::string& source : {broken, busy}) {
        SCOPED_TRACE(source);
        user.messages.clear();
        Type(source);
        user.SaveTo(QString::fromStdString(dir / "out.txt"));
        Click("BtnConvert");
        const test::ShownMessage& message = user.OnlyMessage();
        EXPECT_EQ(message.caption, QStringLiteral("提示"));
        EXPECT_EQ(message.text, QStringLiteral("无法读取或解码此文件，未写入任何内容!"));
        EXPECT_EQ(message.icon, MsgIcon::Warning);
    }
    // A target was chosen in both rounds, yet out.txt is missing: the source must be read and
    // decoded before the target is created.
    EXPECT_EQ(test::ListFolder(dir.Path()), (std::vector<std::string>{"broken.txt", "busy.txt"}));
}

TEST_F(FrmConvertTest, ATargetThatCannotBeCreatedGoesToTheErrorReport) {
    std::string source = dir.Write("utf8.txt", Utf8Mark + "正文");
    // The parent folder does not exist, and the conversion is not expected to create it.
    std::string target = dir / "no-folder/out.txt";
    Type(source);
    user.SaveTo(QString::fromStdString(target));
    Click("BtnConvert");
    const test::ShownMessage& message = user.OnlyMessage();  // no success message after it
    // A different caption and the error icon: this failure arrives through the general error
    // report, whereas an unreadable source gets a message of the dialog's own.
    EXPECT_EQ(message.caption, QStringLiteral("沐篱分割器"));
    EXPECT_EQ(message.text, QString::fromStdString("Cannot create file \"" + target +
                                                   "\". No such file or directory."));
    EXPECT_EQ(message.icon, MsgIcon::Error);
}

TEST_F(FrmConvertTest, CancelAndEscClose) {
    test::ShowAndWait(frm);
    Click("BtnCancel");
    EXPECT_FALSE(frm.isVisible());
    // The same dialog is shown again after it was closed, so Escape is tried on a visible window.
    test::ShowAndWait(frm);
    QTest::keyClick(&frm, Qt::Key_Escape);
    EXPECT_FALSE(frm.isVisible());
}

}  // namespace
}  // namespace txt
