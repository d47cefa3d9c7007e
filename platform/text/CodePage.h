#pragma once

// The "ANSI code page" of the tools: 936 (GBK, through ICU's windows-936-2000 converter)
// in production; the single-byte 1252 exists for tests of the no-lead-byte rules. The
// other code pages a novel comes in: 54936 (GB18030, ICU's gb18030: one, two and four
// bytes) and 950 (Big5, ICU's windows-950-2000).
// Hot paths (lead-byte test, upper-case mapping, UTF-16 -> code page) are tables built
// once from ICU.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/TextTypes.h"

namespace txt::platform {

class CodePage {
public:
    /// The process's ANSI code page (936 unless a test overrides it).
    static const CodePage& Ansi();
    /// Code page 936, 54936, 950, or 1252 and 964 (EUC-TW) for tests; built on first use
    /// and kept for the run.
    static const CodePage& Get(int number);

    int Number() const;

    /// True when `byte` is the first byte of a double-byte character (936: 0x81..0xFE).
    /// In GB18030 it also begins the four-byte characters.
    bool IsLeadByte(unsigned char byte) const { return lead_[byte]; }

    /// The byte length of the character at `position` (< bytes.size()): 1 for a byte that
    /// is no lead byte, 2 for a lead byte and whatever follows it; in GB18030, 4 for lead,
    /// digit (30..39), lead, digit, and 1 for a lead and a digit that begin no such four
    /// bytes. May exceed the bytes left when the text ends inside the character
    /// ("\x81" -> 2, GB18030 "\x81\x30" -> 4).
    std::size_t CharLength(std::string_view bytes, std::size_t position) const;
    /// 1, 2 or 4: the longest character of the code page as it is read (4 only for
    /// GB18030; another code page's longer characters are not read as such).
    int MaxCharLength() const;
    /// True for GB18030 (54936), the one code page read with characters of four bytes:
    /// known by its number, not by the length of its converter's characters.
    bool HasFourByteCharacters() const;

    /// Code-page bytes to UTF-16 / UTF-8. Bytes that form no character become U+FFFD.
    std::u16string ToUtf16(std::string_view bytes) const;
    /// Hands `take` the UTF-16 units of the bytes' reading one by one, as ToUtf16 gives
    /// them, without making the text (for weighing a reading of many bytes).
    template <class TakeUnit>
    void ForEachUnit(std::string_view bytes, TakeUnit&& take) const {
        if (fourByte_) {
            Walk<true>(bytes, take);
        } else {
            Walk<false>(bytes, take);
        }
    }
    std::string ToUtf8(std::string_view bytes) const;

    /// UTF-16 to code-page bytes; what the code page cannot represent becomes its default
    /// character '?', a NUL unit becomes a NUL byte, a lone surrogate becomes '?'.
    std::string FromUtf16(std::u16string_view text) const;
    /// As FromUtf16; `replaced` is set to the number of characters that became '?'.
    std::string FromUtf16(std::u16string_view text, std::size_t& replaced) const;
    /// UTF-8 to code-page bytes, or nothing when the text is not UTF-8 or holds a character
    /// the code page cannot represent (typed text is refused rather than turned into '?').
    std::optional<std::string> FromUtf8Exact(std::string_view text) const;
    /// As FromUtf8Exact for UTF-16.
    std::optional<std::string> FromUtf16Exact(std::u16string_view text) const;

    /// Code-page text as UTF-8 (as ToUtf8 on its bytes).
    Utf8Text ToUtf8(const CodePageText& text) const { return Utf8Text(ToUtf8(text.View())); }
    /// UTF-8 text in the code page, or nothing (as FromUtf8Exact on its bytes).
    std::optional<CodePageText> FromUtf8Exact(const Utf8Text& text) const {
        std::optional<std::string> bytes = FromUtf8Exact(text.View());
        return bytes ? std::optional<CodePageText>(CodePageText(std::move(*bytes))) : std::nullopt;
    }

    /// What EncodeUnit gives for a unit the code page cannot represent.
    static constexpr std::uint16_t Unmappable = 0xFFFF;
    /// The bytes of one UTF-16 code unit, for table-driven encoders: a single byte
    /// (< 0x100), a double-byte character as (lead << 8 | trail), or Unmappable (so for
    /// every surrogate: pairs and lone surrogates are the caller's to handle). GB18030's
    /// four-byte characters read Unmappable here too: FromUtf16 writes them.
    std::uint16_t EncodeUnit(char16_t unit) const { return encode_[unit]; }
    /// The 65536 entries EncodeUnit reads, for loops that index them themselves.
    const std::uint16_t* EncodeTable() const { return encode_; }

    /// The code page's upper-case mapping, character by character; every character keeps
    /// its byte length, so positions in the copy are positions in `bytes`. GB18030's
    /// four-byte characters stay as they are (its letters are those of 936).
    std::string ToUpper(std::string_view bytes) const;
    /// The upper case of one character, given as a code: a single byte (< 0x100) or a
    /// double-byte character (lead << 8 | trail). Made once with the code page's tables.
    std::uint16_t UpperOf(std::uint16_t code) const;
    /// True when the character has a case: it is not its own upper case, or another
    /// character's upper case is it.
    bool HasCase(std::uint16_t code) const;

    struct Tables;
    explicit CodePage(std::unique_ptr<Tables> tables);
    ~CodePage();

private:
    // One loop for both kinds of code page; the four-byte branch is compiled only for
    // GB18030, so that the two-byte code pages keep their tight loop.
    template <bool FourByte, class TakeUnit>
    void Walk(std::string_view bytes, TakeUnit& take) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        for (std::size_t i = 0; i < n;) {
            const unsigned char b = p[i];
            if (b < 0x80) {
                take(static_cast<char16_t>(b));
                ++i;
            } else if (!lead_[b]) {
                take(single_[b]);
                ++i;
            } else if (i + 1 < n && trail_[p[i + 1]]) {
                take(pair_[b << 8 | p[i + 1]]);
                i += 2;
            } else if (FourByte && i + 3 < n && IsDigit(p[i + 1]) && lead_[p[i + 2]] &&
                       IsDigit(p[i + 3])) {
                char16_t units[2];
                const int count = FourByteUnits(p + i, units);
                for (int k = 0; k < count; ++k) {
                    take(units[k]);
                }
                i += 4;
            } else {
                take(u'\uFFFD');  // a lead byte without its second byte
                ++i;
            }
        }
    }
    static bool IsDigit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }
    // The one or two units of GB18030's four bytes at `p` (lead, digit, lead, digit).
    int FourByteUnits(const unsigned char* p, char16_t* units) const;

    std::unique_ptr<Tables> tables_;
    const bool* lead_;
    const bool* trail_;
    const char16_t* single_;
    const char16_t* pair_;
    bool fourByte_;
    const std::uint16_t* encode_;
};

/// Makes `number` the ANSI code page for the life of the guard (tests only).
class ScopedAnsiCodePage {
public:
    explicit ScopedAnsiCodePage(int number);
    ~ScopedAnsiCodePage();
    ScopedAnsiCodePage(const ScopedAnsiCodePage&) = delete;
    ScopedAnsiCodePage& operator=(const ScopedAnsiCodePage&) = delete;

private:
    const CodePage* previous_;
};

}  // namespace txt::platform
