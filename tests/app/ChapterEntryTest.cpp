// The main window's chapter button and menu item open a new chapter dialog each time.

#include <gtest/gtest.h>
#include <QAction>
#include <QPushButton>

#include "app/UFrmMain.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"

namespace txt {
namespace {

class ChapterEntryTest : public test::ScriptedUserTest {};

TEST_F(ChapterEntryTest, ButtonAndMenuItemOpenTheChapterDialog) {
    TFrmMain window;
    auto* button = window.findChild<QPushButton*>(QStringLiteral("BtnChapter"));
    auto* item = window.findChild<QAction*>(QStringLiteral("N5"));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(item, nullptr);
    button->click();
    item->trigger();
    EXPECT_EQ(user.modalDialogs, (std::vector<QString>{"txt::TFrmChapter", "txt::TFrmChapter"}));
}

}  // namespace
}  // namespace txt
