#pragma once

// No write on a guess: the tools that write text they decoded (replace, add text, convert)
// write a file only with a reading of its encoding that the program is sure of. A file the
// user chose no encoding for, whose detection finds other readings as plausible, is asked
// about (the dialogs) or left unchanged and named (the command line). Here: which files
// those are, their candidate readings, and a line of each file shown in each candidate, so
// that the user can tell them apart.

#include <optional>
#include <string>
#include <vector>

#include "core/encodings/EncodingDetection.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// A file detection is not sure of: the readings it finds plausible, likeliest first
/// (detection's own answer first).
struct UnsureReading {
    FsPath file;
    std::vector<platform::Encoding> candidates;
};

/// The encoding the user picked for an unsure file.
struct PickedReading {
    FsPath file;
    platform::Encoding encoding = platform::Encoding::Gbk;
};

/// What a tool reads `file` in and how sure that is: the chosen encoding (sure), a pipe or
/// a device read as GBK (sure), or detection's answer (ResolveEncoding's encoding, read
/// once). Raises what detection raises for a file it cannot read.
Detection ReadingOf(const FsPath& file, platform::EncodingChoice choice);

/// The unsure reading of `detection` for `file`, or nothing when it is sure.
std::optional<UnsureReading> UnsureOf(const FsPath& file, const Detection& detection);

/// The unsure reading of `file` under `choice`: nothing when an encoding is chosen, when
/// detection is sure, or when the file is missing or cannot be read (the tool reports it,
/// or passes it over, as it always did).
std::optional<UnsureReading> UnsureReadingOf(const FsPath& file, platform::EncodingChoice choice);

/// The candidates' labels joined for a message: "GBK、Big5".
std::string CandidateLabels(const UnsureReading& reading);

/// The first line of the file's first bytes (DetectionPrefixSize) that holds a character
/// beyond ASCII, read in `encoding` (UTF-8, what does not decode shown as U+FFFD), without
/// the spaces and control characters at its ends and cut after SampleLineLength characters
/// ("…" then ends it); empty when there is no such line or the file cannot be read.
std::string SampleLine(const FsPath& file, platform::Encoding encoding);
inline constexpr std::size_t SampleLineLength = 40;

/// For tests: detection is not sure of `file` while the guard lives, and names
/// `candidates` (its answer first), as the detector does for a short text that reads as
/// Chinese in two encodings (a doubled separator in a path counts as one, as the batch
/// lists name their files). Install it before the tool runs; guards nest.
class ScopedUnsureDetection {
public:
    ScopedUnsureDetection(FsPath file, std::vector<platform::Encoding> candidates);
    ~ScopedUnsureDetection();
    ScopedUnsureDetection(const ScopedUnsureDetection&) = delete;
    ScopedUnsureDetection& operator=(const ScopedUnsureDetection&) = delete;

private:
    UnsureReading reading_;
    const ScopedUnsureDetection* previous_;

    friend Detection ReadingOf(const FsPath& file, platform::EncodingChoice choice);
};

}  // namespace txt
