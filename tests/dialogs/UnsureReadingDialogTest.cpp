// No write on a guess, in the dialogs: before replace, add text or convert starts, the user
// is asked about each file whose encoding detection is not sure of, shown a line of it read
// in each candidate; the reading picked is the one the file is written in, a skipped file is
// left as it is, and a cancel writes nothing.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/convert/UnsureReading.h"
#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmReplace.h"
#include "forms/EncodingBox.h"
#include "platform/text/TextCodec.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using platform::Encoding;
using test::Control;
using test::Gbk;
using test::Q;
using test::ReadFile;

// What a reading question showed.
struct Asked {
    QString title;
    QString question;
    QStringList choices;
    bool skipOffered = false;
};

void Click(QWidget& window, const char* name) {
    QTest::mouseClick(&Control<QAbstractButton>(window, name), Qt::LeftButton);
}

class UnsureReadingDialogTest : public test::ScriptedUserTest {
protected:
    /// Answers the next reading question with `button` (BtnOk, BtnSkip, BtnCancel), the
    /// reading `choice` selected first, and records what it showed.
    void Answer(const char* button, int choice = 0) {
        user.OnModal([this, button, choice](QDialog& chooser) {
            Asked shown;
            shown.title = chooser.windowTitle();
            shown.question = Control<QLabel>(chooser, "LblQuestion").text();
            for (int i = 0;; ++i) {
                const QString name = QStringLiteral("RbReading%1").arg(i);
                auto* radio = chooser.findChild<QRadioButton*>(name);
                if (radio == nullptr) {
                    break;
                }
                shown.choices.push_back(radio->text());
            }
            shown.skipOffered = !Control<QPushButton>(chooser, "BtnSkip").isHidden();
            asked.push_back(shown);
            // On the round mark: the text ends before the middle of the line.
            auto& radio = Control<QRadioButton>(
                chooser, qPrintable(QStringLiteral("RbReading%1").arg(choice)));
            QTest::mouseClick(&radio, Qt::LeftButton, {}, QPoint(6, radio.height() / 2));
            EXPECT_TRUE(radio.isChecked());
            Click(chooser, button);
        });
    }

    void AddFiles(QDialog& dialog, const QStringList& paths) {
        user.ChooseFiles(paths);
        Click(dialog, "BtnAddFiles");
    }

    QString OnlyMessageText() {
        const QString text = user.OnlyMessage().text;
        user.messages.clear();
        return text;
    }

    test::TempDir dir;
    // "北京 TODO" in GBK: its pairs read as other Chinese characters in Big5.
    const std::string bytes = Gbk("北京 TODO");
    const std::string inBig5 = platform::TextCodec::Of(Encoding::Big5).ToUtf8(bytes);
    const std::string unsure = dir.Write("b.txt", bytes);
    const std::string sure = dir.Write("a.txt", "todo");
    ScopedUnsureDetection guess{FsPath(unsure), {Encoding::Gbk, Encoding::Big5}};
    std::vector<Asked> asked;
};

