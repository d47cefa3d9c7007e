#include "core/batch/UBatchEdit.h"
#include "core/files/HeldSource.h"

#include "core/batch/BatchCounts.h"
#include "core/common/Trim.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/batch/BatchMessages.h"
#include "core/batch/UBatchList.h"
#include "core/batch/UBatchRequest.h"
#include "core/files/LineList.h"
#include "platform/files/FileServices.h"
#include "platform/files/MappingGuard.h"
#include "platform/files/RewriteStore.h"
#include "platform/text/CodePage.h"

namespace txt {

namespace {

using platform::CodePage;
using platform::File;
using platform::ReplacementFile;

constexpr std::string_view LineEnd = "\r\n";

// The new content is gathered in a buffer of this size before it is written.
constexpr std::size_t OutputBufferSize = 256 * 1024;
// Write-back of the new content starts after every slice of this size.
constexpr std::size_t WriteBackSlice = 8 * 1024 * 1024;

bool HoldsBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

/// True when `position` starts a character, counting from `known`, a position known to
/// start one (at most `position`). Only the run of lead bytes just before `position` is
/// looked at: the byte before that run ends a character. Afterwards `known` is `position`
/// or, when that is a second byte, the position after it.
bool StartsCharacter(const unsigned char* text, std::size_t& known, std::size_t position,
                     const CodePage& codePage) {
    std::size_t runStart = position;
    while (runStart > known && codePage.IsLeadByte(text[runStart - 1])) {
        --runStart;
    }
    bool starts = (position - runStart) % 2 == 0;
    known = starts ? position : position + 1;
    return starts;
}

/// Where an occurrence of a needle (itself in upper case) can stand in a text: the bytes
/// that can stand where its first and last bytes stand, those of the characters whose
/// upper case are its first and last characters.
struct NeedleBytes {
    std::vector<bool> first;
    std::vector<bool> last;
    std::string firstList;  // the same, as lists
    std::string lastList;
    bool caseless = true;  // no character of the needle has a case
};

NeedleBytes NeedleBytesOf(std::string_view needle, const CodePage& codePage) {
    NeedleBytes bytes;
    std::vector<std::uint16_t> characters;  // the needle's, as codes
    std::size_t lastStart = 0;
    for (std::size_t i = 0; i < needle.size();) {
        auto b = static_cast<unsigned char>(needle[i]);
        lastStart = i;
        if (!codePage.IsLeadByte(b)) {
            characters.push_back(b);
            ++i;
        } else if (i + 1 < needle.size()) {
            characters.push_back(
                static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(needle[i + 1])));
            i += 2;
        } else {
            characters.clear();  // a lead byte at the end: any byte may stand anywhere
            break;
        }
    }
    if (characters.empty()) {
        bytes.first.assign(256, true);
        bytes.last.assign(256, true);
        bytes.caseless = false;
        return bytes;
    }
    bytes.caseless = std::none_of(characters.begin(), characters.end(),
                                  [&](std::uint16_t c) { return codePage.HasCase(c); });
    bytes.first.assign(256, false);
    bytes.last.assign(256, false);
    const bool lastIsPair = lastStart + 1 < needle.size();
    for (std::uint32_t code = 0; code < 65536; ++code) {
        const bool pair = code > 0xFF;
        if (pair != codePage.IsLeadByte(static_cast<unsigned char>(pair ? code >> 8 : code))) {
            continue;  // no such character
        }
        const std::uint16_t upper = codePage.UpperOf(static_cast<std::uint16_t>(code));
        if (upper == characters.front()) {
            bytes.first[pair ? code >> 8 : code] = true;
        }
        if (upper == characters.back() && pair == lastIsPair) {
            bytes.last[code & 0xFF] = true;
        }
    }
    for (int b = 0; b < 256; ++b) {
        if (bytes.first[b]) {
            bytes.firstList.push_back(static_cast<char>(b));
        }
        if (bytes.last[b]) {
            bytes.lastList.push_back(static_cast<char>(b));
        }
    }
    return bytes;
}

/// The needle bytes of the last needle asked for: a batch looks for one needle in every
/// file. Shared, so that a finder keeps its own even when another thread asks for another
/// needle meanwhile.
std::shared_ptr<const NeedleBytes> CachedNeedleBytes(std::string_view needle,
                                                     const CodePage& codePage) {
    static std::mutex mutex;
    static const CodePage* madeFor = nullptr;
    static std::string madeForNeedle;
    static std::shared_ptr<const NeedleBytes> bytes;
    std::lock_guard lock(mutex);
    if (!bytes || madeFor != &codePage || madeForNeedle != needle) {
        bytes = std::make_shared<const NeedleBytes>(NeedleBytesOf(needle, codePage));
        madeFor = &codePage;
        madeForNeedle = needle;
    }
    return bytes;
}

/// Finds, from left to right, the places where the upper case of a text holds a needle
/// (itself in upper case) at the start of a character, without an upper-case copy of the
/// text: the text is scanned for the needle bytes, and only such places are upper-cased
/// and compared. Where such places are dense and the needle long ("abab..." searched for
/// a long "abab..."), comparing each would cost the needle's length per place: once the
/// comparisons have cost more than a few bytes per byte of text, the rest of the text is
/// searched in one pass over its upper case, character by character, with the needle's
/// prefix table (Knuth-Morris-Pratt), which never looks at a byte twice.
class Finder {
public:
    Finder(std::string_view text, std::string_view needle, const CodePage& codePage)
        : text_(text),
          needle_(needle),
          codePage_(codePage),
          held_(CachedNeedleBytes(needle, codePage)),
          bytes_(*held_) {}

