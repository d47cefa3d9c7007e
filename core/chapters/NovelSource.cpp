/*
 * Opens a novel, maps it whole and settles its encoding, then answers whether its bytes can be
 * read in a given encoding. TryOpen gathers the file, the mapping, the encoding and the identity,
 * and stores a failure instead of raising it; Require turns that stored failure into an exception,
 * and Open is the two in a row. The decoding check walks the mapped text once and keeps its result
 * by line, which RequireReadable then weighs. Process-wide atomic counters record how often the
 * costly passes run.
 */
#include "core/chapters/NovelSource.h"

#include <algorithm>
#include <atomic>

#include "core/common/Errors.h"
#include "core/encodings/EncodingDetection.h"
#include "core/encodings/TextEncodings.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

// These start at zero and nothing here resets them, so the work of one job is the difference
// between two readings.
std::atomic<std::uint64_t> headingScans{0};
std::atomic<std::uint64_t> decodingChecks{0};
std::atomic<std::uint64_t> headingProbes{0};
std::atomic<std::uint64_t> countingPasses{0};

// Whether the character `c` at `position` of `text` decodes in `codec`'s encoding: a
// surrogate of UTF-16 stands alone, and U+FFFD is a character only where the text holds
// its own bytes.
bool Decodes(std::string_view text, std::size_t position, const platform::TextChar& c,
             const std::optional<std::string>& replacement) {
    if (c.code >= 0xD800 && c.code <= 0xDFFF) {
        return false;
    }
    // When the encoding has no bytes for U+FFFD, `replacement` is empty and each U+FFFD counts as
    // undecodable.
    return c.code != 0xFFFD || (replacement && text.substr(position, c.length) == *replacement);
}

}  // namespace

// The search relies on `lines` being in order and not overlapping. An empty range counts as one
// byte: with lines [10, 20) and [30, 40), Meets(20, 30) is false, while Meets(35, 35) is true
// because 30 < 36.
bool UndecodableBytes::Meets(std::size_t start, std::size_t end) const {
    // The first line that ends after `start`, if it begins before `end`.
    auto line = std::upper_bound(lines.begin(), lines.end(), start,
                                 [](std::size_t at, const auto& l) { return at < l.second; });
    return line != lines.end() && line->first < std::max(end, start + 1);
}

UndecodableBytes FindUndecodableBytes(std::string_view text, platform::Encoding encoding) {
    UndecodableBytes found;
    // A text without bad bytes returns here with `decoded` still 0, so that count means something
    // only when Any() holds.
    if (ReadsAsGbk(encoding) || !txt::FirstUndecodable(text, encoding)) {
        return found;
    }
    const platform::TextCodec codec = platform::TextCodec::Of(encoding);
    const std::optional<std::string> replacement = codec.FromUtf16Exact(u"\uFFFD");
    const bool bytewise = codec.UnitSize() == 1;
    std::size_t lineStart = 0;
    bool open = false;  // the line going on is the last of found.lines
    for (std::size_t i = 0; i < text.size();) {
        if (bytewise && static_cast<unsigned char>(text[i]) < 0x80) {
            const char b = text[i++];
            // In CR LF the CR closes the line and the LF then only moves `lineStart` on, so
            // neither byte belongs to a recorded line.
            if (b >= 0x0A && b <= 0x0D) {
                if (open) {
                    found.lines.back().second = i - 1;
                    open = false;
                }
                lineStart = i;
            }
            continue;
        }
        const platform::TextChar c = codec.CharAt(text, i);
        const std::size_t at = i;
        // At least one byte is taken, so a character of length 0 cannot stall the loop.
        i += std::max<std::size_t>(1, c.length);
        if (!Decodes(text, at, c, replacement)) {
            // Any() looks at `lines`, so `first` has to be set before the line is added below.
            if (!found.Any()) {
                found.first = at;
            }
            ++found.bad;
            if (!open) {
                // The end is provisional: the next line end pulls it back, and a last line without
                // one keeps the end of the text.
                found.lines.emplace_back(lineStart, text.size());
                open = true;
            }
        } else if (CharReader::EndsLine(c.code)) {
            if (open) {
                found.lines.back().second = at;
                open = false;
            }
            lineStart = i;
        } else if (c.code >= 0x80) {
            ++found.decoded;
        }
    }
    return found;
}

