/*
 * Finds character boundaries in a text's bytes, decodes and encodes them, and upper-cases them, in
 * the encoding the bytes are held in. TextCodec keeps the encoding, its shape and its code page;
 * the work on bytes goes through Visit, which picks a form by shape (code page, UTF-8, or UTF-16
 * in either byte order) and hands it to the operation. The forms therefore have to offer the same
 * methods with the same result types. Typed UTF-8 bound for another encoding passes through UTF-16
 * units. The Unicode forms share one upper-case table, derived from code page 936 on first use.
 */
#include "platform/text/TextCodec.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/CodePage.h"
#include "platform/text/Utf8.h"

namespace txt::platform {

namespace {

// Marks bytes that decode to no character. In the other direction, a unit that UTF-8 cannot hold
// becomes '?' instead and is counted.
constexpr char16_t Replacement = u'\uFFFD';

using utf8::IsContinuation;

// A surrogate pair is a high unit followed by a low one. The two ranges do not overlap, so one
// unit alone tells which half it is.
bool IsHigh(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Each half carries ten bits of the code less 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600. The result has meaning only for units that IsHigh and IsLow have accepted, so
// callers test both first.
char32_t CombinePair(char16_t high, char16_t low) {
    return 0x10000 + ((high - 0xD800u) << 10) + (low - 0xDC00u);
}

// The UTF-8 byte count of a code point. ToUpper compares it with the length of the character it
// would overwrite.
std::size_t Utf8Length(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// Code page 936's upper-case mapping as one of UTF-16 units: every character that 936
// folds, to its upper case (both are BMP characters); the rest map to themselves.
const std::vector<char16_t>& Folds() {
    // Built on the first call and kept for the rest of the process; the language makes concurrent
    // first callers wait until it is complete.
    static const std::vector<char16_t> folds = [] {
        std::vector<char16_t> table(65536);
        for (std::size_t u = 0; u < table.size(); ++u) {
            // Starting from the identity lets callers index with any UTF-16 unit, and makes
            // `folds[code] != code` the test for a character that folds.
            table[u] = static_cast<char16_t>(u);
        }
        const CodePage& gbk = CodePage::Get(936);
        std::string bytes;
        for (int first = 0x20; first < 0x100; ++first) {
            bool lead = gbk.IsLeadByte(static_cast<unsigned char>(first));
            // Behind a lead byte, the second bytes 0x40 to 0xFE are tried; for a single byte the
            // loop runs once and `second` goes unused.
            for (int second = lead ? 0x40 : 0; second < (lead ? 0xFF : 1); ++second) {
                bytes.assign(1, static_cast<char>(first));
                if (lead) {
                    bytes.push_back(static_cast<char>(second));
                }
                std::string upper = gbk.ToUpper(bytes);
                if (upper == bytes) {
                    continue;
                }
                std::u16string from = gbk.ToUtf16(bytes), to = gbk.ToUtf16(upper);
                // An entry maps one unit to one unit, so a character that decodes to any other
                // number of units, before or after folding, keeps its identity entry.
                if (from.size() == 1 && to.size() == 1) {
                    table[from[0]] = to[0];
                }
            }
        }
        return table;
    }();
    return folds;
}

// The codec of a code page: CodePage's answers, byte for byte.
struct CodePageForm {
    // Borrowed: a form lives for one Visit call, and the page belongs to whoever gave it to the
    // TextCodec.
    const CodePage& page;

    std::size_t CharLength(std::string_view bytes, std::size_t position) const {
        return page.CharLength(bytes, position);
    }

    // From the last byte before `position` that is a character of its own (below 0x40; in
    // GB18030, whose four-byte characters hold digits, below 0x30), walk forward by
    // characters.
    std::size_t CharStart(std::string_view bytes, std::size_t position) const {
        // Going back byte by byte cannot tell a lead byte from a second byte, as their ranges
        // overlap; only a walk forward from a known boundary can.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const unsigned char alone = page.HasFourByteCharacters() ? 0x30 : 0x40;
        std::size_t from = position;
        while (from > 0 && p[from - 1] >= alone) {
            --from;
        }
        // Stops at the last character starting at or before `position`. For GBK 0A B0 A1 B0 A1 and
        // position 4, `from` goes back to 1, steps to 3, and stays there because the next start
        // would be 5.
        for (std::size_t next; (next = from + CharLength(bytes, from)) <= position;) {
            from = next;
        }
        return from;
    }

    TextChar CharAt(std::string_view bytes, std::size_t position) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        TextChar c;
        if (p[position] < 0x80) {
            c.code = p[position];
            return c;
        }
        // CharLength may count bytes past the end of the text; the length given here stays within
        // it, so callers can step by it.
        c.length = std::min(CharLength(bytes, position), bytes.size() - position);
        for (std::size_t k = 1; k < c.length; ++k) {
            if (p[position + k] >= 0x0A && p[position + k] <= 0x0D) {
                // A lead byte cut off by a line end: it stands alone, the line end after
                // it is read as one.
                c.length = 1;
                // For 81 0A this gives U+FFFD with length 1, while CharLength may count both
                // bytes. A loop stepping by CharAt still meets the line end.
                c.code = Replacement;
                return c;
            }
        }
        const std::u16string units = page.ToUtf16(bytes.substr(position, c.length));
        // One unit is the code itself and a surrogate pair is combined; no units, or any other
        // count, means there is no single character to report.
        c.code = units.empty() ? Replacement : units[0];
        if (units.size() == 2 && IsHigh(units[0])) {
            c.code = CombinePair(units[0], units[1]);
        } else if (units.size() != 1) {
            c.code = Replacement;
        }
        return c;
    }

    std::u16string ToUtf16(std::string_view bytes) const { return page.ToUtf16(bytes); }
    std::string ToUtf8(std::string_view bytes) const { return page.ToUtf8(bytes); }
    std::string FromUtf16(std::u16string_view text, std::size_t& replaced) const {
        return page.FromUtf16(text, replaced);
    }
    std::string ToUpper(std::string_view bytes) const { return page.ToUpper(bytes); }
};

// The codec of UTF-8.
struct Utf8Form {
    static std::size_t CharLength(std::string_view bytes, std::size_t position) {
        char32_t code;
        bool valid;
        // Only the length is wanted; the code and its validity are dropped, so a bad sequence is
        // measured like a good one.
        return utf8::SequenceAt(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                position, code, valid);
    }

    // Back over continuation bytes to a byte that may begin a character, then check that
    // the character there reaches `position`.
    static std::size_t CharStart(std::string_view bytes, std::size_t position) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        std::size_t start = position;
        // A UTF-8 character has at most three bytes after its first, so going back further could
        // not find its start. Reading p[start] needs `position` below the size, which
        // TextCodec::CharStart ensures.
        while (start > 0 && position - start < 3 && IsContinuation(p[start])) {
            --start;
        }
        // The byte found may begin a character that ends too early. In 41 80 with position 1, the
        // search stops at 41, whose length is 1, so the stray 80 is a character of its own. In E4
        // B8 AD with position 2, length 3 reaches past 2 and the start is 0.
        if (start < position && start + CharLength(bytes, start) <= position) {
            return position;
        }
        return start;
    }

    static TextChar CharAt(std::string_view bytes, std::size_t position) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        TextChar c;
        if (p[position] < 0x80) {
            c.code = p[position];
            return c;
        }
        bool valid = false;
        const std::size_t length = utf8::SequenceAt(p, bytes.size(), position, c.code, valid);
        // The code left by a failed decode is not used: it is replaced here, and the length is
        // held to the bytes left.
        if (!valid) {
            c.code = Replacement;
            c.length = std::min(length, bytes.size() - position);
            return c;
        }
        c.length = length;
        return c;
    }

