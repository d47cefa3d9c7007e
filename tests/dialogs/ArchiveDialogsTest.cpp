// The extract and names dialogs: a zip archive as Windows makes it lists and extracts under
// the right names, a hostile one is refused with nothing written, and wrong names are
// listed old and new and mended by 应用.

#include "dialogs/UFrmArchive.h"

#include <QFileInfo>
#include <QUrl>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "dialogs/ArchiveMembers.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmMerge.h"
#include "dialogs/UFrmReplace.h"
#include "platform/text/TextCodec.h"
#include "tests/support/Controls.h"
#include "tests/support/QtPrint.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

namespace txt {
namespace {

using forms::MsgIcon;
using test::Control;

// Gives the GBK bytes of a UTF-8 literal, so that a fixture can hold names and text whose bytes
// are not UTF-8. The result is unwrapped unchecked, so pass only text that GBK can express.
std::string Gbk(std::string_view utf8) {
    return platform::TextCodec::Of(platform::Encoding::Gbk).FromUtf8Exact(utf8).value();
}

// Reads one column from the top-level rows in the order shown, so comparing the result checks the
// order and the number of rows as well as their texts. An empty list gives an empty result.
QStringList Column(QTreeWidget& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        texts.push_back(list.topLevelItem(i)->text(column));
    }
    return texts;
}

// The test framework builds a new fixture for each test, so each starts with its own directory and
// its own scripted user, whose queued answers and recorded messages come from the base class.
class ArchiveDialogsTest : public test::ScriptedUserTest {
protected:
    test::TempDir dir;
};

TEST_F(ArchiveDialogsTest, ExtractListsAndWritesTheRightNames) {
    // Names go in as GBK bytes with backslashes between folder and file. The expected rows below
    // have the same names in UTF-8 with forward slashes, so both conversions are checked at once.
    test::MakeZip(dir / "novels.zip", {{Gbk("小说\\第一卷 风起.txt"), Gbk("第一章")},
                                       {Gbk("小说\\第二卷 云涌.txt"), Gbk("第一章")},
                                       {Gbk("说明.txt"), "x"}});
    const std::string out = dir.MakeFolder("out");
    TFrmExtract dialog;
    // The answer is queued before the click, because the chooser is opened and answered while the
    // click is still being handled.
    user.ChooseFiles({QString::fromStdString(dir / "novels.zip")});
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnAdd"), Qt::LeftButton);
    EXPECT_EQ(Column(Control<QTreeWidget>(dialog, "ListMembers"), 0),
              (QStringList{"小说/第一卷 风起.txt", "小说/第二卷 云涌.txt", "说明.txt"}));
    Control<QLineEdit>(dialog, "TxtFolder").setText(QString::fromStdString(out));
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnExtract"), Qt::LeftButton);
    // An assertion that stops the test, since the next lines index the first message.
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "解压完成，共 3 个文件。");
    EXPECT_EQ(user.messages[0].caption, "提示");
    // The listing holds only the direct children, so the subfolder needs a listing of its own.
    EXPECT_EQ(test::ListFolder(out), (std::vector<std::string>{"小说", "说明.txt"}));
    EXPECT_EQ(test::ListFolder(out + "/小说"),
              (std::vector<std::string>{"第一卷 风起.txt", "第二卷 云涌.txt"}));
}

TEST_F(ArchiveDialogsTest, ExtractRefusesAHostileArchiveAndWritesNothing) {
    // The harmless member stands first. If members were checked one at a time while extracting,
    // good.txt would already be in the folder when the bad ones were met. One bad member climbs
    // out of the folder by its name, the other is a symbolic link to a file outside it.
    test::MakeZip(dir / "bad.zip", {{"good.txt", "ok"},
                                    {"../evil.txt", "x"},
                                    {"link.txt", "/etc/passwd", false, test::ZipMember::UnixLink}});
    const std::string out = dir.MakeFolder("out");
    TFrmExtract dialog;
    Control<QLineEdit>(dialog, "TxtArchive").setText(QString::fromStdString(dir / "bad.zip"));
    Control<QLineEdit>(dialog, "TxtFolder").setText(QString::fromStdString(out));
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnExtract"), Qt::LeftButton);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].icon, MsgIcon::Warning);
    EXPECT_TRUE(user.messages[0].text.contains("../evil.txt"));
    EXPECT_TRUE(user.messages[0].text.contains("link.txt"));
    EXPECT_TRUE(test::ListFolder(out).empty());
    // From "out", the name "../evil.txt" would land in the directory above, so an empty "out"
    // proves too little and the parent is listed as well.
    EXPECT_EQ(test::ListFolder(dir.Path()), (std::vector<std::string>{"bad.zip", "out"}));
}

