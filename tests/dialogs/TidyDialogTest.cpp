// The tidy dialog driven as a user drives it: its layout, the refusals, a preview that shows
// the first changes side by side and the counts and writes nothing, the rewrite after the
// question, and the rules editor that keeps only rules that compile.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "core/tidy/LineRules.h"
#include "dialogs/UFrmTidy.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;
using test::Control;
using test::Gbk;
using test::Q;
using test::ReadFile;

// Runs the tidy dialog on a GBK novel in a temporary folder and compares messages, panes and file
// bytes with expected values. Wrapped() builds the untidy input and Tidied() the expected result
// from the same paragraphs, so the two must change together. The fixture points the dialog's rules
// at a file in its own folder, and each test starts without kept rules. Answers to questions, file
// choices and modal editors are scripted through `user` before the click that needs them.
void Click(QWidget& dialog, const char* name) {
    QTest::mouseClick(&Control<QAbstractButton>(dialog, name), Qt::LeftButton);
}

// The lengths, 31, 42, 19, 34, 40 and 12 characters, feed the counts the preview test expects.
// With four spaces of indent and a wrap at 20 they give 2, 3, 2, 2, 3 and 1 lines, which is 7
// joins a round and 14 over two rounds. Editing a paragraph can change those numbers.
const char* const Paragraphs[] = {
    "天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。",
    "山路上起了雾，什么也看不清楚，只有风吹过树林的声音，一阵一阵地传过来，又远远地去了。",
    "他叹了一口气，转身回到屋里，点上了灯。",
    "灯光很暗，他坐在桌前，把那封信又读了一遍，信上的字迹他从来没有见过。",
    "可信里说的事，却只有他一个人知道，这让他一夜都没有睡着，直到天亮才合了一会儿眼。",
    "第二天一早，他就出了门。",
};

// A chapter hard-wrapped at 20 characters (the indent counted), indented with ASCII spaces,
// with an advertising line and a run of blank lines.
std::string Wrapped() {
    std::string text = "第一章 开端\r\n";
    for (int round = 0; round < 2; ++round) {
        for (const char* paragraph : Paragraphs) {
            // Cut in UTF-16 units, not UTF-8 bytes: each character here is one unit, so a cut
            // cannot split one.
            const std::u16string units = u"    " + QString::fromUtf8(paragraph).toStdU16String();
            for (std::size_t at = 0; at < units.size(); at += 20) {
                text += QString::fromStdU16String(units.substr(at, 20)).toStdString() + "\r\n";
            }
        }
    }
    // After the advertising line come two blank lines, the 2 in the preview's last count.
    text += "本书首发某某中文网\r\n\r\n\r\n";
    return text;
}

// The heading stays unindented, each paragraph is one line behind two ideographic spaces, and the
// advertising line and both trailing blank lines are gone.
std::string Tidied() {
    std::string text = "第一章 开端\r\n";
    for (int round = 0; round < 2; ++round) {
        for (const char* paragraph : Paragraphs) {
            text += "\u3000\u3000" + std::string(paragraph) + "\r\n";
        }
    }
    return text;
}

class TidyDialogTest : public test::ScriptedUserTest {
protected:
    // The rules path is static and outlives any dialog, so the destructor resets it. `dir` is
    // usable in both bodies, since members are built before the constructor's body and destroyed
    // after the destructor's.
    TidyDialogTest() { TFrmTidy::SetRulesFile(Q(dir / "rules.json")); }
    ~TidyDialogTest() override { TFrmTidy::SetRulesFile(QString()); }

    void AddFiles(QDialog& dialog, const std::vector<std::string>& paths) {
        QStringList chosen;
        for (const std::string& path : paths) {
            chosen.push_back(Q(path));
        }
        // The choice is queued first because the click asks for it at once.
        user.ChooseFiles(chosen);
        Click(dialog, "BtnAddFiles");
    }

    test::TempDir dir;
};

TEST_F(TidyDialogTest, LayoutAndDefaultSteps) {
    TFrmTidy frm;
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("文本整理"));
    EXPECT_EQ(frm.size(), QSize(600, 596));
    struct Box {
        const char* name;
        bool checked;
    };
    for (const Box& box : {Box{"ChkJoin", true}, Box{"ChkHeadings", false}, Box{"ChkWidth", false},
                           Box{"ChkIndent", true}, Box{"ChkBlank", true}, Box{"ChkRules", true}}) {
        SCOPED_TRACE(box.name);
        EXPECT_EQ(Control<QCheckBox>(frm, box.name).isChecked(), box.checked);
    }
    const TidyOptions options = frm.Options();
    EXPECT_EQ(options.indentWidth, 2u);
    EXPECT_EQ(options.blankLines, BlankLines::One);
    EXPECT_EQ(options.ruleList, DefaultLineRules());  // no rules kept yet
    for (const char* button :
         {"BtnAddFiles", "BtnDelete", "BtnRules", "BtnPreview", "BtnTidy", "BtbClose"}) {
        EXPECT_EQ(Control<QPushButton>(frm, button).size(), QSize(75, 25)) << button;
    }
}