    /// The first place at or after `from`, or npos.
    std::size_t Next(std::size_t from) {
        const std::size_t n = text_.size();
        const std::size_t m = needle_.size();
        if (m == 0 || from > n || n - from < m) {
            return std::string_view::npos;
        }
        if (linear_) {
            return NextInOnePass(from);
        }
        std::size_t i = from;
#if defined(__SSE2__)
        if (bytes_.firstList.size() <= 2 && bytes_.lastList.size() <= 2 &&
            !bytes_.firstList.empty() && !bytes_.lastList.empty()) {
            const char* h = text_.data();
            const __m128i f0 = _mm_set1_epi8(bytes_.firstList.front());
            const __m128i f1 = _mm_set1_epi8(bytes_.firstList.back());
            const __m128i l0 = _mm_set1_epi8(bytes_.lastList.front());
            const __m128i l1 = _mm_set1_epi8(bytes_.lastList.back());
            for (; i + m - 1 + 16 <= n; i += 16) {
                __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
                __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
                __m128i firstHits =
                    _mm_or_si128(_mm_cmpeq_epi8(starts, f0), _mm_cmpeq_epi8(starts, f1));
                __m128i lastHits = _mm_or_si128(_mm_cmpeq_epi8(ends, l0), _mm_cmpeq_epi8(ends, l1));
                auto mask =
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(firstHits, lastHits)));
                while (mask != 0) {
                    std::size_t candidate = i + static_cast<std::size_t>(__builtin_ctz(mask));
                    if (OverBudget(candidate)) {
                        return NextInOnePass(candidate);
                    }
                    if (Accept(candidate)) {
                        return candidate;
                    }
                    mask &= mask - 1;
                }
            }
        }
#endif
        const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
        for (; i + m <= n; ++i) {
            if (bytes_.first[bytes[i]] && bytes_.last[bytes[i + m - 1]]) {
                if (OverBudget(i)) {
                    return NextInOnePass(i);
                }
                if (Accept(i)) {
                    return i;
                }
            }
        }
        return std::string_view::npos;
    }

