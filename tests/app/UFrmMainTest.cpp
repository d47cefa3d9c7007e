// The main window: what each button, menu item and link opens, its caption, size, menus
// and status bar.

#include "app/UFrmMain.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBrowser>

#include "core/common/Constants.h"
#include "forms/Choosers.h"
#include "forms/LinkLabel.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"

namespace txt {
namespace {

using test::Control;

// Each test gets its own fixture and so a fresh main window. The scripted base is built before
// `main` and torn down after it, so it is in place while the window's constructor and destructor
// run.
class FrmMainTest : public test::ScriptedUserTest {
protected:
    // A real press and release at the middle of the widget, not a call to click(). Looking the
    // control up as a plain QWidget lets the same helper serve buttons and link labels.
    void Click(const char* name) {
        QTest::mouseClick(&Control<QWidget>(main, name), Qt::LeftButton);
    }
    // Fires the action directly, without opening its menu, so only the connection behind the item
    // is tested; the menus' content has its own test below.
    void Trigger(const char* name) { Control<QAction>(main, name).trigger(); }

    TFrmMain main;
};

// One row for each way in: most dialogs have a button and a menu item, and both must lead to the
// same class. A new entry of the main window that opens a dialog needs only a row here.
TEST_F(FrmMainTest, ButtonsAndMenuItemsOpenTheirDialogs) {
    struct Case {
        const char* control;
        bool menuItem;
        const char* dialog;
    } cases[] = {
        {"BtnCut", false, "txt::TFrmCut"},          {"N4", true, "txt::TFrmCut"},
        {"BtnChapter", false, "txt::TFrmChapter"},  {"N5", true, "txt::TFrmChapter"},
        {"BtnMerge", false, "txt::TFrmMerge"},      {"N6", true, "txt::TFrmMerge"},
        {"BtnConvert", false, "txt::TFrmConvert"},  {"C1", true, "txt::TFrmConvert"},
        {"BtnDevelop", false, "txt::TFrmDevelop"},  {"N7", true, "txt::TFrmDevelop"},
        {"BtnContact", false, "txt::TFrmFeedBack"}, {"MenuContact", true, "txt::TFrmFeedBack"},
        {"BtnReplace", false, "txt::TFrmReplace"},  {"R1", true, "txt::TFrmReplace"},
        {"BtnAdd", false, "txt::TFrmAdd"},          {"A1", true, "txt::TFrmAdd"},
        {"MenuChinese", true, "txt::TFrmChinese"},  {"MenuExtract", true, "txt::TFrmExtract"},
        {"MenuNames", true, "txt::TFrmNames"},      {"E1", true, "txt::TFrmEpub"},
        {"MenuHelp", true, "txt::TFrmHelp"},        {"MenuAbout", true, "txt::TFrmAbout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        user.modalDialogs.clear();
        // Registered again for each row, ahead of the click that opens the dialog. The dialog must
        // have no QObject parent; that it still belongs to the main window on screen is a matter
        // of the window system, which the smoke test checks through WM_TRANSIENT_FOR.
        user.OnModal([](QDialog& dialog) { EXPECT_EQ(dialog.parent(), nullptr); });
        if (c.menuItem) {
            Trigger(c.control);
        } else {
            Click(c.control);
        }
        // The whole list is compared, and it was cleared at the top of the round, so a second
        // dialog fails the row just as a wrong one does.
        EXPECT_EQ(user.modalDialogs, std::vector<QString>{QString::fromLatin1(c.dialog)});
    }
    EXPECT_TRUE(desktop.openedUrls.empty());
    EXPECT_TRUE(user.messages.empty());
}

// Qt turns autoDefault on by itself only for buttons inside a QDialog, so in a main window Enter
// on a focused button can't be taken for granted.
TEST_F(FrmMainTest, EnterOnAFocusedButtonClicksIt) {
    // Keyboard focus needs a window that is shown, so this comes before the setFocus calls.
    test::ShowAndWait(main);
    for (const char* button : {"BtnCut", "BtnMerge"}) {
        SCOPED_TRACE(button);
        Control<QWidget>(main, button).setFocus();
        QTest::keyClick(&Control<QWidget>(main, button), Qt::Key_Return);
    }
    // The keypad's Enter has a key code of its own, Key_Enter and not Key_Return, and is tried
    // separately. It accounts for the second TFrmMerge in the expected list.
    QTest::keyClick(&Control<QWidget>(main, "BtnMerge"), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(user.modalDialogs,
              (std::vector<QString>{"txt::TFrmCut", "txt::TFrmMerge", "txt::TFrmMerge"}));
}

// The first handler leaves 99 in the size box and the second must find 500 again, so nothing typed
// in one opening may reach the next. The openings go through the button and then the menu item,
// which shows that neither way in keeps an old dialog's values.
TEST_F(FrmMainTest, EveryOpeningStartsFromTheInitialState) {
    user.OnModal([](QDialog& cut) {
        EXPECT_EQ(Control<QLineEdit>(cut, "TxtSize").text(), QStringLiteral("500"));
        Control<QLineEdit>(cut, "TxtSize").setText(QStringLiteral("99"));
    });
    user.OnModal([](QDialog& cut) {
        EXPECT_EQ(Control<QLineEdit>(cut, "TxtSize").text(), QStringLiteral("500"));
    });
    Click("BtnCut");
    Trigger("N4");
    // The checks above sit inside the handlers and would go unnoticed if no dialog came up; the
    // count proves that both openings took place.
    EXPECT_EQ(user.modalDialogs.size(), 2u);
}

TEST_F(FrmMainTest, LinksOpenTheirAddresses) {
    const std::string home = HomePageAddress;
    Click("TxtAd");
    Click("TxtMethod");
    Click("StaticText2");
    Trigger("MenuHomePage");
    // The addresses are in the order of the four actions above: two pages below the home address,
    // then the bare home address from both the label and the menu item.
    EXPECT_EQ(desktop.openedUrls, (std::vector<std::string>{home + "/novels.html",
                                                            home + "/htmls/004html", home, home}));
    EXPECT_TRUE(user.modalDialogs.empty());
}

TEST_F(FrmMainTest, ExitButtonAndMenuItemCloseTheWindow) {
    for (const char* how : {"BtnExit", "MenuExit"}) {
        SCOPED_TRACE(how);
        // Shown in each round, because the first way out has already hidden the same window.
        test::ShowAndWait(main);
        if (std::string(how) == "MenuExit") {
            Trigger(how);
        } else {
            Click(how);
        }
        EXPECT_FALSE(main.isVisible());
    }
    // Leaving asks no question, by either way.
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(FrmMainTest, CaptionGeometryAndStatusBar) {
    const QString caption = main.windowTitle();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("沐篱Txt分割器 V2.0")));
    EXPECT_TRUE(caption.endsWith(QStringLiteral("V2.0   ") + QString::fromUtf8(HomePageAddress)))
        << caption.toStdString();

    const QWidget& client = *main.centralWidget();
    const QStatusBar& status = Control<QStatusBar>(main, "StatusBar1");
    EXPECT_EQ(client.size(), QSize(435, 324));
    EXPECT_EQ(status.height(), 22);
    // The 346 pixels are the central widget's 324 plus the status bar's 22. The menu bar comes on
    // top and its height depends on font and style, so it is taken from its size hint and not
    // written as a number.
    EXPECT_EQ(main.size(), QSize(435, main.menuBar()->sizeHint().height() + 346));
    // Equal limits make the size fixed, which is why the flags below offer minimise and close but
    // no maximise.
    EXPECT_EQ(main.minimumSize(), main.maximumSize());
    const Qt::WindowFlags flags = main.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(main.windowIcon().isNull());

    EXPECT_EQ(Control<QLabel>(main, "StatusPanel").text(),
              QStringLiteral(" 客服QQ：") + QString::fromUtf8(ServiceQQNumber) +
                  QStringLiteral("  QQ交流群：") + QString::fromUtf8(QQGroupNumber) +
                  QStringLiteral(" "));

    // One row per control: its object name, text, position and size within its parent, and font.
    // Font sizes are in pixels, so they don't change with the screen's resolution setting as point
    // sizes would.
    struct Place {
        const char* name;
        const char* caption;
        QRect geometry;
        int pixels;
        bool bold;
    } places[] = {
        {"TxtAd",
         "Txt小说全本精品合集下载  玄幻、武侠、言情、穿越等等一网打尽！",
         {38, 32, 361, 17},
         11,
         false},
        {"BtnCut", "普通分割", {34, 78, 75, 75}, 15, true},
        {"BtnChapter", "章节分割", {130, 78, 75, 75}, 15, true},
        {"BtnMerge", "小说合并", {226, 78, 75, 75}, 15, true},
        {"BtnConvert", "编码转换", {322, 78, 75, 75}, 15, true},
        {"BtnReplace", "替换字符", {34, 174, 75, 75}, 15, true},
        {"BtnAdd", "添加字符", {130, 174, 75, 75}, 15, true},
        {"BtnDevelop", "定制开发", {226, 174, 75, 75}, 15, true},
        {"BtnContact", "联系客服", {322, 174, 75, 75}, 15, true},
        {"TxtMethod", "分割后乱码解决办法", {34, 288, 112, 17}, 11, false},
        {"StaticText2", "沐篱Txt分割器官网", {180, 288, 103, 17}, 11, false},
        {"BtnExit", "退出系统", {322, 280, 75, 25}, 11, false},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.name);
        QWidget& control = Control(main, p.name);
        // QLabel and QAbstractButton share no base class with a text(), hence the two casts. A row
        // must name one kind or the other, as the second cast is used without a null test.
        const QString text = qobject_cast<QLabel*>(&control)
                                 ? qobject_cast<QLabel*>(&control)->text()
                                 : qobject_cast<QAbstractButton*>(&control)->text();
        EXPECT_EQ(text, QString::fromUtf8(p.caption));
        EXPECT_EQ(control.geometry(), p.geometry);
        EXPECT_EQ(control.font().pixelSize(), p.pixels);
        EXPECT_EQ(control.font().bold(), p.bold);
    }
    for (const char* link : {"TxtAd", "TxtMethod", "StaticText2"}) {
        EXPECT_NE(qobject_cast<forms::LinkLabel*>(&Control(main, link)), nullptr) << link;
    }
}

// Flattens every menu into one line, "menu=title: item=text, item=text", with "-" for a separator.
// Comparing these lines as a whole fixes the order, the grouping and the access keys together, so
// a moved item or a changed letter after "&" fails the test.
TEST_F(FrmMainTest, MenusWithAccessKeys) {
    QStringList shown;
    for (QAction* top : main.menuBar()->actions()) {
        QStringList items;
        for (QAction* item : top->menu()->actions()) {
            items.push_back(item->isSeparator() ? QStringLiteral("-")
                                                : item->objectName() + '=' + item->text());
        }
        shown.push_back(top->menu()->objectName() + '=' + top->text() + ": " + items.join(", "));
    }
    EXPECT_EQ(shown,
              (QStringList{
                  QStringLiteral("N1=文件(&F): MenuExit=退出(&E)"),
                  QStringLiteral("N3=操作(&O): N4=普通分割(&C)..., N5=章节分割(&P)..., "
                                 "N6=小说合并(&M)..., -, C1=编码转换(&E)..., "
                                 "R1=替换字符(&R)..., A1=添加字符(&A)..., -, "
                                 "E1=生成EPUB(&B)..., MenuTidy=文本整理(&Y)..., "
                                 "MenuChinese=简繁转换(&T)..., MenuExtract=解压缩文件(&Z)..., "
                                 "MenuNames=修正文件名(&N)..."),
                  QStringLiteral("H1=帮助(&H): MenuHomePage=官方主页(&H)..., "
                                 "N7=定制开发(&D)..., MenuContact=联系我们(&C)..., -, "
                                 "MenuHelp=使用帮助(&U)..., MenuAbout=关于(&A)..."),
              }));
    // The lines above show separators without their object names, so this one is looked up by
    // name.
    EXPECT_TRUE(Control<QAction>(main, "N2").isSeparator());
}

// The chain starts at BtnCut and follows the buttons row by row to BtnExit. The three link labels
// aren't in the expected chain.
TEST_F(FrmMainTest, TabOrderOfTheButtons) {
    EXPECT_EQ(test::TabOrder(Control(main, "BtnCut")),
              QStringLiteral("BtnCut BtnChapter BtnMerge BtnConvert BtnReplace "
                             "BtnAdd BtnDevelop BtnContact BtnExit"));
}

// When no browser takes the address, the user must still be able to get at it: the help window
// opens with the address in a box of its own.
TEST_F(FrmMainTest, ALinkNoBrowserTakesShowsTheHelpPageNamingIt) {
    desktop.noBrowser = true;
    QString address;
    QString page;
    // The texts are copied while the dialog is up, so that they can be checked once the click has
    // returned.
    user.OnModal([&](QDialog& help) {
        address = help.findChild<QLineEdit*>("TxtAddress")->text();
        page = help.findChild<QTextBrowser*>("TxtHelp")->toPlainText();
    });
    Click("TxtAd");
    ASSERT_EQ(user.modalDialogs, (std::vector<QString>{"txt::TFrmHelp"}));
    EXPECT_EQ(address.toStdString(), std::string(HomePageAddress) + "/novels.html");
    // The usual help text has to be there too, not just the address.
    EXPECT_TRUE(page.contains(QStringLiteral("章节分割"))) << page.toStdString();
    // With a browser, the link opens there and nothing shows.
    desktop.noBrowser = false;
    // Forgets the help window of the first half, so that the emptiness check below speaks for the
    // second link alone.
    user.modalDialogs.clear();
    Trigger("MenuHomePage");
    EXPECT_TRUE(user.modalDialogs.empty());
    // Looks at the last address only, so the test doesn't depend on whether the refused one was
    // recorded.
    EXPECT_EQ(desktop.openedUrls.back(), HomePageAddress);
}

TEST_F(FrmMainTest, TheAboutWindowNamesTheVersionLibrariesAndSettings) {
    QString name;
    QString details;
    user.OnModal([&](QDialog& about) {
        EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
        name = about.findChild<QLabel*>("LblName")->text();
        details = about.findChild<QTextBrowser*>("TxtDetails")->toPlainText();
    });
    Trigger("MenuAbout");
    EXPECT_TRUE(name.endsWith(QString::fromLatin1(ProgramVersion))) << name.toStdString();
    // Library and licence names are looked for one by one, so the wording and order of the text
    // may change freely. Had no dialog opened, `details` would still be empty and each of these
    // checks would fail.
    for (const char* library : {"Qt", "ICU", "PCRE2", "OpenCC", "libzip", "zlib", "LGPL-3.0",
                                "BSD-3-Clause", "Apache-2.0", "Unicode"}) {
        EXPECT_TRUE(details.contains(QString::fromLatin1(library))) << library;
    }
    // The expected path comes from the same function the program offers, so the test holds
    // wherever the settings are kept on the machine running it.
    EXPECT_TRUE(details.contains(forms::RememberedFoldersFile())) << details.toStdString();
}

}  // namespace
}  // namespace txt
