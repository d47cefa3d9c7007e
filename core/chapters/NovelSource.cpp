#include "core/chapters/NovelSource.h"

#include <atomic>

#include "core/common/Errors.h"
#include "core/encodings/EncodingDetection.h"
#include "core/encodings/TextEncodings.h"

namespace txt {

namespace {

std::atomic<std::uint64_t> headingScans{0};
std::atomic<std::uint64_t> decodingChecks{0};
std::atomic<std::uint64_t> headingProbes{0};
std::atomic<std::uint64_t> countingPasses{0};

}  // namespace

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
    if (choice.fixed) {
        source.encoding_ = *choice.fixed;
    } else if (source.IsRead()) {
        const Detection detection = DetectTextEncoding(source.Text());
        source.encoding_ = detection.encoding;
        source.confidence_ = detection.confidence;
    } else {
        source.encoding_ = ResolveEncoding(path, choice);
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
    if (mappingFailed_) {
        RaiseIoError(path_, error_);
    }
    RaiseCannotOpen(path_, error_);
}

std::size_t NovelSource::MarkLength(platform::Encoding encoding) const {
    return MarkLengthOf(Text(), encoding);
}

std::optional<std::size_t> NovelSource::FirstUndecodable(platform::Encoding encoding) const {
    if (checked_ != encoding) {
        ++decodingChecks;
        undecodable_ = txt::FirstUndecodable(Text(), encoding);
        checked_ = encoding;
    }
    return undecodable_;
}

void NovelSource::RequireDecodable(platform::Encoding encoding) const {
    if (ReadsAsGbk(encoding)) {
        return;  // every byte decodes
    }
    if (std::optional<std::size_t> bad = FirstUndecodable(encoding)) {
        throw TxtError(UndecodableMessage(path_, encoding, *bad));
    }
}

bool NovelSource::Intact() {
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
