// Files dropped onto a box or a list, answering the chooser its handler asks; and the
// folder each tool's choosers open in, kept in the configuration folder.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/ChooserFolders.h"
#include "forms/FileDrop.h"
#include "forms/User.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt::forms {
namespace {

// Hands lists of URLs to widgets as drops and checks what their handlers add, then checks which
// folder a chooser opens in. A handler given to AcceptFileDrops asks User::Current() for files
// just as a button would; during a drop the dropped paths are the answer, so user.choosers stays
// empty. Refused files end up in user.messages, which keeps growing until a test clears it. The
// second fixture ties a window to the tool "cut" and reads the initial folder of each chooser
// shown for that window.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A window with a one-file box and a several-file list, each filled by a handler that asks
// the open-file chooser as the dialogs' buttons do.
class DropTest : public test::ScriptedUserTest {
protected:
    DropTest() {
        box.setParent(&window);
        list.setParent(&window);
        // Both handlers read the filter when they run and not here, so a test can set another one
        // after the fixture is built and before it drops.
        AcceptFileDrops(box, [this] {
            OpenFileChooser chooser;
            chooser.filter = filter;
            if (auto chosen = User::Current().ChooseOpenFiles(&window, chooser)) {
                // Taking front() relies on an answer that is present holding at least one path.
                // The chooser asked here leaves multiSelect at its default, so of several dropped
                // files the box gets one.
                box.setText(chosen->front());
            }
        });
        AcceptFileDrops(
            list,
            [this] {
                OpenFileChooser chooser;
                chooser.filter = filter;
                chooser.multiSelect = true;
                if (auto chosen = User::Current().ChooseOpenFiles(&window, chooser)) {
                    list.addItems(*chosen);
                }
            },
            DroppedFolders::AddFiles);
    }

    QStringList ListRows() const {
        QStringList rows;
        for (int i = 0; i < list.count(); ++i) {
            rows.push_back(list.item(i)->text());
        }
        return rows;
    }
    // Also checks that each message is a warning. It leaves user.messages as it is, so a test that
    // drops again has to clear it first. EXPECT is used because an ASSERT cannot stand in a
    // function that returns a value.
    QStringList Messages() const {
        QStringList texts;
        for (const auto& shown : user.messages) {
            EXPECT_EQ(shown.icon, MsgIcon::Warning);
            texts.push_back(shown.text);
        }
        return texts;
    }
    QString In(const std::string& name) const { return Q(dir / name); }

