// Each tool's long work behind the progress window: slowed through the system-call layer it
// shows the window, and 取消 there leaves whole files only; work that ends soon shows no
// window and ends with the tool's own message, as before.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/batch/UBatchList.h"
#include "dialogs/UFrmAdd.h"
#include "dialogs/UFrmChapter.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmReplace.h"
#include "forms/ProgressWindow.h"
#include "platform/files/Sys.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/ProgressWatch.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using namespace std::chrono_literals;
using forms::MsgButtons;
using forms::MsgIcon;
using forms::MsgResult;
using platform::sys::Call;
using platform::sys::Fault;
using platform::sys::FaultScope;
using test::Control;
using test::Gbk;
using test::ProgressWatch;
using test::Q;

using Files = std::map<std::string, std::string>;  // path in the folder -> content

void Click(QWidget& dialog, const char* name) {
    QTest::mouseClick(&Control<QAbstractButton>(dialog, name), Qt::LeftButton);
}

// Every file under `folder` with its content, by path relative to it.
Files Contents(const std::string& folder) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), folder).string()] =
                test::ReadFile(entry.path().string());
        }
    }
    return files;
}

// One tool, set up in `dir` and driven through its dialog up to the end of its work.
struct Tool {
    const char* name;
    Files before;  // the folder before
    // The file whose making is slowed (relative to the folder): its opening, or the naming
    // of a file made unnamed.
    const char* slowed;
    // Drives the dialog; `start` is called just before the click that starts the work.
    std::function<void(test::ScriptedUser&, const test::TempDir& dir, bool stopped,
                       const std::function<void()>& start)>
        run;
    std::string done;       // the tool's message when the work ends by itself
    Files after;            // the folder then
    std::string seen;       // how much of how much the window shows at the slowed file
    std::string cancelled;  // the message after 取消
    Files afterCancel;      // the folder then
    // Which opening of the slowed file is slowed: a tool that reads the first bytes of its
    // files for their encoding before the work starts opens each of them once before.
    int opening = 1;
};

const std::string Body = "x a x\r\n";

