/*
 * Decodes a range of a UTF-16 text to UTF-8, maps places between the two, and finds character and
 * line boundaries in the text. Load fills the copy and resets a cursor that holds one place in
 * both; TextPlace and CopyPlace walk it forward with Step, so they need a Load first. The boundary
 * methods read the whole text and don't depend on the window. Load and Step must agree on the
 * bytes each character takes, or mapped places drift from the copy.
 */
#include "core/chapters/Utf16Window.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace txt::detail {

namespace {

bool IsHigh(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

Utf16Window::Utf16Window(std::string_view text, platform::Encoding encoding)
    : text_(text), bigEndian_(encoding == platform::Encoding::Utf16BE) {}

char16_t Utf16Window::Unit(std::size_t at) const {
    const auto first = static_cast<unsigned char>(text_[at]);
    const auto second = static_cast<unsigned char>(text_[at + 1]);
    return static_cast<char16_t>(bigEndian_ ? first << 8 | second : second << 8 | first);
}

void Utf16Window::Step(std::size_t at, std::size_t& textBytes, std::size_t& copyBytes) const {
    if (at + 2 > text_.size()) {
        textBytes = text_.size() - at;
        copyBytes = 3;  // the odd last byte: U+FFFD
        return;
    }
    const char16_t unit = Unit(at);
    if (IsHigh(unit) && at + 4 <= text_.size() && IsLow(Unit(at + 2))) {
        textBytes = 4;
        copyBytes = 4;
        return;
    }
    textBytes = 2;
    copyBytes = unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;  // a lone surrogate: U+FFFD
}

void Utf16Window::Load(std::size_t begin, std::size_t end) {
    begin_ = begin;
    end_ = end;
    utf8_.clear();
    // A unit takes at most 3 bytes of UTF-8 and a pair 4 for its two units, so this holds the
    // largest copy; the last 3 are for an odd byte's U+FFFD.
    utf8_.reserve((end - begin) / 2 * 3 + 3);
    for (std::size_t at = begin; at < end;) {
        if (at + 2 > end) {
            platform::utf8::Append(utf8_, 0xFFFD);
            break;
        }
        const char16_t unit = Unit(at);
        if (unit < 0x80) {
            utf8_.push_back(static_cast<char>(unit));
            at += 2;
        } else if (IsHigh(unit) && at + 4 <= end && IsLow(Unit(at + 2))) {
            // Each half carries 10 bits above its base: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = U+1F600.
            platform::utf8::Append(utf8_, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                              (static_cast<char32_t>(Unit(at + 2)) - 0xDC00));
            at += 4;
        } else {
            platform::utf8::Append(utf8_, IsHigh(unit) || IsLow(unit) ? 0xFFFD : unit);
            at += 2;
        }
    }
    Rewind();
}

void Utf16Window::Rewind() {
    cursorText_ = begin_;
    cursorCopy_ = 0;
}

void Utf16Window::StepCursor() {
    std::size_t textBytes = 0;
    std::size_t copyBytes = 0;
    Step(cursorText_, textBytes, copyBytes);
    cursorText_ += textBytes;
    cursorCopy_ += copyBytes;
}

std::size_t Utf16Window::TextPlace(std::size_t at) {
    // The cursor only moves forward, so a place behind it is counted again from the window's
    // start.
    if (at < cursorCopy_) {
        Rewind();
    }
    while (cursorCopy_ < at && cursorText_ < end_) {
        StepCursor();
    }
    return cursorText_;
}

std::size_t Utf16Window::CopyPlace(std::size_t at) {
    if (at < cursorText_) {
        Rewind();
    }
    while (cursorText_ < at && cursorText_ < end_) {
        StepCursor();
    }
    return cursorCopy_;
}

std::size_t Utf16Window::CharacterStart(std::size_t at) const {
    if (at >= text_.size()) {
        return text_.size();
    }
    at -= at % 2;
    if (at >= 2 && IsLow(Unit(at)) && IsHigh(Unit(at - 2))) {
        at -= 2;
    }
    return at;
}

std::size_t Utf16Window::CharactersBack(std::size_t at, std::size_t count) const {
    at = CharacterStart(at);
    for (std::size_t k = 0; k < count && at > 0; ++k) {
        // One byte before a character's start lies in the character before it, and CharacterStart
        // takes that back to its first byte, over both halves of a pair.
        at = CharacterStart(at - 1);
    }
    return at;
}

std::size_t Utf16Window::CharacterFrom(std::size_t at) const {
    const std::size_t start = CharacterStart(at);
    if (start >= at) {
        return start;
    }
    std::size_t textBytes = 0;
    std::size_t copyBytes = 0;
    Step(start, textBytes, copyBytes);
    return std::min(start + textBytes, text_.size());
}

std::size_t Utf16Window::LineStartFrom(std::size_t at) const {
    at = CharacterFrom(at);
    if (at == 0 || at >= text_.size()) {
        return at;
    }
    const char16_t before = Unit(at - 2);
    // Between a CR and its LF no line starts: in a text that opens with CR LF, place 2 fails this
    // test and the loop below returns 4.
    if (before == u'\n' || (before == u'\r' && (at + 2 > text_.size() || Unit(at) != u'\n'))) {
        return at;
    }
    for (; at + 2 <= text_.size(); at += 2) {
        const char16_t unit = Unit(at);
        if (unit == u'\n' || (unit == u'\r' && (at + 4 > text_.size() || Unit(at + 2) != u'\n'))) {
            return at + 2;
        }
    }
    return text_.size();
}

std::size_t Utf16Window::BoundaryFrom(std::size_t at) const {
    if (at >= text_.size()) {
        return text_.size();
    }
    std::size_t start = CharacterFrom(at);
    // A place between a CR and its LF moves past the LF, so that a cut here leaves the line end
    // whole.
    if (start >= 2 && start + 2 <= text_.size() && Unit(start - 2) == u'\r' &&
        Unit(start) == u'\n') {
        start += 2;
    }
    return std::min(start, text_.size());
}

std::size_t Utf16Window::Utf8Length() const {
    std::size_t length = 0;
    // Adds up the sizes Step gives without building the copy, so memory use doesn't grow with the
    // text.
    for (std::size_t at = 0; at < text_.size();) {
        std::size_t textBytes = 0;
        std::size_t copyBytes = 0;
        Step(at, textBytes, copyBytes);
        at += textBytes;
        length += copyBytes;
    }
    return length;
}

}  // namespace txt::detail
