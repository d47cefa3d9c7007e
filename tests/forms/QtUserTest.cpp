// The real message boxes and choosers, answered by a timer that finds the modal window.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "forms/User.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempDir.h"

namespace txt::forms {
namespace {

// Runs `act` on the modal window of type T as soon as one is shown.
template <typename T>
void WhenModal(std::function<void(T&)> act) {
    // Must be called before the modal call, which blocks: the timer fires from the event loop that
    // the modal window runs. It lives on the heap because this function returns long before the
    // window appears.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // With no modal window, or one of another type, the cast gives null and the timer tries
        // again 10 ms later.
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before acting, so a further tick cannot run `act` a second time while the
            // window is still up. The deletion is deferred because the timer is the sender of the
            // signal being handled, and deleting it here would also destroy this running lambda.
            timer->stop();
            timer->deleteLater();
            act(*window);
        }
    });
    timer->start();
}

QStringList ButtonTexts(const QMessageBox& box) {
    QStringList texts;
    for (QAbstractButton* button : box.buttons()) {
        texts.push_back(button->text());
    }
    // The order of a message box's buttons depends on the platform style, so the texts are sorted
    // before they are compared.
    texts.sort();
    return texts;
}

// Needs the exact text, and gives null when no button has it. Callers click the result at once, so
// the name they pass must be one the box really shows.
QAbstractButton* ButtonNamed(const QMessageBox& box, const QString& text) {
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(QtUser, OkMessageBox) {
    QtUser qt;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Everything to be checked is copied out while the box is up; the checks run after MessageBox
    // has returned, when the box is closed.
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        buttons = ButtonTexts(box);
        ButtonNamed(box, QStringLiteral("确定"))->click();
    });
    EXPECT_EQ(qt.MessageBox(nullptr, QStringLiteral("提示"), QStringLiteral("分割文件成功!"),
                            MsgIcon::Information, MsgButtons::Ok),
              MsgResult::Ok);
    EXPECT_EQ(title, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("分割文件成功!"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("确定")});
}

// A box sized to its text alone could be too narrow for its title. The short texts, with and
// without an icon, must keep the minimum width, and the 60-character text must come out wider than
// that minimum.
TEST(QtUser, AShortMessageStillLeavesTheTitleRoom) {
    QtUser qt;
    const QString longText(60, QChar(u'长'));
    struct Case {
        QString text;
        MsgIcon icon;
        int atLeast;  // the width the box keeps
    } cases[] = {
        {QStringLiteral("转换成功!"), MsgIcon::None, 200},
        {QStringLiteral("分割文件失败!"), MsgIcon::None, 200},
        {QStringLiteral("合并完成!"), MsgIcon::Information, 200},
        {longText, MsgIcon::Warning, 301},  // a long text keeps its own, greater width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        int width = 0;
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            // Measured while the box is shown and before the click closes it.
            width = box.width();
            box.buttons().front()->click();
        });
        qt.MessageBox(nullptr, QStringLiteral("提示"), c.text, c.icon, MsgButtons::Ok);
        EXPECT_GE(width, c.atLeast);
    }
}

// The dialog has no parent widget, so the tie is made between native windows through the transient
// parent. It keeps the dialog with its opener on screen without giving the opener ownership of it.
TEST(QtUser, AModalDialogStaysWithTheWindowThatOpenedIt) {
    QDialog owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // ShowModal is given only the dialog, so the opener has to be found from what is active. The
    // test waits until `owner` really is active, since activation is asynchronous.
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QDialog dialog;  // no parent widget, as the dialogs are opened
    QWindow* transientFor = nullptr;
    WhenModal<QDialog>([&](QDialog& shown) {
        // Read while the dialog is up, because a widget has no window handle until its native
        // window exists.
        transientFor = shown.windowHandle()->transientParent();
        shown.reject();
    });
    QtUser().ShowModal(dialog);
    EXPECT_EQ(dialog.parent(), nullptr);
    ASSERT_NE(owner.windowHandle(), nullptr);
    EXPECT_EQ(transientFor, owner.windowHandle());

    // Nothing to keep with: no owner, or the dialog itself.
    QDialog alone;
    // Both calls must change nothing. A window made transient for itself would be its own parent.
    KeepWithOwner(alone, nullptr);
    KeepWithOwner(alone, &alone);
    // This dialog was never shown, so it may have no native window at all; that also counts as
    // tied to nothing.
    EXPECT_TRUE(alone.windowHandle() == nullptr ||
                alone.windowHandle()->transientParent() == nullptr);
}

