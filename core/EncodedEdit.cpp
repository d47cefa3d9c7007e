/*
 * Edits text files in their own encoding, either replacing text without regard to case or adding
 * lines at both ends. Files read as GBK are handed to TBatchEdit; the others are read whole under
 * a held handle, split into mark and text, brought to CR LF lines, edited in memory and written
 * through a replacement file. Text the encoding cannot hold comes back as an EditRefusal before
 * anything is written, while other failures are thrown. The batch functions gather the refusals.
 */
#include "core/EncodedEdit.h"

#include <string.h>

#include <string_view>
#include <utility>

#include "core/LineList.h"
#include "core/TextEncodings.h"
#include "core/UBatchEdit.h"
#include "core/UBatchList.h"
#include "core/UBatchRequest.h"
#include "platform/CodePage.h"
#include "platform/FileServices.h"
#include "platform/TextCodec.h"

namespace txt {

namespace {

using platform::Encoding;
using platform::TextCodec;

constexpr std::string_view LineEnd = "\r\n";

// The UTF-16 units that some character's upper case is (an upper-case letter such as "A"
// is matched by "a"): found once by upper-casing every unit.
const std::vector<bool>& CaseImages() {
    static const std::vector<bool> images = [] {
        // All units in UTF-16LE, low byte first: 0x0041 is stored as 0x41 0x00 at offsets 130 and
        // 131. Results are read back by offset, so this relies on upper-casing leaving each unit
        // in its place.
        std::string units(2 * 65536, '\0');
        for (std::size_t u = 0; u < 65536; ++u) {
            units[2 * u] = static_cast<char>(u & 0xFF);
            units[2 * u + 1] = static_cast<char>(u >> 8);
        }
        const std::string upper = TextCodec::Of(Encoding::Utf16LE).ToUpper(units);
        std::vector<bool> table(65536, false);
        for (std::size_t u = 0; u < 65536; ++u) {
            auto image =
                static_cast<std::size_t>(static_cast<unsigned char>(upper[2 * u]) |
                                         static_cast<unsigned char>(upper[2 * u + 1]) << 8);
            // Both sides of a pair are marked: 0x61 ("a") has the image 0x41 ("A"), so both
            // entries become true. An upper-case unit maps to itself and is marked only through
            // its partner.
            if (image != u) {
                table[u] = table[image] = true;
            }
        }
        return table;
    }();
    return images;
}

// True when no character of `text` has a case: its occurrences are its bytes as they are.
bool Caseless(std::string_view text, const TextCodec& codec) {
    const std::vector<bool>& cased = CaseImages();
    for (char16_t unit : codec.ToUtf16(text)) {
        if (cased[unit]) {
            return false;
        }
    }
    return codec.ToUpper(text) == text;
}

// `text` with every occurrence of `source` (in the codec's encoding) replaced by `target`,
// found in upper-case copies from the left, only at character boundaries, never in the
// inserted text.
std::string ReplaceAll(std::string_view text, std::string_view source, std::string_view target,
                       const TextCodec& codec) {
    std::string result;
    // An empty needle would match at `from` forever without advancing, so it is turned away before
    // the loop.
    if (source.empty() || text.size() < source.size()) {
        return std::string(text);
    }
    result.reserve(text.size());
    std::string upperText;
    std::string_view haystack = text;
    std::string needle(source);
    // Offsets found in the upper-case copy are applied to `text` itself, so both must have the
    // same byte layout. A source without case is searched in the original bytes, which spares the
    // copy.
    if (!Caseless(source, codec)) {
        upperText = codec.ToUpper(text);
        haystack = upperText;
        needle = codec.ToUpper(source);
    }
    // UTF-8 needs no boundary walk: a whole character's bytes begin only at its start.
    const bool walk = codec.Page() != nullptr;
    std::size_t known = 0;  // a character boundary
    // Walks `known` forward by whole characters and never back, so positions must be asked in
    // rising order. With a two-byte character at 0, asking for 1 moves `known` to 2 and answers
    // false; asking for 2 then answers true.
    auto boundary = [&](std::size_t position) {
        if (!walk) {
            return true;
        }
        if (position < known) {
            return false;
        }
        while (known < position) {
            known += codec.CharLength(text, known);
        }
        return known == position;
    };
    std::size_t scan = 0;
    std::size_t from = 0;
    while (from + needle.size() <= haystack.size()) {
        const void* hit =
            memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
        if (hit == nullptr) {
            break;
        }
        auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data());
        if (!boundary(at)) {
            // One byte on, not a needle's length: a real occurrence may overlap the rejected one.
            from = at + 1;
            continue;
        }
        result.append(text.substr(scan, at - scan));
        result.append(target);
        // The source is whole characters, so its end is a boundary and `known` may jump there
        // without walking. Replacing "ab" by "q" in "xaby": the hit at 1 appends "x" and "q",
        // `scan` becomes 3, and the tail "y" follows after the loop.
        scan = at + needle.size();
        from = scan;
        known = scan;
    }
    result.append(text.substr(scan));
    return result;
}

// A file read whole, held open (others may read it, not write it) until its rewrite is
// done.
struct HeldFile {
    platform::File held;
    std::string bytes;
};

HeldFile ReadHeld(const FsPath& path) {
    HeldFile file;
    file.held = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!file.held) {
        RaiseCannotOpen(path, file.held.Error());
    }
    std::int64_t size = file.held.Size();
    if (size < 0) {
        RaiseIoError(file.held.Error());
    }
    file.bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    while (got < file.bytes.size()) {
        std::int64_t read = file.held.ReadAt(file.bytes.data() + got, file.bytes.size() - got,
                                             static_cast<std::int64_t>(got));
        if (read < 0) {
            RaiseIoError(file.held.Error());
        }
        // The file ended before its reported size; the resize below drops the unfilled bytes.
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    file.bytes.resize(got);
    return file;
}

// How one file is worked on: its text after the mark in an encoding whose line ends are
// single bytes (UTF-16 is worked on as UTF-8), and the way back to the file's bytes.
struct Working {
    Encoding fileEncoding;
    std::string mark;
    std::string text;                                 // after the mark, in the working encoding
    TextCodec codec = TextCodec::Of(Encoding::Utf8);  // of the working encoding