    static std::u16string ToUtf16(std::string_view bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        std::u16string text;
        // Enough for any input: a sequence of one to three bytes gives one unit, one of four bytes
        // gives two, and a bad one gives a single U+FFFD.
        text.reserve(n);
        for (std::size_t i = 0; i < n;) {
            if (p[i] < 0x80) {
                text.push_back(p[i++]);
                continue;
            }
            char32_t code;
            bool valid;
            i += utf8::SequenceAt(p, n, i, code, valid);
            if (!valid) {
                text.push_back(Replacement);
            } else if (code >= 0x10000) {
                // The reverse of CombinePair: U+1F600 less 0x10000 is 0xF600, whose upper bits
                // 0x3D give D83D and whose low ten bits 0x200 give DE00.
                text.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
                text.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                text.push_back(static_cast<char16_t>(code));
            }
        }
        return text;
    }

    // Valid text is its own UTF-8; only bad sequences need a rewrite, from the first on.
    static std::string ToUtf8(std::string_view bytes) {
        const std::optional<std::size_t> bad = utf8::FirstInvalid(bytes);
        if (!bad) {
            return std::string(bytes);
        }
        std::string out(bytes.substr(0, *bad));
        // A starting size, not a limit: a bad sequence of one byte grows to the three bytes of
        // U+FFFD.
        out.reserve(bytes.size());
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = *bad; i < bytes.size();) {
            char32_t code;
            bool valid;
            std::size_t length = utf8::SequenceAt(p, bytes.size(), i, code, valid);
            length = std::min(length, bytes.size() - i);
            if (valid) {
                out.append(bytes.substr(i, length));
            } else {
                utf8::Append(out, Replacement);
            }
            i += length;
        }
        return out;
    }