private:
    // Comparisons may cost this many bytes for every byte of text up to the place compared
    // (and a needle's length besides) before the one-pass search takes over: short
    // needles never reach it, and the whole search stays linear in the text.
    static constexpr std::size_t ComparedPerByte = 8;

    // Counts the comparison at `position`; true when the comparisons have cost too much,
    // and from then on the one-pass search is used.
    bool OverBudget(std::size_t position) {
        compared_ += needle_.size();
        linear_ = compared_ > ComparedPerByte * (position + needle_.size());
        return linear_;
    }

    bool Accept(std::size_t position) {
        const std::size_t m = needle_.size();
        bool same = false;
        if (bytes_.caseless) {
            same = std::memcmp(text_.data() + position, needle_.data(), m) == 0;
        } else {
            // One byte more, so that a character that the window would cut is mapped whole.
            const std::string upper =
                codePage_.ToUpper(text_.substr(position, std::min(m + 1, text_.size() - position)));
            same = upper.compare(0, m, needle_) == 0;
        }
        return same && StartsCharacter(reinterpret_cast<const unsigned char*>(text_.data()), known_,
                                       position, codePage_);
    }

    // The needle's prefix table: for each length k of a matched prefix, the length of the
    // longest proper prefix that is also a suffix of it.
    void MakePrefixTable() {
        const std::size_t m = needle_.size();
        prefix_.assign(m, 0);
        for (std::size_t k = 1, matched = 0; k < m; ++k) {
            while (matched > 0 && needle_[k] != needle_[matched]) {
                matched = prefix_[matched - 1];
            }
            if (needle_[k] == needle_[matched]) {
                ++matched;
            }
            prefix_[k] = matched;
        }
        startsCharacter_.assign(m, false);
    }

    // The first place at or after `from` in one pass over the upper case of the text from
    // there. The upper case of a character is the same wherever the search starts, as long
    // as it starts on a character: that of the text from `known_`.
    std::size_t NextInOnePass(std::size_t from) {
        if (prefix_.empty()) {
            MakePrefixTable();
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
        const std::size_t n = text_.size();
        const std::size_t m = needle_.size();
        // The character that holds `from`: it starts there or one byte before.
        std::size_t position = from;
        {
            std::size_t known = known_;
            if (!StartsCharacter(bytes, known, from, codePage_)) {
                --position;
            }
        }
        known_ = position;
        std::size_t matched = 0;
        unsigned char upper[2];
        while (position < n) {
            std::size_t length = 1;
            const unsigned char b = bytes[position];
            if (codePage_.IsLeadByte(b)) {
                if (position + 1 < n) {
                    const std::uint16_t code =
                        codePage_.UpperOf(static_cast<std::uint16_t>(b << 8 | bytes[position + 1]));
                    upper[0] = static_cast<unsigned char>(code >> 8);
                    upper[1] = static_cast<unsigned char>(code & 0xFF);
                    length = 2;
                } else {
                    // A lead byte that ends the text stands alone.
                    upper[0] = static_cast<unsigned char>(
                        codePage_.ToUpper(text_.substr(position, 1)).front());
                }
            } else {
                upper[0] = static_cast<unsigned char>(codePage_.UpperOf(b));
            }
            for (std::size_t j = 0; j < length; ++j) {
                const std::size_t at = position + j;
                if (at < from) {
                    continue;
                }
                startsCharacter_[at % m] = j == 0;
                const char c = static_cast<char>(upper[j]);
                while (matched > 0 && needle_[matched] != c) {
                    matched = prefix_[matched - 1];
                }
                if (needle_[matched] == c) {
                    ++matched;
                }
                if (matched == m) {
                    const std::size_t start = at + 1 - m;
                    if (startsCharacter_[start % m]) {
                        known_ = start;
                        return start;
                    }
                    matched = prefix_[m - 1];
                }
            }
            position += length;
        }
        return std::string_view::npos;
    }

    std::string_view text_;
    std::string_view needle_;
    const CodePage& codePage_;
    std::shared_ptr<const NeedleBytes> held_;
    const NeedleBytes& bytes_;
    std::size_t known_ = 0;     // a position known to start a character
    std::size_t compared_ = 0;  // bytes compared one place at a time
    bool linear_ = false;
    std::vector<std::size_t> prefix_;
    std::vector<bool> startsCharacter_;  // of the last m bytes passed, by position modulo m
};

/// Hands `emit` the replaced text piece by piece: the stretches of `text` between
/// occurrences, and `target` for each occurrence.
template <typename Emit>
void ForEachReplacedPiece(std::string_view text, std::string_view source, std::string_view target,
                          Emit&& emit) {
    if (source.empty() || text.size() < source.size()) {
        emit(text);
        return;
    }
    const CodePage& codePage = CodePage::Ansi();
    const std::string needle = codePage.ToUpper(source);
    Finder finder(text, needle, codePage);
    const std::size_t n = text.size();
    std::size_t scan = 0;
    while (scan < n) {
        std::size_t found = finder.Next(scan);
        if (found == std::string_view::npos) {
            break;
        }
        emit(text.substr(scan, found - scan));
        emit(target);
        detail::CountReplacement();
        scan = found + source.size();
    }
    if (scan < n) {
        emit(text.substr(scan));
    }
}

