// The merge dialog, driven through its controls with a scripted user.

#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "dialogs/UFrmMerge.h"

#include "platform/files/FileServices.h"
#include "tests/support/Controls.h"
#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

using forms::MsgIcon;
using test::ReadFile;

// Checks the merge dialog by clicking its buttons and reading its list back, while a scripted user
// answers the file choosers and keeps a record of choosers and messages. Rows come in through the
// open chooser and carry two separate things: a caption in column 0, which can be edited, and the
// file's path under PathRole, which the merge reads in row order. Answers are queued before the
// click that uses them. The records grow within a test, so a test that merges repeatedly clears
// the messages between rounds.
const QString NoFiles = QStringLiteral("没有需要合并的文件，请先选择！");
const QString OneFile = QStringLiteral("需要合并的文件数量应大于1，请继续选择文件！");
const QString Merged = QStringLiteral("恭喜，文件合并成功！");

// Each test gets its own dialog, already on screen, and its own folder. The helpers look controls
// up by object name, so renaming a control in the dialog breaks them at run time, not at compile
// time.
class MergeDialogTest : public test::ScriptedUserTest {
protected:
    // Focus, mouse clicks and column widths depend on a window that is really shown, so the wait
    // comes before the test body runs.
    MergeDialogTest() { test::ShowAndWait(dialog); }

    template <typename T = QWidget>
    T* Find(const char* name) {
        return &test::Control<T>(dialog, name);
    }
    QTreeWidget& List() { return *Find<QTreeWidget>("LvFiles"); }
    // Sends real mouse events, so the button takes the focus as it does for a user; the checks on
    // Focused() after a click rely on that.
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    static QString Focused() { return test::FocusName(); }

    // Adds the files through the chooser; a name without "/" is a file of `dir`.
    void Add(const std::vector<std::string>& names) {
        QStringList paths;
        for (const auto& name : names) {
            // dir.Write returns a full path, which contains "/" and is passed on as it is; a bare
            // "a.txt" is completed with the folder.
            paths << QString::fromStdString(name.find('/') == std::string::npos ? dir / name
                                                                                : name);
        }
        // The answer has to be waiting before the click, because the chooser opens while the click
        // is handled.
        user.ChooseFiles(paths);
        Click("BtnAdd");
    }
    // Three rows a, b, c (files a.txt, b.txt, c.txt holding "A", "B", "C").
    void AddThree() {
        for (const char* name : {"a", "b", "c"}) {
            dir.Write(std::string(name) + ".txt",
                      QString::fromLatin1(name).toUpper().toStdString());
        }
        Add({"a.txt", "b.txt", "c.txt"});
    }
    // Selects a row as a click does (it gets the focus mark too); -1 leaves none.
    void Select(int row) {
        List().setCurrentItem(row >= 0 ? List().topLevelItem(row) : nullptr);
        // Current item and selection are separate states in Qt, so the selection is cleared
        // explicitly instead of trusting it to go with the current item.
        if (row < 0) {
            List().clearSelection();
        }
    }

    QStringList Column(int column) {
        QStringList texts;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            texts << List().topLevelItem(i)->text(column);
        }
        return texts;
    }
    QStringList Captions() { return Column(0); }
    // Takes the names from the stored paths, not from the captions. Comparing both lists after a
    // move or a deletion shows whether a path stayed with its row.
    QStringList FileNames() {
        QStringList names;
        for (int i = 0; i < List().topLevelItemCount(); ++i) {
            names << QString::fromStdString(
                platform::ExtractFileName(FsPath(List()
                                                     .topLevelItem(i)
                                                     ->data(0, TFrmMerge::PathRole)
                                                     .toString()
                                                     .toStdString()))
                    .Bytes());
        }
        return names;
    }
    // Gives an empty string when nothing is selected, which the case tables use as the expected
    // value for "none"; more than one selected row is a failure.
    QString SelectedCaption() {
        auto selected = List().selectedItems();
        EXPECT_LE(selected.size(), 1);
        return selected.isEmpty() ? QString() : selected.front()->text(0);
    }

    // Declared before the dialog, so it is destroyed after it and the folder outlives the dialog
    // that refers to its files.
    test::TempDir dir;
    TFrmMerge dialog;
};