    test::TempDir dir;
    QString filter = QStringLiteral("文本文档(*.txt)|*.txt");
    // Must be declared before box and list. Members are destroyed in reverse order, so the two
    // controls leave their parent before it goes; the other way round the window would delete
    // children that are not on the heap.
    QWidget window;
    QLineEdit box;
    QListWidget list;
};

TEST_F(DropTest, TheBoxTakesTheFirstAndTheListTakesAllInTheOrderDropped) {
    for (const char* name : {"a.txt", "b.txt", "C.TXT"}) {
        dir.Write(name, "x");
    }
    dir.Write("cover.png", "x");
    ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
    struct Case {
        const char* name;
        // Bare names; the loop below turns them into full paths inside dir.
        std::vector<std::string> dropped;
        QString box;  // the box after the drop (it starts empty)
        // Box and list can differ over the same drop: for a.txt followed by cover.png the box
        // takes a.txt and stays silent, while the list takes a.txt and names cover.png in a
        // warning.
        QStringList boxMessages;
        QStringList list;  // the list after the drop (it starts empty)
        QStringList listMessages;
    };
    const QString notText = QString::fromUtf8(DropMessages::NotText);
    const Case cases[] = {
        {"one file", {"b.txt"}, In("b.txt"), {}, {In("b.txt")}, {}},
        {"several, with a double",
         {"b.txt", "a.txt", "b.txt"},
         In("b.txt"),
         {},
         {In("b.txt"), In("a.txt"), In("b.txt")},
         {}},
        {"the filter's pattern in capitals", {"C.TXT"}, In("C.TXT"), {}, {In("C.TXT")}, {}},
        {"a picture first",
         {"cover.png", "a.txt"},
         "",
         {notText + "cover.png"},
         {In("a.txt")},
         {notText + "cover.png"}},
        {"a picture after the first",
         {"a.txt", "cover.png"},
         In("a.txt"),
         {},
         {In("a.txt")},
         {notText + "cover.png"}},
        {"a file gone since it was dragged", {"gone.txt", "a.txt"}, "", {}, {In("a.txt")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList paths;
        for (const auto& name : c.dropped) {
            paths.push_back(In(name));
        }
        box.clear();
        list.clear();
        // True is expected even where nothing is added: with cover.png or gone.txt in front the
        // box stays empty, yet the drop itself was accepted.
        EXPECT_TRUE(test::DropFiles(box, paths));
        EXPECT_EQ(box.text(), c.box);
        EXPECT_EQ(Messages(), c.boxMessages);
        // Cleared between the two drops so that the list's messages are compared without those of
        // the box.
        user.messages.clear();
        EXPECT_TRUE(test::DropFiles(list, paths));
        EXPECT_EQ(ListRows(), c.list);
        EXPECT_EQ(Messages(), c.listMessages);
        user.messages.clear();
    }
    EXPECT_TRUE(user.choosers.empty()) << "a drop answers the chooser: none is shown";
}

TEST_F(DropTest, AFolderGivesTheListItsFilesByNameAndIsRefusedByTheBox) {
    const std::string books = dir / "books";
    ASSERT_EQ(::mkdir(books.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((books + "/deeper").c_str(), 0755), 0);
    // Created with b before a, so the order a, b expected later cannot come from the order of
    // creation. The other three must be left out: a different suffix, a hidden file, and a file
    // one folder further down.
    for (const char* name : {"b.txt", "a.txt", "notes.doc", ".hidden.txt", "deeper/c.txt"}) {
        test::WriteFile(books + "/" + name, "x");
    }
    const std::string empty = dir / "empty";
    ASSERT_EQ(::mkdir(empty.c_str(), 0755), 0);
    dir.Write("z.txt", "x");

    // Sorting stays within one folder: z.txt was dropped first and remains first, then come a and
    // b from books. The folder without text is named in a message, while notes.doc inside books is
    // passed over in silence, unlike an unsuitable file dropped by itself.
    EXPECT_TRUE(test::DropFiles(list, {In("z.txt"), Q(books), Q(empty)}));
    EXPECT_EQ(ListRows(), QStringList({In("z.txt"), Q(books + "/a.txt"), Q(books + "/b.txt")}));
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(DropMessages::NoTextInFolder) + "empty"});
    user.messages.clear();

    // The box was registered without DroppedFolders::AddFiles, so the same folder is refused like
    // any item that is not text.
    EXPECT_TRUE(test::DropFiles(box, {Q(books)}));
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(DropMessages::NotText) + "books"});
}

TEST_F(DropTest, WhatTheChoosersFilterShowsIsWhatADropAdds) {
    dir.Write("a.log", "x");
    dir.Write("b.png", "x");
    dir.Write("c.md", "x");
    // The part before the bar is the label, the part after it the patterns, parted by semicolons.
    // With these two patterns a.log passes and c.md does not.
    filter = QStringLiteral("文本文档(*.txt;*.log)|*.txt;*.log");
    EXPECT_TRUE(test::DropFiles(list, {In("a.log"), In("b.png"), In("c.md")}));
    EXPECT_EQ(ListRows(), QStringList{In("a.log")});
    // Files refused in one drop share a single message, in the order they were dropped.
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(DropMessages::NotText) + "b.png、c.md"});
}