enum class WriteFailure {
    StreamWriteError,  ///< "Stream write error", as the line list's save reports it
    IoError,           ///< an input/output error naming its cause
};

[[noreturn]] void RaiseWriteFailure(WriteFailure failure, const FsPath& path, int error) {
    if (failure == WriteFailure::StreamWriteError) {
        RaiseWriteError(path, error);
    }
    RaiseIoError(path, error);
}

/// Buffered writing into the replacement file of `path`.
class Output {
public:
    /// `expected`: about how many bytes the new content has (the old one's size), for the
    /// share of the file that its progress shows.
    Output(File& file, WriteFailure failure, const FsPath& path, const Progress* progress,
           std::int64_t expected)
        : file_(file),
          failure_(failure),
          path_(path),
          progress_(progress),
          expected_(static_cast<std::uint64_t>(std::max<std::int64_t>(expected, 0))) {
        buffer_.reserve(OutputBufferSize);
    }

    void operator()(std::string_view piece) {
        // Every piece goes through the buffer, a large one in buffer-sized slices: writing
        // straight from the mapping of the old file made the kernel's copy into the new
        // file up to three times slower, and unevenly so, than from a small buffer that
        // stays in the processor's cache.
        while (buffer_.size() + piece.size() > OutputBufferSize) {
            std::size_t room = OutputBufferSize - buffer_.size();
            buffer_.append(piece.substr(0, room));
            piece.remove_prefix(room);
            Flush();
        }
        buffer_.append(piece);
    }

    void Flush() {
        if (!buffer_.empty()) {
            Write(buffer_);
            buffer_.clear();
        }
    }

private:
    void Write(std::string_view bytes) {
        CheckCancel(progress_);  // a safe point: the file is as it was until the commit
        while (!bytes.empty()) {
            std::size_t slice = std::min(bytes.size(), WriteBackSlice - (written_ - startedBack_));
            if (!file_.WriteAll(bytes.data(), slice)) {
                if (!platform::MappedBytesIntact(bytes)) {
                    RaiseChangedWhileRead(path_);  // the text is in a mapping of the file
                }
                RaiseWriteFailure(failure_, path_, file_.Error());
            }
            bytes.remove_prefix(slice);
            written_ += slice;
            if (progress_ != nullptr && expected_ != 0) {
                progress_->AdvanceWithinFile(slice, expected_);
            }
            if (written_ - startedBack_ == WriteBackSlice) {
                // Let the disk take what is written while the rest is made: the flush
                // before the rename then waits only for the last slice.
                file_.StartWriteBack(static_cast<std::int64_t>(startedBack_),
                                     static_cast<std::int64_t>(WriteBackSlice));
                startedBack_ = written_;
            }
        }
    }

    File& file_;
    WriteFailure failure_;
    const FsPath& path_;
    const Progress* progress_;
    std::uint64_t expected_;
    std::string buffer_;
    std::size_t written_ = 0;
    std::size_t startedBack_ = 0;
};

/// A file's lines as the line list reads them, and the state of the file when they were
/// read. A file holding a NUL byte is refused: the list keeps only what stands before
/// it, and writing that back would lose the rest.
struct LoadedFile {
    platform::FileIdentity identity;
    LineList lines;
};

LoadedFile Load(const FsPath& path) {
    LoadedFile loaded;
    // Shared with other readers while it is read; its rewrite then holds it alone.
    const HeldSource held = HoldToRead(path);
    loaded.identity = held.identity;
    loaded.lines.LoadFromFile(path);
    if (loaded.lines.EndedAtNul()) {
        TBatchEdit::RaiseHoldsNul(path);
    }
    return loaded;
}

/// Starts the rewrite of `path` (a symbolic link is written through: the file it names is
/// replaced and the link stays a link), holding it without sharing until the end. A file
/// that may not be written, that another handle holds, or that is no longer the file
/// that was read, is refused before anything is written. `raise` reports the refusal.
template <typename Raise>
ReplacementFile BeginRewrite(const FsPath& path, const platform::FileIdentity& identity,
                             Raise&& raise) {
    ReplacementFile replacement = ReplacementFile::Begin(path, platform::Share::None, identity);
    if (!replacement.IsOpen()) {
        if (replacement.Error() == ReplacementFile::ChangedMeanwhile) {
            RaiseChangedMeanwhile(path);
        }
        if (replacement.ErrorPath() != replacement.Target()) {
            // The temporary folder refused the new content: it is named, not the file.
            RaiseCannotCreate(FsPath(replacement.ErrorPath()), replacement.Error());
        }
        raise(replacement.Error());
    }
    return replacement;
}

