#include "core/chapters/UChapterCut.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "core/chapters/EncodedHeadings.h"
#include "core/chapters/UChapterRequest.h"
#include "core/common/UUtils.h"
#include "core/encodings/TextEncodings.h"
#include "core/files/NewFileWriter.h"
#include "core/files/NumberedFileName.h"
#include "platform/files/FileServices.h"
#include "platform/files/MappingGuard.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextCodec.h"
#include "platform/text/Utf8.h"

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
                            std::uint32_t options = 0)
        : standard_(pattern == ChapterHeadingPattern && options == 0) {
        code_.reset(CompileHeadingPattern(pattern, options));
        matchData_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
        matchContext_.reset(pcre2_match_context_create(nullptr));
        if (!matchData_ || !matchContext_) {
            throw std::bad_alloc();
        }
        if (engine == detail::MatchEngine::Best &&
            pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0) {
            jit_ = true;
            jitStack_.reset(pcre2_jit_stack_create(JitStackStart, JitStackMax, nullptr));
            if (jitStack_) {
                pcre2_jit_stack_assign(matchContext_.get(), nullptr, jitStack_.get());
            }
        } else {
            pcre2_set_heap_limit(matchContext_.get(), InterpreterHeapLimitKiB);
        }
    }

    // Calls found(start, end) for each successive match of `text`, in order. A match
    // begins the next search at its end, an empty one a byte later. A search that the
    // engine gives up on (a heading line beyond its stack or heap) is made again another
    // way for the fixed pattern, and one that fails again raises TxtError; for a user's
    // pattern it ends the search there.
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
            } else if (!standard_ || !Retry(subject, length, start, matchStart, matchEnd)) {
                // A user's pattern that the engine gives up on ends the search there.
                break;
            }
            found(static_cast<std::size_t>(matchStart), static_cast<std::size_t>(matchEnd));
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
        PCRE2_SIZE start = 0;
        PCRE2_SIZE end = 0;
        return standard_ && Retry(subject, text.size(), 0, start, end);  // the engine gave up
    }

private:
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
            throw TxtError("Chapter heading search: " +
                           std::string(reinterpret_cast<const char*>(message)));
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

// The novel opened for reading with no sharing, mapped whole.
struct OpenNovel {
    platform::File file;
    platform::FileMapping mapping;

    explicit OpenNovel(const FsPath& path)
        : file(platform::File::Open(path, platform::Access::Read, platform::Share::None)) {
        if (!file) {
            RaiseCannotOpen(path, file.Error());
        }
        mapping = platform::FileMapping::Map(file);
        if (!mapping.Valid()) {
            RaiseIoError(path, mapping.Error());
        }
    }

    std::string_view Text() const { return mapping.Bytes(); }

    // Whether what was read so far was the novel (shortened within its last page, the
    // file reads as zeros without a fault).
    bool Intact() {
        return mapping.Intact() && file.Size() >= static_cast<std::int64_t>(Text().size());
    }

    // After reading: raises when what was read was not the novel.
    void CheckIntact(const FsPath& path) {
        if (!Intact()) {
            RaiseChangedWhileRead(path);
        }
    }
};

// A cleaned name (UTF-8) without the bytes no name may hold (the "/" a lead byte before it
// left behind) and without control bytes (ESC, BEL, tab ... and DEL), which a name shown in
// a terminal or a file manager would act on or hide; UTF-8 never holds them inside a
// character. Trimmed again: a heading cleaned to "第一章 \x7F" ends in a space once DEL is gone.
std::string WithoutControls(std::string name) {
    std::erase_if(name, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/';
    });
    std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(' ') + 1 - first);
}

// Whether code page 936 holds the character `code` (U+FFFD for bytes that decode to none).
bool GbkHolds(const platform::CodePage& gbk, char32_t code) {
    return code < 0x80 ||
           (code < 0x10000 && !(code >= 0xD800 && code <= 0xDFFF) &&
            gbk.EncodeUnit(static_cast<char16_t>(code)) != platform::CodePage::Unmappable);
}