    // Puts the saved mark in front unchanged, then the text in the file's encoding: for UTF-16LE a
    // worked "A" (0x41) leaves as 0x41 0x00.
    std::string Back(std::string_view worked) const {
        std::string out = mark;
        if (codec.GetEncoding() != fileEncoding) {
            std::size_t replaced = 0;
            out += TextCodec::Of(fileEncoding).FromUtf16(codec.ToUtf16(worked), replaced);
        } else {
            out.append(worked);
        }
        return out;
    }
};

Working Prepare(const FsPath& path, Encoding encoding, std::string bytes) {
    RequireDecodable(path, bytes, encoding);
    Working working{encoding, {}, {}, TextCodec::Of(encoding)};
    const std::size_t mark = MarkLengthOf(bytes, encoding);
    working.mark = bytes.substr(0, mark);
    // The line list works on single bytes and stops at a zero byte. "A" in UTF-16LE is 0x41 0x00,
    // so the list would end the text after its first byte; in UTF-8 only a real NUL gives a zero
    // byte.
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
        working.codec = TextCodec::Of(Encoding::Utf8);
        working.text = TextCodec::Of(encoding).ToUtf8(std::string_view(bytes).substr(mark));
    } else {
        bytes.erase(0, mark);
        working.text = std::move(bytes);
    }
    return working;
}