// Each case pairs an icon with a way of answering. Closing the box without a button must count as
// No, so leaving a question never agrees to it.
TEST(QtUser, YesNoMessageBoxAndIcons) {
    QtUser qt;
    struct Case {
        MsgIcon icon;
        QMessageBox::Icon shown;
        const char* click;  // nullptr: Esc
        MsgResult answer;
    } cases[] = {
        {MsgIcon::None, QMessageBox::NoIcon, "是", MsgResult::Yes},
        {MsgIcon::Warning, QMessageBox::Warning, "否", MsgResult::No},
        {MsgIcon::Error, QMessageBox::Critical, nullptr, MsgResult::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.icon));
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            icon = box.icon();
            buttons = ButtonTexts(box);
            if (c.click != nullptr) {
                ButtonNamed(box, QString::fromUtf8(c.click))->click();
            } else {
                box.reject();  // what Esc and the title-bar close do
            }
        });
        EXPECT_EQ(qt.MessageBox(nullptr, QStringLiteral("提示"), QStringLiteral("?"), c.icon,
                                MsgButtons::YesNo),
                  c.answer);
        EXPECT_EQ(icon, c.shown);
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma
        // into two macro arguments. "否" comes first because the texts are sorted by code point.
        EXPECT_EQ((buttons), (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    }
}

TEST(QtUser, OpenFileChooserSettings) {
    test::TempDir dir;
    const std::string novel = dir.Write("novel.txt", "abc");
    QtUser qt;
    OpenFileChooser chooser;
    chooser.title = QStringLiteral("选择需要分割的Txt文件");

    // Starts at a value the dialog must not have, so the check fails if the callback never runs.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;
    QString suffix, title, directory, selectedFilter;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.fileMode();
        filters = dialog.nameFilters();
        selectedFilter = dialog.selectedNameFilter();
        suffix = dialog.defaultSuffix();
        title = dialog.windowTitle();
        directory = dialog.directory().absolutePath();
        // Moves to the test folder only after the settings are recorded, so those are the
        // chooser's own.
        dialog.setDirectory(QString::fromStdString(dir.Path()));
        dialog.selectFile(QStringLiteral("novel.txt"));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen = qt.ChooseOpenFiles(nullptr, chooser);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QStringList{QString::fromStdString(novel)});
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    // The tool's filter, chosen, and any file beside it.
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("文本文档(*.txt)"), QStringLiteral("所有文件 (*)")}));
    EXPECT_EQ(selectedFilter, QStringLiteral("文本文档(*.txt)"));
    EXPECT_EQ(suffix, QStringLiteral("txt"));
    EXPECT_EQ(title, chooser.title);
    // absolutePath resolves a relative name against the current folder, so a "," taken literally
    // would show up as a path ending in "/,".
    EXPECT_FALSE(directory.endsWith(QStringLiteral("/,")));  // "," names no folder

    // The same chooser is used again with one setting changed; the mode goes from ExistingFile to
    // ExistingFiles.
    chooser.multiSelect = true;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.fileMode();
        dialog.reject();
    });
    // A rejected chooser gives no value, not an empty list.
    EXPECT_FALSE(qt.ChooseOpenFiles(nullptr, chooser).has_value());
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
}

TEST(QtUser, SaveFileChooserReplacesWithoutAsking) {
    test::TempDir dir;
    const std::string existing = dir.Write("merged.txt", "old");
    QtUser qt;
    SaveFileChooser chooser;
    chooser.title = QStringLiteral("保存");
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    // Starts as true, the opposite of what is expected, so a callback that never runs is noticed.
    bool confirms = true;
    QStringList filters;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        acceptMode = dialog.acceptMode();
        confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
        filters = dialog.nameFilters();
        dialog.setDirectory(QString::fromStdString(dir.Path()));
        // The name is given without its suffix. The dialog makes it "merged.txt", which exists
        // already, so a dialog that asks before overwriting would put up a question here.
        dialog.selectFile(QStringLiteral("merged"));
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen = qt.ChooseSaveFile(nullptr, chooser);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QString::fromStdString(existing));  // the default suffix is added
    EXPECT_EQ(acceptMode, QFileDialog::AcceptSave);
    EXPECT_FALSE(confirms);
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("文本文档(*.txt)"), QStringLiteral("所有文件 (*)")}));
}

TEST(QtUser, SaveFileChooserStartsWithTheProposedName) {
    test::TempDir dir;
    QtUser qt;
    SaveFileChooser chooser;
    chooser.initialFolder = QString::fromStdString(dir.Path());
    chooser.proposedName = QStringLiteral("novel_合并.txt");
    QStringList proposed;
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        // Read before anything is selected by hand, so the path comes only from the initial folder
        // and the proposed name. Accepting it unchanged must return the same path.
        proposed = dialog.selectedFiles();
        static_cast<QDialog&>(dialog).accept();
    });
    const auto chosen = qt.ChooseSaveFile(nullptr, chooser);
    EXPECT_EQ(proposed, QStringList{QString::fromStdString(dir / "novel_合并.txt")});
    // Compares the optional itself with the path, so a cancelled chooser fails here without being
    // dereferenced.
    EXPECT_EQ(chosen, QString::fromStdString(dir / "novel_合并.txt"));
}

TEST(QtUser, FolderChooserGivesExistingFoldersOnly) {
    test::TempDir dir;
    QtUser qt;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    // The mode is recorded first and the dialog then rejected, so one run checks both the folder
    // mode and that a cancel gives no value.
    WhenModal<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.fileMode();
        dialog.reject();
    });
    EXPECT_FALSE(qt.ChooseFolder(nullptr, QStringLiteral("请选择输出目录"), QString()).has_value());
    EXPECT_EQ(mode, QFileDialog::Directory);
}

}  // namespace
}  // namespace txt::forms