// Whether GBK holds every character of the UTF-8 `text`.
bool GbkHoldsUtf8(std::string_view text) {
    const platform::CodePage& gbk = platform::CodePage::Get(936);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        bool valid = false;
        i += platform::utf8::SequenceAt(p, text.size(), i, code, valid);
        if (!GbkHolds(gbk, valid ? code : U'\uFFFD')) {
            return false;
        }
    }
    return true;
}

// Whether GBK holds every code unit of the UTF-16 `bytes` (a surrogate never: GBK holds
// nothing beyond U+FFFF; an odd last byte reads as U+FFFD).
bool GbkHoldsUtf16(std::string_view bytes, bool bigEndian) {
    const platform::CodePage& gbk = platform::CodePage::Get(936);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i + 1 == bytes.size()) {
            return GbkHolds(gbk, U'\uFFFD');
        }
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (!GbkHolds(gbk, bigEndian ? first << 8 | second : second << 8 | first)) {
            return false;
        }
    }
    return true;
}

// The size of novel from which its chapter files are counted beside the writing.
constexpr std::size_t CountBesideFrom = 16 << 20;

// The leading decimal number of a name, or nothing.
std::optional<std::int64_t> LeadingNumber(std::string_view name) {
    std::size_t digits = 0;
    while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')) {
        return std::nullopt;
    }
    return std::stoll(std::string(name.substr(0, digits)));
}

// The headings of a novel in one encoding: the byte pattern for GBK and ASCII, the same
// rule on the characters of any other encoding, whose text must decode (checked once, and
// its matches found once for the passes a split makes).
class Headings {
public:
    Headings(const FsPath& novel, std::string_view text, platform::Encoding encoding)
        : text_(text) {
        if (!ReadsAsGbk(encoding)) {
            RequireDecodable(novel, text, encoding);
            encoded_ = detail::FindEncodedHeadingMatches(text, encoding);
        }
    }

    // Calls found(start, end) for each successive heading.
    template <typename Found>
    void ForEach(Found&& found) const {
        if (encoded_) {
            for (const detail::HeadingMatch& match : *encoded_) {
                found(match.Start, match.End);
            }
            return;
        }
        HeadingMatcher matcher(detail::MatchEngine::Best);
        matcher.ForEach(text_, found);
    }

    bool Any() const {
        if (encoded_) {
            return !encoded_->empty();
        }
        HeadingMatcher matcher(detail::MatchEngine::Best);
        return matcher.Any(text_);
    }

private:
    std::string_view text_;
    std::optional<std::vector<detail::HeadingMatch>> encoded_;
};

// Calls chapter(number, heading, begin, end) for each chapter file in order: bytes
// [begin, end) of `text`, named after `heading`. forEachHeading(add) calls add(start,
// heading) for each heading in the order of the text, `start` where its chapter begins; a
// heading where the last chapter began (at byte 0) names that chapter instead, so a text
// that begins with a heading has no preface file.
// A heading right after a byte-order mark of `mark` bytes begins the text too: the mark
// opens its file.
template <class ForEachHeading, class Chapter>
void ForEachChapter(std::string_view text, std::size_t mark, ForEachHeading&& forEachHeading,
                    Chapter&& chapter) {
    std::size_t position = 0;
    std::int32_t number = 0;
    std::string_view heading = PrefaceHeading.View();
    forEachHeading([&](std::size_t start, std::string_view match) {
        if (start != position && !(number == 0 && position == 0 && mark != 0 && start == mark)) {
            chapter(number++, heading, position, start);
            position = start;
        }
        heading = match;
    });
    chapter(number, heading, position, text.size());
}

