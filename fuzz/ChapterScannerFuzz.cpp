// The chapter scanner on arbitrary bytes: every rule's matches are in order, never overlap,
// never empty, and each heading gives a chapter file name inside the folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/UChapterCut.h"
#include "fuzz/FuzzSupport.h"
#include "platform/text/TextCodec.h"

namespace {

using txt::detail::HeadingMatch;
using txt::detail::MatchEngine;
using txt::fuzz::Check;

bool IsLineEnd(unsigned char byte) {
    return (byte >= 0x0A && byte <= 0x0D) || byte == 0x85;
}

// What a match of the standard pattern is: 第, then 1 to 50 bytes, 章, spaces, the rest of
// its line; no line end inside; the line's end (or the text's) right after it.
void CheckStandardMatch(std::string_view text, const HeadingMatch& match) {
    std::string_view heading = text.substr(match.Start, match.End - match.Start);
    Check(heading.starts_with("\xB5\xDA"), "a standard heading starts with 第");
    Check(heading.find("\xD5\xC2 ", 3) != std::string_view::npos,
          "a standard heading holds 章 and a space after it");
    for (char c : heading) {
        Check(!IsLineEnd(static_cast<unsigned char>(c)), "a heading holds no line end");
    }
    Check(match.End == text.size() || IsLineEnd(static_cast<unsigned char>(text[match.End])),
          "a standard heading runs to the end of its line");
}

// The spaces of an encoding that indent a heading or follow it on its line: ASCII space
// and tab, the full-width space, and after the heading also the no-break space.
struct Spaces {
    std::string wide;
    std::string noBreak;

    explicit Spaces(txt::platform::Encoding encoding) {
        const txt::platform::TextCodec codec = txt::platform::TextCodec::Of(encoding);
        wide = codec.FromUtf8Exact("\u3000").value_or("");
        noBreak = codec.FromUtf8Exact("\u00A0").value_or("");
    }

    // Steps over one space at `pos`; false when there is none.
    bool Skip(std::string_view text, std::size_t& pos, std::size_t end, bool trailing) const {
        if (text[pos] == ' ' || text[pos] == '\t') {
            ++pos;
            return true;
        }
        for (const std::string& space : {wide, trailing ? noBreak : std::string()}) {
            if (!space.empty() && end - pos >= space.size() &&
                text.compare(pos, space.size(), space) == 0) {
                pos += space.size();
                return true;
            }
        }
        return false;
    }
};

// What a heading of the smart rule is in an encoding whose line ends are the bytes CR and
// LF: a line of its own, its chapter beginning at the line's start, only indentation
// before the heading and only spaces after it on its line; a short line, with no line end
// inside.
void CheckSmartHeading(std::string_view text, const txt::detail::RuleHeading& heading,
                       const Spaces& spaces) {
    Check(heading.ChapterStart == 0 || text[heading.ChapterStart - 1] == '\n' ||
              text[heading.ChapterStart - 1] == '\r' ||
              (heading.ChapterStart == 3 && text.starts_with("\xEF\xBB\xBF")),
          "a smart chapter begins at a line start");
    for (std::size_t pos = heading.ChapterStart; pos < heading.Start;) {
        Check(spaces.Skip(text, pos, heading.Start, false),
              "only indentation comes before a smart heading");
    }
    Check(heading.End - heading.Start <= 200, "a smart heading is a short line");
    for (std::size_t pos = heading.Start; pos < heading.End; ++pos) {
        Check(text[pos] != '\r' && text[pos] != '\n', "a smart heading holds no line end");
    }
    for (std::size_t pos = heading.End;
         pos < text.size() && text[pos] != '\r' && text[pos] != '\n';) {
        Check(spaces.Skip(text, pos, text.size(), true),
              "only spaces follow a smart heading on its line");
    }
}

template <txt::platform::Encoding encoding>
std::vector<HeadingMatch> SmartMatches(std::string_view& text) {
    using txt::platform::Encoding;
    static const Spaces spaces(encoding);
    const bool utf16 = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
    std::vector<HeadingMatch> matches;
    std::size_t chapterEnd = 0;
    for (const txt::detail::RuleHeading& heading : txt::detail::FindSmartHeadings(text, encoding)) {
        Check(matches.empty() || heading.ChapterStart > chapterEnd,
              "smart chapters begin in order, one to a line");
        Check(heading.ChapterStart <= heading.Start,
              "a smart chapter begins at or before its heading");
        chapterEnd = heading.ChapterStart;
        if (utf16) {
            Check(heading.ChapterStart % 2 == 0 && heading.Start % 2 == 0 &&
                      (heading.End % 2 == 0 || heading.End == text.size()),
                  "a UTF-16 heading lies on code units");
        } else {
            CheckSmartHeading(text, heading, spaces);
        }
        matches.push_back({heading.Start, heading.End});
    }
    return matches;
}

// The standard rule read in another encoding by its characters: a match begins with 第
// and holds 章 and an ASCII space after it; in UTF-16 it lies on code units, elsewhere it
// holds no CR or LF and runs to the end of its line (or of the text): what follows it is
// a line end, or a character beyond ASCII that may be one.
template <txt::platform::Encoding encoding>
std::vector<HeadingMatch> EncodedStandardMatches(std::string_view& text) {
    using txt::platform::Encoding;
    static const txt::platform::TextCodec codec = txt::platform::TextCodec::Of(encoding);
    static const std::string di = codec.FromUtf8Exact("第").value_or("");
    static const std::string zhangSpace = codec.FromUtf8Exact("章 ").value_or("");
    const bool utf16 = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE;
    std::vector<HeadingMatch> matches = txt::detail::FindEncodedHeadingMatches(text, encoding);
    for (const HeadingMatch& match : matches) {
        std::string_view heading = text.substr(match.Start, match.End - match.Start);
        Check(heading.starts_with(di), "a standard heading starts with 第");
        Check(heading.find(zhangSpace, di.size()) != std::string_view::npos,
              "a standard heading holds 章 and a space after it");
        if (utf16) {
            Check(match.Start % 2 == 0 && (match.End % 2 == 0 || match.End == text.size()),
                  "a UTF-16 heading lies on code units");
            continue;
        }
        Check(heading.find_first_of("\r\n") == std::string_view::npos,
              "a standard heading holds no line end");
        const auto next = match.End < text.size() ? static_cast<unsigned char>(text[match.End]) : 0;
        Check(match.End == text.size() || IsLineEnd(next) || next >= 0x80,
              "a standard heading runs to the end of its line (no other ASCII after it)");
    }
    return matches;
}

// A custom pattern from the front of the input: its first byte says how many bytes of
// pattern follow (up to 31); the rest is the text. A pattern that does not compile is
// refused with a message that says so, and finds nothing.
std::vector<HeadingMatch> CustomMatches(std::string_view& text) {
    if (text.empty()) {
        return {};
    }
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(text[0]) & 0x1F, text.size() - 1);
    const txt::CodePageText pattern(text.substr(1, length));
    text.remove_prefix(1 + length);
    std::optional<txt::ChapterRule> rule;
    try {
        rule = txt::ChapterRule::Custom(pattern);
    } catch (const txt::ChapterPatternError& error) {
        Check(std::string_view(error.what()).starts_with("自定义章节规则有误（"),
              "a pattern that does not compile is refused saying where");
        return {};
    }
    std::vector<HeadingMatch> matches;
    for (const txt::detail::RuleHeading& heading : txt::detail::FindRuleHeadings(text, *rule)) {
        Check(heading.ChapterStart == heading.Start, "a custom chapter begins at its match");
        matches.push_back({heading.Start, heading.End});
    }
    return matches;
}