TEST_F(ArchiveDialogsTest, NamesListsOldAndNewAndApplies) {
    const std::string folder = dir.MakeFolder("names");
    test::WriteFile(folder + "/" + Gbk("第一卷 风起.txt"), "1");
    // A name that is already right, there to show that it is neither listed nor renamed.
    test::WriteFile(folder + "/right.txt", "2");
    // Set before the dialog is made, so that a cache placed by this variable lands in the test's
    // own directory.
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    TFrmNames dialog;
    user.ChooseFolderAnswer(QString::fromStdString(folder));
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnFolder"), Qt::LeftButton);
    QTreeWidget& list = Control<QTreeWidget>(dialog, "ListNames");
    // The old name is not valid UTF-8, so its bytes are shown as escapes: two for each of the five
    // Chinese characters, while the space and ".txt" stay readable.
    EXPECT_EQ(Column(list, 0),
              QStringList{"\\xB5\\xDA\\xD2\\xBB\\xBE\\xED \\xB7\\xE7\\xC6\\xF0.txt"});
    EXPECT_EQ(Column(list, 1), QStringList{"第一卷 风起.txt"});
    // Choosing the folder only fills the list. The first message comes with the apply button.
    EXPECT_TRUE(user.messages.empty());
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnApply"), Qt::LeftButton);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "已修正 1 个文件名。");
    EXPECT_EQ(test::ListFolder(folder), (std::vector<std::string>{"right.txt", "第一卷 风起.txt"}));
    // The renamed row leaves the list, so a second click would have nothing left to rename.
    EXPECT_EQ(list.topLevelItemCount(), 0);
    unsetenv("XDG_CACHE_HOME");
}

