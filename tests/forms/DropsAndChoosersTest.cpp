// The drop filter and the remembered chooser folders of forms/, below the dialogs: when a
// drop is taken, what a dropped folder gives, which folder names survive the file they
// are kept in, what an unreadable file means, and where the real choosers open.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "forms/Choosers.h"
#include "forms/Drops.h"
#include "forms/User.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"

namespace txt::forms::windows {
// A window of the tool "TFrmCut": the tool of a chooser is the class of its window.
class TFrmCut : public QWidget {
    Q_OBJECT
};
}  // namespace txt::forms::windows

namespace txt::forms {
namespace {

using test::Q;
using windows::TFrmCut;

// The handler has to run after the drop event has returned, and not at all if the target was
// destroyed in between. The two passes differ only in when the box is deleted.
TEST(Drops, FilesAreTakenOnceTheDropHasEndedAndNotAfterTheTargetIsGone) {
    test::TempDir dir;
    dir.Write("a.txt", "x");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(dir / "a.txt"))});
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed before" : "still open");
        QStringList taken;
        auto* box = new QLineEdit;
        AcceptFileDrops(*box, [&](const QStringList& paths) { taken += paths; });
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent delivers at once, so when it returns the drop itself is over and only work put
        // off for later can remain.
        QApplication::sendEvent(box, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The file manager waits until the drop event returns: a scan or a message box
        // inside it would hold the file manager up.
        EXPECT_TRUE(taken.isEmpty()) << "taken while the drop was still going on";
        if (closedFirst) {
            // Deleting the box discards the calls still queued for it, so `taken` must stay empty
            // in this pass.
            delete box;
        }
        // Delivers just the queued calls, for all receivers, so the delayed handler runs now
        // without a full event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        EXPECT_EQ(taken, closedFirst ? QStringList() : QStringList{Q(dir / "a.txt")});
        // The other pass has already deleted the box; this keeps it to one deletion in each.
        if (!closedFirst) {
            delete box;
        }
    }
}

// Of everything in the folder only a.TXT and b.txt remain. The suffix matches in either case;
// hidden files, other suffixes and c.txt.bak are left out. folder.txt is a folder and is skipped
// despite its name, and deeper/d.txt shows that subfolders are not searched. The result is sorted,
// although b.txt was written first.
TEST(Drops, AFolderGivesWhatTheChooserWouldShowInIt) {
    test::TempDir dir;
    for (const char* name : {"b.txt", "a.TXT", ".hidden.txt", "notes.doc", "c.txt.bak"}) {
        dir.Write(name, "x");
    }
    ASSERT_EQ(::mkdir((dir / "deeper").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "folder.txt").c_str(), 0755), 0);
    dir.Write("deeper/d.txt", "x");
    const QString in = Q(dir.Path()) + "/";
    EXPECT_EQ(FilesShownIn(Q(dir.Path()), OpenFileChooser().filter),
              QStringList({in + "a.TXT", in + "b.txt"}));
}

// Adds a folder for real files to the scripted user, so that a test can mix paths that exist with
// paths that don't.
class DroppedFilesTest : public test::ScriptedUserTest {
protected:
    test::TempDir dir;
};