TEST_F(UnsureReadingDialogTest, ReplaceAsksWithTheLineInEachReadingAndUsesThePickedOne) {
    TFrmReplace frm;
    AddFiles(frm, {Q(sure), Q(unsure)});
    Control<QLineEdit>(frm, "TxtSource").setText(QStringLiteral("todo"));
    Control<QLineEdit>(frm, "TxtTarget").setText(QStringLiteral("好"));
    Answer("BtnOk", 1);
    Click(frm, "BtnReplace");

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(user.modalDialogs, std::vector<QString>{"txt::forms::ReadingChooser"});
    EXPECT_EQ(asked[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(asked[0].question.startsWith("文件 \"" + Q(unsure) + "\" 的编码无法确定"))
        << asked[0].question.toStdString();
    EXPECT_EQ(asked[0].choices, QStringList({"按GBK：北京 TODO", "按Big5：" + Q(inBig5)}));
    EXPECT_TRUE(asked[0].skipOffered);
    EXPECT_EQ(
        OnlyMessageText(),
        QStringLiteral("替换字符成功！\n共改写 2 个文件，其中 2 个文件有替换，共替换 2 处。"));
    // Read as Big5, and the new character written in Big5.
    EXPECT_EQ(
        ReadFile(unsure),
        bytes.substr(0, 5) + *platform::TextCodec::Of(Encoding::Big5).FromUtf8Exact("好") + "\r\n");
    EXPECT_EQ(ReadFile(sure), Gbk("好\r\n"));
}

TEST_F(UnsureReadingDialogTest, SkipLeavesTheFileAndCancelWritesNothing) {
    {
        TFrmAdd frm;
        AddFiles(frm, {Q(unsure), Q(sure)});
        Control<QPlainTextEdit>(frm, "Memo1").setPlainText(QStringLiteral("顶"));
        Answer("BtnCancel");
        Click(frm, "BtnAdd");
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_TRUE(user.messages.empty());
        EXPECT_EQ(ReadFile(unsure), bytes);
        EXPECT_EQ(ReadFile(sure), "todo");

        Answer("BtnSkip", 1);
        Click(frm, "BtnAdd");
        EXPECT_EQ(asked.size(), 2u);
        // The file skipped is not counted.
        EXPECT_EQ(OnlyMessageText(), QStringLiteral("添加字符成功！\n共改写 1 个文件。"));
        EXPECT_EQ(ReadFile(unsure), bytes);
        EXPECT_EQ(ReadFile(sure), Gbk("顶\r\ntodo\r\n"));
    }
    {
        // Every file skipped: nothing to do, nothing said.
        TFrmReplace frm;
        AddFiles(frm, {Q(unsure)});
        Control<QLineEdit>(frm, "TxtSource").setText(QStringLiteral("TODO"));
        Answer("BtnSkip");
        Click(frm, "BtnReplace");
        EXPECT_EQ(asked.size(), 3u);
        EXPECT_TRUE(user.messages.empty());
        EXPECT_EQ(ReadFile(unsure), bytes);
    }
}

TEST_F(UnsureReadingDialogTest, AChosenEncodingAsksNothing) {
    TFrmReplace frm;
    AddFiles(frm, {Q(unsure)});
    Control<forms::EncodingBox>(frm, "CmbEncoding").SetChoice({Encoding::Gbk});
    Control<QLineEdit>(frm, "TxtSource").setText(QStringLiteral("todo"));
    Control<QLineEdit>(frm, "TxtTarget").setText(QStringLiteral("好"));
    Click(frm, "BtnReplace");
    EXPECT_TRUE(user.modalDialogs.empty());
    EXPECT_EQ(
        OnlyMessageText(),
        QStringLiteral("替换字符成功！\n共改写 1 个文件，其中 1 个文件有替换，共替换 1 处。"));
    EXPECT_EQ(ReadFile(unsure), Gbk("北京 好\r\n"));
}

TEST_F(UnsureReadingDialogTest, ConvertAsksBeforeTheTargetIsChosen) {
    TFrmConvert frm;
    Control<QLineEdit>(frm, "TxtFile").setText(Q(unsure));
    Control<QComboBox>(frm, "CmbTarget").setCurrentIndex(2);  // UTF-8
    Answer("BtnCancel");
    Click(frm, "BtnConvert");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].skipOffered);  // one file: skipping it is cancelling
    EXPECT_TRUE(user.choosers.empty());
    EXPECT_TRUE(user.messages.empty());

    const std::string target = dir / "utf8.txt";
    Answer("BtnOk", 1);
    user.SaveTo(Q(target));
    Click(frm, "BtnConvert");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(OnlyMessageText(), QStringLiteral("转换成功!"));
    EXPECT_EQ(ReadFile(target), inBig5 + "\r\n");
    EXPECT_EQ(ReadFile(unsure), bytes);
}

}  // namespace
}  // namespace txt