TEST_F(DropTest, OnlyLocalFilesAreTaken) {
    dir.Write("a.txt", "x");
    // Text and web addresses dragged from elsewhere are not typed into the box.
    EXPECT_FALSE(test::DropUrls(box, {QUrl(QStringLiteral("https://example.com/a.txt"))}));
    EXPECT_FALSE(test::DropUrls(list, {}));
    EXPECT_EQ(box.text(), QString());
    EXPECT_EQ(list.count(), 0);
    // One local file is enough for the drop to be accepted. The web address beside it is left out
    // without a warning, which sets it apart from a local file of the wrong kind.
    EXPECT_TRUE(test::DropUrls(list, {QUrl(QStringLiteral("https://example.com/b.txt")),
                                      QUrl::fromLocalFile(In("a.txt"))}));
    EXPECT_EQ(ListRows(), QStringList{In("a.txt")});
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(DropTest, ADropAnswersOneChooserOnly) {
    dir.Write("a.txt", "x");
    std::vector<std::optional<QStringList>> answers;
    QLineEdit twice(&window);
    AcceptFileDrops(twice, [&] {
        for (int i = 0; i < 2; ++i) {
            answers.push_back(User::Current().ChooseOpenFiles(&window, OpenFileChooser{}));
        }
    });
    // Scripted for the second question. The drop answers the first with a.txt and is then used up,
    // so the second reaches the scripted chooser, gets b.txt, and is the one entry counted in
    // user.choosers.
    user.ChooseFiles({In("b.txt")});
    EXPECT_TRUE(test::DropFiles(twice, {In("a.txt")}));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], QStringList{In("a.txt")});
    EXPECT_EQ(answers[1], QStringList{In("b.txt")});
    EXPECT_EQ(user.choosers.size(), 1u);
}

TEST(FileDrop, FilesAreTakenOnceTheDropHasEndedAndNotAfterTheTargetIsGone) {
    test::TempDir dir;
    dir.Write("a.txt", "x");
    // Has to outlive both events below, which keep only a pointer to it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir / "a.txt"))});
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed before" : "still open");
        int taken = 0;
        // On the heap so that one pass can delete it between the drop and the delivery of what the
        // drop has posted.
        auto* box = new QLineEdit;
        AcceptFileDrops(*box, [&] { ++taken; });
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(taken, 0) << "the drop is still going on";
        if (closedFirst) {
            delete box;
        }
        // Delivers queued calls and no other kind of event. A count of 1 afterwards shows that the
        // handler was posted by the drop; with the box already deleted the count must stay 0.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        EXPECT_EQ(taken, closedFirst ? 0 : 1);
        if (!closedFirst) {
            delete box;
        }
    }
}

// A window whose choosers remember the folders of tool "cut".
class ChooserFolderTest : public test::ScriptedUserTest {
protected:
    // The tool's name is tied to the window, so a chooser takes part only when it is opened with
    // this window as its owner.
    ChooserFolderTest() { RememberChooserFolder(window, QStringLiteral("cut")); }

    std::optional<QStringList> Open() {
        OpenFileChooser chooser;
        return User::Current().ChooseOpenFiles(&window, chooser);
    }
    // One entry for each chooser shown, cancelled ones included, in the order they came up.
    QStringList OpenedIn() const {
        QStringList folders;
        for (const auto& shown : user.choosers) {
            folders.push_back(shown.initialFolder);
        }
        return folders;
    }

    test::TempDir dir;
    QWidget window;
};

