#include "core/LineList.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/FileServices.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace txt {

namespace {

constexpr std::string_view kBreak = "\r\n";

// Position of the first CR or LF in p[pos, n), or n.
std::size_t NextBreak(const char* p, std::size_t pos, std::size_t n) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (pos + 16 <= n) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos));
        int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
        if (mask != 0) {
            return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
        pos += 16;
    }
#endif
    while (pos < n && p[pos] != '\r' && p[pos] != '\n') {
        ++pos;
    }
    return pos;
}

struct Lines {
    std::string text;
    std::vector<std::size_t> starts;
    bool endedAtNul = false;
};

// Splits `input` into the joined text and the line starts. When `input` is the text of
// `*owned`, its buffer is taken over wherever the joined text needs no rewriting.
Lines Split(std::string_view input, std::string* owned) {
    Lines lines;
    const char* p = input.data();
    std::size_t n = input.size();
    if (const void* nul = n != 0 ? std::memchr(p, '\0', n) : nullptr) {
        n = static_cast<std::size_t>(static_cast<const char*>(nul) - p);
        lines.endedAtNul = true;
    }
    // A text whose lines all end in CR LF is its own joined form: find how far it is so.
    std::size_t pos = 0;
    std::size_t end = 0;
    while (pos < n) {
        end = NextBreak(p, pos, n);
        if (end + 1 >= n || p[end] != '\r' || p[end + 1] != '\n') {
            break;
        }
        lines.starts.push_back(pos);
        pos = end + 2;
    }
    bool lastLineOnly = pos < n && end == n;  // only the last line's break is missing
    if (owned != nullptr && (pos == n || lastLineOnly)) {
        owned->resize(n);
        lines.text = std::move(*owned);
        if (lastLineOnly) {
            lines.starts.push_back(pos);
            lines.text.append(kBreak);
        }
        return lines;
    }
    // Lone CR and LF become CR LF, the last line gets its break.
    lines.text.reserve(n + (n - pos) / 8 + kBreak.size());
    lines.text.assign(p, pos);
    while (pos < n) {
        end = NextBreak(p, pos, n);
        lines.starts.push_back(lines.text.size());
        lines.text.append(p + pos, end - pos).append(kBreak);
        if (end < n && p[end] == '\r') {
            ++end;
        }
        if (end < n && p[end] == '\n') {
            ++end;
        }
        pos = end;
    }
    return lines;
}

}  // namespace

void LineList::SetText(std::string_view text) {
    LineListUpdate update(*this);
    Lines lines = Split(text, nullptr);
    text_ = std::move(lines.text);
    starts_ = std::move(lines.starts);
    endedAtNul_ = lines.endedAtNul;
}

void LineList::SetText(AnsiText&& text) {
    LineListUpdate update(*this);
    Lines lines = Split(text, &text);
    text_ = std::move(lines.text);
    starts_ = std::move(lines.starts);
    endedAtNul_ = lines.endedAtNul;
}

void LineList::LoadFromFile(const std::string& path) {
    using namespace platform;
    File file = File::Open(path, Access::Read, Share::Read);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    std::int64_t size = file.Size();
    if (size < 0) {
        RaiseIoError(file.Error());
    }
    // One read of the whole file; a file that grew meanwhile (or reports no size, as a
    // pipe does) is read on to its end.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            bytes.resize(have + (have < 65536 ? 65536 : have / 2));
        }
        std::int64_t got = file.Read(bytes.data() + have, bytes.size() - have);
        if (got < 0) {
            RaiseIoError(file.Error());
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    file.Close();
    SetText(std::move(bytes));
}

void LineList::SaveToFile(const std::string& path) const {
    SaveBytesToFile(path, text_);
}

void LineList::SaveBytesToFile(const std::string& path, std::string_view bytes) {
    using namespace platform;
    struct stat info;
    bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists || !S_ISREG(info.st_mode)) {
        // A new file is created; a device or a pipe (which cannot be emptied) is written as
        // it is; a folder is refused by the open.
        bool special = exists && !S_ISDIR(info.st_mode);
        File file = File::Open(path, Access::Write, Share::None,
                               special ? Disposition::OpenExisting : Disposition::CreateAlways);
        if (!file) {
            RaiseCannotCreate(path, file.Error());
        }
        if (!file.WriteAll(bytes.data(), bytes.size())) {
            RaiseWriteError();
        }
        if (!file.Close()) {
            RaiseIoError(file.Error());
        }
        return;
    }
    // An existing file: the new content is written beside it and renamed over it, so a
    // failure on the way leaves the old content whole. A symbolic link stays a link: the
    // file it names is replaced.
    std::string target = path;
    if (std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
        resolved) {
        target = resolved.get();
    }
    // Held open for writing without sharing until the end, as a direct write would be: a
    // file that may not be written, or that another handle holds, is refused here.
    File guard = File::Open(target, Access::Write, Share::None);
    if (!guard) {
        RaiseCannotCreate(path, guard.Error());
    }
    ReplacementFile replacement = ReplacementFile::Begin(target);
    if (!replacement.IsOpen()) {
        RaiseCannotCreate(path, replacement.Error());
    }
    if (!replacement.Content().WriteAll(bytes.data(), bytes.size())) {
        RaiseWriteError();
    }
    if (!replacement.Commit()) {
        RaiseIoError(replacement.Error());
    }
}

std::string_view LineList::Line(std::size_t index) const {
    std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : text_.size();
    return std::string_view(text_).substr(starts_[index], end - kBreak.size() - starts_[index]);
}

void LineList::Add(std::string_view line) {
    starts_.push_back(text_.size());
    text_.append(line).append(kBreak);
}

void LineList::Insert(std::size_t index, std::string_view line) {
    if (index >= starts_.size()) {
        Add(line);
        return;
    }
    std::size_t at = starts_[index];
    std::string joined;
    joined.reserve(line.size() + kBreak.size());
    joined.append(line).append(kBreak);
    text_.insert(at, joined);
    for (std::size_t i = index; i < starts_.size(); ++i) {
        starts_[i] += joined.size();
    }
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), at);
}

void LineList::Clear() {
    text_.clear();
    starts_.clear();
    endedAtNul_ = false;
}

void LineList::EndUpdate() {
    if (updateCount_ > 0) {
        --updateCount_;
    }
}

}  // namespace txt
