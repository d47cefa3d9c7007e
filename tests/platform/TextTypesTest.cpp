/*
 * Holds the text kinds apart at compile time and tests what each can do at run time: paths split
 * and join, and conversions go through UTF-8. A path keeps its bytes when it becomes UTF-8 and
 * back, while code page text needs a CodePage object for the same trip. The expected 936 bytes
 * come from the Gbk helper, itself built on FromUtf8Exact, so the heading checks show that the two
 * directions agree.
 */
#include "platform/text/TextTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"
#include "tests/support/GbkText.h"

namespace txt {
namespace {

// The three kinds never stand for one another, nor for a bare std::string, without an
// explicit conversion: passing one where another is expected does not compile.
static_assert(!std::is_convertible_v<FsPath, CodePageText>);
// is_constructible also rules out a conversion spelled out in the code, where is_convertible rules
// out only the implicit one. Plain strings get the weaker check further down because FsPath("...")
// has to stay possible.
static_assert(!std::is_constructible_v<CodePageText, FsPath>);
static_assert(!std::is_constructible_v<FsPath, CodePageText>);
static_assert(!std::is_constructible_v<FsPath, Utf8Text>);
static_assert(!std::is_constructible_v<Utf8Text, CodePageText>);
static_assert(!std::is_convertible_v<std::string, FsPath>);
static_assert(!std::is_convertible_v<const char*, CodePageText>);
static_assert(!std::is_convertible_v<FsPath, std::string_view>);
static_assert(!std::is_invocable_v<decltype(&platform::FileExists), CodePageText>);
static_assert(!std::is_invocable_v<decltype(&platform::FileExists), std::string>);

TEST(FsPathTest, SplitsAtTheLastSlash) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    } cases[] = {
        {"/books/my.novel.txt", "my.novel.txt", "/books/"},
        {"novel", "novel", ""},
        {"/", "", "/"},
        {"a//b", "b", "a//"},
        {"books/", "", "books/"},
        {"/书/第一章.txt", "第一章.txt", "/书/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The slash stays with the folder, so folder plus name gives the path back: "a//b" splits
        // into "a//" and "b".
        EXPECT_EQ(FsPath(c.path).FileName(), FsPath(c.name));
        EXPECT_EQ(FsPath(c.path).Folder(), FsPath(c.folder));
    }
}

TEST(TextTypesTest, JoinAndCompareOnlyTheirOwnKind) {
    EXPECT_EQ(FsPath("out") + FsPath("/") + FsPath("a.txt"), FsPath("out/a.txt"));
    CodePageText text("ab");
    text += CodePageText("c");
    EXPECT_EQ(text.Bytes(), "abc");
    EXPECT_LT(CodePageText("a"), CodePageText("b"));
    // Bytes as they are, NUL included.
    EXPECT_EQ(FsPath(std::string("a\0b", 3)).Size(), 3u);
}

TEST(TextTypesTest, ConversionsAreTheCodePagesAndTheIdentityForPaths) {
    const platform::CodePage& gbk = platform::CodePage::Get(936);
    const CodePageText heading(test::Gbk("第一章 开端"));
    EXPECT_EQ(gbk.ToUtf8(heading), Utf8Text("第一章 开端"));
    EXPECT_EQ(gbk.FromUtf8Exact(Utf8Text("第一章 开端")), heading);
    // The emoji has no place in code page 936, and the exact conversion gives nothing rather than
    // a substitute character.
    EXPECT_EQ(gbk.FromUtf8Exact(Utf8Text("😀")), std::nullopt);
    EXPECT_EQ(ToUtf8(FsPath("/tmp/小说.txt")), Utf8Text("/tmp/小说.txt"));
    EXPECT_EQ(FsPathFromUtf8(Utf8Text("/tmp/小说.txt")), FsPath("/tmp/小说.txt"));
}

}  // namespace
}  // namespace txt