// The working text as the line list reads it: every line followed by CR LF.
std::string JoinedLines(const FsPath& path, std::string text) {
    // "a\nb" becomes "a\r\nb\r\n", and an empty text stays empty. A NUL is refused because the
    // list drops it and everything after it.
    LineList lines;
    lines.SetText(std::move(text));
    if (lines.EndedAtNul()) {
        TBatchEdit::RaiseHoldsNul(path);
    }
    return std::string(lines.TextView());
}

// `raise` must throw, since the code goes on to write if it returns. The new bytes take the file's
// place only at Commit(), so a failed write leaves the old content.
template <typename Raise>
void Rewrite(const FsPath& path, std::string_view bytes, Raise&& raise) {
    platform::ReplacementFile replacement = platform::ReplacementFile::Begin(path);
    if (!replacement.IsOpen()) {
        raise(replacement.Error());
    }
    if (!replacement.Content().WriteAll(bytes.data(), bytes.size())) {
        RaiseWriteError();
    }
    if (!replacement.Commit()) {
        RaiseIoError(replacement.Error());
    }
}

}  // namespace

std::string CannotHoldMessage(const FsPath& path, Encoding encoding, const char* what) {
    return "文件 \"" + path.Bytes() + "\" 的编码(" +
           std::string(platform::EncodingLabel(encoding)) + ")不能表示" + what + "，未作修改";
}

// Returns nothing on success. The file is rewritten even without an occurrence, so a lone CR or LF
// still becomes CR LF and a last line without a break gains one.
std::optional<EditRefusal> ReplaceInFileIn(const FsPath& path, Encoding encoding,
                                           const Utf8Text& source, const Utf8Text& target) {
    if (ReadsAsGbk(encoding)) {
        const platform::CodePage& page = platform::CodePage::Ansi();
        std::optional<CodePageText> gbkSource = page.FromUtf8Exact(source);
        if (!gbkSource) {
            return EditRefusal{CannotHoldMessage(path, Encoding::Gbk, "原字符")};
        }
        std::optional<CodePageText> gbkTarget = page.FromUtf8Exact(target);
        if (!gbkTarget) {
            return EditRefusal{CannotHoldMessage(path, Encoding::Gbk, "替换为的字符")};
        }
        TBatchEdit::ReplaceInFile(path, *gbkSource, *gbkTarget);
        return std::nullopt;
    }
    // A NUL would cut the text off if a line list read it again. The GBK branch leaves this check
    // to TBatchEdit.
    if (target.View().find('\0') != std::string_view::npos) {
        throw TxtError(BatchMessages::TargetHoldsNul);
    }
    HeldFile file = ReadHeld(path);
    // The bytes are moved out, but `file` must live to the end of the function because its handle
    // keeps other writers out during the rewrite.
    Working working = Prepare(path, encoding, std::move(file.bytes));
    std::optional<std::string> needle = working.codec.FromUtf8Exact(source.View());
    if (!needle) {
        return EditRefusal{CannotHoldMessage(path, encoding, "原字符")};
    }
    std::optional<std::string> replacement = working.codec.FromUtf8Exact(target.View());
    if (!replacement) {
        return EditRefusal{CannotHoldMessage(path, encoding, "替换为的字符")};
    }
    std::string text = JoinedLines(path, std::move(working.text));
    text = ReplaceAll(text, *needle, *replacement, working.codec);
    // Such an edit can leave lines that do not end in CR LF: removing "\r\n" from "a\r\nb\r\n"
    // gives "ab", which is rejoined as "ab\r\n".
    if (needle->find_first_of("\r\n") != std::string::npos ||
        replacement->find_first_of("\r\n") != std::string::npos) {
        text = JoinedLines(path, std::move(text));  // as saving through a line list would
    }
    Rewrite(path, working.Back(text), [&](int error) { RaiseCannotCreate(path, error); });
    return std::nullopt;
}