/// The rewrites of a WalkRewrites, put in place in groups.
struct RewriteWalk {
    platform::ReplacementBatch batch;
    std::vector<std::string> added;  // the paths handed to the batch, in order
    bool reported = false;           // a failure of the batch has been raised
};

thread_local RewriteWalk* currentWalk = nullptr;

/// What a failed walk has done: the files before `failed` are rewritten, it and the ones
/// after are as they were.
std::string DoneNote(const RewriteWalk& walk, const std::string& failed) {
    std::size_t done = walk.batch.Done();
    if (done == 0) {
        return {};
    }
    return BatchMessages::DoneBeforeFailure(done, ShownPath(FsPath(walk.added[done - 1])),
                                            ShownPath(FsPath(failed)));
}

/// The text of the error that `raise` raises.
std::string TextOf(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const TxtError& error) {
        return error.what();
    }
    return {};
}

/// Raises the failure of the batch, and `passedOver` (the list of the files passed over),
/// if given, on the lines after it.
[[noreturn]] void RaiseBatchFailure(RewriteWalk& walk, const std::string& passedOver = {}) {
    walk.reported = true;
    const FsPath failed(walk.batch.FailedTarget());
    const int error = walk.batch.Error();
    std::string text = TextOf([&] {
        if (error == ReplacementFile::ChangedMeanwhile) {
            RaiseChangedMeanwhile(failed);
        }
        RaiseIoError(failed, error);
    });
    text += DoneNote(walk, failed.Bytes());
    throw TxtError(passedOver.empty() ? text : text + "\n" + passedOver);
}

/// Puts a written rewrite in place: at once, or with its group inside a WalkRewrites.
void Finish(ReplacementFile&& replacement, const FsPath& path) {
    if (RewriteWalk* walk = currentWalk) {
        walk->added.push_back(path.Bytes());
        if (!walk->batch.Add(std::move(replacement))) {
            RaiseBatchFailure(*walk);
        }
        return;
    }
    if (!replacement.Commit()) {
        if (replacement.Error() == ReplacementFile::ChangedMeanwhile) {
            RaiseChangedMeanwhile(path);
        }
        RaiseIoError(path, replacement.Error());
    }
}

}  // namespace

CodePageText TBatchEdit::Trim(std::string_view text) {
    return CodePageText(TrimText(text));
}

CodePageText TBatchEdit::ReplaceAllIgnoreCase(std::string_view text, std::string_view source,
                                              std::string_view target) {
    std::string result;
    result.reserve(text.size());
    ForEachReplacedPiece(text, source, target,
                         [&](std::string_view piece) { result.append(piece); });
    return CodePageText(std::move(result));
}

void TBatchEdit::ReplaceInFile(const FsPath& path, const CodePageText& sourceText,
                               const CodePageText& targetText, const Progress* progress) {
    const std::string_view source = sourceText.View();
    const std::string_view target = targetText.View();
    if (target.find('\0') != std::string_view::npos) {
        // The line list would end the file at the inserted NUL.
        throw TxtError(BatchMessages::TargetHoldsNul);
    }
    LoadedFile file = Load(path);
    ReplacementFile replacement =
        BeginRewrite(path, file.identity, [&](int error) { RaiseCannotCreate(path, error); });
    Output output(replacement.Content(), WriteFailure::StreamWriteError, path, progress,
                  file.identity.size);
    if (HoldsBreak(source) || HoldsBreak(target)) {
        // Only a command line can give such texts: the result is split into lines again,
        // as saving it through a line list would.
        LineList replaced;
        replaced.SetText(ReplaceAllIgnoreCase(file.lines.Text().View(), source, target).Bytes());
        output(replaced.TextView());
    } else {
        // Neither text holds a break: an occurrence never reaches a line's CR LF.
        auto [body, lastBreak] = file.lines.TextPieces();
        ForEachReplacedPiece(body, source, target, output);
        output(lastBreak);
    }
    output.Flush();
    if (!file.lines.Intact()) {
        RaiseChangedWhileRead(path);
    }
    Finish(std::move(replacement), path);
}

