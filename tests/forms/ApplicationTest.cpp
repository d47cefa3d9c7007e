// The application object, the default error report, event wiring, the busy cursor and the
// code-page conversions of typed text.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCursor>
#include <QPushButton>

#include "core/common/Errors.h"
#include "forms/Application.h"
#include "forms/Wiring.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TextTypesTesting.h"

namespace txt::forms {
namespace {

using test::ScriptedUserTest;

// Adds nothing to the scripted-user fixture but a suite name. The tests raise message boxes
// through Application and then read caption, text, icon and buttons back from `user`, so a failing
// report shows up as a wrong or surplus entry there. The code-page tests at the end ask the user
// nothing and use plain TEST.
class ApplicationTest : public ScriptedUserTest {};

TEST_F(ApplicationTest, MessageBoxIsTitledTiShi) {
    // The answer must be scripted before the call, because MessageBox returns it as its own
    // result.
    user.AnswerMessage(MsgResult::Yes);
    EXPECT_EQ(Application::MessageBox(nullptr, QStringLiteral("继续吗?"), MsgIcon::Information,
                                      MsgButtons::YesNo),
              MsgResult::Yes);
    const auto& shown = user.OnlyMessage();
    EXPECT_EQ(shown.caption, QStringLiteral("提示"));
    EXPECT_EQ(shown.text, QStringLiteral("继续吗?"));
    EXPECT_EQ(shown.icon, MsgIcon::Information);
    EXPECT_EQ(shown.buttons, MsgButtons::YesNo);
}

// The rule compares the last byte of the text with '.' (0x2E). ',' is 0x2C and '!' is 0x21, so
// they get no stop, while '/' is 0x2F and gets one. "开" ends in the UTF-8 byte 0x80, which counts
// as above '.' only when bytes are compared as unsigned. An empty text has no last byte and stays
// empty.
TEST_F(ApplicationTest, ExceptionReportAppendsFullStopAfterLastByteAboveDot) {
    struct Case {
        const char* what;
        const char* shown;
    } cases[] = {
        {"Stream write error", "Stream write error."},
        {"Cannot open file \"/tmp/a.txt\". Permission denied",
         "Cannot open file \"/tmp/a.txt\". Permission denied."},
        {"ends with a dot.", "ends with a dot."},
        {"ends with a comma,", "ends with a comma,"},   // ',' sorts before '.'
        {"ends with a bang!", "ends with a bang!"},     // '!' sorts before '.'
        {"ends with a slash/", "ends with a slash/."},  // '/' sorts after '.'
        {"", ""},
        {"无法打开", "无法打开."},  // the last byte of a multi-byte character is above '.'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the report of the case before, so that only this case's report is in the list when
        // it is read.
        user.messages.clear();
        Application::ShowException(TxtError(c.what));
        const auto& shown = user.OnlyMessage();
        EXPECT_EQ(shown.caption, QStringLiteral("沐篱分割器"));
        EXPECT_EQ(shown.text, QString::fromUtf8(c.shown));
        EXPECT_EQ(shown.icon, MsgIcon::Error);
        EXPECT_EQ(shown.buttons, MsgButtons::Ok);
    }
}

TEST_F(ApplicationTest, GuardedSendsEveryExceptionToTheReport) {
    // A standard exception outside the TxtError type is reported by its what() text, under the
    // same full-stop rule: the last byte 'e' is above '.'.
    Guarded([] { throw std::runtime_error("I/O error 28: No space left on device"); });
    // An int carries no text, so the report falls back to a fixed sentence.
    Guarded([] { throw 42; });
    bool ran = false;
    Guarded([&] { ran = true; });
    EXPECT_TRUE(ran);
    // Three calls but two messages, since work that succeeds reports nothing. The check is an
    // ASSERT because the lines below index into the list.
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0].text, QStringLiteral("I/O error 28: No space left on device."));
    EXPECT_EQ(user.messages[1].text, QStringLiteral("Unknown error."));
    EXPECT_EQ(user.messages[1].icon, MsgIcon::Error);
}

class Handlers : public QObject {
public:
    int calls = 0;
    void Throwing() {
        // Counted before the throw, so a call that ends in an exception still counts.
        ++calls;
        throw TxtError("Stream write error");
    }
};

// Qt does not support exceptions that leave a slot, so Connect has to stop them and pass them to
// the report. The second click shows that the connection still works after the first throw.
TEST_F(ApplicationTest, ConnectedHandlerNeverLetsAnExceptionReachQt) {
    QPushButton button;
    Handlers handlers;
    Connect(&button, &QPushButton::clicked, &handlers, &Handlers::Throwing);
    button.click();
    button.click();
    EXPECT_EQ(handlers.calls, 2);
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0].caption, QStringLiteral("沐篱分割器"));
    EXPECT_EQ(user.messages[0].text, QStringLiteral("Stream write error."));
}

TEST_F(ApplicationTest, BusyCursorIsRestoredOnEveryWayOut) {
    // The override cursor belongs to the whole application, so the test first makes sure that
    // nothing was left set.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    Guarded([] {
        BusyCursor busy;
        // A failed ASSERT in here leaves only the lambda. The test would go on and then miss the
        // message counted below.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Leaves the lambda by an exception; unwinding destroys `busy`, which has to put the
        // cursor back.
        RaiseIoError(5);
    });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(user.messages.size(), 1u);

    // A cursor set before comes back, not the default one.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
        // Qt keeps override cursors on a stack. The wait cursor goes on top of the cross and is
        // the one entry to be taken off at the end of the block.
        BusyCursor busy;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // Takes off the cross this test set itself, leaving the stack empty for later tests.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// One character outside the code page refuses the whole text: "naïve" has four ASCII letters and
// still gives no value. The empty text must give a value holding no bytes, which is not the same
// as a refusal.
TEST(CodePageText, ToAnsiGivesGbkOrRefusesWhatGbkCannotHold) {
    struct Case {
        const char* typed;
        bool representable;
    } cases[] = {
        {"", true},         {"第一章 abc", true}, {"全角１２３　", true},
        {"€", true},         // 0x80 in code page 936
        {"emoji 😀", false},  // beyond the code page
        {"한국어", false},   // Hangul is not in 936
        {"naïve", false},    // ï is not in 936
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        const auto ansi = ToAnsi(typed);
        ASSERT_EQ(ansi.has_value(), c.representable);
        if (ansi) {
            EXPECT_EQ(*ansi, test::Gbk(c.typed));
            // Converting back must give the typed text again, so an accepted text has lost
            // nothing.
            EXPECT_EQ(FromAnsi(*ansi), typed);
        }
    }
}

// Paths do not go through code page 936 as typed text does: "小说" must come out as six UTF-8 bytes,
// where GBK would give four.
TEST(CodePageText, PathsAreUtf8) {
    const QString path = QStringLiteral("/tmp/小说 1.txt");
    EXPECT_EQ(ToPath(path), std::string("/tmp/小说 1.txt"));
    EXPECT_EQ(FromPath(ToPath(path)), path);
}

}  // namespace
}  // namespace txt::forms
