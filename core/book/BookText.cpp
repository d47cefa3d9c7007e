/*
 * Turns raw novel bytes into the text of a book and works out what the book is called and which
 * Chinese script it is in. ForEachLine runs on bytes in the novel's own encoding, while the
 * trimming, escaping and counting functions expect UTF-8, so a caller splits first, decodes each
 * line and then hands it on. The naming functions share the small helpers at the top, several of
 * which return views into their argument, not copies. AppendXmlText and XmlTextLength decide the
 * same cases separately, so a change to one must be made in the other.
 */
#include "core/book/BookText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/text/TextCodec.h"

namespace txt::book {

namespace {

constexpr std::string_view FullWidthSpace = "\xE3\x80\x80";
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The code point of the UTF-8 sequence at `i` (valid UTF-8) and its length.
char32_t CodeAt(std::string_view s, std::size_t i, std::size_t& length) {
    // The lead byte gives the length and its own low bits, and each following byte adds six more.
    // For E4 BB AC, 0xE4 & 0x0F is 4, then 4 << 6 | 0x3B is 0x13B, then 0x13B << 6 | 0x2C is
    // 0x4EEC, which is 们.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        length = 1;
        return c;
    }
    const std::size_t n = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t code = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // A sequence cut off by the end of the view reports just the bytes that are there, so a caller
    // adding the length lands on the end and not past it.
    length = std::min(n, s.size() - i);
    return code;
}

// Common characters that one script writes and the other writes otherwise, pair by pair
// (们/們, 这/這, ...): enough of them that any page of a novel holds several.
constexpr std::string_view SimplifiedOnly =
    "们这说个来时为会国对过还没样从见问经开关头长门间听让东车马书话边点动两无与现发体实进气"
    "爱难觉变师军战帮谁脸转应该给认识许请谢吗闻线结红绝终乐岁罗华万业农电记论语读样众钱";
constexpr std::string_view TraditionalOnly =
    "們這說個來時為會國對過還沒樣從見問經開關頭長門間聽讓東車馬書話邊點動兩無與現發體實進氣"
    "愛難覺變師軍戰幫誰臉轉應該給認識許請謝嗎聞線結紅絕終樂歲羅華萬業農電記論語讀樣眾錢";

// The code points are sorted because binary_search needs the order, and made unique because a
// character may stand twice in a list, as 样 does.
std::vector<char32_t> SortedCodes(std::string_view utf8) {
    std::vector<char32_t> codes;
    for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) {
        codes.push_back(CodeAt(utf8, i, n));
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Just the name's side is lowered, so the suffix must be given in lower case: "A.TXT" with ".txt"
// gives "A". A name that is nothing but the suffix stays whole.
std::string_view DropSuffix(std::string_view name, std::string_view suffix) {
    if (name.size() > suffix.size()) {
        std::string_view tail = name.substr(name.size() - suffix.size());
        if (std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return name.substr(0, name.size() - suffix.size());
        }
    }
    return name;
}

// The file name without its folder and ".txt" (or an archive's ".zip"), as valid UTF-8.
std::string StemOf(const FsPath& path) {
    // stem is a view taken from fileName, so fileName has to stay alive until ValidUtf8 has made
    // the returned string.
    const FsPath fileName = path.FileName();
    const std::string_view stem = DropSuffix(fileName.View(), ".txt");
    // Equal sizes mean no ".txt" came off, and only then is ".zip" tried: "a.zip.txt" gives
    // "a.zip", not "a".
    return ValidUtf8(stem.size() == fileName.View().size() ? DropSuffix(stem, ".zip") : stem);
}

// "《X》" as X; any other text as it is.
std::string_view WithoutBookMarks(std::string_view text) {
    constexpr std::string_view open = "《";
    constexpr std::string_view close = "》";
    // The strict comparison leaves an empty pair "《》" as it is. Marks around a part of the text,
    // as in "《X》Y", stay too.
    if (text.size() > open.size() + close.size() && text.substr(0, open.size()) == open &&
        text.substr(text.size() - close.size()) == close) {
        return text.substr(open.size(), text.size() - open.size() - close.size());
    }
    return text;
}

// The text after "作者：" or "作者:" when `text` starts with it (after spaces).
std::optional<std::string_view> AfterLabel(std::string_view text, std::string_view label) {
    text = TrimLeadingSpaces(text);
    // A space between label and colon is not accepted. A label with nothing after its colon gives
    // an empty view, which callers can tell from nullopt.
    if (text.substr(0, label.size()) != label) {
        return std::nullopt;
    }
    text.remove_prefix(label.size());
    for (std::string_view colon : {std::string_view("："), std::string_view(":")}) {
        if (text.substr(0, colon.size()) == colon) {
            return TrimSpaces(text.substr(colon.size()));
        }
    }
    return std::nullopt;
}

}  // namespace

void ForEachLine(std::string_view text, platform::Encoding encoding,
                 const std::function<void(std::size_t, std::size_t)>& line) {
    const bool wide =
        encoding == platform::Encoding::Utf16LE || encoding == platform::Encoding::Utf16BE;
    // In UTF-8 and GBK no byte of a multibyte character equals CR or LF, so memchr can look for
    // the raw bytes.
    if (!wide) {
        std::size_t begin = 0;
        const char* data = text.data();
        while (begin < text.size()) {
            const void* lf = std::memchr(data + begin, '\n', text.size() - begin);
            const std::size_t lfAt =
                lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : text.size();
            // The CR is looked for only up to the next LF, so whichever comes first ends the line.
            // With "a", CR, LF, "b" the LF is at 2 and the CR at 1: line(0, 1) is called, the pair
            // is stepped over and the next line begins at 3.
            const void* cr = std::memchr(data + begin, '\r', lfAt - begin);
            std::size_t end =
                cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : lfAt;
            line(begin, end);
            if (end + 1 < text.size() && data[end] == '\r' && data[end + 1] == '\n') {
                ++end;
            }
            begin = end + 1;
        }
        return;
    }
    const bool big = encoding == platform::Encoding::Utf16BE;
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(text[i]);
        const auto b = static_cast<unsigned char>(text[i + 1]);
        return big ? (a << 8 | b) : (b << 8 | a);
    };
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        // Steps by whole units from the line's start, and end + 1 must lie inside the text before
        // unit reads its two bytes.
        while (end + 1 < text.size() && unit(end) != '\n' && unit(end) != '\r') {
            end += 2;
        }
        // No line end was found, so the rest is the last line, with an odd byte left over at the
        // end included.
        if (end + 1 >= text.size()) {
            line(begin, text.size());
            return;
        }
        line(begin, end);
        if (unit(end) == '\r' && end + 3 < text.size() && unit(end + 2) == '\n') {
            end += 2;
        }
        begin = end + 2;
    }
}

