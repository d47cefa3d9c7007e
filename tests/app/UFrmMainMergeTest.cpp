// The main window opens the merge dialog from its button and its menu item.

#include <gtest/gtest.h>
#include <QAction>
#include <QPushButton>
#include <QTest>

#include "app/UFrmMain.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"

namespace txt {
namespace {

class MainOpensMergeTest : public test::ScriptedUserTest {};

TEST_F(MainOpensMergeTest, ButtonAndMenuItemOpenTheMergeDialog) {
    TFrmMain window;
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BtnMerge")), Qt::LeftButton);
    window.findChild<QAction*>(QStringLiteral("N6"))->trigger();
    EXPECT_EQ(user.modalDialogs, (std::vector<QString>{"txt::TFrmMerge", "txt::TFrmMerge"}));
}

}  // namespace
}  // namespace txt