TEST_F(DroppedFilesTest, AFileGoneSinceItWasDraggedIsPassedOver) {
    dir.Write("a.txt", "x");
    struct Case {
        const char* name;
        bool firstOnly;
        QStringList dropped;
        QStringList taken;
    };
    const QString gone = Q(dir / "gone.txt");
    const QString a = Q(dir / "a.txt");
    // With firstOnly, the missing file is dropped before the first one is picked, so {gone, a}
    // gives a and not nothing. In list mode the rest keep their order and duplicates stay: {a,
    // gone, a} gives a twice.
    const Case cases[] = {
        {"a box", true, {gone, a}, {a}},
        {"a list", false, {a, gone, a}, {a, a}},
        {"nothing left", false, {gone}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList taken;
        TakeDroppedFiles(nullptr, c.dropped, OpenFileChooser().filter, c.firstOnly, false,
                         [&](const QStringList& files) { taken += files; });
        EXPECT_EQ(taken, c.taken);
        // It is no file of another kind: a chooser would never have offered it.
        EXPECT_TRUE(user.messages.empty());
        user.messages.clear();
    }
}

// Fixture for the remembered folders. `dir` holds the folders that the tests choose from or
// remember.
class RememberedFoldersTest : public test::ScriptedUserTest {
protected:
    test::TempDir dir;
};

// The names contain characters that have a meaning in a settings file, such as separators, quotes,
// comment marks, brackets, outer spaces and a line break. Unescaped, they would come back changed
// or damage the neighbouring entries.
TEST_F(RememberedFoldersTest, AnyFolderNameComesBackAsItWasChosen) {
    const char* names[] = {
        "小说", "a,b",   "a;b", " lead and trail ", "say \"hi\"", "back\\slash",
        "50%",  "#hash", "a=b", "[brackets]",       "tab\there",  "new\nline",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string folder = dir / name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        // The same key is used for every name, so each one replaces the one before.
        RememberFolder(QStringLiteral("TFrmMerge"), Q(folder));
        EXPECT_EQ(RememberedFolder(QStringLiteral("TFrmMerge")), Q(folder));
        // A folder remembered for one tool must not turn up for another.
        EXPECT_EQ(RememberedFolder(QStringLiteral("TFrmCut")), QString());
    }
}

// Checks the real storage place, down to the exact bytes of the file.
TEST_F(RememberedFoldersTest, TheConfigurationFolderHoldsOneSmallFileAndNothingElse) {
    const test::TempDir configHome;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Points the configuration at an empty folder of the test's own before the default file is
    // selected, so the user's real settings stay untouched and the listings below start from
    // nothing.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configHome.Path()));
    SetRememberedFoldersFile(QString());  // where the program keeps them
    TFrmCut window;
    // Repeated choices must not make the file grow or leave other files beside it.
    for (int i = 0; i < 3; ++i) {
        user.ChooseFiles({Q(dir / "novel.txt")});
        ChooseFilesToOpen(&window, OpenFileChooser{});
    }
    user.SaveTo(Q(dir / "merged.txt"));
    ChooseFileToSave(&window, SaveFileChooser{});
    EXPECT_EQ(test::ListFolder(configHome.Path()), std::vector<std::string>{"txtsplitter"});
    EXPECT_EQ(test::ListFolder(configHome / "txtsplitter"),
              std::vector<std::string>{"folders.ini"});
    // Three opens and one save leave a single line, named after the class of the window. The value
    // is the folder of the chosen file, not the file's own path.
    EXPECT_EQ(test::ReadFile(configHome / "txtsplitter/folders.ini"),
              "[folders]\nTFrmCut=" + dir.Path() + "\n");
    qputenv("XDG_CONFIG_HOME", previous);
}

// A missing, unreadable or outdated entry is no error for the user: the chooser simply opens at
// its default, written "," here.
TEST_F(RememberedFoldersTest, AFileThatCannotBeReadMeansTheChoosersDefault) {
    const test::TempDir settings;
    const std::string file = settings / "folders.ini";
    SetRememberedFoldersFile(Q(file));
    const std::string kept = dir / "kept";
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    // Contains a zero byte, so the string made from it below needs an explicit length; sizeof - 1
    // leaves out only the terminator.
    static constexpr char garbage[] = "\x00\xff\xfe[folders\nTFrmCut\n=\n";
    struct Case {
        const char* name;
        std::string content;  // of the file; "<folder>" puts a folder in its place
        QString opensIn;      // "," for the chooser's default
    };
    const Case cases[] = {
        {"missing", "", ","},
        {"a folder in its place", "<folder>", ","},
        {"not ours", std::string(garbage, sizeof garbage - 1), ","},
        {"a folder gone since", "[folders]\nTFrmCut=" + (dir / "gone") + "\n", ","},
        {"kept, with Windows line ends", "[folders]\r\nTFrmCut=" + kept + "\r\n", Q(kept)},
    };
    TFrmCut window;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away what the previous case left at this path, file or folder, so that each case
        // starts with nothing there.
        std::remove(file.c_str());
        ::rmdir(file.c_str());
        if (c.content == "<folder>") {
            // Empty content writes no file at all, which is what makes the case "missing".
            ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
        } else if (!c.content.empty()) {
            test::WriteFile(file, c.content);
        }
        // Only the starting folder matters here, so the chooser is cancelled after its request has
        // been recorded.
        user.CancelOpen();
        ChooseFilesToOpen(&window, OpenFileChooser{});
        EXPECT_EQ(user.choosers.back().open.initialFolder, c.opensIn);
    }
    ::rmdir(file.c_str());
}

// Runs `act` on the real chooser as soon as it shows.
void WhenChooserShows(std::function<void(QFileDialog&)> act) {
    // The caller is blocked while a chooser is open, so the action has to be arranged beforehand
    // and run from the chooser's event loop. The timer has no parent and outlives this function,
    // which is why the lambda copies what it needs.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Until a file dialog is the active modal window, the cast gives null and the timer just
        // ticks again.
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            // Stopped first, so that `act` runs only once. The timer is inside its own signal
            // here, so it is deleted later and not on the spot.
            timer->stop();
            timer->deleteLater();
            act(*chooser);
        }
    });
    timer->start();
}

// Uses real file dialogs instead of the scripted user, to show that the remembered folder reaches
// the dialog for opening, saving and browsing alike.
TEST_F(RememberedFoldersTest, TheRealChoosersOpenInTheRememberedFolder) {
    const QString books = Q(dir.Path());
    QtUser qt;
    ScopedUser real(qt);
    TFrmCut window;
    struct Case {
        const char* name;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"open", [&] { ChooseFilesToOpen(&window, OpenFileChooser{}); }},
        {"save", [&] { ChooseFileToSave(&window, SaveFileChooser{}); }},
        {"folder",
         [&] {
             QString folder;
             BrowseForFolder(&window, QStringLiteral("请选择输出目录"), folder);
         }},
    };
    // The pass without a memory has to come first, because a remembered folder stays for the rest
    // of the test.
    for (const bool remembered : {false, true}) {
        if (remembered) {
            RememberFolder(QStringLiteral("TFrmCut"), books);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (remembered ? ", remembered" : ""));
            QString directory;
            // Set up before c.ask(), which returns only when the chooser has closed. `directory`
            // is therefore still alive when the lambda writes to it.
            WhenChooserShows([&](QFileDialog& chooser) {
                directory = chooser.directory().absolutePath();
                chooser.reject();
            });
            c.ask();
            // Compares against the flag, so the check works both ways: the first pass must open
            // somewhere other than `books`, the second exactly there.
            EXPECT_EQ(directory == books, remembered) << directory.toStdString();
        }
    }
}

}  // namespace
}  // namespace txt::forms

#include "DropsAndChoosersTest.moc"
