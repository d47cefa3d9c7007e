// The choice of encoding: its entries, the choice each gives, and the automatic entry
// naming what detection finds in a file.

#include "forms/EncodingBox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/GbkText.h"
#include "tests/support/QtPrint.h"
#include "tests/support/TempDir.h"

namespace txt::forms {
namespace {

using platform::Encoding;
using platform::EncodingChoice;

// Drives a real EncodingBox through its list of entries and through the label of its automatic
// entry. The first test walks the list both ways, from index to choice and from choice back to
// index. The others write small files into a temporary folder, hand over a path, first directly
// and then through a line edit tied to the box, and read the text of entry 0. Label and choice are
// checked apart, since detection may rename entry 0 but must not move the selection.
TEST(EncodingBox, EntriesInOrderEachWithItsChoice) {
    EncodingBox box;
    struct Case {
        const char* label;
        EncodingChoice choice;
    } cases[] = {
        {"自动检测", {}},
        {"GBK", {Encoding::Gbk}},
        {"GB18030", {Encoding::Gb18030}},
        {"Big5", {Encoding::Big5}},
        {"UTF-8", {Encoding::Utf8}},
        {"UTF-16LE", {Encoding::Utf16LE}},
        {"UTF-16BE", {Encoding::Utf16BE}},
    };
    ASSERT_EQ(box.count(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(box.Choice().IsAuto());
    for (int i = 0; i < box.count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(box.itemText(i), QString::fromUtf8(c.label));
        box.setCurrentIndex(i);
        EXPECT_EQ(box.Choice(), c.choice);
        // Moving away first gives the next check its meaning: if the box still stood at i, a
        // SetChoice that did nothing would pass.
        box.setCurrentIndex(0);
        box.SetChoice(c.choice);
        EXPECT_EQ(box.currentIndex(), i);
    }
}

TEST(EncodingBox, TheAutomaticEntryNamesWhatDetectionFinds) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        const char* name;
        std::string path;  // as the box holds it
        const char* shown;
    } cases[] = {
        {"UTF-8 without a mark", dir.Write("utf8.txt", "第一章 开端\n正文。\n"),
         "自动检测（UTF-8）"},
        {"GBK", dir.Write("gbk.txt", test::Gbk("第一章 开端\n正文。\n")), "自动检测（GBK）"},
        {"UTF-16LE with a mark", dir.Write("utf16.txt", std::string("\xFF\xFE\x2C\x7B", 4)),
         "自动检测（UTF-16LE）"},
        {"ASCII", dir.Write("ascii.txt", "Chapter 1\r\n"), "自动检测（ASCII）"},
        {"spaces around the path", "  " + dir / "utf8.txt" + " \t", "自动检测（UTF-8）"},
        {"no file there", dir / "missing.txt", "自动检测"},
        {"a folder", dir / "folder", "自动检测"},
        {"empty box", "", "自动检测"},
    };
    EncodingBox box;
    // No row below detects Big5, so a selection that followed detection would show up at once.
    box.SetChoice({Encoding::Big5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One box serves all rows, so the row without a file, coming after one that shows UTF-8,
        // also proves that an old name is taken off again.
        box.ShowDetectionOf(QString::fromStdString(c.path));
        EXPECT_EQ(box.itemText(0), QString::fromUtf8(c.shown));
        // Only the label changes: what the user chose stays chosen.
        EXPECT_EQ(box.Choice(), EncodingChoice{Encoding::Big5});
    }
}

TEST(EncodingBox, FollowsThePathBoxItIsTiedTo) {
    test::TempDir dir;
    const std::string utf8 = dir.Write("utf8.txt", "第一章 开端\n");
    EncodingBox box;
    QLineEdit path;
    ShowDetectionOfBox(box, path);
    // Only the line edit is touched from here on; the label has to follow its text by itself.
    path.setText(QString::fromStdString(utf8));
    EXPECT_EQ(box.itemText(0), QStringLiteral("自动检测（UTF-8）"));
    EXPECT_EQ(box.currentText(), QStringLiteral("自动检测（UTF-8）"));
    path.clear();
    EXPECT_EQ(box.itemText(0), QStringLiteral("自动检测"));
}

}  // namespace
}  // namespace txt::forms
