/*
 * Checks how a path becomes a list row and back, and how rows are ordered. CompareTexts decides
 * the order of two texts, and CompareListItems applies a direction taken from the global
 * SortAscending to the chosen column.
 */
#include "core/batch/UBatchList.h"

#include <gtest/gtest.h>

#include "tests/support/TextTypesTesting.h"

namespace txt {
namespace {

TEST(BatchList, RowsAndTheirPaths) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* rowPath;
    } cases[] = {
        {"/home/u/novel.txt", "novel.txt", "/home/u/", "/home/u//novel.txt"},
        {"/a.txt", "a.txt", "/", "//a.txt"},
        {"/书/第一章.txt", "第一章.txt", "/书/", "/书//第一章.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BatchRow row = RowOfPath(FsPath(c.path));
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.folder, c.folder);
        EXPECT_EQ(PathOfRow(row), c.rowPath);
    }
}

TEST(BatchList, ComparisonFoldsOnlyAsciiLetters) {
    // "_a" sorts after "b" because letters fold to upper case: 0x5F is above "B" at 0x42 but below
    // "b" at 0x62. Bytes compare as unsigned values and are not folded from 0x80 up, so E0 stays
    // above C0.
    struct Case {
        std::string first, second;
        int sign;
    } cases[] = {
        {"b", "A", 1},        {"a", "A", 0},       {"_a", "b", 1},
        {"10", "9", -1},      {"ab", "abc", -1},   {"", "", 0},
        {"\xD5\xC2", "z", 1}, {"\xE0", "\xC0", 1}, {"Z", "\x7F", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " / " + c.second);
        int order = CompareTexts(c.first, c.second);
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
    }
}

TEST(BatchList, CompareListItemsFollowsTheColumnAndTheDirection) {
    const ListRow a{CodePageText("a.txt"), {CodePageText("/z/")}};
    const ListRow b{CodePageText("B.txt"), {CodePageText("/y/")}};
    const ListRow bare{CodePageText("c.txt"), {}};
    // The direction is global state, so it is set before each group of comparisons.
    SortAscending = true;
    EXPECT_LT(CompareListItems(a, b, 0), 0);
    EXPECT_GT(CompareListItems(a, b, 1), 0);
    EXPECT_EQ(CompareListItems(a, b, 2), 0);     // no such sub-item
    EXPECT_EQ(CompareListItems(a, bare, 1), 0);  // one row lacks it
    SortAscending = false;
    EXPECT_GT(CompareListItems(a, b, 0), 0);
    EXPECT_LT(CompareListItems(a, b, 1), 0);
}

}  // namespace
}  // namespace txt