    static std::string FromUtf16(std::u16string_view text, std::size_t& replaced) {
        std::string out;
        // Three bytes per unit is the most needed: a BMP character takes up to three, and a pair
        // takes four for its two units.
        out.reserve(text.size() * 3);
        for (std::size_t i = 0; i < text.size(); ++i) {
            char16_t unit = text[i];
            if (unit < 0x80) {
                out.push_back(static_cast<char>(unit));
            } else if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
                utf8::Append(out, CombinePair(unit, text[i + 1]));
                ++i;
            } else if (IsHigh(unit) || IsLow(unit)) {
                // Counting the loss is what lets FromUtf16Exact refuse the text; a '?' already in
                // the text takes the first branch and is not counted.
                out.push_back('?');
                ++replaced;
            } else {
                utf8::Append(out, unit);
            }
        }
        return out;
    }

    // Folds in place on a copy, so each character must keep its length. Greek U+03B1 (CE B1)
    // becomes U+0391 (CE 91), two bytes both times. Bad sequences are stepped over unchanged.
    static std::string ToUpper(std::string_view bytes) {
        const std::vector<char16_t>& folds = Folds();
        std::string upper(bytes);
        auto* p = reinterpret_cast<unsigned char*>(upper.data());
        const std::size_t n = upper.size();
        for (std::size_t i = 0; i < n;) {
            if (p[i] < 0x80) {
                p[i] = static_cast<unsigned char>(folds[p[i]]);
                ++i;
                continue;
            }
            char32_t code;
            bool valid;
            std::size_t length = utf8::SequenceAt(p, n, i, code, valid);
            // The order of the tests matters: the table has 65536 entries, so the code must be
            // known to be valid and below 0x10000 before it is an index. A fold whose UTF-8 length
            // differs is skipped, as it would shift every later position.
            if (valid && code < 0x10000 && folds[code] != code &&
                Utf8Length(folds[code]) == length) {
                std::string folded;
                utf8::Append(folded, folds[code]);
                folded.copy(reinterpret_cast<char*>(p + i), length);
            }
            i += length;
        }
        return upper;
    }
};

// The codec of UTF-16 in one byte order.
template <bool Big>
struct Utf16Form {
    // Reads p[i] and p[i + 1], so callers check that both exist. The bytes 2D 4E are U+4E2D in
    // little-endian order and U+2D4E in big-endian.
    static char16_t UnitAt(const unsigned char* p, std::size_t i) {
        return static_cast<char16_t>(Big ? p[i] << 8 | p[i + 1] : p[i + 1] << 8 | p[i]);
    }
    static void PutUnit(unsigned char* p, char16_t unit) {
        p[Big ? 0 : 1] = static_cast<unsigned char>(unit >> 8);
        p[Big ? 1 : 0] = static_cast<unsigned char>(unit & 0xFF);
    }

