// Simplified/Traditional in the dialogs: the conversion dialog's 简繁 choice (none by
// default) and its new targets, and the 简繁转换 dialog over its batch file list, driven as
// a user drives them.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/UFrmChinese.h"
#include "dialogs/UFrmConvert.h"
#include "platform/text/TextCodec.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgIcon;
using platform::Encoding;
using test::Control;
using test::Q;
using test::ReadFile;

// Converts Chinese text between Simplified and Traditional through two dialogs and compares the
// files left on disk byte for byte. Expected bytes come from a helper that encodes UTF-8 text
// exactly; a character that does not fit fails the test, so a wrong expectation cannot slip by as
// an empty string. Answers for the choosers are queued on the scripted user before the click that
// opens them, and messages are read after the click and cleared before the next one. A dialog
// lives on between the clicks of a test, so later steps start from the files and choices that
// earlier steps left.
std::string In(Encoding encoding, std::string_view utf8) {
    std::optional<std::string> bytes = platform::TextCodec::Of(encoding).FromUtf8Exact(utf8);
    EXPECT_TRUE(bytes) << utf8;
    return bytes.value_or("");
}

void Click(QWidget& dialog, const char* name) {
    QTest::mouseClick(&Control<QPushButton>(dialog, name), Qt::LeftButton);
}

// ASSERT_GE leaves this helper but not the calling test: a missing entry is recorded as a failure,
// and the box keeps its choice instead of being set to -1, which would empty it.
void Choose(QComboBox& box, const QString& text) {
    const int index = box.findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box.setCurrentIndex(index);
}

class ChineseDialogsTest : public test::ScriptedUserTest {
protected:
    test::TempDir dir;
};

TEST_F(ChineseDialogsTest, TheConversionDialogOffersTheConfigurationsNoneChosen) {
    TFrmConvert frm;
    auto& box = Control<QComboBox>(frm, "CmbChinese");
    EXPECT_EQ(box.currentText(), QStringLiteral("不转换"));
    // Twelve configurations and the leading 不转换 make 13; the box of the 简繁转换 dialog counts 12.
    ASSERT_EQ(box.count(), 13);
    EXPECT_EQ(box.itemText(1), QStringLiteral("简体→繁体"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("繁体→简体"));
    EXPECT_EQ(box.itemText(5), QStringLiteral("简体→台湾正体（含台湾用词）"));
    // In the room beside the encoding box, inside the group, clear of every other control.
    EXPECT_EQ(box.parentWidget(), &Control<QWidget>(frm, "GroupBox1"));
    EXPECT_EQ(Control<QLabel>(frm, "LblChinese").text(), QStringLiteral("简繁:"));
    for (const char* other :
         {"CmbEncoding", "CmbTarget", "CmbLineEnd", "LblLineEnd", "StaticText5", "LblEncoding"}) {
        // geometry() is relative to the parent widget, so rectangles compare meaningfully among
        // siblings; the parent of the box was checked just above.
        EXPECT_FALSE(box.geometry().intersects(Control<QWidget>(frm, other).geometry())) << other;
        EXPECT_FALSE(Control<QWidget>(frm, "LblChinese")
                         .geometry()
                         .intersects(Control<QWidget>(frm, other).geometry()))
            << other;
    }
    EXPECT_LE(box.geometry().right(), Control<QWidget>(frm, "GroupBox1").width());
}

TEST_F(ChineseDialogsTest, TheConversionDialogConvertsOnTheWayAndSuggestsItForBig5) {
    TFrmConvert frm;
    const std::string source = dir.Write("novel.txt", In(Encoding::Gbk, "头发干燥\r\n鼠标\r\n"));
    const std::string target = dir / "out.txt";
    Control<QLineEdit>(frm, "TxtFile").setText(Q(source));
    Choose(Control<QComboBox>(frm, "CmbChinese"), QStringLiteral("简体→台湾正体（含台湾用词）"));
    Choose(Control<QComboBox>(frm, "CmbTarget"), QStringLiteral("Big5"));
    user.SaveTo(Q(target));
    Click(frm, "BtnConvert");
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("转换成功!"));
    // 头发 must give 頭髮 and not 頭發, 干燥 gives 乾燥, and 鼠标 becomes the Taiwan word 滑鼠, which a
    // conversion of single characters would not produce.
    EXPECT_EQ(ReadFile(target), In(Encoding::Big5, "頭髮乾燥\r\n滑鼠\r\n"));
    user.messages.clear();

    Choose(Control<QComboBox>(frm, "CmbChinese"), QStringLiteral("不转换"));
    user.SaveTo(Q(target));
    Click(frm, "BtnConvert");
    // Unconverted, 头, 发 and 标 have no place in Big5 while 干, 燥 and 鼠 do, which gives the 3.
    EXPECT_EQ(
        user.OnlyMessage().text,
        QStringLiteral(
            "转换成功!有 3 个字符在Big5中没有，已写成“?”。\n"
            "原文是简体字，Big5中没有的多为简体字：可在“简繁转换”中选“简体→台湾正体”后再转换。"));
    EXPECT_EQ(user.OnlyMessage().icon, MsgIcon::Warning);
}

