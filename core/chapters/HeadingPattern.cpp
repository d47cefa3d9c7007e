#include "core/chapters/HeadingPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "core/chapters/ChapterMessages.h"
#include "platform/text/CodePage.h"

namespace txt {

namespace {

// A match of "(.)*" takes a frame for every byte of the heading's line: about 24 bytes of
// JIT stack each, several hundred bytes of heap each in the interpreter. PCRE2's default
// 32 KiB JIT stack ends the search at a heading line of a little over 1,000 bytes, which
// a heading in the middle of a long paragraph reaches. The JIT stack is reserved, not
// touched, so a generous ceiling costs nothing on ordinary lines: this one takes heading
// lines of about 2.5 MB (the interpreter's heap limit about 100 KB). A search that ends at
// a limit is made again without "( )+(.)*" (see HeadingMatcher::Retry): never taken for the
// end of the headings.
constexpr std::size_t JitStackStart = 32 * 1024;
constexpr std::size_t JitStackMax = 64 * 1024 * 1024;
constexpr std::uint32_t InterpreterHeapLimitKiB = 64 * 1024;

// A custom pattern is matched in multi-line mode: ^ and $ stand at every line, as a user
// who types "^第.{1,20}章" means.
constexpr std::uint32_t CustomPatternOptions = PCRE2_MULTILINE;
// In a Unicode novel (matched as UTF-8) "." is a character; a byte sequence that is no
// character matches nothing but does not end the search.
constexpr std::uint32_t CharacterPatternOptions =
    CustomPatternOptions | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;

// The characters of code-page `bytes` before byte `offset`, for naming a place in a pattern.
std::size_t CharactersBefore(std::string_view bytes, std::size_t offset, bool utf8) {
    const platform::CodePage& codePage = platform::CodePage::Ansi();
    std::size_t characters = 0;
    for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
        if (utf8) {
            characters += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
            continue;
        }
        ++characters;
        if (codePage.IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < offset) {
            ++i;
        }
    }
    return characters;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct CompileContextDeleter {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// The start of the heading pattern up to its first space: a match of the whole pattern
// starts where this matches and ends at the end of that line, since "( )+" needs one space
// and "(.)*" then takes the rest of the line. Its frames are bounded (at most 55 bytes).
constexpr std::string_view HeadingStartPattern{"\xB5\xDA(.){1,50}\xD5\xC2 ", 14};

// Compiles a pattern with the options of the heading pattern and `options`; raises
// ChapterPatternError naming where PCRE2 stopped when it does not compile.
pcre2_code* CompileHeadingPattern(std::string_view pattern, std::uint32_t options = 0) {
    std::unique_ptr<pcre2_compile_context, CompileContextDeleter> compileContext(
        pcre2_compile_context_create(nullptr));
    if (!compileContext) {
        throw std::bad_alloc();
    }
    // Any newline: "." matches no 0x0A-0x0D or 0x85, and does match NUL.
    pcre2_set_newline(compileContext.get(), PCRE2_NEWLINE_ANY);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     options, &errorCode, &errorOffset, compileContext.get());
    if (code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(errorCode, message, sizeof message);
        throw ChapterPatternError(
            reinterpret_cast<const char*>(message),
            CharactersBefore(pattern, errorOffset, (options & PCRE2_UTF) != 0));
    }
    return code;
}

// The bytes that end a line for "." under any newline.
bool EndsLine(unsigned char byte) {
    return (byte >= 0x0A && byte <= 0x0D) || byte == 0x85;
}

// The chapter-heading pattern, compiled for one call and released with it.
class HeadingMatcher {
public:
    explicit HeadingMatcher(detail::MatchEngine engine,
                            std::string_view pattern = ChapterHeadingPattern,
                            std::uint32_t options = 0, bool partial = false)
        : standard_(pattern == ChapterHeadingPattern && options == 0) {
        code_.reset(CompileHeadingPattern(pattern, options));
        matchData_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
        matchContext_.reset(pcre2_match_context_create(nullptr));
        if (!matchData_ || !matchContext_) {
            throw std::bad_alloc();
        }
        // A pattern may forbid the JIT compiler, "(*NO_JIT)": it compiles "successfully" to
        // no machine code, which pcre2_jit_match cannot run.
        std::size_t jitSize = 0;
        if (engine == detail::MatchEngine::Best &&
            pcre2_jit_compile(code_.get(),
                              PCRE2_JIT_COMPLETE | (partial ? PCRE2_JIT_PARTIAL_HARD : 0)) == 0 &&
            pcre2_pattern_info(code_.get(), PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize != 0) {
            jit_ = true;
            jitStack_.reset(pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr));
            if (jitStack_) {
                pcre2_jit_stack_assign(matchContext_.get(), nullptr, jitStack_.get());
            }
        } else {
            pcre2_set_heap_limit(matchContext_.get(), InterpreterHeapLimitKiB);
        }
    }