// Writes the chapter files of the novel open as `source`, numbered from 0 and padded to
// `digits`. A split that would write over the novel is refused before any file is
// touched. Only a name the folder already gives the novel can be a chapter file's, and
// only that chapter's name needs to be made: a first pass over the headings then finds it.
template <class ForEachHeading>
void WriteChapters(OpenNovel& source, const FsPath& novel, const FsPath& folder,
                   ForEachHeading&& forEachHeading, std::size_t digits, Progress* progress,
                   platform::Encoding encoding) {
    const std::string_view text = source.Text();
    const std::size_t mark = MarkLengthOf(text, encoding);
    auto nameOf = [&](std::int32_t number, std::string_view heading) {
        return TChapterCut::MakeChapterFileNameIn(folder, number, CodePageText(heading), encoding,
                                                  digits);
    };
    std::vector<std::string> novelNames =
        platform::NamesOfFileIn(folder, source.file, platform::ExtractFileName(novel).View());
    std::erase_if(novelNames, [](const std::string& name) { return !LeadingNumber(name); });
    if (!novelNames.empty()) {
        const std::size_t folderPrefix = folder.Size() + 1;
        ForEachChapter(
            text, mark, forEachHeading,
            [&](std::int32_t number, std::string_view heading, std::size_t, std::size_t) {
                for (const std::string& name : novelNames) {
                    if (*LeadingNumber(name) == number &&
                        nameOf(number, heading).View().substr(folderPrefix) == name) {
                        throw TxtError(ChapterMessages::ChapterIsNovel);
                    }
                }
            });
    }
    // The number of files, for "3/10": one more pass over the headings, made first for a
    // small novel and beside the writing for a large one (where it takes as long as the
    // first few hundred files; the count shows once made).
    auto countFiles = [&] {
        std::uint64_t files = 0;
        ForEachChapter(text, mark, forEachHeading,
                       [&](std::int32_t, std::string_view, std::size_t, std::size_t) { ++files; });
        return files;
    };
    std::jthread counter;
    if (progress != nullptr && text.size() < CountBesideFrom) {
        progress->Begin(ProgressUnit::Bytes, text.size(), countFiles());
    } else if (progress != nullptr) {
        progress->Begin(ProgressUnit::Bytes, text.size());
        counter = std::jthread([&] {
            try {
                progress->SetFilesTotal(countFiles());
            } catch (const std::exception&) {
                // The writing's own pass meets the same failure and reports it.
            }
        });
    }
    NewFileWriter writer(folder, progress, [&](std::string_view bytes) {
        if (!platform::MappedBytesIntact(bytes) || !source.Intact()) {
            RaiseChangedWhileRead(novel);
        }
    });
    ForEachChapter(
        text, mark, forEachHeading,
        [&](std::int32_t number, std::string_view heading, std::size_t begin, std::size_t end) {
            writer.Add(nameOf(number, heading), text.substr(begin, end - begin));
        });
    writer.Finish();
}

}  // namespace

namespace detail {

std::vector<HeadingMatch> FindHeadingMatches(std::string_view text, MatchEngine engine) {
    std::vector<HeadingMatch> matches;
    HeadingMatcher matcher(engine);
    matcher.ForEach(text, [&](std::size_t start, std::size_t end) {
        matches.push_back({start, end});
    });
    return matches;
}

}  // namespace detail

std::vector<ChapterHeading> TChapterCut::FindChapterHeadings(const FsPath& novel,
                                                             platform::Encoding encoding) {
    std::vector<ChapterHeading> headings;
    OpenNovel source(novel);
    std::string_view text = source.Text();
    std::int32_t number = 0;
    Headings(novel, text, encoding).ForEach([&](std::size_t start, std::size_t end) {
        headings.push_back({++number, CodePageText(text.substr(start, end - start))});
    });
    source.CheckIntact(novel);
    return headings;
}

bool TChapterCut::HasChapterHeadings(const FsPath& novel, platform::Encoding encoding) {
    OpenNovel source(novel);
    return Headings(novel, source.Text(), encoding).Any();
}

