// A UTF-16 novel is read for the smart rule and for a typed pattern a window at a time: the
// headings are those of one UTF-8 copy of the whole text, whatever the windows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chapters/HeadingSearch.h"
#include "core/chapters/Utf16Window.h"
#include "platform/text/TextCodec.h"

namespace txt {
namespace {

using detail::RuleHeading;
using platform::Encoding;

// The ways a UTF-16 novel is stored: each byte order, with and without a mark, LF or CR LF.
struct Form {
    Encoding encoding;
    bool mark;
    const char* lineEnd;
};

const Form Forms[] = {
    {Encoding::Utf16LE, true, "\n"},
    {Encoding::Utf16LE, false, "\r\n"},
    {Encoding::Utf16BE, true, "\r\n"},
    {Encoding::Utf16BE, false, "\n"},
};

std::string Label(const Form& form) {
    return std::string(platform::EncodingLabel(form.encoding)) + (form.mark ? " mark" : "") +
           (form.lineEnd[0] == '\r' ? " CRLF" : " LF");
}

// `utf8` (lines ended by "\n") in `form`. "◆" stands for a lone high surrogate.
std::string Encode(const std::string& utf8, const Form& form) {
    std::string lines;
    for (char c : utf8) {
        lines += c == '\n' ? std::string(form.lineEnd) : std::string(1, c);
    }
    std::string bytes = *platform::TextCodec::Of(form.encoding).FromUtf8Exact(lines);
    const std::string diamond = *platform::TextCodec::Of(form.encoding).FromUtf8Exact("◆");
    const std::string lone = form.encoding == Encoding::Utf16LE ? std::string("\x00\xD8", 2)
                                                                : std::string("\xD8\x00", 2);
    for (std::size_t at = 0; (at = bytes.find(diamond, at)) != std::string::npos; at += 2) {
        if (at % 2 == 0) {
            bytes.replace(at, 2, lone);
        }
    }
    return (form.mark ? std::string(platform::ByteOrderMarkOf(form.encoding)) : "") + bytes;
}

// A novel of short chapters with what a typed pattern may meet: lines of text between the
// headings, blank lines, a character beyond the basic plane, a lone surrogate.
std::string Novel() {
    std::string text = "書名\n\n";
    for (int i = 1; i <= 12; ++i) {
        text += "第" + std::to_string(i) + "章 標題" + (i == 5 ? "𠀀" : "") + "\n";
        text += "正文，第幾章都說了。" + std::string(i == 7 ? "◆" : "") + "\n";
        if (i % 4 == 0) {
            text += "\n　　又一段。\n";
        }
    }
    return text + "第十三章 尾";
}

std::vector<RuleHeading> Windowed(std::string_view bytes, const ChapterRule& rule,
                                  std::size_t window) {
    std::vector<RuleHeading> found;
    detail::ForEachUtf16PatternMatch(
        bytes, rule,
        [&](const RuleHeading& heading) {
            found.push_back(heading);
            return true;
        },
        window);
    return found;
}

// The pattern searched once on a UTF-8 copy of the whole text.
std::vector<RuleHeading> WholeCopy(std::string_view bytes, const ChapterRule& rule) {
    const ChapterRule utf8 = ChapterRule::Custom(CodePageText(rule.Pattern()), Encoding::Utf8);
    return detail::FindInUtf8Copy(bytes, rule.Encoding(), [&](std::string_view copy) {
        return detail::FindRuleHeadings(copy, utf8);
    });
}

TEST(ChapterUtf16Windows, PatternsFindInWindowsWhatTheyFindInTheWholeText) {
    // Patterns on one line, and ones that cross line ends, look back over them, or need the
    // end of the text.
    const char* patterns[] = {
        "^第.{1,20}章",
        "第\\d+章 標題.?$",
        "標題\\R正文",
        "標題\\s+正文",
        "(?s)第.*?章",
        "(?s)第1章.*第3章",
        "[^。]{2,}章",
        "\\s+第",
        "\\v+　　",
        "(?<=\\n)第\\d",
        "(?<=題\\n|題\\r\\n)正文",
        "題.?$\\s+^正",
        "\\d\\b",
        "\\X章",
        "𠀀\\s*正",
        "\\x{FFFD}",
        "尾\\z",
        "(?s).+",
        "\\G第|書",
        "(*COMMIT)第",
    };
    for (const Form& form : Forms) {
        const std::string bytes = Encode(Novel(), form);
        for (const char* pattern : patterns) {
            SCOPED_TRACE(Label(form) + " " + pattern);
            const ChapterRule rule = ChapterRule::Custom(CodePageText(pattern), form.encoding);
            const std::vector<RuleHeading> whole = WholeCopy(bytes, rule);
            ASSERT_FALSE(whole.empty());
            for (std::size_t window : {std::size_t{2}, std::size_t{6}, std::size_t{30},
                                       std::size_t{101}, bytes.size(), SIZE_MAX}) {
                EXPECT_EQ(Windowed(bytes, rule, window), whole) << "windows of " << window;
            }
            EXPECT_EQ(detail::FindRuleHeadings(bytes, rule), whole);
        }
    }
}

TEST(ChapterUtf16Windows, AMatchIsPlacedOnItsOwnBytesAfterALoneSurrogate) {
    for (const Form& form : Forms) {
        SCOPED_TRACE(Label(form));
        const std::string bytes = Encode(Novel(), form);
        const std::string heading =
            *platform::TextCodec::Of(form.encoding).FromUtf8Exact("第9章 標題");
        const std::size_t at = bytes.find(heading);
        ASSERT_NE(at, std::string::npos);
        const ChapterRule rule = ChapterRule::Custom(CodePageText("第9章 標題"), form.encoding);
        const std::vector<RuleHeading> expected = {{at, at, at + heading.size()}};
        EXPECT_EQ(detail::FindRuleHeadings(bytes, rule), expected);
        EXPECT_EQ(Windowed(bytes, rule, 8), expected);
        EXPECT_EQ(WholeCopy(bytes, rule), expected);
    }
}

// A book for the smart rule's judgement: a table of contents, numbered lines that are a list
// in the text, a heading its chapter repeats, volumes, lines too long to be headings.
std::string SmartBook(int chapters) {
    std::string text = "目錄\n";
    for (int i = 1; i <= 4; ++i) {
        text += "第" + std::to_string(i) + "章 風起" + std::to_string(i) + "\n";
    }
    text += "\n第一卷 開端\n";
    for (int i = 1; i <= chapters; ++i) {
        const std::string title = "第" + std::to_string(i) + "章 風起" + std::to_string(i);
        text += title + "\n";
        if (i % 3 == 0) {
            text += title + "\n";  // repeated as its chapter's first line
        }
        text += "　　他說：“好。”\n一、先走\n二、再看\n";
        text += std::string(static_cast<std::size_t>(i % 5) * 40, 'x') + "正文很長。\n";
        if (i == chapters / 2) {
            text += "第二卷 後來\n序章\n";
        }
    }
    return text;
}

TEST(ChapterUtf16Windows, TheSmartRuleFindsInWindowsWhatItFindsInTheWholeText) {
    const std::vector<std::string> books = {SmartBook(30), Novel(), "第1章 一\n第2章 二\n"};
    for (const Form& form : Forms) {
        for (std::size_t b = 0; b < books.size(); ++b) {
            SCOPED_TRACE(Label(form) + " book " + std::to_string(b));
            const std::string bytes = Encode(books[b], form);
            const std::vector<RuleHeading> whole =
                detail::FindInUtf8Copy(bytes, form.encoding, [](std::string_view copy) {
                    return detail::FindSmartHeadings(copy, Encoding::Utf8);
                });
            ASSERT_FALSE(whole.empty());
            for (std::size_t window :
                 {std::size_t{1}, std::size_t{16}, std::size_t{100}, bytes.size(), SIZE_MAX}) {
                EXPECT_EQ(detail::FindUtf16SmartHeadings(bytes, form.encoding, window), whole)
                    << "windows of " << window;
                // Judged in passes over those windows, as a book of too many candidates is.
                for (std::size_t held : {std::size_t{0}, std::size_t{1}}) {
                    EXPECT_EQ(detail::FindUtf16SmartHeadings(bytes, form.encoding, window, held),
                              whole)
                        << "windows of " << window << ", " << held << " held";
                }
            }
            EXPECT_EQ(detail::FindSmartHeadings(bytes, form.encoding), whole);
        }
    }
}

TEST(ChapterUtf16Windows, ALongBookIsReadInPartsAsOneText) {
    // Long enough to be read in parts at once, each in windows.
    std::string book = SmartBook(40);
    while (book.size() < (12u << 20)) {
        book += SmartBook(40);
    }
    const Form form{Encoding::Utf16LE, true, "\r\n"};
    const std::string bytes = Encode(book, form);
    ASSERT_GE(bytes.size(), 16u << 20);
    const std::vector<RuleHeading> whole = detail::FindInUtf8Copy(
        bytes, form.encoding,
        [](std::string_view copy) { return detail::FindSmartHeadings(copy, Encoding::Utf8); });
    ASSERT_GT(whole.size(), 1000u);
    EXPECT_EQ(detail::FindUtf16SmartHeadings(bytes, form.encoding, 1 << 16), whole);
    EXPECT_EQ(detail::FindUtf16SmartHeadings(bytes, form.encoding, 1 << 16, 1000), whole)
        << "in passes";
}

TEST(ChapterUtf16Windows, AWindowEndsAtALineStartOrACharacterBoundary) {
    // "a\r\nb\rc\n" then a pair of surrogates.
    const std::string text = Encode("a\r\nb\rc\n𠀀d", {Encoding::Utf16LE, false, "\n"});
    const detail::Utf16Window window(text, Encoding::Utf16LE);
    const std::vector<std::pair<std::size_t, std::size_t>> lineStarts = {
        {0, 0}, {1, 6}, {2, 6}, {4, 6}, {6, 6}, {7, 10}, {10, 10}, {12, 14}, {15, 20}};
    for (const auto& [at, start] : lineStarts) {
        EXPECT_EQ(window.LineStartFrom(at), start) << at;
    }
    // Never between CR and LF, nor inside the pair (bytes 14 to 18).
    EXPECT_EQ(window.BoundaryFrom(4), 6u);
    EXPECT_EQ(window.BoundaryFrom(3), 6u);
    EXPECT_EQ(window.BoundaryFrom(16), 18u);
    EXPECT_EQ(window.CharacterStart(16), 14u);
    EXPECT_EQ(window.CharactersBack(18, 2), 12u);
    EXPECT_EQ(window.Utf8Length(), 12u);
}

}  // namespace
}  // namespace txt