    static std::size_t CharLength(std::string_view bytes, std::size_t position) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        if (position + 1 >= n || !IsHigh(UnitAt(p, position))) {
            return 2;
        }
        // A high surrogate with no complete unit after it counts as 4, more than the bytes left,
        // which tells a caller reading in pieces that the character may go on.
        if (position + 3 >= n || IsLow(UnitAt(p, position + 2))) {
            return 4;
        }
        return 2;
    }

    static std::size_t CharStart(std::string_view bytes, std::size_t position) {
        // Clearing the lowest bit moves from the second byte of a unit to its first; this relies
        // on `bytes` beginning at a unit boundary.
        std::size_t start = position & ~std::size_t{1};
        // One unit back is enough, since a high surrogate is never itself the second half of a
        // pair. An odd last byte after a high surrogate also goes to that surrogate, just as
        // CharLength counts it.
        if (start >= 2 && CharLength(bytes, start - 2) == 4) {
            return start - 2;  // the low half of a surrogate pair
        }
        return start;
    }

    static TextChar CharAt(std::string_view bytes, std::size_t position) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        TextChar c;
        if (position + 1 >= n) {
            c.length = n - position;
            c.code = Replacement;
            return c;
        }
        const char16_t unit = UnitAt(p, position);
        c.length = 2;
        c.code = unit;
        // Unlike CharLength, a high surrogate at the end of the text is given here as a lone unit
        // of length 2, with its own code.
        if (IsHigh(unit) && position + 3 < n) {
            const char16_t low = UnitAt(p, position + 2);
            if (IsLow(low)) {
                c.length = 4;
                c.code = CombinePair(unit, low);
            }
        }
        return c;
    }

    static std::u16string ToUtf16(std::string_view bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        // The division drops an odd last byte, which is added below as U+FFFD: five bytes give two
        // units and the mark, three in all.
        std::u16string text(n / 2, u'\0');
        for (std::size_t i = 0; i < n / 2; ++i) {
            text[i] = UnitAt(p, 2 * i);
        }
        if (n % 2 != 0) {
            text.push_back(Replacement);
        }
        return text;
    }

    static std::string ToUtf8(std::string_view bytes) {
        // Straight from the units into a string of the exact size: a large novel is then
        // held once as UTF-8, not also as UTF-16 units. A lone half and an odd last byte are
        // U+FFFD, as every reading of the text takes them.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        // U+FFFD takes three bytes in UTF-8; it stands for the odd last byte.
        std::size_t length = n % 2 != 0 ? 3 : 0;
        for (std::size_t i = 0; i + 1 < n;) {
            const char16_t unit = UnitAt(p, i);
            if (IsHigh(unit) && i + 3 < n && IsLow(UnitAt(p, i + 2))) {
                length += 4;
                i += 4;
            } else {
                length += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;  // a lone half: U+FFFD
                i += 2;
            }
        }
        std::string out;
        out.reserve(length);
        // Splits the text by the same tests as the counting loop above; a change to one loop must
        // be made in the other, or the reserved size is no longer exact.
        for (std::size_t i = 0; i + 1 < n;) {
            const char16_t unit = UnitAt(p, i);
            if (unit < 0x80) {
                out.push_back(static_cast<char>(unit));
                i += 2;
            } else if (IsHigh(unit) && i + 3 < n && IsLow(UnitAt(p, i + 2))) {
                utf8::Append(out, CombinePair(unit, UnitAt(p, i + 2)));
                i += 4;
            } else {
                utf8::Append(out, IsHigh(unit) || IsLow(unit) ? Replacement : unit);
                i += 2;
            }
        }
        if (n % 2 != 0) {
            utf8::Append(out, Replacement);
        }
        return out;
    }

    // Every unit can be written, lone surrogates included, so the count of replacements is left
    // untouched.
    static std::string FromUtf16(std::u16string_view text, std::size_t&) {
        std::string out(text.size() * 2, '\0');
        auto* p = reinterpret_cast<unsigned char*>(out.data());
        for (std::size_t i = 0; i < text.size(); ++i) {
            PutUnit(p + 2 * i, text[i]);
        }
        return out;
    }

    static std::string ToUpper(std::string_view bytes) {
        const std::vector<char16_t>& folds = Folds();
        std::string upper(bytes);
        auto* p = reinterpret_cast<unsigned char*>(upper.data());
        // An odd last byte forms no unit and is copied unchanged.
        for (std::size_t i = 0; i + 1 < upper.size(); i += 2) {
            PutUnit(p + i, folds[UnitAt(p, i)]);  // surrogates map to themselves
        }
        return upper;
    }
};