std::string_view TrimLeadingSpaces(std::string_view utf8) {
    // Loops because the kinds can be mixed, such as a byte-order mark, a tab and then full-width
    // spaces.
    for (;;) {
        if (!utf8.empty() && (utf8[0] == ' ' || utf8[0] == '\t')) {
            utf8.remove_prefix(1);
        } else if (utf8.substr(0, 3) == FullWidthSpace || utf8.substr(0, 3) == ByteOrderMark) {
            utf8.remove_prefix(3);
        } else {
            return utf8;
        }
    }
}

std::string_view TrimSpaces(std::string_view utf8) {
    utf8 = TrimLeadingSpaces(utf8);
    // The size is tested before the three-byte comparison because size() - 3 would wrap round on a
    // shorter view and substr would throw.
    for (;;) {
        if (!utf8.empty() && (utf8.back() == ' ' || utf8.back() == '\t')) {
            utf8.remove_suffix(1);
        } else if (utf8.size() >= 3 && (utf8.substr(utf8.size() - 3) == FullWidthSpace ||
                                        utf8.substr(utf8.size() - 3) == ByteOrderMark)) {
            utf8.remove_suffix(3);
        } else {
            return utf8;
        }
    }
}

void AppendXmlText(std::string& out, std::string_view utf8) {
    // Bytes that need no change are copied in runs. For "a&b" the ampersand flushes the "a", adds
    // its escape and sets kept to 2, and the last flush adds the "b". Line ends are control
    // characters here and are dropped, so several lines passed at once would run together.
    std::size_t kept = 0;  // start of the bytes not yet appended
    auto flush = [&](std::size_t at) { out.append(utf8.data() + kept, at - kept); };
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const char* escape = nullptr;
        std::size_t skip = 0;  // bytes of a dropped character
        if (c < 0x20) {
            skip = c == '\t' ? 0 : 1;
        } else if (c == '&') {
            escape = "&amp;";
        } else if (c == '<') {
            escape = "&lt;";
        } else if (c == '>') {
            escape = "&gt;";
        } else if (c == '"') {
            escape = "&quot;";
        } else if (c == 0x7F) {
            skip = 1;
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            skip = 2;  // U+0080..U+009F
        } else if (c == 0xEF && i + 2 < utf8.size() && utf8[i + 1] == '\xBF' &&
                   (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
            skip = 3;  // U+FFFE, U+FFFF
        }
        if (escape != nullptr || skip != 0) {
            flush(i);
            if (escape != nullptr) {
                out.append(escape);
                kept = i + 1;
            } else {
                kept = i + skip;
                // The loop's own ++i adds the last step, so the next byte looked at is the one at
                // kept.
                i += skip - 1;
            }
        }
    }
    flush(utf8.size());
}

std::size_t XmlTextLength(std::string_view utf8) {
    // Takes the branches of AppendXmlText without building a string: "a&b" gives 1 + 5 + 1 = 7.
    // The bytes of longer characters fall to the last branch and count one each.
    std::size_t length = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c < 0x7F) {
            length += c == '&' ? 5 : c == '<' || c == '>' ? 4 : c == '"' ? 6 : 1;
        } else if (c == '\t') {
            ++length;
        } else if (c < 0x80) {
            // a control byte or DEL: dropped
        } else if (c == 0xC2 && i + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
            ++i;
        } else if (c == 0xEF && i + 2 < utf8.size() && utf8[i + 1] == '\xBF' &&
                   (utf8[i + 2] == '\xBE' || utf8[i + 2] == '\xBF')) {
            i += 2;
        } else {
            ++length;
        }
    }
    return length;
}