TEST_F(TidyDialogTest, RefusesNoFilesAndNoStep) {
    TFrmTidy frm;
    Click(frm, "BtnPreview");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, QStringLiteral("请先添加要整理的小说文件!"));
    EXPECT_EQ(user.messages[0].caption, QStringLiteral("提示"));
    user.messages.clear();
    const std::string file = dir.Write("novel.txt", Gbk(Wrapped()));
    AddFiles(frm, {file});
    // These are exactly the four steps that are on by default. If another step became a default,
    // it would stay checked here and the refusal would not come.
    for (const char* box : {"ChkJoin", "ChkIndent", "ChkBlank", "ChkRules"}) {
        Control<QCheckBox>(frm, box).setChecked(false);
    }
    Click(frm, "BtnTidy");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, QStringLiteral("请至少选择一项整理!"));
    EXPECT_EQ(ReadFile(file), Gbk(Wrapped()));
}

TEST_F(TidyDialogTest, PreviewShowsChangesSideBySideAndWritesNothing) {
    TFrmTidy frm;
    const std::string file = dir.Write("novel.txt", Gbk(Wrapped()));
    AddFiles(frm, {file});
    Click(frm, "BtnPreview");
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(ReadFile(file), Gbk(Wrapped()));
    // One advertising line, 14 joins, 12 paragraphs (6 in each of two rounds) and 2 blank lines.
    EXPECT_EQ(Control<QLabel>(frm, "LblCounts").text(),
              QStringLiteral("共 1 个文件：删除或改写的行 1，合并的断行 14，调整缩进的段落 12，"
                             "空行与行尾空格 2"));
    const QStringList before = Control<QPlainTextEdit>(frm, "TxtBefore").toPlainText().split('\n');
    const QStringList after = Control<QPlainTextEdit>(frm, "TxtAfter").toPlainText().split('\n');
    ASSERT_EQ(before.size(), after.size());  // block beside block
    EXPECT_EQ(before[0], QStringLiteral("【novel.txt 第2行 合并的断行】"));
    EXPECT_EQ(before[1], QStringLiteral("    天色已经暗了下来，他还站在门口，"));
    EXPECT_EQ(before[2], QStringLiteral("望着远处的山路，等那个人回来。"));
    // The joined text still has its four ASCII spaces: this entry shows the join alone, not the
    // new indent.
    EXPECT_EQ(after[1],
              QStringLiteral("    天色已经暗了下来，他还站在门口，望着远处的山路，等那个人回来。"));
    // Two lines became one, so an empty line keeps the panes level.
    EXPECT_EQ(after[2], QString());
    EXPECT_TRUE(Control<QPlainTextEdit>(frm, "TxtAfter")
                    .toPlainText()
                    .contains(QStringLiteral("（删除）")));
}

TEST_F(TidyDialogTest, TidiesAfterTheQuestionAndNotWithout) {
    TFrmTidy frm;
    const std::string file = dir.Write("novel.txt", Gbk(Wrapped()));
    AddFiles(frm, {file});
    user.AnswerMessage(MsgResult::No);
    Click(frm, "BtnTidy");
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].buttons, MsgButtons::YesNo);
    EXPECT_TRUE(user.messages[0].text.startsWith(QStringLiteral("将整理 1 个文件")));
    EXPECT_EQ(ReadFile(file), Gbk(Wrapped()));
    user.messages.clear();
    user.AnswerMessage(MsgResult::Yes);
    // The file list survived the refusal, so the same dialog runs again without adding files.
    Click(frm, "BtnTidy");
    // The question comes first, then the closing message.
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_TRUE(user.messages[1].text.startsWith(QStringLiteral("整理完成!")));
    EXPECT_EQ(ReadFile(file), Gbk(Tidied()));
}

TEST_F(TidyDialogTest, RulesEditorKeepsOnlyRulesThatCompile) {
    TFrmTidy frm;
    user.OnModal([](QDialog& editor) {
        // The group opened in `第(` is never closed, so the error is reported after character 2.
        Control<QPlainTextEdit>(editor, "TxtRules")
            .setPlainText(QStringLiteral("{\"rules\": [{\"find\": \"第(\", \"regex\": true}]}"));
        Click(editor, "BtnOk");  // refused: the editor stays
        Control<QPlainTextEdit>(editor, "TxtRules")
            .setPlainText(QStringLiteral("{\"rules\": [{\"find\": \"开端\", \"with\": \"序幕\", "
                                         "\"action\": \"rewrite\"}]}"));
        Click(editor, "BtnOk");
    });
    Click(frm, "BtnRules");
    // Just one message: the refusal. The second, valid text is accepted silently.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text,
              QStringLiteral("第 1 条规则有误（在第 2 个字符后）：missing closing parenthesis"));
    // The kept list is this single rule, so saving replaces the defaults instead of adding to
    // them.
    EXPECT_EQ(TFrmTidy::KeptRules(),
              (std::vector<LineRule>{{"开端", "序幕", false, LineRule::Action::Rewrite}}));
    // `frm` was built before the edit, yet its options already carry the new rules.
    EXPECT_EQ(frm.Options().ruleList, TFrmTidy::KeptRules());
}

}  // namespace
}  // namespace txt