TEST_F(MergeDialogTest, TheSizeColumnAlwaysShowsWhole) {
    // Sizes of every width, and rows enough for the scroll bar.
    ASSERT_EQ(truncate(dir.Write("big.txt", "").c_str(), 123456789LL * 10), 0);  // 1177 MB
    // truncate only sets the length of big.txt, so a size above 1 GB needs no such amount of data
    // to be written by the test.
    std::vector<std::string> names = {"big.txt"};
    // Sizes run from 0 to 39 * 40000 = 1560000 bytes, which gives size texts of different lengths.
    // The full paths returned by Write go through Add unchanged.
    for (int i = 0; i < 40; ++i) {
        names.push_back(dir.Write(std::to_string(i) + "a.txt", std::string(i * 40000, 'a')));
    }
    Add(names);
    QTreeWidget& list = List();
    ASSERT_EQ(list.topLevelItemCount(), 41);
    // The scroll bar appears only once the layout events have run, so this polls for up to 100 *
    // 10 ms before the assertion decides.
    for (int i = 0; i < 100 && !list.verticalScrollBar()->isVisible(); ++i) {
        QTest::qWait(10);
    }
    ASSERT_TRUE(list.verticalScrollBar()->isVisible());
    QHeaderView& header = *list.header();
    // The scroll bar narrows the viewport. If the columns kept their earlier widths, the
    // right-aligned sizes would be pushed partly out of sight.
    EXPECT_EQ(header.sectionViewportPosition(1) + header.sectionSize(1), list.viewport()->width())
        << "the size column ends where the list's visible width ends";
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QString size = list.topLevelItem(i)->text(1);
        SCOPED_TRACE(size.toStdString());
        // The text must be at least 6 pixels narrower than its column; a text that does not fit
        // its cell is cut short with an ellipsis.
        EXPECT_LE(list.fontMetrics().horizontalAdvance(size), header.sectionSize(1) - 6);
    }
    // 1234567890 bytes / 1048576 = 1177.376, shown with two decimals. It is the widest text in
    // this list.
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("1177.38 MB"));
}

TEST_F(MergeDialogTest, ControlsAsDesigned) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("小说合并"));
    EXPECT_EQ(dialog.size(), QSize(600, 351));
    auto* panel = Find<QFrame>("Panel2");
    EXPECT_EQ(panel->geometry(), QRect(0, 0, 600, 353));
    EXPECT_EQ(panel->frameShadow(), QFrame::Raised);
    struct Control {
        const char* name;
        const char* caption;
        QRect geometry;
    };
    const Control controls[] = {
        {"BtnAdd", "添加文件", {505, 20, 75, 25}}, {"BtnDelete", "删除文件", {505, 55, 75, 25}},
        {"BtnClear", "清空", {505, 90, 75, 25}},   {"BtnUp", "上移", {505, 125, 75, 25}},
        {"BtnDown", "下移", {505, 160, 75, 25}},   {"BtnMerge", "开始合并", {505, 195, 75, 25}},
        {"BtnCancel", "取消", {505, 230, 75, 25}}, {"LvFiles", nullptr, {20, 20, 475, 310}},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* widget = Find(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), panel);
        EXPECT_EQ(widget->geometry(), c.geometry);
        // The list has no caption in the table; the null keeps it away from the cast, which is
        // valid for the buttons only.
        if (c.caption != nullptr) {
            EXPECT_EQ(static_cast<QPushButton*>(widget)->text(), QString::fromUtf8(c.caption));
        }
    }

    // The tab order runs down the buttons and ends in the list.
    Find("BtnAdd")->setFocus();
    QStringList order{Focused()};
    // Seven Tab presses after BtnAdd give the eight names. The key goes to whichever widget has
    // the focus at that moment, so one wrong step shifts the rest of the order.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << Focused();
    }
    EXPECT_EQ(order, (QStringList{"BtnAdd", "BtnDelete", "BtnClear", "BtnUp", "BtnDown", "BtnMerge",
                                  "BtnCancel", "LvFiles"}));

    QTreeWidget& list = List();
    EXPECT_EQ(list.columnCount(), 2);
    EXPECT_EQ(list.headerItem()->text(0), QStringLiteral("文件列表"));
    EXPECT_EQ(list.headerItem()->text(1), QString());
    EXPECT_EQ(list.header()->sectionSize(1), 50);
    // The caption column takes what the fixed 50 pixels of the size column leave, so an empty list
    // needs no horizontal scrolling.
    EXPECT_EQ(list.header()->sectionSize(0) + 50, list.viewport()->width());
    // Alignment is a set of flags and may hold a vertical part too, so the right-hand bit is
    // tested instead of comparing the whole value.
    EXPECT_TRUE(list.headerItem()->textAlignment(1) & Qt::AlignRight);
    EXPECT_FALSE(list.rootIsDecorated());
    EXPECT_FALSE(list.header()->isHidden());
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    // The selection looks the same without the focus.
    EXPECT_EQ(list.palette().color(QPalette::Inactive, QPalette::Highlight),
              list.palette().color(QPalette::Active, QPalette::Highlight));

    // Two distinct 16 x 16 pictures.
    ASSERT_EQ(dialog.ImageList1.size(), 2u);
    // Converted to images because QImage compares by pixels, while QIcon and QPixmap offer no such
    // comparison.
    QImage sheet = dialog.ImageList1[0].pixmap(16, 16).toImage();
    QImage notepad = dialog.ImageList1[1].pixmap(16, 16).toImage();
    EXPECT_EQ(sheet.size(), QSize(16, 16));
    EXPECT_EQ(notepad.size(), QSize(16, 16));
    EXPECT_NE(sheet, notepad);
}