std::string XmlText(std::string_view utf8) {
    std::string out;
    AppendXmlText(out, utf8);
    return out;
}

std::string ValidUtf8(std::string_view bytes) {
    return platform::TextCodec::Of(platform::Encoding::Utf8).ToUtf8(bytes);
}

std::optional<BookNames> NamesFromFileName(const FsPath& path) {
    const std::string stem = StemOf(path);
    const std::string_view name = stem;
    constexpr std::string_view label = "作者";
    // The last "作者" that a colon follows: what stands before it is the title.
    for (std::size_t at = name.rfind(label); at != std::string_view::npos && at > 0;
         at = name.rfind(label, at - 1)) {
        // The loop condition at > 0 keeps at - 1 from wrapping round and means that before is not
        // empty, so back() may be called on it.
        std::optional<std::string_view> author = AfterLabel(name.substr(at), label);
        const std::string_view before = name.substr(0, at);
        const std::string_view title = TrimSpaces(before);
        const bool marked = WithoutBookMarks(title).size() != title.size();
        const bool spaced =
            before.back() == ' ' || before.back() == '\t' ||
            (before.size() >= 3 && before.substr(before.size() - 3) == FullWidthSpace);
        // The title must be set off from the label by 《》 or a space, since 作者 may be a word of the
        // title: "书名 作者：某某" gives 书名 and 某某, while "书名作者：某某" gives nothing.
        if (author && !author->empty() && !title.empty() && (marked || spaced)) {
            return BookNames{std::string(WithoutBookMarks(title)), std::string(*author)};
        }
    }
    return std::nullopt;
}

std::string TitleFromFileName(const FsPath& path) {
    const std::string stem = StemOf(path);
    std::string_view title = TrimSpaces(stem);
    // Text after the closing mark is dropped here, unlike in WithoutBookMarks: "《书名》全本" gives 书名.
    // The opening mark is 3 bytes long, so close > 3 means that something stands between the
    // marks.
    if (title.substr(0, 3) == "《") {
        if (std::size_t close = title.find("》"); close != std::string_view::npos && close > 3) {
            return std::string(title.substr(3, close - 3));
        }
    }
    return std::string(title);
}

bool ReadNameLine(std::string_view utf8Line, BookNames& names) {
    std::optional<std::string_view> title = AfterLabel(utf8Line, "书名");
    if (!title) {
        title = AfterLabel(utf8Line, "書名");
    }
    if (title) {
        // The first value found wins. A repeated label still returns true, and one without a value
        // leaves the field open for a later line.
        if (names.title.empty()) {
            names.title = std::string(TrimSpaces(WithoutBookMarks(*title)));
        }
        return true;
    }
    if (std::optional<std::string_view> author = AfterLabel(utf8Line, "作者")) {
        if (names.author.empty()) {
            names.author = std::string(*author);
        }
        return true;
    }
    return false;
}

void ScriptCount::Add(std::string_view utf8) {
    static const std::vector<char32_t> simplified = SortedCodes(SimplifiedOnly);
    static const std::vector<char32_t> traditional = SortedCodes(TraditionalOnly);
    for (std::size_t i = 0, n = 0; i < utf8.size(); i += n) {
        // The listed characters take three bytes in UTF-8, with a lead byte of at least 0xE0.
        // Lower bytes are ASCII, leads of two-byte characters or continuation bytes, and are
        // stepped over one by one without decoding.
        if (static_cast<unsigned char>(utf8[i]) < 0xE0) {
            n = 1;
            continue;
        }
        const char32_t code = CodeAt(utf8, i, n);
        if (std::binary_search(simplified.begin(), simplified.end(), code)) {
            ++simplified_;
        } else if (std::binary_search(traditional.begin(), traditional.end(), code)) {
            ++traditional_;
        }
    }
}

// Digit runs are not turned into numbers, so a long one cannot overflow: without leading zeros the
// longer run is the larger, and runs of one length compare as text. "v9" comes before "v12"
// because one digit is fewer than two.
bool NaturalLess(std::string_view a, std::string_view b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i;
            std::size_t ej = j;
            while (ei < a.size() && digit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && digit(b[ej])) {
                ++ej;
            }
            std::string_view na = a.substr(i, ei - i);
            std::string_view nb = b.substr(j, ej - j);
            // One zero is kept, so "000" equals "0". "07" and "7" are equal as well, and the
            // comparison goes on behind them.
            while (na.size() > 1 && na[0] == '0') {
                na.remove_prefix(1);
            }
            while (nb.size() > 1 && nb[0] == '0') {
                nb.remove_prefix(1);
            }
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) {
                // Compared unsigned, so the bytes of non-ASCII characters sort after ASCII even
                // where char is signed.
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            }
            ++i;
            ++j;
        }
    }
    // At least one side is used up here. The one with nothing left comes first, and two equal ends
    // give false, as a strict ordering must.
    return a.size() - i < b.size() - j;
}

}  // namespace txt::book
