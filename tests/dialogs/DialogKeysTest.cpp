// Esc with a drop-down list open, and a folder dropped on the output folder box.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <memory>

#include "dialogs/UFrmChapter.h"
#include "dialogs/UFrmConvert.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmReplace.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt {
namespace {

using test::Control;
using test::Q;

// Sends keys and drops to the dialogs' controls and checks what reacts: an open list, the dialog
// around it, a file list or a text box. Tests that cover several dialogs walk a table whose
// factory functions build the window, so a pass can close or change its dialog without touching
// the next. Files and folders come from a temporary directory, and chooser answers and messages
// pass through the scripted user. The last test depends on order: the first window must be gone
// before its successor is built.
class DialogKeysTest : public test::ScriptedUserTest {
protected:
    test::TempDir dir;
};

// Opens the list of `box`, as a click on its arrow does.
QWidget* OpenList(QComboBox& box) {
    // The list belongs to the box, so the box takes the focus first, as it would from a click.
    box.setFocus();
    box.showPopup();
    QWidget* popup = QApplication::activePopupWidget();
    // ASSERT cannot be used in a function that returns a value, so a null popup is reported here
    // and returned; the caller must check it before use.
    EXPECT_NE(popup, nullptr);
    return popup;
}

TEST_F(DialogKeysTest, EscOnAnOpenListClosesOnlyTheList) {
    // The chapter factory captures this by reference, so it has to outlive the dialogs built from
    // the table.
    ChapterNovel chosen;
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        std::vector<const char*> lists;
    } cases[] = {
        {"普通分割", [] { return std::make_unique<TFrmCut>(); }, {"CmbEncoding"}},
        {"章节分割",
         [&] { return std::make_unique<TFrmChapter>(chosen); },
         {"CmbEncoding", "CbRule"}},
        {"编码转换",
         [] { return std::make_unique<TFrmConvert>(); },
         {"CmbEncoding", "CmbTarget", "CmbLineEnd"}},
    };
    for (const Case& c : cases) {
        for (const char* list : c.lists) {
            SCOPED_TRACE(std::string(c.dialog) + " " + list);
            // Each list needs a dialog of its own, because the second Esc below closes it.
            const std::unique_ptr<QDialog> dialog = c.make();
            test::ShowAndWait(*dialog);
            QWidget* popup = OpenList(Control<QComboBox>(*dialog, list));
            ASSERT_NE(popup, nullptr);
            // The popup is a container, and the key has to reach the widget inside it that holds
            // the focus; the container itself serves when none does.
            QWidget* focus = popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
            QTest::keyClick(focus, Qt::Key_Escape);
            // Waits with the event loop running, since a popup may need further events before it
            // has closed.
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
            EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
            // With no list open, Esc cancels the dialog as before.
            QTest::keyClick(&Control<QComboBox>(*dialog, list), Qt::Key_Escape);
            EXPECT_FALSE(dialog->isVisible());
        }
    }
}

TEST_F(DialogKeysTest, AFolderDroppedOnTheOutputBoxIsTaken) {
    std::filesystem::create_directory(dir / "out");
    std::filesystem::create_directory(dir / "other");
    const std::string file = dir.Write("novel.txt", "a\r\n");
    TFrmCut frm;
    auto& box = Control<QLineEdit>(frm, "TxtFolderPath");

    EXPECT_TRUE(test::DropFiles(box, {Q(dir / "out")}));
    // Runs the events still queued, so that work a drop leaves for later is done before the text
    // is read.
    QTest::qWait(0);
    EXPECT_EQ(box.text(), Q(dir / "out"));
    // Of several, the first folder; a file among them is passed over.
    EXPECT_TRUE(test::DropFiles(box, {Q(file), Q(dir / "other"), Q(dir / "out")}));
    QTest::qWait(0);
    EXPECT_EQ(box.text(), Q(dir / "other"));
    // A file alone is not taken and leaves the box, without a word.
    EXPECT_FALSE(test::DropFiles(box, {Q(file)}));
    QTest::qWait(0);
    EXPECT_EQ(box.text(), Q(dir / "other"));
    EXPECT_TRUE(user.messages.empty());
    // The refused file is not passed on to the source box either.
    EXPECT_EQ(Control<QLineEdit>(frm, "TxtFilePath").text(), QString());
}

