// The custom-development notice and the contact dialog.

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/common/Constants.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/UFrmFeedBack.h"
#include "forms/LinkLabel.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"

namespace txt {
namespace {

using test::Control;

// Builds the two dialogs and compares their texts, geometry and reactions with fixed expectations.
// Layout checks read controls by name right after construction, while the tests about closing and
// stacking show a dialog first, since visibility is what they compare. The inherited fixture
// supplies `user`, which scripts and records modal dialogs and messages, and `desktop`, which
// records opened addresses. A script has to be in place before the click that needs it.
class InfoDialogsTest : public test::ScriptedUserTest {};

// `text` is UTF-8, and `geometry` is relative to the control's parent, as QWidget::geometry()
// reports it.
struct Text {
    const char* name;
    const char* text;
    QRect geometry;
};

// Labels, line edits and buttons keep their text behind different getters, so the type is found by
// cast. Any other kind of control leaves `shown` empty and fails against a non-empty text. The
// checks are EXPECTs, so one wrong control does not hide the rest.
void ExpectTexts(QWidget& window, std::initializer_list<Text> texts) {
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        QWidget& control = Control(window, t.name);
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(&control)) {
            shown = label->text();
        } else if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
            shown = edit->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
            shown = button->text();
        }
        EXPECT_EQ(shown, QString::fromUtf8(t.text));
        EXPECT_EQ(control.geometry(), t.geometry);
    }
}

TEST_F(InfoDialogsTest, NoticeTexts) {
    TFrmDevelop notice;
    // The trailing space is part of the expected title, because the comparison is exact.
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("定制开发 "));
    EXPECT_EQ(notice.size(), QSize(600, 351));
    ExpectTexts(
        notice,
        {
            {"StaticText1",
             "本工作室承接软件定制开发，根据您的需求进行开发软件。",
             {20, 20, 316, 17}},
            {"StaticText2",
             "如果您有个性化的需求，比如批量操作处理Txt文件等等，都可以联系我们。",
             {20, 57, 403, 17}},
            {"StaticText3",
             "本工作室长期从事软件应用开发，软件定制开发不免费，或多或少的会收一小点劳务费用。",
             {20, 94, 484, 17}},
            {"BtnContact", "联系我们", {416, 304, 75, 25}},
            {"BtnCancel", "取消", {504, 304, 75, 25}},
        });
}

TEST_F(InfoDialogsTest, ContactTextsAndLinks) {
    TFrmFeedBack contact;
    EXPECT_EQ(contact.windowTitle(), QStringLiteral("联系我们"));
    EXPECT_EQ(contact.size(), QSize(597, 351));
    ExpectTexts(contact, {
                             {"StaticText10", "欢迎您给你们反馈意见!", {16, 21, 138, 17}},
                             {"StaticText2", "QQ号码：", {20, 52, 56, 17}},
                             {"Edit1", ServiceQQNumber, {90, 52, 121, 21}},
                             {"StaticText9", "交流QQ群：", {20, 82, 68, 17}},
                             {"Edit4", QQGroupNumber, {90, 82, 121, 21}},
                             {"StaticText5", "Email：", {20, 112, 41, 17}},
                             {"Edit2", ContactEmail, {90, 112, 121, 21}},
                             {"StaticText6", "旺旺账号：", {20, 142, 64, 17}},
                             {"Edit3", ShopMessengerAccount, {90, 142, 121, 21}},
                             {"StaticText3", "官方网站：", {268, 52, 64, 17}},
                             {"StaticText7", "淘宝店址：", {268, 82, 64, 17}},
                             {"BtnCancel", "取消", {504, 304, 75, 25}},
                         });
    EXPECT_TRUE(Control<QLabel>(contact, "StaticText10").font().bold());

    // The links show the addresses the program was built with, whole.
    struct Link {
        const char* name;
        const char* address;
        QRect designed;
    } links[] = {{"TxtHomePage", HomePageAddress, {338, 52, 117, 17}},
                 {"TxtTaoBao", ShopPageAddress, {338, 82, 126, 17}}};
    // The addresses come from build constants, so their length can vary. Position and height must
    // match the design exactly, but the width is only a lower bound: a label may grow beyond 117
    // or 126 pixels, and must be wide enough for its text.
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const QLabel& link = Control<QLabel>(contact, l.name);
        EXPECT_EQ(link.text(), QString::fromUtf8(l.address));
        EXPECT_EQ(link.pos(), l.designed.topLeft());
        EXPECT_EQ(link.height(), l.designed.height());
        EXPECT_GE(link.width(), l.designed.width());
        EXPECT_GE(link.width(), link.fontMetrics().horizontalAdvance(link.text()));
    }
    EXPECT_FALSE(Control<QLineEdit>(contact, "Edit1").isReadOnly());

    QTest::mouseClick(&Control<forms::LinkLabel>(contact, "TxtHomePage"), Qt::LeftButton);
    QTest::mouseClick(&Control<forms::LinkLabel>(contact, "TxtTaoBao"), Qt::LeftButton);
    // Compares the whole list, so a missing, repeated or swapped opening fails.
    EXPECT_EQ(desktop.openedUrls, (std::vector<std::string>{HomePageAddress, ShopPageAddress}));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(InfoDialogsTest, TypedTextIsGoneOnTheNextOpening) {
    {
        // The inner scope destroys this dialog before the next one is built, so typed text could
        // only survive in state kept outside the object.
        TFrmFeedBack contact;
        Control<QLineEdit>(contact, "Edit1").setText(QStringLiteral("typed"));
    }
    TFrmFeedBack again;
    EXPECT_EQ(Control<QLineEdit>(again, "Edit1").text(), QString::fromUtf8(ServiceQQNumber));
}

TEST_F(InfoDialogsTest, CancelAndEscCloseBoth) {
    TFrmDevelop notice;
    TFrmFeedBack contact;
    // The list type is spelled out because the two pointers have different types and a plain
    // braced list would not deduce one.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&notice, &contact}) {
        SCOPED_TRACE(dialog->metaObject()->className());
        test::ShowAndWait(*dialog);
        QTest::mouseClick(&Control<QPushButton>(*dialog, "BtnCancel"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        // Cancel has just hidden the dialog, so it is shown again to let Escape prove itself
        // separately.
        test::ShowAndWait(*dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

TEST_F(InfoDialogsTest, NoticeOpensTheContactDialogOnTop) {
    TFrmDevelop notice;
    test::ShowAndWait(notice);
    // Set before the click, which opens the contact dialog modally. If that dialog never opened,
    // these checks would not run at all; the comparison of `modalDialogs` below catches that.
    user.OnModal([&](QDialog& contact) {
        EXPECT_EQ(contact.parent(), nullptr);
        EXPECT_TRUE(notice.isVisible());
    });
    QTest::mouseClick(&Control<QPushButton>(notice, "BtnContact"), Qt::LeftButton);
    EXPECT_EQ(user.modalDialogs, std::vector<QString>{QStringLiteral("txt::TFrmFeedBack")});
    EXPECT_TRUE(notice.isVisible());  // closing the contact dialog returns to the notice
}

}  // namespace
}  // namespace txt