// One row per rule of the chapter scanner. A rule with its own pattern (a user's) takes it
// from the front of the input, leaving `text` as the rest; its row checks what holds for
// every match of it.
struct Rule {
    const char* name;
    std::vector<HeadingMatch> (*find)(std::string_view& text);
    void (*checkMatch)(std::string_view text, const HeadingMatch& match);  // may be null
};

const Rule Rules[] = {
    {"standard",
     [](std::string_view& text) {
         return txt::detail::FindHeadingMatches(text, MatchEngine::Best);
     },
     CheckStandardMatch},
    {"standard, interpreter",
     [](std::string_view& text) {
         return txt::detail::FindHeadingMatches(text, MatchEngine::Interpreter);
     },
     CheckStandardMatch},
    {"standard, UTF-8", EncodedStandardMatches<txt::platform::Encoding::Utf8>, nullptr},
    {"standard, GB18030", EncodedStandardMatches<txt::platform::Encoding::Gb18030>, nullptr},
    {"standard, Big5", EncodedStandardMatches<txt::platform::Encoding::Big5>, nullptr},
    {"standard, UTF-16LE", EncodedStandardMatches<txt::platform::Encoding::Utf16LE>, nullptr},
    {"standard, UTF-16BE", EncodedStandardMatches<txt::platform::Encoding::Utf16BE>, nullptr},
    {"smart", SmartMatches<txt::platform::Encoding::Gbk>, nullptr},
    {"smart, UTF-8", SmartMatches<txt::platform::Encoding::Utf8>, nullptr},
    {"smart, GB18030", SmartMatches<txt::platform::Encoding::Gb18030>, nullptr},
    {"smart, Big5", SmartMatches<txt::platform::Encoding::Big5>, nullptr},
    {"smart, UTF-16LE", SmartMatches<txt::platform::Encoding::Utf16LE>, nullptr},
    {"custom", CustomMatches, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = txt::fuzz::Bytes(data, size);
    std::vector<std::vector<HeadingMatch>> found;
    for (const Rule& rule : Rules) {
        std::string_view text = input;
        std::vector<HeadingMatch> matches = rule.find(text);
        std::size_t end = 0;
        std::int32_t number = 0;
        for (const HeadingMatch& match : matches) {
            Check(match.Start >= end, "matches are in order and do not overlap");
            Check(match.Start < match.End && match.End <= text.size(),
                  "a match is not empty and lies in the text");
            end = match.End;
            if (rule.checkMatch) {
                rule.checkMatch(text, match);
            }
            txt::fuzz::CheckChapterFileName("out", ++number,
                                            text.substr(match.Start, match.End - match.Start));
        }
        found.push_back(std::move(matches));
    }
    // The two engines of one pattern find the same headings.
    Check(found[0] == found[1], "the JIT and the interpreter find the same headings");
    return 0;
}
