// The chapter scanner on arbitrary bytes: every rule's matches are in order, never overlap,
// never empty, and each heading gives a chapter file name inside the folder.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/UChapterCut.h"
#include "fuzz/FuzzSupport.h"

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

// One row per rule of the chapter scanner. A rule with its own pattern (a user's) takes it
// from the front of the input; its row says how, and checks what holds for every rule.
struct Rule {
    const char* name;
    std::vector<HeadingMatch> (*find)(std::string_view text);
    void (*checkMatch)(std::string_view text, const HeadingMatch& match);  // may be null
};

const Rule Rules[] = {
    {"standard",
     [](std::string_view text) { return txt::detail::FindHeadingMatches(text, MatchEngine::Best); },
     CheckStandardMatch},
    {"standard, interpreter",
     [](std::string_view text) {
         return txt::detail::FindHeadingMatches(text, MatchEngine::Interpreter);
     },
     CheckStandardMatch},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = txt::fuzz::Bytes(data, size);
    std::vector<std::vector<HeadingMatch>> found;
    for (const Rule& rule : Rules) {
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
