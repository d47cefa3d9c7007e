#pragma once

// A stretch of a UTF-16 novel decoded to UTF-8 for the searches that read UTF-8 (the smart
// rule's lines, a typed pattern), with the way back from places of the copy to the bytes
// of the novel. A novel is read a window at a time, never copied whole.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/Encoding.h"

namespace txt::detail {

class Utf16Window {
public:
    /// `text` in UTF-16LE or UTF-16BE, as its bytes stand (a byte-order mark is U+FEFF).
    Utf16Window(std::string_view text, platform::Encoding encoding);

    /// Decodes the bytes [begin, end) of the text (character boundaries: even, never
    /// between the halves of a pair; `end` may be the end of an odd text). A pair of
    /// surrogates is one character; a lone surrogate and the odd last byte are U+FFFD.
    void Load(std::size_t begin, std::size_t end);

    std::string_view Utf8() const { return utf8_; }
    std::size_t Begin() const { return begin_; }
    std::size_t End() const { return end_; }

    /// The byte of the text where the copy's byte `at` (a character boundary of Utf8())
    /// stands; quickest for places in increasing order.
    std::size_t TextPlace(std::size_t at);
    /// The byte of the copy where the text's byte `at` (a character boundary in the
    /// window) stands; quickest for places in increasing order.
    std::size_t CopyPlace(std::size_t at);

    /// The character boundary at or before `at` (<= the text's size).
    std::size_t CharacterStart(std::size_t at) const;
    /// The character boundary at or after `at`.
    std::size_t CharacterFrom(std::size_t at) const;
    /// The start of the character `count` characters before the one at `at` (or 0).
    std::size_t CharactersBack(std::size_t at, std::size_t count) const;
    /// The line start at or after `at` (the end of the text when none follows): after an
    /// LF, or after a CR that no LF follows.
    std::size_t LineStartFrom(std::size_t at) const;
    /// The character boundary at or after `at` that splits no CR LF (or the text's end).
    std::size_t BoundaryFrom(std::size_t at) const;

    /// The length of the whole text's UTF-8 copy.
    std::size_t Utf8Length() const;

private:
    char16_t Unit(std::size_t at) const;
    // The bytes of the character at `at` in the text and in the copy.
    void Step(std::size_t at, std::size_t& textBytes, std::size_t& copyBytes) const;
    void Rewind();
    /// The cursor one character on, in the text and in its copy.
    void StepCursor();

    std::string_view text_;
    bool bigEndian_;
    std::string utf8_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t cursorText_ = 0;  ///< a character boundary of the window
    std::size_t cursorCopy_ = 0;  ///< where it stands in the copy
};

}  // namespace txt::detail
