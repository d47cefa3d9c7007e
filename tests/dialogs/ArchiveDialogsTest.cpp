// The extract and names dialogs: a zip archive as Windows makes it lists and extracts under
// the right names, a hostile one is refused with nothing written, and wrong names are
// listed old and new and mended by 应用.

#include "dialogs/UFrmArchive.h"

#include <QUrl>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <sys/stat.h>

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

std::string Gbk(std::string_view utf8) {
    return platform::TextCodec::Of(platform::Encoding::Gbk).FromUtf8Exact(utf8).value();
}

QStringList Column(QTreeWidget& list, int column) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        texts.push_back(list.topLevelItem(i)->text(column));
    }
    return texts;
}

class ArchiveDialogsTest : public test::ScriptedUserTest {
protected:
    test::TempDir dir;
};

TEST_F(ArchiveDialogsTest, ExtractListsAndWritesTheRightNames) {
    test::MakeZip(dir / "novels.zip", {{Gbk("小说\\第一卷 风起.txt"), Gbk("第一章")},
                                       {Gbk("小说\\第二卷 云涌.txt"), Gbk("第一章")},
                                       {Gbk("说明.txt"), "x"}});
    const std::string out = dir.MakeFolder("out");
    TFrmExtract dialog;
    user.ChooseFiles({QString::fromStdString(dir / "novels.zip")});
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnAdd"), Qt::LeftButton);
    EXPECT_EQ(Column(Control<QTreeWidget>(dialog, "ListMembers"), 0),
              (QStringList{"小说/第一卷 风起.txt", "小说/第二卷 云涌.txt", "说明.txt"}));
    Control<QLineEdit>(dialog, "TxtFolder").setText(QString::fromStdString(out));
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnExtract"), Qt::LeftButton);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "解压完成，共 3 个文件。");
    EXPECT_EQ(user.messages[0].caption, "提示");
    EXPECT_EQ(test::ListFolder(out), (std::vector<std::string>{"小说", "说明.txt"}));
    EXPECT_EQ(test::ListFolder(out + "/小说"),
              (std::vector<std::string>{"第一卷 风起.txt", "第二卷 云涌.txt"}));
}

TEST_F(ArchiveDialogsTest, ExtractRefusesAHostileArchiveAndWritesNothing) {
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
    EXPECT_EQ(test::ListFolder(dir.Path()), (std::vector<std::string>{"bad.zip", "out"}));
}

TEST_F(ArchiveDialogsTest, NamesListsOldAndNewAndApplies) {
    const std::string folder = dir.MakeFolder("names");
    test::WriteFile(folder + "/" + Gbk("第一卷 风起.txt"), "1");
    test::WriteFile(folder + "/right.txt", "2");
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    TFrmNames dialog;
    user.ChooseFolderAnswer(QString::fromStdString(folder));
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnFolder"), Qt::LeftButton);
    QTreeWidget& list = Control<QTreeWidget>(dialog, "ListNames");
    EXPECT_EQ(Column(list, 0),
              QStringList{"\\xB5\\xDA\\xD2\\xBB\\xBE\\xED \\xB7\\xE7\\xC6\\xF0.txt"});
    EXPECT_EQ(Column(list, 1), QStringList{"第一卷 风起.txt"});
    EXPECT_TRUE(user.messages.empty());
    QTest::mouseClick(&Control<QPushButton>(dialog, "BtnApply"), Qt::LeftButton);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0].text, "已修正 1 个文件名。");
    EXPECT_EQ(test::ListFolder(folder), (std::vector<std::string>{"right.txt", "第一卷 风起.txt"}));
    EXPECT_EQ(list.topLevelItemCount(), 0);
    unsetenv("XDG_CACHE_HOME");
}

// A file whose name is GBK bytes, dropped (its URL holds the bytes) or in a dropped folder,
// is listed under the name it was meant to have and rewritten by its bytes.
TEST_F(ArchiveDialogsTest, ListsShowNamesThatAreNotUtf8AsMeantAndUseTheirBytes) {
    const std::string folder = dir.MakeFolder("gbk");
    const std::string file = folder + "/" + Gbk("第一卷 江湖.txt");
    test::WriteFile(file, Gbk("江湖\r\n"));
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
        test::WriteFile(file, Gbk("江湖\r\n"));
        TFrmReplace dialog;
        ASSERT_TRUE(test::DropUrls(Control<QWidget>(dialog, "LvFiles"), c.dropped));
        QTreeWidget& list = Control<QTreeWidget>(dialog, "LvFiles");
        EXPECT_EQ(Column(list, 0), QStringList{"第一卷 江湖.txt"});
        Control<QLineEdit>(dialog, "TxtSource").setText("江湖");
        Control<QLineEdit>(dialog, "TxtTarget").setText("武林");
        QTest::mouseClick(&Control<QPushButton>(dialog, "BtnReplace"), Qt::LeftButton);
        EXPECT_EQ(test::ReadFile(file), Gbk("武林\r\n"));
        EXPECT_EQ(test::ListFolder(folder), std::vector<std::string>{Gbk("第一卷 江湖.txt")});
        user.messages.clear();
    }
}

}  // namespace
}  // namespace txt
