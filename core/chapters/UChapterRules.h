#pragma once

// The rules by which the chapter engine finds headings: the fixed byte pattern (the
// default), the smart rule that reads heading lines as novels write them, and a pattern
// the user types. Also the chapter list the split can be given back with rows unticked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Errors.h"
#include "platform/files/FileServices.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// The texts of the rule choice, for the chapter dialog and the command line (UTF-8).
namespace ChapterRuleMessages {
inline constexpr const char* EmptyPattern = "请输入自定义的章节规则！";
inline constexpr const char* PatternNotAnsi =
    "自定义章节规则含有GBK编码不能表示的字符，请重新输入！";
/// PatternNotAnsi for a novel in `encoding`: "...含有Big5编码不能表示的字符...".
std::string PatternNotIn(platform::Encoding encoding);
}  // namespace ChapterRuleMessages

enum class ChapterRuleKind {
    Standard,  ///< ChapterHeadingPattern, exactly as the chapter tool always matched it
    Smart,     ///< heading lines: 第十章 标题, 第一回, 卷一, 序章, Chapter 12, ...
    Custom,    ///< a PCRE2 pattern the user typed
};

/// How headings are found, and the encoding of the novels it reads (GBK unless given). A
/// default-made rule is the standard one for GBK.
class ChapterRule {
public:
    ChapterRule() = default;
    static ChapterRule Standard(platform::Encoding encoding = platform::Encoding::Gbk) {
        return ChapterRule(ChapterRuleKind::Standard, {}, encoding);
    }
    static ChapterRule Smart(platform::Encoding encoding = platform::Encoding::Gbk);
    /// `pattern` in the novel's encoding (UTF-8 for UTF-16 novels, which are matched
    /// through a UTF-8 copy), matched with the standard rule's options plus multi-line mode
    /// (^ and $ at every line), through the JIT. In the code pages "." is one byte, as in
    /// the standard rule; in UTF-8 and UTF-16 one character. Raises ChapterPatternError
    /// when PCRE2 does not compile it.
    static ChapterRule Custom(const CodePageText& pattern,
                              platform::Encoding encoding = platform::Encoding::Gbk);

    ChapterRuleKind Kind() const { return kind_; }
    platform::Encoding Encoding() const { return encoding_; }
    /// Whether a custom pattern is matched on characters (UTF-8 and UTF-16 novels).
    bool MatchesCharacters() const { return platform::IsUnicode(encoding_); }
    /// The pattern a matcher compiles: ChapterHeadingPattern for Standard, the user's for
    /// Custom, empty for Smart.
    std::string_view Pattern() const;

    bool operator==(const ChapterRule&) const = default;

private:
    ChapterRule(ChapterRuleKind kind, std::string pattern, platform::Encoding encoding)
        : kind_(kind), pattern_(std::move(pattern)), encoding_(encoding) {}
    ChapterRuleKind kind_ = ChapterRuleKind::Standard;
    std::string pattern_;
    platform::Encoding encoding_ = platform::Encoding::Gbk;
};

/// A custom pattern that does not compile. what() names where, e.g.
/// "自定义章节规则有误（在第 3 个字符后）：missing closing parenthesis".
class ChapterPatternError : public TxtError {
public:
    ChapterPatternError(const std::string& libraryMessage, std::size_t characters);
    /// PCRE2's own text of the error.
    const std::string& LibraryMessage() const { return libraryMessage_; }
    /// Characters of the pattern before the place where PCRE2 stopped.
    std::size_t Characters() const { return characters_; }

private:
    std::string libraryMessage_;
    std::size_t characters_;
};

/// How a heading's number follows the one before it of the same unit.
enum class ChapterNumbering {
    InOrder,    ///< one more than the last, the first of its kind, or no number at all
    Backwards,  ///< the same as or less than the last (and not a restart after a volume)
    Jump,       ///< more than one beyond the last
};

/// What a heading heads, as the smart rule reads it.
enum class ChapterLevel {
    Volume,   ///< 卷, 部, 篇, Part
    Chapter,  ///< 章, 回, 集, Chapter, and the headings of the rules that read no level
    Section,  ///< 节
    Named,    ///< 序章, 楔子, 尾声, ...
};