TEST_F(ChooserFolderTest, EveryChooserOpensWhereTheToolsLastChoiceWas) {
    const std::string books = dir / "books";
    const std::string parts = dir / "parts";
    ASSERT_EQ(::mkdir(books.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(parts.c_str(), 0755), 0);
    QString folder;

    // The two files lie in different folders; the first one decides what is remembered, here
    // books.
    user.ChooseFiles({Q(books + "/novel.txt"), Q(dir / "other.txt")});
    Open();
    user.ChooseFolderAnswer(Q(parts));
    BrowseForFolder(&window, QStringLiteral("请选择输出目录"), folder);
    user.CancelOpen();
    Open();  // a cancelled chooser leaves the folder as it was
    user.SaveTo(Q(books + "/merged.txt"));
    User::Current().ChooseSaveFile(&window, SaveFileChooser{});
    user.CancelFolder();
    BrowseForFolder(&window, QStringLiteral("请选择输出目录"), folder);

    // Traced: nothing is remembered for the first chooser; the second opens in books after
    // novel.txt; the third in parts after the folder choice; the fourth in parts again because the
    // third was cancelled; the fifth in books after the save.
    EXPECT_EQ(OpenedIn(), QStringList({"", Q(books), Q(parts), Q(parts), Q(books)}));
    EXPECT_EQ(RememberedFolder(QStringLiteral("cut")), Q(books));
    EXPECT_EQ(RememberedFolder(QStringLiteral("merge")), QString());
}

TEST_F(ChooserFolderTest, OneSmallFileHoldsEachToolsFolderAndNothingElse) {
    // Stored without any window, and stored first, so its line comes first in the file.
    RememberFolder(QStringLiteral("merge"), Q(dir.Path()));
    user.ChooseFiles({Q(dir / "novel.txt")});
    Open();
    // The same choice again must replace the line for "cut" and not add a second one.
    user.ChooseFiles({Q(dir / "novel.txt")});
    Open();
    // Listing the whole configuration folder, and then the one inside it, would reveal any other
    // file left behind by the writing.
    EXPECT_EQ(test::ListFolder(configHome.Path().toStdString()),
              std::vector<std::string>{"txtsplitter"});
    EXPECT_EQ(test::ListFolder(configHome.Path().toStdString() + "/txtsplitter"),
              std::vector<std::string>{"folders.conf"});
    EXPECT_EQ(test::ReadFile(ChooserFoldersFile().toStdString()),
              "merge=" + dir.Path() + "\ncut=" + dir.Path() + "\n");

    // A window that names no tool keeps nothing and opens at the default.
    QWidget plain;
    user.ChooseFiles({Q(dir / "novel.txt")});
    User::Current().ChooseOpenFiles(&plain, OpenFileChooser{});
    EXPECT_EQ(user.choosers.back().initialFolder, QString());
    EXPECT_EQ(test::ReadFile(ChooserFoldersFile().toStdString()),
              "merge=" + dir.Path() + "\ncut=" + dir.Path() + "\n");
}

TEST_F(ChooserFolderTest, WhatCannotBeReadMeansTheChoosersDefault) {
    const std::string kept = dir / "kept";
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    const std::string file = ChooserFoldersFile().toStdString();
    // Nothing has been remembered yet in this test, so the folder around the file is made by hand.
    ASSERT_TRUE(QDir().mkpath(Q(configHome.Path().toStdString() + "/txtsplitter")));
    // Starts with a zero byte, so the string is built with an explicit length; from the pointer
    // alone it would come out empty. The 1 taken off is the terminator.
    static constexpr char garbage[] = "\x00\xff\xfe garbage\n=\ncut\n";
    struct Case {
        const char* name;
        std::string content;  // of the file; "<folder>" makes it a folder
        QString opensIn;
    };
    // A remembered folder counts only if it is absolute and still there. In the last row the whole
    // \r\n has to be cut off: with a \r left on it the path would name no existing folder, and the
    // chooser would fall back to its default as in the row above.
    const Case cases[] = {
        {"missing", "", QString()},
        {"a folder in its place", "<folder>", QString()},
        {"not ours", std::string(garbage, sizeof garbage - 1), QString()},
        {"a relative folder", "cut=books\n", QString()},
        {"a folder gone since", "cut=" + dir.Path() + "/gone\n", QString()},
        {"kept with Windows line ends", "merge=/\r\ncut=" + kept + "\r\n", Q(kept)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before may have left a file, a folder or nothing, so both removals are tried and
        // their results ignored.
        std::remove(file.c_str());
        ::rmdir(file.c_str());
        // Empty content writes no file at all, so the first row tests an absent file and not an
        // empty one.
        if (c.content == "<folder>") {
            ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
        } else if (!c.content.empty()) {
            test::WriteFile(file, c.content);
        }
        // Cancelled, so that opening the chooser does not itself remember a folder.
        user.CancelOpen();
        Open();
        EXPECT_EQ(user.choosers.back().initialFolder, c.opensIn);
    }
}

}  // namespace
}  // namespace txt::forms
