#pragma once

// Hard-wrapped lines: the width a book was wrapped at and which of its lines a wrapper cut, so
// that they join the next into the paragraph they were. What the decision needs of the whole
// book is learnt in one pass, line by line, into a few histograms (JoinLearner, JoinFacts); the
// decision itself then reads a stretch of lines and those facts, nothing else.

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace txt {

/// The width of a book's hard-wrapped lines, as its line lengths show it.
struct WrapWidth {
    std::size_t width = 0;  ///< 0: the lines are not hard-wrapped
    bool columns =
        false;  ///< measured in display columns (a Han character 2) rather than characters
};

/// What a book shows of how it was wrapped and how it marks its paragraphs.
struct JoinFacts {
    WrapWidth wrap;
    bool indentMarks = false;  ///< a paragraph begins with an indented line
    bool blankMarks = false;   ///< paragraphs stand between blank lines
};

/// Gathers a book's JoinFacts from its lines, given one after the other: histograms of line
/// lengths and of how lines of each length are followed, a few counts; no line is kept.
class JoinLearner {
public:
    void Add(std::string_view line);
    JoinFacts Facts() const;
    WrapWidth Wrap() const;

private:
    // What a line is, as far as the facts go.
    struct Shape {
        bool blank = false;
        bool heading = false;        // a heading by itself
        bool indented = false;       // begins with a space
        std::size_t length[2] = {};  // in characters, in columns
        std::size_t firstWord = 0;   // the Latin word it begins with (characters)
    };
    enum Next { NextBlank, NextIndented, NextOther };
    // A line's length, the Latin word the next one begins with and how that one begins.
    using Pair = std::tuple<std::size_t, std::size_t, int>;

    std::map<std::size_t, std::size_t> lengths_[2];  // lines long enough to be wrapped ones
    std::size_t considered_ = 0;
    std::map<Pair, std::size_t> pairs_[2];  // a line and the next, neither a heading
    std::optional<Shape> previous_;
};

/// The wrap width of `lines`: the length that the most lines have (give or take what a
/// wrapper that keeps punctuation off a line's start does), when enough of them do.
WrapWidth LearnWrapWidth(const std::vector<std::string>& lines);

/// Which lines of a stretch of a book a wrapper cut, in a book with `facts`.
class HardWraps {
public:
    HardWraps(std::span<const std::string_view> lines, const JoinFacts& facts);

    /// True when line `i` goes on in the next one.
    bool Joins(std::size_t i) const;
    /// The paragraph that begins at line `first`: `text` is it joined into one line; the
    /// index of its last line is returned (`first` when it joins nothing).
    std::size_t Paragraph(std::size_t first, std::string& text) const;

private:
    bool ReachesWidth(std::size_t i) const;
    bool Full(std::size_t i) const;

    std::span<const std::string_view> lines_;
    JoinFacts facts_;
    std::vector<bool> heading_;  // a heading by itself
    std::vector<bool> weak_;     // a heading only in a book headed that way
    std::vector<bool> full_;
};

/// Two lines made one: between two Latin words a space (a wrapper drops the one it cuts at)
/// unless the first line was cut inside the word, at the wrap width; beside a Latin word the
/// space the first line ended with; none between Han characters.
std::string Joined(std::string_view first, std::string_view second, bool cutInWord);

}  // namespace txt