NovelSource NovelSource::TryOpen(const FsPath& path, platform::EncodingChoice choice) {
    NovelSource source;
    source.path_ = path;
    source.file_ = platform::File::Open(path, platform::Access::Read, platform::Share::None);
    if (source.file_) {
        source.mapping_ = platform::FileMapping::Map(source.file_);
        source.mappingFailed_ = !source.mapping_.Valid();
        source.error_ = source.mappingFailed_ ? source.mapping_.Error() : 0;
    } else {
        source.error_ = source.file_.Error();
    }
    // A fixed choice skips detection and leaves `confidence_` at its initial 1.
    if (choice.fixed) {
        source.encoding_ = *choice.fixed;
    } else if (source.IsRead()) {
        const Detection detection = DetectTextEncoding(source.Text());
        source.encoding_ = detection.encoding;
        source.confidence_ = detection.confidence;
        source.reading_ = detection;
    } else {
        source.reading_ = ResolveDetection(path, choice);
        source.encoding_ = source.reading_.encoding;
    }
    if (source.IsRead()) {
        source.identity_ = platform::IdentityOf(source.file_);
    }
    return source;
}

NovelSource NovelSource::Open(const FsPath& path, platform::EncodingChoice choice) {
    NovelSource source = TryOpen(path, choice);
    source.Require();
    return source;
}

void NovelSource::Require() const {
    if (IsRead()) {
        return;
    }
    // Both failures share `error_`; this flag tells a file that opened but did not map from one
    // that did not open.
    if (mappingFailed_) {
        RaiseIoError(path_, error_);
    }
    RaiseCannotOpen(path_, error_);
}

std::size_t NovelSource::MarkLength(platform::Encoding encoding) const {
    return MarkLengthOf(Text(), encoding);
}

const UndecodableBytes& NovelSource::Undecodable(platform::Encoding encoding) const {
    static const UndecodableBytes none;
    if (ReadsAsGbk(encoding)) {
        return none;  // every byte decodes
    }
    // Only the last encoding asked for is kept. Asking for another overwrites the result in place,
    // so a reference returned earlier then shows the new encoding's bytes.
    if (checked_ != encoding) {
        ++decodingChecks;
        undecodable_ = FindUndecodableBytes(Text(), encoding);
        checked_ = encoding;
    }
    return undecodable_;
}

void NovelSource::RequireReadable(platform::Encoding encoding) const {
    if (ReadsAsGbk(encoding)) {
        return;  // every byte decodes
    }
    const UndecodableBytes& bad = Undecodable(encoding);
    // With 3 bad sequences, 11 decoded characters raise (12 > 11) and 12 pass.
    if (bad.Mostly()) {
        throw TxtError(UndecodableMessage(path_, encoding, bad.first));
    }
}

bool NovelSource::Intact() {
    // A file that has grown still passes, since the mapped bytes are all there.
    return mapping_.Intact() && file_.Size() >= static_cast<std::int64_t>(Text().size());
}

void NovelSource::CheckIntact() {
    if (!Intact()) {
        RaiseChangedWhileRead(path_);
    }
}

namespace detail {

std::uint64_t HeadingScansMade() {
    return headingScans.load(std::memory_order_relaxed);
}

std::uint64_t DecodingChecksMade() {
    return decodingChecks.load(std::memory_order_relaxed);
}

void CountHeadingScan() {
    // Relaxed order is enough: the addition is still atomic, and no other data is published
    // through the counter.
    headingScans.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t HeadingProbesMade() {
    return headingProbes.load(std::memory_order_relaxed);
}

void CountHeadingProbe() {
    headingProbes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t CountingPassesMade() {
    return countingPasses.load(std::memory_order_relaxed);
}

void CountCountingPass() {
    countingPasses.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace txt