std::vector<Tool> Tools() {
    const std::string novel = Gbk("第一章 甲\r\n一\r\n第二章 乙\r\n二\r\n第三章 丙\r\n三\r\n");
    const std::string source(5000, 'x');
    return {
        {"split",
         {{"novel.txt", source}},
         "out/novel02.txt",
         [](test::ScriptedUser&, const test::TempDir& dir, bool,
            const std::function<void()>& start) {
             std::filesystem::create_directory(dir / "out");
             TFrmCut frm;
             Control<QLineEdit>(frm, "TxtFilePath").setText(Q(dir / "novel.txt"));
             Control<QLineEdit>(frm, "TxtFolderPath").setText(Q(dir / "out"));
             Control<QLineEdit>(frm, "TxtSize").setText(QStringLiteral("2"));
             Control<QCheckBox>(frm, "ChBOpen").setChecked(false);
             start();
             Click(frm, "BtnCut");
         },
         "分割文件成功!",
         {{"novel.txt", source},
          {"out/novel01.txt", source.substr(0, 2048)},
          {"out/novel02.txt", source.substr(2048, 2048)},
          {"out/novel03.txt", source.substr(4096)}},
         "已完成 2.0 KB / 4.9 KB，1 个文件",
         "已取消：已完成 2 个分割文件，源文件其余部分未分割。",
         {{"novel.txt", source},
          {"out/novel01.txt", source.substr(0, 2048)},
          {"out/novel02.txt", source.substr(2048, 2048)}}},
        {"chapter split",
         {{"novel.txt", novel}},
         "out/1第二章 乙.txt",
         [](test::ScriptedUser& user, const test::TempDir& dir, bool stopped,
            const std::function<void()>& start) {
             std::filesystem::create_directory(dir / "out");
             TFrmChapter frm;
             user.ChooseFiles({Q(dir / "novel.txt")});
             Click(frm, "BtnAddFile");
             user.ChooseFolderAnswer(Q(dir / "out"));
             if (!stopped) {
                 user.AnswerMessage(MsgResult::No);
             }
             start();
             Click(frm, "BtnCut");
         },
         "恭喜，小说文件分割完成！是否要加开目录",
         {{"novel.txt", novel},
          {"out/0第一章 甲.txt", Gbk("第一章 甲\r\n一\r\n")},
          {"out/1第二章 乙.txt", Gbk("第二章 乙\r\n二\r\n")},
          {"out/2第三章 丙.txt", Gbk("第三章 丙\r\n三\r\n")}},
         "已完成 15 B / 45 B，1/3 个文件",
         "已取消：已完成 2/3 个章节文件，其余章节未写入。",
         {{"novel.txt", novel},
          {"out/0第一章 甲.txt", Gbk("第一章 甲\r\n一\r\n")},
          {"out/1第二章 乙.txt", Gbk("第二章 乙\r\n二\r\n")}}},
        {"merge",
         {{"a.txt", "AB"}, {"b.txt", "CD"}, {"c.txt", "EF"}},
         "b.txt",
         [](test::ScriptedUser& user, const test::TempDir& dir, bool,
            const std::function<void()>& start) {
             TFrmMerge frm;
             user.ChooseFiles({Q(dir / "a.txt"), Q(dir / "b.txt"), Q(dir / "c.txt")});
             Click(frm, "BtnAdd");
             user.SaveTo(Q(dir / "merged.txt"));
             start();
             Click(frm, "BtnMerge");
         },
         "恭喜，文件合并成功！",
         {{"a.txt", "AB"}, {"b.txt", "CD"}, {"c.txt", "EF"}, {"merged.txt", "ABCDEF"}},
         "已完成 2 B / 6 B，1/3 个文件",
         "已取消：文件未合并，目标文件未改动。",
         {{"a.txt", "AB"}, {"b.txt", "CD"}, {"c.txt", "EF"}},
         2},
        {"conversion",
         {{"src.txt",
           "\xEF\xBB\xBF"
           "a\r\n"}},
         "src.txt",
         [](test::ScriptedUser& user, const test::TempDir& dir, bool,
            const std::function<void()>& start) {
             TFrmConvert frm;
             Control<QLineEdit>(frm, "TxtFile").setText(Q(dir / "src.txt"));
             user.SaveTo(Q(dir / "gbk.txt"));
             start();
             Click(frm, "BtnConvert");
         },
         "转换成功!",
         {{"src.txt",
           "\xEF\xBB\xBF"
           "a\r\n"},
          {"gbk.txt", "a\r\n"}},
         "",  // the conversion has not begun while its source opens
         "已取消：文件未转换，目标文件未改动。",
         {{"src.txt",
           "\xEF\xBB\xBF"
           "a\r\n"}},
         2},
        {"replace",
         {{"1.txt", Body}, {"2.txt", Body}, {"3.txt", Body}},
         "2.txt",
         [](test::ScriptedUser& user, const test::TempDir& dir, bool,
            const std::function<void()>& start) {
             TFrmReplace frm;
             user.ChooseFiles({Q(dir / "1.txt"), Q(dir / "2.txt"), Q(dir / "3.txt")});
             Click(frm, "BtnAddFiles");
             Control<QLineEdit>(frm, "TxtSource").setText(QStringLiteral("a"));
             Control<QLineEdit>(frm, "TxtTarget").setText(QStringLiteral("b"));
             start();
             Click(frm, "BtnReplace");
         },
         "替换字符成功！\n共改写 3 个文件，其中 3 个文件有替换，共替换 3 处。",
         {{"1.txt", "x b x\r\n"}, {"2.txt", "x b x\r\n"}, {"3.txt", "x b x\r\n"}},
         "已完成 1/3 个文件",
         "已取消：已完成 1/3 个文件，其余文件未改动。",
         {{"1.txt", "x b x\r\n"}, {"2.txt", Body}, {"3.txt", Body}},
         2},
        {"add",
         {{"1.txt", Body}, {"2.txt", Body}, {"3.txt", Body}},
         "2.txt",
         [](test::ScriptedUser& user, const test::TempDir& dir, bool,
            const std::function<void()>& start) {
             TFrmAdd frm;
             user.ChooseFiles({Q(dir / "1.txt"), Q(dir / "2.txt"), Q(dir / "3.txt")});
             Click(frm, "BtnAddFiles");
             Control<QPlainTextEdit>(frm, "Memo1").setPlainText(QStringLiteral("head"));
             start();
             Click(frm, "BtnAdd");
         },
         "添加字符成功！\n共改写 3 个文件。",
         {{"1.txt", "head\r\n" + Body}, {"2.txt", "head\r\n" + Body}, {"3.txt", "head\r\n" + Body}},
         "已完成 1/3 个文件",
         "已取消：已完成 1/3 个文件，其余文件未改动。",
         {{"1.txt", "head\r\n" + Body}, {"2.txt", Body}, {"3.txt", Body}},
         2},
    };
}