TEST_F(MergeDialogTest, AddAppendsTheChosenFilesInOrder) {
    dir.Write("a.txt", "AB");
    dir.Write("第一卷.txt", std::string(2000, 'x'));
    Add({"a.txt", "第一卷.txt"});
    Add({"a.txt"});  // the same file again is listed again
    user.CancelOpen();
    Click("BtnAdd");  // cancelled: nothing changes

    EXPECT_EQ(Captions(), (QStringList{"a.txt", "第一卷.txt", "a.txt"}));
    // Sizes are rounded up to whole KB: 2 bytes show as 1 KB, and 2000 bytes (1.95 KB) as 2 KB.
    EXPECT_EQ(Column(1), (QStringList{"1 KB", "2 KB", "1 KB"}));
    EXPECT_EQ(List().topLevelItem(1)->data(0, TFrmMerge::PathRole).toString(),
              QString::fromStdString(dir / "第一卷.txt"));
    for (int i = 0; i < List().topLevelItemCount(); ++i) {
        // QIcon has no equality operator; copies of one icon share its cache key, so equal keys
        // mean that the row uses the first picture of ImageList1.
        EXPECT_EQ(List().topLevelItem(i)->icon(0).cacheKey(), dialog.ImageList1[0].cacheKey());
        EXPECT_TRUE(List().topLevelItem(i)->textAlignment(1) & Qt::AlignRight);
    }
    // Two choosers that were answered and the cancelled one, which is recorded as well.
    ASSERT_EQ(user.choosers.size(), 3u);
    const auto& chooser = user.choosers[0];
    EXPECT_EQ(chooser.kind, test::ShownChooser::OpenFiles);
    EXPECT_EQ(chooser.title, QStringLiteral("选择需要分割的文件"));
    EXPECT_TRUE(chooser.open.multiSelect);
    EXPECT_EQ(chooser.open.initialFolder, QStringLiteral(","));
    EXPECT_EQ(chooser.open.defaultExtension, QStringLiteral("*.txt"));
    EXPECT_EQ(chooser.open.filter, QStringLiteral("文本文档(*.txt)|*.txt|压缩文件(*.zip)|*.zip"));
}