// The switch has no default, so that a new shape can be reported by the compiler; the final return
// turns away a number cast to EncodingShape.
bool FitsShape(EncodingShape shape, const CodePage* page) {
    switch (shape) {
        case EncodingShape::AnsiCodePage:
        case EncodingShape::CodePage:
            return page != nullptr;
        case EncodingShape::Utf8:
        case EncodingShape::Utf16LE:
        case EncodingShape::Utf16BE:
            return page == nullptr;
    }
    return false;
}

}  // namespace

// InfoOf raises for a value without a row before the body runs. The check then sets up what Visit
// relies on: the code-page shapes have a page to dereference, and the Unicode shapes have none.
TextCodec::TextCodec(Encoding encoding, const CodePage* page)
    : encoding_(encoding), shape_(InfoOf(encoding).shape), page_(page) {
    if (!FitsShape(shape_, page_)) {
        throw std::invalid_argument("a code page for " + std::string(EncodingName(encoding)) +
                                    " does not fit its shape");
    }
}

// Each branch must give the same return type, as decltype(auto) deduces a single one. The form is
// a temporary that ends with the call, so `op` must not return a reference into it.
template <typename Op>
decltype(auto) TextCodec::Visit(Op&& op) const {
    switch (shape_) {
        case EncodingShape::AnsiCodePage:
        case EncodingShape::CodePage:
            return op(CodePageForm{*page_});
        case EncodingShape::Utf8:
            return op(Utf8Form{});
        case EncodingShape::Utf16LE:
            return op(Utf16Form<false>{});
        case EncodingShape::Utf16BE:
            return op(Utf16Form<true>{});
    }
    throw std::invalid_argument("unknown shape of encoding");
}

TextCodec TextCodec::Of(Encoding encoding) {
    return TextCodec(encoding, CodePageOf(encoding));
}

std::size_t TextCodec::UnitSize() const {
    return InfoOf(encoding_).unitSize;
}

std::size_t TextCodec::CharLength(std::string_view bytes, std::size_t position) const {
    return Visit([&](const auto& form) { return form.CharLength(bytes, position); });
}

std::size_t TextCodec::CharStart(std::string_view bytes, std::size_t position) const {
    // The start and the end are boundaries in every encoding, and a position past the end is
    // brought back to it. The forms are then called only with a position that has a byte to read.
    if (position == 0 || position >= bytes.size()) {
        return std::min(position, bytes.size());
    }
    return Visit([&](const auto& form) { return form.CharStart(bytes, position); });
}

TextChar TextCodec::CharAt(std::string_view bytes, std::size_t position) const {
    return Visit([&](const auto& form) { return form.CharAt(bytes, position); });
}

std::u16string TextCodec::ToUtf16(std::string_view bytes) const {
    return Visit([&](const auto& form) { return form.ToUtf16(bytes); });
}

std::string TextCodec::ToUtf8(std::string_view bytes) const {
    return Visit([&](const auto& form) { return form.ToUtf8(bytes); });
}

std::string TextCodec::FromUtf16(std::u16string_view text, std::size_t& replaced) const {
    // The UTF-8 form only adds to the count and the UTF-16 form ignores it, so a value left from
    // an earlier call would otherwise show through.
    replaced = 0;
    return Visit([&](const auto& form) { return form.FromUtf16(text, replaced); });
}

std::optional<std::string> TextCodec::FromUtf16Exact(std::u16string_view text) const {
    std::size_t replaced = 0;
    std::string out = FromUtf16(text, replaced);
    // The count decides, not a search for '?', which may be a character of the text itself. Empty
    // text gives an empty string, not nothing.
    if (replaced != 0) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> TextCodec::FromUtf8Exact(std::string_view text) const {
    // Must come before the decoding: ToUtf16 would turn a bad sequence into U+FFFD, which UTF-16
    // can hold, and the changed text would pass as exact.
    if (utf8::FirstInvalid(text)) {
        return std::nullopt;  // not UTF-8
    }
    if (shape_ == EncodingShape::Utf8) {
        return std::string(text);
    }
    // Decoding always uses the UTF-8 form, whatever this codec's shape, because the input is
    // UTF-8; FromUtf16Exact then encodes by this codec's own form.
    return FromUtf16Exact(Utf8Form::ToUtf16(text));
}

std::string TextCodec::ToUpper(std::string_view bytes) const {
    return Visit([&](const auto& form) { return form.ToUpper(bytes); });
}

}  // namespace txt::platform
