#pragma once

// How the text of a novel becomes the text of a book: its lines in any encoding, each
// made a paragraph of well-formed XHTML in UTF-8, and what the book is called, read from
// the novel's file name or its first lines.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt::book {

/// Calls `line(begin, end)` for each line of `text` in `encoding`, [begin, end) without
/// its line end (LF, CR LF or CR; in UTF-16 the units of those), in order; a last line
/// without a line end too. Line ends are found in the encoding's units, so a UTF-16
/// character holding a 0x0A byte ends no line.
void ForEachLine(std::string_view text, platform::Encoding encoding,
                 const std::function<void(std::size_t, std::size_t)>& line);

/// `utf8` (valid UTF-8) without its leading ASCII spaces and tabs, full-width spaces
/// (U+3000) and byte-order marks (U+FEFF).
std::string_view TrimLeadingSpaces(std::string_view utf8);
/// As TrimLeadingSpaces, also at the end.
std::string_view TrimSpaces(std::string_view utf8);

/// Appends `utf8` (valid UTF-8) to `out` as XHTML character data: & < > and " escaped,
/// the characters XML does not take dropped (C0 controls but the tab, DEL, the C1
/// controls, U+FFFE and U+FFFF).
void AppendXmlText(std::string& out, std::string_view utf8);
/// The bytes AppendXmlText appends for `utf8`: 0 when nothing of it is left.
std::size_t XmlTextLength(std::string_view utf8);
/// AppendXmlText into a new string.
std::string XmlText(std::string_view utf8);

/// Valid UTF-8 of `bytes` read as UTF-8: what decodes to no character becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

/// What a novel's file name or its first lines say the book is.
struct BookNames {
    std::string title;   ///< UTF-8; empty when not said
    std::string author;  ///< UTF-8; empty when not said
};

/// The title and author a file name names both of: "《书名》作者：某某.txt",
/// "书名 作者：某某.txt" (an ASCII colon too); nothing when it names no author.
std::optional<BookNames> NamesFromFileName(const FsPath& path);
/// The title a file name gives alone: "书名.txt" and "《书名》.txt" are 书名.
std::string TitleFromFileName(const FsPath& path);
/// The line's "书名：X" (or 書名) or "作者：X" (trimmed, 《》 taken off a title) into `names`,
/// where `names` does not hold it yet; false for any other line.
bool ReadNameLine(std::string_view utf8Line, BookNames& names);

/// Counts the characters of a text that only one of the two scripts writes.
class ScriptCount {
public:
    /// Counts the characters of `utf8`.
    void Add(std::string_view utf8);
    std::size_t Simplified() const { return simplified_; }
    std::size_t Traditional() const { return traditional_; }
    /// "zh-TW" when more characters are Traditional-only than Simplified-only, else "zh-CN".
    const char* Language() const { return traditional_ > simplified_ ? "zh-TW" : "zh-CN"; }

private:
    std::size_t simplified_ = 0;
    std::size_t traditional_ = 0;
};

/// Whether `a` comes before `b` in natural order: runs of digits compare by their value
/// ("2.txt" before "10.txt"), the rest byte by byte.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace txt::book