// The selection keeps its index: deleting row 0 of a, b, c selects b, now row 0. After the last
// row goes, index 2 no longer exists and the new last row, b, is selected. With nothing selected
// the click changes nothing, and the focus stays on the button.
TEST_F(MergeDialogTest, DeleteSelectsTheRowThatTakesTheDeletedRowsPlace) {
    struct Case {
        const char* name;
        int rows;
        int selected;  // -1: none
        QStringList remaining;
        QString selectedAfter;
        QString focusAfter;
    };
    const Case cases[] = {
        {"first of three", 3, 0, {"b.txt", "c.txt"}, "b.txt", "LvFiles"},
        {"middle of three", 3, 1, {"a.txt", "c.txt"}, "c.txt", "LvFiles"},
        {"last of three", 3, 2, {"a.txt", "b.txt"}, "b.txt", "LvFiles"},
        {"the only row", 1, 0, {}, "", "LvFiles"},
        {"no row selected", 3, -1, {"a.txt", "b.txt", "c.txt"}, "", "BtnDelete"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().clear();
        AddThree();
        // Deleting a tree item also takes it out of its tree. For one row this removes index 1
        // twice and leaves a.txt.
        while (List().topLevelItemCount() > c.rows) {
            delete List().topLevelItem(c.rows);
        }
        Select(c.selected);
        Click("BtnDelete");
        EXPECT_EQ(Captions(), c.remaining);
        EXPECT_EQ(SelectedCaption(), c.selectedAfter);
        EXPECT_EQ(Focused(), c.focusAfter);
        EXPECT_EQ(FileNames(), c.remaining);  // each row keeps its own path
    }
}

// The selection follows the moved row, not the index: b moved up from row 1 is still the selected
// row at index 0. At either end, or with nothing selected, the order stays, but the focus still
// goes to the list.
TEST_F(MergeDialogTest, UpAndDownTradePlacesWithTheNeighbour) {
    struct Case {
        const char* name;
        int selected;
        const char* button;
        QStringList order;
        QString selectedAfter;
    };
    const Case cases[] = {
        {"up from the middle", 1, "BtnUp", {"b.txt", "a.txt", "c.txt"}, "b.txt"},
        {"down from the middle", 1, "BtnDown", {"a.txt", "c.txt", "b.txt"}, "b.txt"},
        {"up from the last", 2, "BtnUp", {"a.txt", "c.txt", "b.txt"}, "c.txt"},
        {"down from the first", 0, "BtnDown", {"b.txt", "a.txt", "c.txt"}, "a.txt"},
        {"up on the first", 0, "BtnUp", {"a.txt", "b.txt", "c.txt"}, "a.txt"},
        {"down on the last", 2, "BtnDown", {"a.txt", "b.txt", "c.txt"}, "c.txt"},
        {"up with no row selected", -1, "BtnUp", {"a.txt", "b.txt", "c.txt"}, ""},
        {"down with no row selected", -1, "BtnDown", {"a.txt", "b.txt", "c.txt"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().clear();
        AddThree();
        Select(c.selected);
        Click(c.button);
        EXPECT_EQ(Captions(), c.order);
        EXPECT_EQ(FileNames(), c.order);
        EXPECT_EQ(SelectedCaption(), c.selectedAfter);
        EXPECT_EQ(Focused(), QStringLiteral("LvFiles"));
        // Updates must be on again after the click, also where nothing moved; a list left with
        // updates off would no longer repaint.
        EXPECT_TRUE(List().updatesEnabled());
    }
}

TEST_F(MergeDialogTest, MovedRowIsScrolledIntoViewWithoutAFocusMark) {
    dir.Write("a.txt", "A");
    Add(std::vector<std::string>(60, "a.txt"));
    QTreeWidget& list = List();
    // The 60 rows come from one file and look alike, so the moved row is followed by its pointer,
    // which must stay valid through the move.
    QTreeWidgetItem* last = list.topLevelItem(59);
    last->setText(0, QStringLiteral("last"));
    list.setCurrentItem(last);
    // Making the row current may scroll to it, so the list is scrolled back afterwards; the
    // assertion below makes sure that the row really starts out of sight.
    list.scrollToTop();
    ASSERT_GT(list.visualItemRect(last).top(), list.viewport()->rect().bottom());
    MoveListItem(list, last, MoveDirection::Up);
    EXPECT_EQ(list.indexOfTopLevelItem(last), 58);
    EXPECT_TRUE(last->isSelected());
    const QRect shown = list.visualItemRect(last);
    EXPECT_TRUE(shown.top() >= 0 && shown.bottom() <= list.viewport()->rect().bottom());
    // The row is selected but not current. Qt draws the focus mark on the current item, so none is
    // shown.
    EXPECT_EQ(list.currentItem(), nullptr);
}

// Unlike deleting or moving a row, clearing leaves the focus on the button that was clicked.
TEST_F(MergeDialogTest, ClearRemovesEveryRowAndLeavesTheFocus) {
    AddThree();
    Select(1);
    Click("BtnClear");
    EXPECT_EQ(List().topLevelItemCount(), 0);
    EXPECT_EQ(Focused(), QStringLiteral("BtnClear"));
}

TEST_F(MergeDialogTest, MergeNeedsTwoRows) {
    struct Case {
        const char* name;
        int rows;
        QString message;
    };
    const Case cases[] = {{"empty list", 0, NoFiles}, {"one row", 1, OneFile}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().clear();
        AddThree();
        while (List().topLevelItemCount() > c.rows) {
            delete List().topLevelItem(c.rows);
        }
        user.messages.clear();
        // AddThree has just recorded its open chooser; without this the check below that no
        // chooser was shown would fail.
        user.choosers.clear();
        List().setFocus();
        Click("BtnMerge");
        const auto& shown = user.OnlyMessage();
        EXPECT_EQ(shown.caption, QStringLiteral("提示"));
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.icon, MsgIcon::Warning);
        EXPECT_EQ(shown.buttons, forms::MsgButtons::Ok);
        // The refusal moves the focus from the clicked button to BtnAdd.
        EXPECT_EQ(Focused(), QStringLiteral("BtnAdd"));
        EXPECT_TRUE(user.choosers.empty());  // no save chooser
    }
}

// The rows ab, cd, ab become cd, ab, ab after the move, so the result is "CD" + "AB" + "AB". A
// file listed twice is written twice, and a changed caption has no effect on what is read.
TEST_F(MergeDialogTest, MergesTheRowsPathsInListOrder) {
    dir.Write("ab.txt", "AB");
    dir.Write("cd.txt", "CD");
    // Longer than the six bytes of the merged text, so anything left of the old content would show
    // up in the comparison.
    std::string target = dir.Write("out.txt", "an older, longer target");
    Add({"ab.txt", "cd.txt", "ab.txt"});
    Select(1);
    Click("BtnUp");  // cd, ab, ab

    // The first row's caption is renamed in place (F2); the path stays.
    QTreeWidget& list = List();
    // The current cell is put in column 1, the size column, and F2 must still open the editor of
    // the caption.
    list.setCurrentItem(list.topLevelItem(0), 1);
    QTest::keyClick(&list, Qt::Key_F2);
    // The editor that Qt opens in the cell takes the focus, so it can be fetched as the focus
    // widget; null means that F2 opened none.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    editor->insert(QStringLiteral("第二卷"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the edit is committed from the event queue
    EXPECT_EQ(Captions(), (QStringList{"第二卷", "ab.txt", "ab.txt"}));
    EXPECT_EQ(Column(1), (QStringList{"1 KB", "1 KB", "1 KB"}));
    // The size column is not edited.
    list.editItem(list.topLevelItem(0), 1);
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);

    user.SaveTo(QString::fromStdString(target));
    Click("BtnMerge");
    EXPECT_EQ(ReadFile(target), "CDABAB");
    // The single Add and this save.
    ASSERT_EQ(user.choosers.size(), 2u);
    const auto& save = user.choosers.back();
    EXPECT_EQ(save.kind, test::ShownChooser::SaveFile);
    EXPECT_EQ(save.title, QStringLiteral("文件合并另存为"));
    EXPECT_EQ(save.save.defaultExtension, QStringLiteral("*.txt"));
    EXPECT_EQ(save.save.filter, QStringLiteral("文本文档(*.txt)|*.txt"));
    const auto& shown = user.OnlyMessage();
    EXPECT_EQ(shown.text, Merged);
    EXPECT_EQ(shown.icon, MsgIcon::Information);
    // An override cursor applies to the whole application, so none may remain once the merge has
    // ended; the error test checks the same after a failure.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Captions(), (QStringList{"第二卷", "ab.txt", "ab.txt"}));  // the list stays

    // Merging into one of the listed files reads its old content first.
    user.messages.clear();
    // ab.txt is both the target and the source of rows 2 and 3. Emptied before it was read, it
    // would add nothing and the result would be "CD".
    user.SaveTo(QString::fromStdString(dir / "ab.txt"));
    Click("BtnMerge");
    EXPECT_EQ(ReadFile(dir / "ab.txt"), "CDABAB");
    EXPECT_EQ(user.OnlyMessage().text, Merged);

    // A cancelled save chooser writes nothing.
    user.messages.clear();
    user.CancelSave();
    Click("BtnMerge");
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(ReadFile(target), "CDABAB");
}

// A failed merge gives one error message and no success message, keeps the three rows and puts the
// cursor back. What is left on disk depends on where it stopped, as the two cases show.
TEST_F(MergeDialogTest, ErrorsReachTheDefaultErrorReport) {
    dir.Write("ab.txt", "AB");
    std::string gone = dir.Write("gone.txt", "XY");
    dir.Write("cd.txt", "CD");
    Add({"ab.txt", "gone.txt", "cd.txt"});
    ASSERT_EQ(std::remove(gone.c_str()), 0);  // deleted after it was added
    std::string noFolder = dir / "no-folder/out.txt";
    struct Case {
        const char* name;
        std::string target;
        std::string report;
        std::optional<std::string> kept;  ///< the target afterwards, if it exists
    };
    // In the first case "AB" is already written when gone.txt fails, and cd.txt is never appended.
    // In the second, gone.txt is still missing too, yet the report names the target: its creation
    // is tried before that row is opened. The system's own error text is built in with strerror,
    // so the expected message follows the machine's wording.
    const Case cases[] = {
        {"a listed file deleted after it was added", dir / "out.txt",
         "Cannot open file \"" + gone + "\". " + std::strerror(ENOENT) +
             "\n目标文件中保存了出错之前的文件.",
         "AB"},
        {"a target that cannot be created", noFolder,
         "Cannot create file \"" + noFolder + "\". " + std::strerror(ENOENT) + ".", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.messages.clear();
        user.SaveTo(QString::fromStdString(c.target));
        Click("BtnMerge");
        const auto& shown = user.OnlyMessage();  // no success message
        EXPECT_EQ(shown.caption, QStringLiteral("沐篱分割器"));
        EXPECT_EQ(shown.text, QString::fromStdString(c.report));
        EXPECT_EQ(shown.icon, MsgIcon::Error);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The target holds the listed files above the one that failed.
        EXPECT_EQ(platform::FileExists(FsPath(c.target)), c.kept.has_value());
        if (c.kept) {
            EXPECT_EQ(ReadFile(c.target), *c.kept);
        }
        EXPECT_EQ(List().topLevelItemCount(), 3);
    }
}

TEST_F(MergeDialogTest, CancelAndEscapeClose) {
    Click("BtnCancel");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Cancel has hidden the dialog, so it is shown again and must be active before a key is sent.
    // The key goes to the list, which passes Escape on to the dialog.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&List(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

// The total follows the rows through adding, deleting and clearing, and an empty list shows no
// text at all instead of a zero.
TEST_F(MergeDialogTest, TheTotalAndEachFilesEncodingShow) {
    QLabel* total = Find<QLabel>("LblTotal");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), QString());
    // Below the buttons, within the dialog, clear of every other control.
    EXPECT_GE(total->geometry().top(), Find("BtnCancel")->geometry().bottom());
    EXPECT_TRUE(QRect(0, 0, 600, 351).contains(total->geometry()));
    // The files hold 1536 + 4 = 1540 and 512 + 12 = 524 bytes: 中文 takes two bytes a character in
    // GBK, 中文内容 three in UTF-8. Together that is 2064 bytes, shown as 2.0 KB. The long ASCII start
    // reads the same in both encodings, so the tool tips depend on the bytes at the end.
    const std::string gbk = dir.Write("gbk.txt", std::string(1536, 'a') + test::Gbk("中文"));
    const std::string utf8 = dir.Write("utf8.txt", std::string(512, 'b') + "中文内容");
    Add({gbk, utf8});
    EXPECT_EQ(total->text(), QStringLiteral("共 2 个文件\n2.0 KB"));
    EXPECT_EQ(List().topLevelItem(0)->toolTip(0), QStringLiteral("编码：GBK"));
    EXPECT_EQ(List().topLevelItem(1)->toolTip(0), QStringLiteral("编码：UTF-8"));
    List().topLevelItem(0)->setSelected(true);
    Find<QPushButton>("BtnDelete")->click();
    // Only the UTF-8 file is left; below 1 KB the total is given in bytes, unlike the size column,
    // which showed 1 KB for a file of two bytes.
    EXPECT_EQ(total->text(), QStringLiteral("共 1 个文件\n524 B"));
    Find<QPushButton>("BtnClear")->click();
    EXPECT_EQ(total->text(), QString());
}

}  // namespace
}  // namespace txt
