/*
 * Settles which encoding a file is read in and, when detection leaves doubt, gathers what a user
 * needs to choose. UnsureReadingOf gets a detection from ReadingOf, and UnsureOf turns an unsure
 * one into a candidate list. CandidateLabels and SampleLine give the text that shows those
 * candidates. ReadingOf looks through the installed guards before it runs real detection; a fixed
 * choice bypasses them.
 */
#include "core/convert/UnsureReading.h"

#include <utility>

#include "core/common/Errors.h"
#include "core/common/Trim.h"
#include "core/encodings/TextEncodings.h"
#include "platform/files/FileServices.h"
#include "platform/files/Paths.h"
#include "platform/text/TextCodec.h"

namespace txt {

namespace {

using platform::Encoding;

// Head of the list of living guards, innermost first, linked through previous_. It is a plain
// pointer with no lock, so no guard may come or go while another thread is in ReadingOf.
const ScopedUnsureDetection* installedUnsure = nullptr;

// The first bytes of the file, as detection reads them; empty when it cannot be read.
std::string PrefixOf(const FsPath& file) {
    platform::File held = platform::File::Open(file, platform::Access::Read, platform::Share::Read);
    if (!held) {
        return {};
    }
    std::string prefix(DetectionPrefixSize, '\0');
    const std::int64_t read = held.Read(prefix.data(), prefix.size());
    prefix.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
    return prefix;
}

bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// `line` (UTF-8) cut after `limit` characters, "…" after the cut.
std::string CutAfter(std::string line, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Counts only bytes that begin a character, so the cut never splits one. With limit 2,
        // "abc" is cut at i = 2 and gives "ab…", while "ab" comes back whole.
        if (!IsContinuation(line[i]) && characters++ == limit) {
            line.resize(i);
            return line + "…";
        }
    }
    return line;
}

}  // namespace

ScopedUnsureDetection::ScopedUnsureDetection(FsPath file, std::vector<Encoding> candidates)
    : reading_{std::move(file), std::move(candidates)}, previous_(installedUnsure) {
    installedUnsure = this;
}

ScopedUnsureDetection::~ScopedUnsureDetection() {
    // Right only if guards die in the reverse order of their making; otherwise the list would
    // point at a dead guard.
    installedUnsure = previous_;
}

Detection ReadingOf(const FsPath& file, platform::EncodingChoice choice) {
    for (const ScopedUnsureDetection* unsure = choice.fixed ? nullptr : installedUnsure;
         unsure != nullptr; unsure = unsure->previous_) {
        const std::vector<Encoding>& candidates = unsure->reading_.candidates;
        // A guard with no candidates is passed over, since front() needs at least one; an outer
        // guard or real detection then answers.
        if (ShownPath(unsure->reading_.file) == ShownPath(file) && !candidates.empty()) {
            return Detection{candidates.front(), 0.5, 0, false,
                             std::vector<Encoding>(candidates.begin() + 1, candidates.end())};
        }
    }
    return ResolveDetection(file, choice);
}

std::optional<UnsureReading> UnsureOf(const FsPath& file, const Detection& detection) {
    if (detection.sure) {
        return std::nullopt;
    }
    UnsureReading reading{file, {detection.encoding}};
    for (Encoding other : detection.others) {
        if (other != detection.encoding) {
            reading.candidates.push_back(other);
        }
    }
    return reading;
}

std::optional<UnsureReading> UnsureReadingOf(const FsPath& file, platform::EncodingChoice choice) {
    if (choice.fixed || !platform::FileExists(file)) {
        return std::nullopt;
    }
    try {
        return UnsureOf(file, ReadingOf(file, choice));
    } catch (const std::exception&) {
        return std::nullopt;  // unreadable: the tool reports it as it always did
    }
}

std::string CandidateLabels(const UnsureReading& reading) {
    std::string labels;
    for (Encoding candidate : reading.candidates) {
        if (!labels.empty()) {
            labels += "、";
        }
        labels += platform::EncodingLabel(candidate);
    }
    return labels;
}

std::string SampleLine(const FsPath& file, Encoding encoding) {
    std::string prefix = PrefixOf(file);
    prefix.erase(0, MarkLengthOf(prefix, encoding));
    const std::string text = platform::TextCodec::Of(encoding).ToUtf8(prefix);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line = std::string_view(text).substr(start, end - start);
        for (char byte : line) {
            if (static_cast<unsigned char>(byte) >= 0x80) {
                return CutAfter(TrimText(line), SampleLineLength);
            }
        }
        // After CR LF the next line starts at the LF and is empty, so it is passed over. At the
        // end of the text, start becomes size + 1 and the loop stops.
        start = end + 1;
    }
    return {};
}

}  // namespace txt