class ProgressDialogsTest : public test::ScriptedUserTest {
protected:
    ProgressDialogsTest() { SortAscending = false; }
    ~ProgressDialogsTest() override { forms::SetProgressDelay(500ms); }

    // A fresh folder holding `files`.
    std::unique_ptr<test::TempDir> Folder(const Files& files) {
        auto dir = std::make_unique<test::TempDir>();
        for (const auto& [name, content] : files) {
            dir->Write(name, content);
        }
        return dir;
    }
};

TEST_F(ProgressDialogsTest, WorkThatEndsSoonShowsNoWindowAndTheToolsMessage) {
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        auto dir = Folder(tool.before);
        ProgressWatch watch;
        tool.run(user, *dir, false, [] {});
        EXPECT_FALSE(watch.Seen().seen);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages.front().text, QString::fromUtf8(tool.done));
        EXPECT_EQ(Contents(dir->Path()), tool.after);
        EXPECT_TRUE(user.ScriptUsedUp());
        user.messages.clear();
    }
}

TEST_F(ProgressDialogsTest, SlowWorkShowsTheWindowAndCancelKeepsOnlyWholeFiles) {
    // The window shows soon after the work starts; the slowed file outlasts that by far.
    forms::SetProgressDelay(20ms);
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        auto dir = Folder(tool.before);
        std::unique_ptr<FaultScope> slow;
        // 取消 once the work waits at the slowed file (work before it may outlast the delay).
        ProgressWatch watch(
            [](forms::ProgressWindow& window) { ProgressWatch::ClickCancel(window); },
            [&](const test::SeenProgress& now) {
                return now.file.endsWith(QString::fromUtf8("/") + QString::fromUtf8(tool.slowed));
            });
        tool.run(user, *dir, true, [&] {
            // A file made unnamed in its folder shows its name first when it is made.
            slow = std::make_unique<FaultScope>(std::initializer_list<Fault>{
                {.call = Call::Open, .delay = 400ms, .nth = tool.opening, .path = tool.slowed},
                {.call = Call::MakeTemp,
                 .delay = 400ms,
                 .nth = tool.opening,
                 .path = "." + std::filesystem::path(tool.slowed).filename().string()},
                {.call = Call::Link, .delay = 400ms, .nth = tool.opening, .path = tool.slowed}});
        });
        slow.reset();
        const test::SeenProgress& seen = watch.Seen();
        ASSERT_TRUE(seen.seen);
        // The path as the tool names it (the batch list's doubles its separator).
        EXPECT_TRUE(seen.file.startsWith(Q(dir->Path()))) << seen.file.toStdString();
        EXPECT_TRUE(seen.file.endsWith(QString::fromUtf8("/") + QString::fromUtf8(tool.slowed)))
            << seen.file.toStdString();
        EXPECT_EQ(seen.amount, QString::fromUtf8(tool.seen));
        EXPECT_EQ(seen.button, QStringLiteral("取消"));
        ASSERT_EQ(user.messages.size(), 1u);
        const test::ShownMessage& shown = user.messages.front();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.text, QString::fromUtf8(tool.cancelled));
        EXPECT_EQ(shown.icon, MsgIcon::Information);
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
        EXPECT_EQ(Contents(dir->Path()), tool.afterCancel);  // and no temporary file
        EXPECT_EQ(ProgressWatch::Visible(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass was left up";
        EXPECT_TRUE(user.ScriptUsedUp());
        user.messages.clear();
    }
}

TEST_F(ProgressDialogsTest, SlowWorkLeftToRunEndsAsItWouldHave) {
    forms::SetProgressDelay(20ms);
    for (const Tool& tool : Tools()) {
        SCOPED_TRACE(tool.name);
        auto dir = Folder(tool.before);
        std::unique_ptr<FaultScope> slow;
        ProgressWatch watch;
        tool.run(user, *dir, false, [&] {
            slow = std::make_unique<FaultScope>(std::initializer_list<Fault>{
                {.call = Call::Open, .delay = 100ms, .nth = tool.opening, .path = tool.slowed},
                {.call = Call::Link, .delay = 100ms, .nth = tool.opening, .path = tool.slowed}});
        });
        slow.reset();
        EXPECT_TRUE(watch.Seen().seen);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages.front().text, QString::fromUtf8(tool.done));
        EXPECT_EQ(Contents(dir->Path()), tool.after);
        EXPECT_TRUE(user.ScriptUsedUp());
        user.messages.clear();
    }
}

}  // namespace
}  // namespace txt