/// One row of the chapter list.
struct ChapterEntry {
    std::int32_t Number;       ///< place in the list, from 1
    CodePageText Heading;      ///< the bytes the list shows and the file is named after
    std::size_t ChapterStart;  ///< first byte of its chapter (the heading's line start)
    std::size_t HeadingStart;  ///< the heading's bytes: [HeadingStart, HeadingEnd)
    std::size_t HeadingEnd;
    std::size_t Size;  ///< bytes of its chapter, up to the next row's start
    ChapterNumbering Numbering = ChapterNumbering::InOrder;
    bool Ticked = true;  ///< unticked: the text stays in the chapter before it
    ChapterLevel Level = ChapterLevel::Chapter;

    bool operator==(const ChapterEntry&) const = default;
};

/// What a scan found, to be shown, corrected and given back to the split.
struct ChapterList {
    ChapterRule Rule;
    std::size_t Length = 0;       ///< bytes of the novel
    std::size_t PrefaceSize = 0;  ///< bytes before the first row's chapter
    std::vector<ChapterEntry> Entries;
    /// The novel the list was made from, as it was then; nothing for a list made by hand.
    std::optional<platform::FileIdentity> Source;

    /// The chapter sizes the split gives with the current ticks: the preface (when it
    /// holds bytes) then one per ticked row, an unticked row's bytes added to the chapter
    /// before it.
    std::vector<std::size_t> TickedSizes() const;
};

/// The choices of a split beyond the folder.
struct ChapterSplitOptions {
    /// Numbers in file names padded with zeros to the width of the last one (00前言.txt,
    /// 01第一章.txt, ... 10第十章.txt), so that names sort in reading order. Off: 0, 1, 10.
    bool PadNumbers = false;
};

namespace detail {

/// One heading a rule found: its chapter begins at ChapterStart, its bytes are
/// [Start, End).
struct RuleHeading {
    std::size_t ChapterStart;
    std::size_t Start;
    std::size_t End;

    bool operator==(const RuleHeading&) const = default;
};

/// Compiles `pattern` as a custom rule would (on characters of UTF-8 when `characters`);
/// raises ChapterPatternError when PCRE2 refuses.
void CheckHeadingPattern(std::string_view pattern, bool characters = false);

/// The headings `rule` finds in `text`, in order, never overlapping.
std::vector<RuleHeading> FindRuleHeadings(std::string_view text, const ChapterRule& rule);

/// The headings of the smart rule in `text` (in `encoding`), in order. A byte-order mark
/// at the start is text before the first line.
std::vector<RuleHeading> FindSmartHeadings(std::string_view text,
                                           platform::Encoding encoding = platform::Encoding::Gbk);

/// For a UTF-16 `text`: the headings `find` gives on its UTF-8 copy, their places mapped
/// back to `text`.
std::vector<RuleHeading> FindInUtf8Copy(
    std::string_view text, platform::Encoding encoding,
    const std::function<std::vector<RuleHeading>(std::string_view)>& find);

/// The level of each heading text (in `encoding`) as the smart rule reads it; Chapter for
/// a text it reads no heading in.
std::vector<ChapterLevel> LevelsOf(const std::vector<std::string_view>& headings,
                                   platform::Encoding encoding = platform::Encoding::Gbk);

/// The numbering of each heading text (in `encoding`) against those before it.
std::vector<ChapterNumbering> NumberingOf(const std::vector<std::string_view>& headings,
                                          platform::Encoding encoding = platform::Encoding::Gbk);

/// What the smart rule reads in one line (Unicode, without its line end): a heading's
/// level, unit and number, or nothing when the line is no heading by itself. Lines that
/// only a whole book headed that way makes headings (001 标题, 一、标题) say so.
struct HeadingLine {
    enum Level { Volume, Chapter, Section, Named };
    Level level;
    char16_t unit;        ///< 章 回 节 集 卷 部 篇, 'C' (Chapter), 'P' (Part), 0 otherwise
    std::int64_t number;  ///< -1 without one
    bool weak;            ///< a bare number with a separator: 001 标题, 一、标题
    std::uint64_t key;    ///< a hash of the line without spaces and brackets
};
std::optional<HeadingLine> ReadHeadingLine(std::u16string_view line);

/// The value of a numeral: 十二, 一百零五, 两千, 一〇一, 壹佰贰拾, 12, １２; nothing when
/// `numeral` is none.
std::optional<std::int64_t> NumeralValue(std::u16string_view numeral);

}  // namespace detail

}  // namespace txt
