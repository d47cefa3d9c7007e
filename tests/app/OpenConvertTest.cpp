// The main window's conversion button and menu item open the conversion dialog.

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app/UFrmMain.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"

namespace txt {
namespace {

class OpenConvertTest : public test::ScriptedUserTest {
protected:
    // GoogleTest builds a new fixture for each test, so the window starts fresh.
    TFrmMain main;
};

TEST_F(OpenConvertTest, BtnConvertAndC1OpenANewConversionDialog) {
    // Registered before the clicks, one handler for each expected dialog: the dialog must have no
    // parent object.
    user.OnModal([](QDialog& dialog) { EXPECT_EQ(dialog.parent(), nullptr); });
    user.OnModal([](QDialog& dialog) { EXPECT_EQ(dialog.parent(), nullptr); });
    QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("BtnConvert")), Qt::LeftButton);
    main.findChild<QAction*>(QStringLiteral("C1"))->trigger();
    // The whole list is compared, so a missing, extra or different dialog fails here.
    EXPECT_EQ(user.modalDialogs, (std::vector<QString>{QStringLiteral("txt::TFrmConvert"),
                                                       QStringLiteral("txt::TFrmConvert")}));
}

}  // namespace
}  // namespace txt