void TBatchEdit::AddTextToFile(const FsPath& path, const std::vector<CodePageText>& leadingLines,
                               const std::vector<CodePageText>& trailingLines,
                               const Progress* progress) {
    LoadedFile file = Load(path);
    ReplacementFile replacement =
        BeginRewrite(path, file.identity, [&](int error) { RaiseIoError(path, error); });
    Output output(replacement.Content(), WriteFailure::IoError, path, progress, file.identity.size);
    for (const CodePageText& line : leadingLines) {
        output(line.View());
        output(LineEnd);
    }
    auto [body, lastBreak] = file.lines.TextPieces();
    output(body);
    output(lastBreak);
    for (std::size_t i = 0; i < trailingLines.size(); ++i) {
        if (i > 0) {
            output(LineEnd);
        }
        output(trailingLines[i].View());
    }
    output.Flush();
    if (!file.lines.Intact()) {
        RaiseChangedWhileRead(path);
    }
    Finish(std::move(replacement), path);
}

void RewriteFile(const FsPath& path, const platform::FileIdentity& identity, RewriteErrors errors,
                 const Progress* progress,
                 const std::function<void(const std::function<void(std::string_view)>&)>& write) {
    const bool replacing = errors == RewriteErrors::Replace;
    ReplacementFile replacement = BeginRewrite(path, identity, [&](int error) {
        if (replacing) {
            RaiseCannotCreate(path, error);
        }
        RaiseIoError(path, error);
    });
    Output output(replacement.Content(),
                  replacing ? WriteFailure::StreamWriteError : WriteFailure::IoError, path,
                  progress, identity.size);
    write([&](std::string_view piece) { output(piece); });
    output.Flush();
    Finish(std::move(replacement), path);
}

std::vector<CodePageText> TBatchEdit::SplitGivenLines(std::string_view text) {
    std::vector<CodePageText> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            if (start < text.size()) {
                lines.emplace_back(text.substr(start));
            }
            return lines;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void WalkRewrites(const std::vector<FsPath>& paths,
                  const std::function<void(const FsPath&)>& perFile, Progress* progress,
                  const char* tool) {
    std::optional<platform::UndoRecording> recording;
    if (tool != nullptr) {
        recording.emplace(tool);
    }
    WalkRewrites(paths, perFile, progress);
}

void WalkRewrites(const std::vector<FsPath>& paths,
                  const std::function<void(const FsPath&)>& perFile, Progress* progress) {
    RewriteWalk walk;
    RewriteWalk* outer = std::exchange(currentWalk, &walk);
    struct Restore {
        RewriteWalk* outer;
        ~Restore() { currentWalk = outer; }
    } restore{outer};
    std::string failedIn;  // the file whose rewrite ended the walk
    try {
        WalkBatch(
            paths,
            [&](const FsPath& path) {
                if (walk.batch.Holds(path.Bytes()) && !walk.batch.PutInPlace()) {
                    RaiseBatchFailure(walk);  // a file listed twice is read again as rewritten
                }
                try {
                    perFile(path);
                } catch (const PassedOverError&) {
                    throw;  // the walk goes on
                } catch (...) {
                    failedIn = path.Bytes();
                    throw;
                }
            },
            progress);
    } catch (const TxtError& error) {
        if (walk.reported) {
            throw;
        }
        // The rewrites before the failing file are put in place; it and the rest are not.
        // (After a whole walk, the list of the files passed over comes here too.)
        if (!walk.batch.PutInPlace()) {
            RaiseBatchFailure(walk, failedIn.empty() ? error.what() : "");
        }
        if (failedIn.empty()) {
            throw;
        }
        throw TxtError(error.what() + DoneNote(walk, failedIn));
    } catch (...) {
        if (!walk.reported && !walk.batch.PutInPlace()) {
            RaiseBatchFailure(walk);
        }
        throw;
    }
    if (!walk.batch.PutInPlace()) {
        RaiseBatchFailure(walk);
    }
}

void TBatchEdit::RaiseHoldsNul(const FsPath& path) {
    throw PassedOverError(BatchMessages::HoldsNulBefore + ShownPath(path) +
                          BatchMessages::HoldsNulAfter);
}

}  // namespace txt