// A file whose name is GBK bytes, dropped (its URL holds the bytes) or in a dropped folder,
// is listed under the name it was meant to have and rewritten by its bytes.
TEST_F(ArchiveDialogsTest, ListsShowNamesThatAreNotUtf8AsMeantAndUseTheirBytes) {
    const std::string folder = dir.MakeFolder("gbk");
    const std::string file = folder + "/" + Gbk("第一卷 江湖.txt");
    test::WriteFile(file, Gbk("江湖\r\n"));
    // The slash is exempt from the encoding so that the path keeps its separators. The GBK bytes
    // turn into percent escapes, which carry them unchanged through a URL where a QString path
    // could not.
    const QByteArray encoded = QByteArray::fromStdString(file).toPercentEncoding("/");
    struct Case {
        const char* what;
        QList<QUrl> dropped;
    };
    const Case cases[] = {
        {"the file", {QUrl::fromEncoded("file://" + encoded)}},
        {"its folder", {QUrl::fromLocalFile(QString::fromStdString(folder))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because the run before has already replaced the text and the
        // second would find nothing.
        test::WriteFile(file, Gbk("江湖\r\n"));
        TFrmReplace dialog;
        ASSERT_TRUE(test::DropUrls(Control<QWidget>(dialog, "LvFiles"), c.dropped));
        QTreeWidget& list = Control<QTreeWidget>(dialog, "LvFiles");
        EXPECT_EQ(Column(list, 0), QStringList{"第一卷 江湖.txt"});
        Control<QLineEdit>(dialog, "TxtSource").setText("江湖");
        Control<QLineEdit>(dialog, "TxtTarget").setText("武林");
        QTest::mouseClick(&Control<QPushButton>(dialog, "BtnReplace"), Qt::LeftButton);
        EXPECT_EQ(test::ReadFile(file), Gbk("武林\r\n"));
        // Exactly one entry under the old bytes: the rewrite has made no second file under the
        // name shown in the list.
        EXPECT_EQ(test::ListFolder(folder), std::vector<std::string>{Gbk("第一卷 江湖.txt")});
        user.messages.clear();
    }
}

TEST_F(ArchiveDialogsTest, AFileBoxTakesOneMemberThroughACopyGoneWithTheDialog) {
    // The members are stored as 10, 2, 1 and must be offered as 1, 2, 10. A plain comparison of
    // characters would put 10 before 2. Each has its own text, so the bytes read later tell which
    // member was taken, and the picture must not be offered at all.
    test::MakeZip(dir / "novels.zip", {{Gbk("卷\\10 终卷.txt"), Gbk("第一章 尾")},
                                       {Gbk("卷\\2 中卷.txt"), Gbk("第一章 中")},
                                       {"cover.jpg", "\xFF\xD8\xFF"},
                                       {Gbk("卷\\1 上卷.txt"), Gbk("第一章 上")}});
    // With a single text member there is nothing to choose, so the chooser is skipped.
    test::MakeZip(dir / "one.zip", {{Gbk("风起.txt"), Gbk("第一章 风起")}, {"a.jpg", "x"}});
    struct Case {
        const char* archive;
        int choose;  ///< the row chosen in the member chooser; -1 cancels it; -2 none shows
        QString caption;
        // What the chooser must offer, or empty where no chooser is expected.
        QStringList listed;
        std::string bytes;
    };
    const QStringList all = {"卷/1 上卷.txt", "卷/2 中卷.txt", "卷/10 终卷.txt"};
    const Case cases[] = {
        {"novels.zip", 1, "普通分割 - 2 中卷.txt", all, Gbk("第一章 中")},
        {"novels.zip", 2, "普通分割 - 10 终卷.txt", all, Gbk("第一章 尾")},
        {"novels.zip", -1, "普通分割", all, ""},
        {"one.zip", -2, "普通分割 - 风起.txt", {}, Gbk("第一章 风起")},
    };
    const std::string archiveBytes = test::ReadFile(dir / "novels.zip");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive + std::to_string(c.choose));
        // Both outlive the block below, because the path of the copy is needed after the dialog
        // has been destroyed.
        QString copy;
        QStringList listed;
        {
            TFrmCut dialog;
            const QString caption = dialog.windowTitle();
            if (c.choose != -2) {
                // The handler is set before the click, since the chooser runs inside it. The cast
                // to a reference throws if some other dialog appears.
                user.OnModal([&](QDialog& shown) {
                    auto& chooser = dynamic_cast<TFrmMembers&>(shown);
                    for (int i = 0; i < chooser.ListMembers->count(); ++i) {
                        listed.push_back(chooser.ListMembers->item(i)->text());
                    }
                    if (c.choose < 0) {
                        QTest::mouseClick(chooser.BtnCancel, Qt::LeftButton);
                    } else {
                        chooser.ListMembers->setCurrentRow(c.choose);
                        QTest::mouseClick(chooser.BtnOk, Qt::LeftButton);
                    }
                });
            }
            user.ChooseFiles({QString::fromStdString(dir / c.archive)});
            QTest::mouseClick(&Control<QPushButton>(dialog, "BtnAddFile"), Qt::LeftButton);
            EXPECT_EQ(listed, c.listed);
            copy = Control<QLineEdit>(dialog, "TxtFilePath").text();
            // Cancelling leaves the path empty and the title as it was. The loop then goes on to
            // the next case, as there is no copy whose removal could be checked.
            if (c.choose == -1) {
                EXPECT_EQ(copy, "");
                EXPECT_EQ(dialog.windowTitle(), caption);
                continue;
            }
            EXPECT_EQ(dialog.windowTitle(), c.caption);
            EXPECT_EQ(test::ReadFile(copy.toStdString()), c.bytes);
            // The copy must not be put beside the user's archive.
            EXPECT_FALSE(copy.startsWith(QString::fromStdString(dir.Path())));
        }
        // The dialog was destroyed at the end of the block, and the copy must have gone with it.
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    }
    EXPECT_EQ(test::ReadFile(dir / "novels.zip"), archiveBytes);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(ArchiveDialogsTest, ListsTakeEveryMemberAndRewritingListsRefuseArchives) {
    test::MakeZip(dir / "novels.zip", {{Gbk("10 终卷.txt"), Gbk("尾")},
                                       {Gbk("2 中卷.txt"), Gbk("中")},
                                       {Gbk("1 上卷.txt"), Gbk("上")}});
    test::MakeZip(dir / "images.zip", {{"a.jpg", "x"}});
    const std::string plain = dir.Write("plain.txt", "plain");
    {
        TFrmMerge merge;
        // A plain file, an archive with text and one without are chosen together. The members take
        // their archive's place after plain.txt, sorted by number.
        user.ChooseFiles({QString::fromStdString(plain), QString::fromStdString(dir / "novels.zip"),
                          QString::fromStdString(dir / "images.zip")});
        QTest::mouseClick(&Control<QPushButton>(merge, "BtnAdd"), Qt::LeftButton);
        EXPECT_EQ(Column(Control<QTreeWidget>(merge, "LvFiles"), 0),
                  (QStringList{"plain.txt", "1 上卷.txt", "2 中卷.txt", "10 终卷.txt"}));
        // The archive without a text member is named, and left out.
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_TRUE(user.messages[0].text.contains("images.zip")) << user.messages[0].text.toStdString();
    }
    // The message list is shared by both halves, and the count below would include the merge
    // dialog's message.
    user.messages.clear();
    {
        // This dialog writes its results back into the listed files, so an archive is refused
        // while the plain file chosen with it is still added.
        TFrmReplace replace;
        user.ChooseFiles(
            {QString::fromStdString(plain), QString::fromStdString(dir / "novels.zip")});
        QTest::mouseClick(&Control<QPushButton>(replace, "BtnAddFiles"), Qt::LeftButton);
        EXPECT_EQ(Column(Control<QTreeWidget>(replace, "LvFiles"), 0), QStringList{"plain.txt"});
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0].text, "压缩文件中的文件不能直接修改，请先解压缩：novels.zip");
        EXPECT_EQ(user.messages[0].icon, MsgIcon::Warning);
    }
}

}  // namespace
}  // namespace txt
