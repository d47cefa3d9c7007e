#pragma once

// How the smart rule reads one line: whether it is a heading by itself, of which level,
// unit and number; and the characters heading lines are made of, from which the heading
// search picks the lines worth reading.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace txt::detail {

/// A heading line holds at most this many characters after its indentation; lines of more
/// bytes than that many characters can take are body text, never decoded. Beyond
/// ShortHeadingChars only a numbered chapter, volume or section heading is one (第十章 标题
/// 更新时间：2023-05-01 本章字数：3021).
inline constexpr std::size_t MaxHeadingChars = 100;
inline constexpr std::size_t ShortHeadingChars = 50;
inline constexpr std::size_t MaxHeadingBytes = 4 * MaxHeadingChars;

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

/// A classical book's section name holds at most this many characters.
inline constexpr std::size_t MaxClassicalSectionChars = 12;

/// The named section of a classical book, a line of its own: 学而第一, 学而篇, 梁惠王上, or
/// a bare title such as 大學. Weak: a heading only where the whole book is headed so.
std::optional<HeadingLine> ReadClassicalSection(std::u16string_view line);

/// The value of a numeral: 十二, 一百零五, 两千, 一〇一, 壹佰贰拾, 12, １２; nothing when
/// `numeral` is none.
std::optional<std::int64_t> NumeralValue(std::u16string_view numeral);

/// The level a heading's unit gives it: 卷 部 篇 a volume, 节 節 a section, any other a
/// chapter.
HeadingLine::Level LevelOfUnit(char16_t unit);

/// The spaces that indent a heading and stand around its parts.
inline bool IsHeadingSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\u00A0';
}

inline constexpr std::u16string_view ChineseNumerals =
    u"〇零一二两兩三四五六七八九十百千万壹贰貳叁參肆伍陆陸柒捌玖拾佰仟萬";
inline constexpr std::u16string_view HeadingUnits = u"章回节節集卷部篇";
// The characters that begin a heading whatever follows them: 第一章, 卷一, 章 1. 标题.
inline constexpr std::u16string_view HeadingStarts = u"第卷章";
inline constexpr std::u16string_view OpenBrackets = u"【〖[［「『〔";
inline constexpr std::u16string_view CloseBrackets = u"】〗]］」』〕";
// Bytes after which a title follows.
inline constexpr std::u16string_view Separators = u" \t\u3000:：、·・‧•.．-—_";

// The named parts of a novel, each a heading on a line of its own, in simplified and
// traditional characters; longer names first. 上卷 中卷 下卷 are volumes.
inline constexpr std::u16string_view NamedParts[] = {
    u"完本感言", u"上架感言", u"完结感言", u"完結感言", u"新书感言", u"新書感言", u"番外篇",
    u"大结局",   u"大結局",   u"序章",     u"序言",     u"序幕",     u"序曲",     u"楔子",
    u"引子",     u"引言",     u"前言",     u"番外",     u"外传",     u"外傳",     u"后记",
    u"後記",     u"尾声",     u"尾聲",     u"终章",     u"終章",     u"尾记",     u"尾記",
    u"附录",     u"附錄",     u"感言",     u"上卷",     u"中卷",     u"下卷",
};
inline constexpr std::u16string_view VolumeNames[] = {u"上卷", u"中卷", u"下卷"};

}  // namespace txt::detail