    // Calls found(start, end) for each successive match of `text`, in order, until it gives
    // false (a `found` that gives nothing takes every match). A match
    // begins the next search at its end, an empty one a byte later. A search that the
    // engine gives up on (a heading line beyond its stack or heap) is made again another
    // way for the fixed pattern, and one that fails again raises TxtError; for a user's
    // pattern it raises TxtError saying why: the headings found so far are not all.
    template <typename Found>
    void ForEach(std::string_view text, Found&& found) {
        static const char empty = 0;
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? &empty : text.data());
        const PCRE2_SIZE length = text.size();
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_.get());
        PCRE2_SIZE start = 0;
        while (start <= length) {
            int result = jit_ ? pcre2_jit_match(code_.get(), subject, length, start, PCRE2_NOTEMPTY,
                                                matchData_.get(), matchContext_.get())
                              : pcre2_match(code_.get(), subject, length, start, PCRE2_NOTEMPTY,
                                            matchData_.get(), matchContext_.get());
            if (result == PCRE2_ERROR_NOMATCH) {
                break;
            }
            PCRE2_SIZE matchStart = 0;
            PCRE2_SIZE matchEnd = 0;
            if (result > 0) {
                matchStart = ovector[0];
                matchEnd = ovector[1];
            } else if (!standard_) {
                RaiseMatchFailed(result);
            } else if (!Retry(subject, length, start, matchStart, matchEnd)) {
                break;
            }
            if constexpr (std::is_same_v<decltype(found(matchStart, matchEnd)), bool>) {
                if (!found(static_cast<std::size_t>(matchStart),
                           static_cast<std::size_t>(matchEnd))) {
                    break;
                }
            } else {
                found(static_cast<std::size_t>(matchStart), static_cast<std::size_t>(matchEnd));
            }
            start = matchEnd == matchStart ? matchEnd + 1 : matchEnd;
        }
    }

    // Whether the text holds a match at all: the first search of ForEach alone.
    bool Any(std::string_view text) {
        static const char empty = 0;
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? &empty : text.data());
        const int result =
            jit_ ? pcre2_jit_match(code_.get(), subject, text.size(), 0, PCRE2_NOTEMPTY,
                                   matchData_.get(), matchContext_.get())
                 : pcre2_match(code_.get(), subject, text.size(), 0, PCRE2_NOTEMPTY,
                               matchData_.get(), matchContext_.get());
        if (result >= 0 || result == PCRE2_ERROR_NOMATCH) {
            return result > 0;
        }
        if (!standard_) {
            RaiseMatchFailed(result);
        }
        PCRE2_SIZE start = 0;
        PCRE2_SIZE end = 0;
        return standard_ && Retry(subject, text.size(), 0, start, end);  // the engine gave up
    }

    // One search of `text` from `start` with `options`: PCRE2's result, the match (or the
    // partial match) in [matchStart, matchEnd). A failure but no match raises TxtError.
    int Match(std::string_view text, std::size_t start, std::uint32_t options,
              std::size_t& matchStart, std::size_t& matchEnd) {
        static const char empty = 0;
        const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.empty() ? &empty : text.data());
        options |= PCRE2_NOTEMPTY;
        const int result = jit_ ? pcre2_jit_match(code_.get(), subject, text.size(), start, options,
                                                  matchData_.get(), matchContext_.get())
                                : pcre2_match(code_.get(), subject, text.size(), start, options,
                                              matchData_.get(), matchContext_.get());
        if (result == PCRE2_ERROR_NOMATCH) {
            return result;
        }
        if (result <= 0 && result != PCRE2_ERROR_PARTIAL) {
            RaiseMatchFailed(result);
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData_.get());
        matchStart = static_cast<std::size_t>(ovector[0]);
        matchEnd = static_cast<std::size_t>(ovector[1]);
        return result;
    }

    pcre2_code* Code() const { return code_.get(); }