TEST_F(DialogKeysTest, DeleteRemovesTheSelectedRowsOfAList) {
    const std::string a = dir.Write("a.txt", "a");
    const std::string b = dir.Write("b.txt", "b");
    const std::string c = dir.Write("c.txt", "c");
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* add;
    } cases[] = {
        {"小说合并", [] { return std::make_unique<TFrmMerge>(); }, "BtnAdd"},
        {"替换字符", [] { return std::make_unique<TFrmReplace>(); }, "BtnAddFiles"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dialog);
        std::unique_ptr<QDialog> dialog = k.make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        user.ChooseFiles({Q(a), Q(b), Q(c)});
        Control<QAbstractButton>(*dialog, k.add).click();
        auto& list = Control<QTreeWidget>(*dialog, "LvFiles");
        ASSERT_EQ(list.topLevelItemCount(), 3);
        list.setFocus();
        // Adding files may leave rows selected; with the selection emptied first, Delete can act
        // on the middle row alone.
        list.clearSelection();
        list.topLevelItem(1)->setSelected(true);
        QTest::keyClick(&list, Qt::Key_Delete);
        ASSERT_EQ(list.topLevelItemCount(), 2);
        // Of a, b and c, row 1 was b, so a and c close up to rows 0 and 1.
        EXPECT_EQ(list.topLevelItem(0)->text(0), "a.txt");
        EXPECT_EQ(list.topLevelItem(1)->text(0), "c.txt");
    }
}

TEST_F(DialogKeysTest, EnterInTheSplitBoxesStartsTheSplit) {
    TFrmCut cut;
    cut.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cut));
    for (const char* box : {"TxtSize", "TxtCount"}) {
        SCOPED_TRACE(box);
        // Each box raises the same message, so the one from the pass before must go or it would be
        // counted again.
        user.messages.clear();
        auto& edit = Control<QLineEdit>(cut, box);
        // A disabled box takes neither focus nor keys, so both are enabled by hand, whichever the
        // dialog opened with.
        edit.setEnabled(true);
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_Return);
        // The split's first check speaks: no source was chosen.
        EXPECT_EQ(user.OnlyMessage().text, "请先选择需要分割的文件!");
    }
}

TEST_F(DialogKeysTest, EachDialogKeepsItsChoicesForTheNextOpening) {
    struct Case {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        std::vector<const char*> boxes;   ///< moved one entry down by the keyboard
        std::vector<const char*> checks;  ///< clicked
    } cases[] = {
        {"编码转换",
         [] { return std::make_unique<TFrmConvert>(); },
         {"CmbEncoding", "CmbTarget", "CmbLineEnd"},
         {}},
        {"普通分割",
         [] { return std::make_unique<TFrmCut>(); },
         {"CmbEncoding"},
         {"ChkPadNumbers", "ChkAtLineEnd"}},
        {"章节分割", [] { return std::make_unique<TFrmChapter>(); }, {"CbRule"}, {"ChkPadNumbers"}},
        {"替换字符", [] { return std::make_unique<TFrmReplace>(); }, {"CmbEncoding"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        {
            // The block ends the first dialog's life before the next is made, so the values read
            // afterwards can come only from what outlived it.
            std::unique_ptr<QDialog> first = c.make();
            for (const char* name : c.boxes) {
                auto& box = Control<QComboBox>(*first, name);
                // Also shows that choices are kept for each dialog apart: 编码转换 has moved its
                // CmbEncoding to 1 by the time 普通分割 must still find its own at 0.
                EXPECT_EQ(box.currentIndex(), 0) << name << ": the designed default first";
                // Down on a closed combo box steps to the next entry, here from 0 to 1, without
                // opening the list.
                QTest::keyClick(&box, Qt::Key_Down);
                EXPECT_EQ(box.currentIndex(), 1) << name;
            }
            for (const char* name : c.checks) {
                auto& check = Control<QAbstractButton>(*first, name);
                EXPECT_FALSE(check.isChecked()) << name;
                // A check box reacts on its indicator and label, and the centre of a wide one may
                // lie beyond both; 6 pixels from the left at half height hits the indicator.
                QTest::mouseClick(&check, Qt::LeftButton, {}, QPoint(6, check.height() / 2));
            }
        }
        std::unique_ptr<QDialog> next = c.make();
        for (const char* name : c.boxes) {
            EXPECT_EQ(Control<QComboBox>(*next, name).currentIndex(), 1) << name;
        }
        for (const char* name : c.checks) {
            EXPECT_TRUE(Control<QAbstractButton>(*next, name).isChecked()) << name;
        }
    }
}

}  // namespace
}  // namespace txt
