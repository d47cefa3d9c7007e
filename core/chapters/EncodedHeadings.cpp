#include "core/chapters/EncodedHeadings.h"

#include <string>

#include "core/encodings/TextEncodings.h"
#include "platform/text/CodePage.h"

namespace txt::detail {

namespace {

using platform::Encoding;

constexpr char32_t Di = U'第';
constexpr char32_t Zhang = U'章';
constexpr std::size_t MaxBetween = 50;

// The first place at or after `from` where the bytes of 第 stand at a character boundary
// of the text, or npos. `known` is a boundary at or before `from`, moved on as the search
// goes.
class DiFinder {
public:
    DiFinder(std::string_view text, const CharReader& reader) : text_(text), reader_(reader) {
        std::size_t replaced = 0;
        std::u16string di(1, static_cast<char16_t>(Di));
        needle_ = reader.Codec().FromUtf16(di, replaced);
        unit_ = reader.Codec().UnitSize();
        codePage_ = reader.Codec().Page() != nullptr;
        alone_ = codePage_ && reader.Codec().Page()->MaxCharLength() == 4 ? 0x30 : 0x40;
    }

    std::size_t Next(std::size_t from) {
        for (std::size_t at = text_.find(needle_, from); at != std::string_view::npos;
             at = text_.find(needle_, at + 1)) {
            if (StartsCharacter(at)) {
                return at;
            }
        }
        return std::string_view::npos;
    }

    // A boundary the caller knows of (a match's end): the search from there on starts
    // from it.
    void Known(std::size_t position) { known_ = position; }

private:
    bool StartsCharacter(std::size_t at) {
        if (unit_ == 2) {
            return at % 2 == 0;  // a UTF-16 text: the bytes of 第 are no surrogate's
        }
        if (!codePage_) {
            return true;  // UTF-8: E7 AC AC begins a character wherever it stands
        }
        // A code page: back to a byte that can only stand alone (or to a known boundary),
        // then forward by characters. A place before the known boundary lies inside the
        // character that ends there.
        if (at < known_) {
            return false;
        }
        std::size_t from = at;
        while (from > known_ && static_cast<unsigned char>(text_[from - 1]) >= alone_) {
            --from;
        }
        while (from < at) {
            from += reader_.Codec().CharLength(text_, from);
        }
        known_ = from;
        return from == at;
    }

    std::string_view text_;
    const CharReader& reader_;
    std::string needle_;
    std::size_t unit_ = 1;
    bool codePage_ = false;
    unsigned char alone_ = 0x40;
    std::size_t known_ = 0;
};

// The end of the heading that begins with the 第 at `start`, or npos when none does.
std::size_t HeadingEnd(std::string_view text, std::size_t start, const CharReader& reader) {
    const std::size_t n = text.size();
    std::size_t i = start + reader.At(text, start).length;
    std::size_t counted = 0;
    while (i < n) {
        TextChar c = reader.At(text, i);
        if (c.code == Zhang && counted >= 1 && counted <= MaxBetween) {
            std::size_t after = i + c.length;
            if (after < n && reader.At(text, after).code == U' ') {
                return reader.LineEnd(text, after);
            }
        }
        if (CharReader::EndsLine(c.code)) {
            return std::string_view::npos;
        }
        counted += CharReader::GbkWidth(c.code);
        if (counted > MaxBetween) {
            return std::string_view::npos;
        }
        i += c.length;
    }
    return std::string_view::npos;
}

}  // namespace

std::vector<HeadingMatch> FindEncodedHeadingMatches(std::string_view text, Encoding encoding,
                                                    std::size_t most) {
    std::vector<HeadingMatch> matches;
    const CharReader reader(encoding);
    DiFinder finder(text, reader);
    const std::size_t step = reader.Codec().UnitSize();
    std::size_t from = 0;
    while (from < text.size() && matches.size() < most) {
        std::size_t start = finder.Next(from);
        if (start == std::string_view::npos) {
            break;
        }
        std::size_t end = HeadingEnd(text, start, reader);
        if (end == std::string_view::npos) {
            from = start + step;
            continue;
        }
        matches.push_back({start, end});
        finder.Known(end);
        from = end;
    }
    return matches;
}

}  // namespace txt::detail