void TChapterCut::SplitByChapters(const FsPath& novel, const FsPath& folder, Progress* progress,
                                  platform::Encoding encoding) {
    OpenNovel source(novel);
    std::string_view text = source.Text();
    const Headings headings(novel, text, encoding);
    auto matches = [&](auto&& add) {
        headings.ForEach([&](std::size_t start, std::size_t end) {
            add(start, text.substr(start, end - start));
        });
    };
    WriteChapters(source, novel, folder, matches, 0, progress, encoding);
}

FsPath TChapterCut::MakeChapterFileName(const FsPath& folder, std::int32_t number,
                                        const CodePageText& heading, std::size_t digits) {
    const std::string name =
        WithoutControls(platform::CodePage::Ansi().ToUtf8(TUtils::CleanFileName(heading).View()));
    return NumberedFileName(folder, {{PaddedNumber(number, digits)}, {name, true}, {".txt"}});
}

FsPath TChapterCut::MakeChapterFileNameIn(const FsPath& folder, std::int32_t number,
                                          const CodePageText& heading, platform::Encoding encoding,
                                          std::size_t digits) {
    if (ReadsAsGbk(encoding) || heading == PrefaceHeading) {
        return MakeChapterFileName(folder, number, heading, digits);
    }
    // The heading's characters as the file system names them (a well-formed UTF-8 heading
    // as it is).
    // A heading GBK can hold is named as its GBK copy would be: cleaned of the same
    // bytes, then of control bytes; any other keeps them but for NUL.
    const bool utf16 =
        encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE;
    const bool asItIs =
        encoding == platform::Encoding::Utf8 && !FirstUndecodable(heading.View(), encoding);
    const std::string utf8 =
        asItIs ? heading.Bytes() : platform::TextCodec::Of(encoding).ToUtf8(heading.View());
    const bool gbk = utf16 ? GbkHoldsUtf16(heading.View(), encoding == platform::Encoding::Utf16BE)
                           : GbkHoldsUtf8(utf8);
    std::string name = TUtils::CleanUtf8FileName(utf8);
    if (gbk) {
        name = WithoutControls(std::move(name));
    } else {
        std::erase(name, '\0');
    }
    return NumberedFileName(folder, {{PaddedNumber(number, digits)}, {name, true}, {".txt"}});
}

namespace detail {

void CheckHeadingPattern(std::string_view pattern, bool characters) {
    HeadingMatcher matcher(MatchEngine::Interpreter, pattern,
                           characters ? CharacterPatternOptions : CustomPatternOptions);
}

std::vector<RuleHeading> FindRuleHeadings(std::string_view text, const ChapterRule& rule) {
    const platform::Encoding encoding = rule.Encoding();
    if (rule.Kind() == ChapterRuleKind::Smart) {
        return FindSmartHeadings(text, encoding);
    }
    if (rule.Kind() == ChapterRuleKind::Standard && !ReadsAsGbk(encoding)) {
        std::vector<RuleHeading> headings;
        for (const HeadingMatch& match : FindEncodedHeadingMatches(text, encoding)) {
            headings.push_back({match.Start, match.Start, match.End});
        }
        return headings;
    }
    if (rule.Kind() == ChapterRuleKind::Custom &&
        (encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE)) {
        return FindInUtf8Copy(text, encoding, [&](std::string_view copy) {
            return FindRuleHeadings(
                copy, ChapterRule::Custom(CodePageText(rule.Pattern()), platform::Encoding::Utf8));
        });
    }
    std::vector<RuleHeading> headings;
    const std::uint32_t options = rule.Kind() != ChapterRuleKind::Custom ? 0
                                  : rule.MatchesCharacters()             ? CharacterPatternOptions
                                                                         : CustomPatternOptions;
    HeadingMatcher matcher(MatchEngine::Best, rule.Pattern(), options);
    matcher.ForEach(text, [&](std::size_t start, std::size_t end) {
        headings.push_back({start, start, end});
    });
    return headings;
}

}  // namespace detail