// Leading lines each get a break, trailing lines only between them, so the file ends with the last
// one as given.
std::optional<EditRefusal> AddTextToFileIn(const FsPath& path, Encoding encoding,
                                           const std::vector<Utf8Text>& leading,
                                           const std::vector<Utf8Text>& trailing) {
    auto inEncoding = [](const std::vector<Utf8Text>& lines,
                         const TextCodec& codec) -> std::optional<std::vector<std::string>> {
        std::vector<std::string> converted;
        for (const Utf8Text& line : lines) {
            std::optional<std::string> bytes = codec.FromUtf8Exact(line.View());
            if (!bytes) {
                return std::nullopt;
            }
            converted.push_back(std::move(*bytes));
        }
        return converted;
    };
    if (ReadsAsGbk(encoding)) {
        const platform::CodePage& page = platform::CodePage::Ansi();
        // Index 0 is the start of the file and 1 its end in all three arrays. Every line is
        // converted before TBatchEdit opens the file, so a refusal leaves it untouched.
        std::vector<CodePageText> lines[2];
        const std::vector<Utf8Text>* typed[2] = {&leading, &trailing};
        const char* what[2] = {"文件开头字符", "文件结尾字符"};
        for (int k = 0; k < 2; ++k) {
            for (const Utf8Text& line : *typed[k]) {
                std::optional<CodePageText> bytes = page.FromUtf8Exact(line);
                if (!bytes) {
                    return EditRefusal{CannotHoldMessage(path, Encoding::Gbk, what[k])};
                }
                lines[k].push_back(std::move(*bytes));
            }
        }
        TBatchEdit::AddTextToFile(path, lines[0], lines[1]);
        return std::nullopt;
    }
    HeldFile file = ReadHeld(path);
    Working working = Prepare(path, encoding, std::move(file.bytes));
    std::optional<std::vector<std::string>> head = inEncoding(leading, working.codec);
    if (!head) {
        return EditRefusal{CannotHoldMessage(path, encoding, "文件开头字符")};
    }
    std::optional<std::vector<std::string>> tail = inEncoding(trailing, working.codec);
    if (!tail) {
        return EditRefusal{CannotHoldMessage(path, encoding, "文件结尾字符")};
    }
    std::string body = JoinedLines(path, std::move(working.text));
    std::string text;
    for (const std::string& line : *head) {
        text += line;
        text += LineEnd;
    }
    text += body;
    // A body that is not empty already ends in CR LF, so the first trailing line needs no break
    // before it: leading "h", body "a\r\n" and trailing "x", "y" give "h\r\na\r\nx\r\ny".
    for (std::size_t i = 0; i < tail->size(); ++i) {
        if (i > 0) {
            text += LineEnd;
        }
        text += (*tail)[i];
    }
    Rewrite(path, working.Back(text), [](int error) { RaiseIoError(error); });
    return std::nullopt;
}

std::vector<EditRefusal> ReplaceInFiles(const std::vector<FsPath>& files,
                                        platform::EncodingChoice choice, const Utf8Text& source,
                                        const Utf8Text& target) {
    std::vector<EditRefusal> refusals;
    // A refusal is noted and the lambda returns normally; an exception passes on to WalkBatch.
    WalkBatch(files, [&](const FsPath& path) {
        if (std::optional<EditRefusal> refusal =
                ReplaceInFileIn(path, ResolveEncoding(path, choice), source, target)) {
            refusals.push_back(std::move(*refusal));
        }
    });
    return refusals;
}

std::vector<EditRefusal> AddTextToFiles(const std::vector<FsPath>& files,
                                        platform::EncodingChoice choice,
                                        const std::vector<Utf8Text>& leading,
                                        const std::vector<Utf8Text>& trailing) {
    std::vector<EditRefusal> refusals;
    WalkBatch(files, [&](const FsPath& path) {
        if (std::optional<EditRefusal> refusal =
                AddTextToFileIn(path, ResolveEncoding(path, choice), leading, trailing)) {
            refusals.push_back(std::move(*refusal));
        }
    });
    return refusals;
}

}  // namespace txt