TEST_F(ChineseDialogsTest, TheChineseDialogConvertsEachListedFileInItsEncoding) {
    TFrmChinese frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("简繁转换"));
    EXPECT_EQ(Control<QComboBox>(frm, "CmbConfig").currentText(), QStringLiteral("简体→繁体"));
    EXPECT_EQ(Control<QComboBox>(frm, "CmbConfig").count(), 12);

    // No files: refused, the focus to 添加文件.
    frm.show();
    // The focus is checked below, and a control takes it only in a window that is shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    Click(frm, "BtnConvert");
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("请先添加文件！"));
    EXPECT_EQ(test::FocusName(), QStringLiteral("BtnAddFiles"));
    user.messages.clear();

    const std::string gbk = dir.Write("gbk.txt", In(Encoding::Gbk, "头发\r\n"));
    const std::string utf8 = dir.Write("utf8.txt", "\xEF\xBB\xBF软件\n");
    const std::string big5 = dir.Write("big5.txt", In(Encoding::Big5, "頭髮\r\n"));
    user.ChooseFiles({Q(gbk), Q(utf8)});
    Click(frm, "BtnAddFiles");
    Click(frm, "BtnConvert");
    EXPECT_EQ(user.OnlyMessage().text, QStringLiteral("简繁转换成功！"));
    EXPECT_EQ(ReadFile(gbk), In(Encoding::Gbk, "頭髮\r\n"));
    // The byte order mark stays, the lone LF becomes CR LF, and 软件 turns into 軟件 because this
    // configuration does not swap in Taiwan words.
    EXPECT_EQ(ReadFile(utf8), "\xEF\xBB\xBF軟件\r\n");
    user.messages.clear();

    // Back to Simplified: Big5 cannot hold it, the file is named and left as it was.
    user.ChooseFiles({Q(big5)});
    // The two files of the first run are still listed, so the next run covers three.
    Click(frm, "BtnAddFiles");
    Choose(Control<QComboBox>(frm, "CmbConfig"), QStringLiteral("繁体→简体"));
    const std::string big5Before = ReadFile(big5);
    Click(frm, "BtnConvert");
    const QString shown = user.OnlyMessage().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("文件 \""))) << shown.toStdString();
    EXPECT_TRUE(
        shown.endsWith(QStringLiteral("big5.txt\" 的编码(Big5)不能表示转换后的字符，未作修改")))
        << shown.toStdString();
    EXPECT_EQ(ReadFile(big5), big5Before);
    // gbk.txt goes back to Simplified in the same run, so one refused file does not undo the work
    // on another.
    EXPECT_EQ(ReadFile(gbk), In(Encoding::Gbk, "头发\r\n"));
}

}  // namespace
}  // namespace txt