std::vector<ChapterHeading> TChapterCut::FindChapterHeadings(const FsPath& novel,
                                                             const ChapterRule& rule) {
    if (rule.Kind() == ChapterRuleKind::Standard) {
        return FindChapterHeadings(novel, rule.Encoding());
    }
    OpenNovel source(novel);
    std::string_view text = source.Text();
    if (!ReadsAsGbk(rule.Encoding())) {
        RequireDecodable(novel, text, rule.Encoding());
    }
    std::vector<ChapterHeading> headings;
    std::int32_t number = 0;
    for (const detail::RuleHeading& found : detail::FindRuleHeadings(text, rule)) {
        headings.push_back(
            {++number, CodePageText(text.substr(found.Start, found.End - found.Start))});
    }
    source.CheckIntact(novel);
    return headings;
}

ChapterList TChapterCut::ListChapters(const FsPath& novel, const ChapterRule& rule) {
    OpenNovel source(novel);
    std::string_view text = source.Text();
    if (!ReadsAsGbk(rule.Encoding())) {
        RequireDecodable(novel, text, rule.Encoding());
    }
    ChapterList list;
    list.Rule = rule;
    list.Length = text.size();
    std::vector<detail::RuleHeading> found = detail::FindRuleHeadings(text, rule);
    // A heading right after a byte-order mark begins the text: the mark opens its chapter.
    const std::size_t mark = MarkLengthOf(text, rule.Encoding());
    if (mark != 0 && !found.empty() && found.front().ChapterStart == mark) {
        found.front().ChapterStart = 0;
    }
    std::vector<std::string_view> headings;
    headings.reserve(found.size());
    for (const detail::RuleHeading& heading : found) {
        headings.push_back(text.substr(heading.Start, heading.End - heading.Start));
    }
    std::vector<ChapterNumbering> numbering = detail::NumberingOf(headings, rule.Encoding());
    list.PrefaceSize = found.empty() ? text.size() : found.front().ChapterStart;
    for (std::size_t i = 0; i < found.size(); ++i) {
        std::size_t next = i + 1 < found.size() ? found[i + 1].ChapterStart : text.size();
        list.Entries.push_back({static_cast<std::int32_t>(i + 1), CodePageText(headings[i]),
                                found[i].ChapterStart, found[i].Start, found[i].End,
                                next - found[i].ChapterStart, numbering[i], true});
    }
    source.CheckIntact(novel);
    return list;
}

void TChapterCut::SplitByChapters(const FsPath& novel, const FsPath& folder,
                                  const ChapterList& list, const ChapterSplitOptions& options,
                                  Progress* progress) {
    OpenNovel source(novel);
    std::string_view text = source.Text();
    if (!ReadsAsGbk(list.Rule.Encoding())) {
        RequireDecodable(novel, text, list.Rule.Encoding());
    }

    std::vector<std::pair<std::size_t, std::string_view>> unticked;
    for (const ChapterEntry& entry : list.Entries) {
        if (!entry.Ticked) {
            unticked.emplace_back(entry.HeadingStart, entry.Heading.View());
        }
    }
    std::vector<std::pair<std::size_t, std::string_view>> ticked;
    for (const detail::RuleHeading& found : detail::FindRuleHeadings(text, list.Rule)) {
        std::string_view heading = text.substr(found.Start, found.End - found.Start);
        if (std::find(unticked.begin(), unticked.end(), std::make_pair(found.Start, heading)) ==
            unticked.end()) {
            ticked.emplace_back(found.ChapterStart, heading);
        }
    }
    auto headings = [&](auto&& add) {
        for (const auto& [start, heading] : ticked) {
            add(start, heading);
        }
    };
    std::size_t digits = 0;
    if (options.PadNumbers) {
        std::int32_t last = 0;
        ForEachChapter(text, MarkLengthOf(text, list.Rule.Encoding()), headings,
                       [&](std::int32_t number, std::string_view, std::size_t, std::size_t) {
                           last = number;
                       });
        digits = std::to_string(last).size();
    }
    WriteChapters(source, novel, folder, headings, digits, progress, list.Rule.Encoding());
}

}  // namespace txt