private:
    // A user's pattern that PCRE2 gave up on.
    [[noreturn]] static void RaiseMatchFailed(int result) {
        using ChapterMessages::PatternMatchCause;
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(result, message, sizeof message);
        PatternMatchCause cause = PatternMatchCause::Other;
        switch (result) {
            case PCRE2_ERROR_MATCHLIMIT:
                cause = PatternMatchCause::MatchLimit;
                break;
            case PCRE2_ERROR_DEPTHLIMIT:
                cause = PatternMatchCause::DepthLimit;
                break;
            case PCRE2_ERROR_HEAPLIMIT:
                cause = PatternMatchCause::HeapLimit;
                break;
            case PCRE2_ERROR_JIT_STACKLIMIT:
                cause = PatternMatchCause::JitStack;
                break;
            case PCRE2_ERROR_NOMEMORY:
                cause = PatternMatchCause::NoMemory;
                break;
            default:
                break;
        }
        throw TxtError(
            ChapterMessages::PatternMatchFailed(cause, reinterpret_cast<const char*>(message)));
    }

    // The search from `start` made with the pattern's start alone, the match then taken to
    // the end of its line. False when there is no further match.
    bool Retry(PCRE2_SPTR subject, PCRE2_SIZE length, PCRE2_SIZE start, PCRE2_SIZE& matchStart,
               PCRE2_SIZE& matchEnd) {
        if (!startCode_) {
            startCode_.reset(CompileHeadingPattern(HeadingStartPattern));
            startData_.reset(pcre2_match_data_create_from_pattern(startCode_.get(), nullptr));
            if (!startData_) {
                throw std::bad_alloc();
            }
        }
        int result = pcre2_match(startCode_.get(), subject, length, start, PCRE2_NOTEMPTY,
                                 startData_.get(), nullptr);
        if (result == PCRE2_ERROR_NOMATCH) {
            return false;
        }
        if (result <= 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(result, message, sizeof message);
            throw TxtError(
                ChapterMessages::HeadingSearchFailed(reinterpret_cast<const char*>(message)));
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(startData_.get());
        matchStart = ovector[0];
        matchEnd = ovector[1];
        while (matchEnd < length && !EndsLine(subject[matchEnd])) {
            ++matchEnd;
        }
        return true;
    }

    bool standard_;  ///< the fixed heading pattern, which Retry knows how to finish
    std::unique_ptr<pcre2_code, CodeDeleter> startCode_;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> startData_;
    std::unique_ptr<pcre2_code, CodeDeleter> code_;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> matchData_;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> matchContext_;
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> jitStack_;
    bool jit_ = false;
};

}  // namespace

namespace detail {

void CheckHeadingPattern(std::string_view pattern, bool characters) {
    HeadingMatcher matcher(MatchEngine::Interpreter, pattern,
                           characters ? CharacterPatternOptions : CustomPatternOptions);
}

std::vector<HeadingMatch> FindHeadingMatches(std::string_view text, MatchEngine engine) {
    std::vector<HeadingMatch> matches;
    HeadingMatcher matcher(engine);
    matcher.ForEach(text, [&](std::size_t start, std::size_t end) {
        matches.push_back({start, end});
    });
    return matches;
}

bool AnyHeadingMatch(std::string_view text) {
    HeadingMatcher matcher(MatchEngine::Best);
    return matcher.Any(text);
}

std::vector<HeadingMatch> FindPatternMatches(std::string_view text, const ChapterRule& rule) {
    std::vector<HeadingMatch> matches;
    ForEachPatternMatch(text, rule, [&](const HeadingMatch& match) {
        matches.push_back(match);
        return true;
    });
    return matches;
}

void ForEachPatternMatch(std::string_view text, const ChapterRule& rule,
                         const std::function<bool(const HeadingMatch&)>& found) {
    const std::uint32_t options = rule.Kind() != ChapterRuleKind::Custom ? 0
                                  : rule.MatchesCharacters()             ? CharacterPatternOptions
                                                                         : CustomPatternOptions;
    HeadingMatcher matcher(MatchEngine::Best, rule.Pattern(), options);
    matcher.ForEach(text, [&](std::size_t start, std::size_t end) {
        return found(HeadingMatch{start, end});
    });
}

struct SegmentSearch::State {
    explicit State(std::string_view pattern)
        : matcher(MatchEngine::Best, pattern, CharacterPatternOptions, true) {}
    HeadingMatcher matcher;
};

SegmentSearch::SegmentSearch(const ChapterRule& rule)
    : state_(std::make_unique<State>(rule.Pattern())) {
    std::uint32_t lookBehind = 0;
    pcre2_pattern_info(state_->matcher.Code(), PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    // Look-behinds nest at most as deep as the pattern is long; each moves back at most
    // the longest one, and an assertion there may read one character more.
    const std::size_t length = rule.Pattern().size();
    reachBack_ = (static_cast<std::size_t>(lookBehind) + 1) * (length + 1) + 1;
    const std::string_view pattern = rule.Pattern();
    segmentable_ = pattern.find("\\G") == std::string_view::npos &&
                   pattern.find("(*") == std::string_view::npos;
}

SegmentSearch::~SegmentSearch() = default;

SegmentSearch::Result SegmentSearch::Search(std::string_view subject, std::size_t start, bool last,
                                            bool inside, HeadingMatch& match) {
    const std::uint32_t options = (last ? 0 : PCRE2_PARTIAL_HARD) | (inside ? PCRE2_NOTBOL : 0);
    const int result = state_->matcher.Match(subject, start, options, match.Start, match.End);
    return result == PCRE2_ERROR_NOMATCH   ? Result::None
           : result == PCRE2_ERROR_PARTIAL ? Result::MoreText
                                           : Result::Match;
}

}  // namespace detail

}  // namespace txt
