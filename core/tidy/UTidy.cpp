#include "core/tidy/UTidy.h"
#include "core/files/HeldSource.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "core/batch/BatchMessages.h"
#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchRequest.h"
#include "core/encodings/TextEncodings.h"
#include "core/tidy/TidyMessages.h"
#include "platform/files/FileMapping.h"
#include "platform/files/FileServices.h"
#include "platform/text/TextCodec.h"

namespace txt {

Verdict<TidyFocus, TidyAccepted> CheckTidyRequest(const TidyRequest& request) {
    if (request.files.empty()) {
        return {Refusal<TidyFocus>{TidyMessages::NoFiles, RefusalIcon::Warning,
                                   TidyFocus::BtnAddFiles}};
    }
    if (!request.options.Any()) {
        return {Refusal<TidyFocus>{TidyMessages::NoStep, RefusalIcon::Warning, TidyFocus::Steps}};
    }
    if (request.options.rules) {
        try {
            CompiledRules compiled(request.options.ruleList);
        } catch (const LineRuleError& error) {
            return {Refusal<TidyFocus>{error.what(), RefusalIcon::Warning, TidyFocus::Rules}};
        }
    }
    BatchReadings readings = BatchReadingsOf(request.files, request.encoding);
    TidyAccepted accepted;
    accepted.encodings = std::move(readings.encodings);
    accepted.unsure = std::move(readings.unsure);
    return {std::nullopt, std::move(accepted)};
}

namespace {

bool RulesAlone(const TidyOptions& options) {
    return options.rules && !options.width && !options.join && !options.headings &&
           !options.indent && !options.blank;
}

// The places where any of a few byte strings stands, found in one pass over the bytes: each
// byte and the one after it are looked up in a table of the strings' first two bytes, and only
// where a string can begin is it compared. Searching for each string on its own, by its first
// byte, stopped at nearly every character of a Chinese text: a needle's lead byte is one of
// the common ones.
class NeedleScan {
public:
    explicit NeedleScan(std::vector<std::string> needles) : needles_(std::move(needles)) {
        for (const std::string& needle : needles_) {
            const auto first = static_cast<unsigned char>(needle[0]);
            if (needle.size() == 1) {
                singles_.set(first);
                anySingle_ = true;
            } else {
                pairs_.set(first << 8 | static_cast<unsigned char>(needle[1]));
            }
        }
    }

    /// Where the first needle that begins at `from` or after begins, or npos.
    std::size_t Find(std::string_view bytes, std::size_t from) const {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        for (std::size_t i = from; i < n; ++i) {
            if (anySingle_ && singles_[p[i]]) {
                return i;
            }
            if (i + 1 < n && pairs_[p[i] << 8 | p[i + 1]]) {
                for (const std::string& needle : needles_) {
                    if (needle.size() > 1 && bytes.compare(i, needle.size(), needle) == 0) {
                        return i;
                    }
                }
            }
        }
        return std::string_view::npos;
    }

private:
    std::vector<std::string> needles_;  // none empty
    std::bitset<256> singles_;          // the needles of one byte
    std::bitset<65536> pairs_;          // the first two bytes of the others
    bool anySingle_ = false;
};

// The rules alone on a file whose line ends are single bytes, when every rule names the
// texts its lines hold (`needles`): only the lines whose bytes hold one of them in the file's
// encoding are decoded and looked at; every other byte, line ends and all, stays as it is. A
// line with bytes of no character is left as it is. False, with nothing done, for a file whose
// encoding is another.
bool TidyRulesInBytes(const FsPath& path, platform::Encoding encoding, const CompiledRules& rules,
                      const std::vector<std::string>& needles, bool write, TidyOutcome& result,
                      const Progress* progress, std::size_t shown) {
    if (ReadsAsGbk(encoding)) {
        encoding = platform::Encoding::Gbk;
    }
    if (platform::InfoOf(encoding).unitSize != 1) {
        return false;
    }
    const platform::TextCodec codec = platform::TextCodec::Of(encoding);
    FileBytes file = ReadFileBytes(path);
    const std::string_view bytes = file.bytes;
    const std::size_t mark = platform::MarkLengthOf(bytes, encoding);
    // The lines (their starts) where a needle's bytes stand, in order.
    std::vector<std::string> encodedNeedles;
    for (const std::string& needle : needles) {
        std::optional<std::string> encoded = codec.FromUtf8Exact(needle);
        if (encoded && !encoded->empty()) {
            encodedNeedles.push_back(std::move(*encoded));  // else no line of this file holds it
        }
    }
    std::vector<std::size_t> starts;
    const NeedleScan scan(std::move(encodedNeedles));
    for (std::size_t at = scan.Find(bytes, mark); at != std::string_view::npos;) {
        const std::size_t before = bytes.rfind('\n', at);
        const std::size_t start =
            before == std::string_view::npos || before < mark ? mark : before + 1;
        if (starts.empty() || starts.back() != start) {
            starts.push_back(start);
        }
        const std::size_t end = bytes.find('\n', at);
        at = end == std::string_view::npos ? end : scan.Find(bytes, end + 1);
    }
    TidiedFile tidied{path, {}, {}};
    std::string out;
    std::size_t copied = 0;      // of `bytes`, written to `out`
    std::size_t counted = mark;  // the line numbers found up to here
    std::size_t line = 0;
    for (const std::size_t start : starts) {
        line += static_cast<std::size_t>(
            std::count(bytes.begin() + static_cast<std::ptrdiff_t>(counted),
                       bytes.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
        counted = start;
        const std::size_t lf = bytes.find('\n', start);
        const std::size_t after = lf == std::string_view::npos ? bytes.size() : lf + 1;
        std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
        if (end > start && bytes[end - 1] == '\r') {
            --end;
        }
        const std::string_view raw = bytes.substr(start, end - start);
        if (FirstUndecodable(raw, encoding)) {
            continue;
        }
        const std::string before = codec.ToUtf8(raw);
        std::string text = before;
        const bool kept = rules.Apply(text);
        if (kept && text == before) {
            continue;
        }
        ++tidied.counts.rules;
        if (tidied.changes.size() < shown) {
            tidied.changes.push_back(
                {TidyMessages::StepRules, line + 1, before, kept ? text : std::string()});
        }
        out.append(bytes.substr(copied, start - copied));
        if (kept) {
            std::optional<std::string> encoded = codec.FromUtf8Exact(text);
            if (!encoded) {
                result.refusals.push_back(
                    EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTransformed)});
                return true;
            }
            out += *encoded;
            copied = end;  // its line end stays
        } else {
            copied = after;  // the line goes with its line end
            if (lf == std::string_view::npos && !out.empty() && out.back() == '\n') {
                // The last line, without one: the line before ends the text now.
                out.pop_back();
                if (!out.empty() && out.back() == '\r') {
                    out.pop_back();
                }
            }
        }
    }
    if (tidied.counts.rules != 0 && write) {
        out.append(bytes.substr(copied));
        RewriteFile(path, file.identity, RewriteErrors::Replace, progress,
                    [&](const std::function<void(std::string_view)>& output) { output(out); });
    }
    result.total += tidied.counts;
    result.files.push_back(std::move(tidied));
    return true;
}

// A character of the tidied text that the file's encoding cannot hold: the rewrite ends there
// and the file stays as it was.
struct NotHeld {};

// The lines of a file's text after its mark, as its bytes hold them: LF units cut them in
// every encoding (a byte in those whose line ends are single bytes, never part of another
// character; a unit in UTF-16).
class RawLines {
public:
    RawLines(std::string_view body, platform::Encoding encoding)
        : body_(body),
          unit_(platform::InfoOf(encoding).unitSize),
          bigEndian_(encoding == platform::Encoding::Utf16BE) {}

    /// Just after the LF ending the line at `from` (or the end of the text).
    std::size_t LineEnd(std::size_t from) const {
        if (unit_ == 1) {
            const std::size_t lf = body_.find('\n', from);
            return lf == std::string_view::npos ? body_.size() : lf + 1;
        }
        for (std::size_t at = from; at + 1 < body_.size(); at += 2) {
            if (IsLf(at)) {
                return at + 2;
            }
        }
        return body_.size();
    }
    /// The end of the stretch from `from`: after its last line end within `stretch` bytes,
    /// else after the first one beyond them, else the text's end.
    std::size_t StretchEnd(std::size_t from, std::size_t stretch) const {
        const std::size_t limit = from + stretch;
        if (limit >= body_.size()) {
            return body_.size();
        }
        if (unit_ == 1) {
            const std::size_t lf = body_.rfind('\n', limit - 1);
            if (lf != std::string_view::npos && lf >= from) {
                return lf + 1;
            }
            return LineEnd(limit);
        }
        for (std::size_t at = limit - (limit - from) % 2; at >= from + 2; at -= 2) {
            if (IsLf(at - 2)) {
                return at;
            }
        }
        return LineEnd(limit - (limit - from) % 2);
    }
    /// The line at `from` less its line end.
    std::string_view Line(std::size_t from) const {
        const std::size_t end = LineEnd(from);
        std::size_t stop = end;
        if (stop > from && IsLfBefore(stop)) {
            stop -= unit_;
            if (stop > from && IsCrBefore(stop)) {
                stop -= unit_;
            }
        }
        return body_.substr(from, stop - from);
    }

private:
    unsigned At(std::size_t at) const {
        const auto* b = reinterpret_cast<const unsigned char*>(body_.data());
        return bigEndian_ ? (b[at] << 8 | b[at + 1]) : (b[at] | b[at + 1] << 8);
    }
    bool IsLf(std::size_t at) const { return unit_ == 1 ? body_[at] == '\n' : At(at) == '\n'; }
    bool IsLfBefore(std::size_t end) const { return end >= unit_ && IsLf(end - unit_); }
    bool IsCrBefore(std::size_t end) const {
        return end >= unit_ && (unit_ == 1 ? body_[end - 1] == '\r' : At(end - 2) == '\r');
    }

    std::string_view body_;
    std::size_t unit_;
    bool bigEndian_;
};

// Tidies a file whose every byte decodes, mapped, a stretch at a time: the lines it keeps as
// they were are written as its bytes hold them, the others in its encoding, piece by piece.
// A first read tells whether anything changes (and, for the join, learns the book's facts);
// only then is the file rewritten. False, with nothing done, for a file with bytes of no
// character (the whole-text way keeps them).
bool TidyMapped(const FsPath& path, platform::Encoding encoding, const Tidier& tidier, bool write,
                TidyOutcome& result, Progress* progress, std::size_t shown, std::size_t stretch) {
    if (ReadsAsGbk(encoding)) {
        encoding = platform::Encoding::Gbk;
    }
    MappedSource mapped = MapToRead(path);
    HeldSource& source = mapped.held;
    const platform::FileMapping& mapping = mapped.mapping;
    const std::string_view bytes = mapping.Bytes();
    const std::size_t markLength = platform::MarkLengthOf(bytes, encoding);
    const std::string_view body = bytes.substr(markLength);
    const std::size_t unit = platform::InfoOf(encoding).unitSize;
    if (body.size() % unit != 0 || FirstUndecodable(body, encoding)) {
        return false;
    }
    if (!mapping.Intact()) {
        RaiseChangedWhileRead(path);
    }
    const platform::TextCodec codec = platform::TextCodec::Of(encoding);
    const bool utf8 = encoding == platform::Encoding::Utf8;
    const RawLines raw(body, encoding);
    // The file's stretches decoded, a bound on each: its own stretch size in its bytes.
    const std::size_t bound = std::max<std::size_t>(stretch / (utf8 ? 1 : 2), 1);
    const TextPieces text = [&](const std::function<void(std::string_view)>& each) {
        for (std::size_t from = 0; from < body.size();) {
            const std::size_t end = raw.StretchEnd(from, bound);
            const std::string_view piece = body.substr(from, end - from);
            if (utf8) {
                each(piece);
            } else {
                each(codec.ToUtf8(piece));
            }
            from = end;
        }
    };
    const auto checkStop = [progress] {
        if (progress != nullptr) {
            progress->CheckCancel();
        }
    };
    const JoinFacts facts = tidier.Learn(text, stretch);
    TidySummary summary = tidier.Tidy(text, facts, nullptr, shown, write, stretch, checkStop);
    if (!mapping.Intact()) {
        RaiseChangedWhileRead(path);
    }
    if (write && summary.counts.Total() != 0) {
        source.file.Unlock();  // shared with readers while it was read; its rewrite holds it alone
        try {
            RewriteFile(path, source.identity, RewriteErrors::Replace, progress,
                        [&](const std::function<void(std::string_view)>& output) {
                            output(bytes.substr(0, markLength));
                            std::size_t next = 0;  // the file's next line, from 0
                            std::size_t at = 0;    // where it begins in `body`
                            const TidyOutput out{[&](std::size_t original, std::string_view line) {
                                                     if (original == std::string::npos) {
                                                         if (utf8) {
                                                             output(line);
                                                             return;
                                                         }
                                                         std::optional<std::string> encoded =
                                                             codec.FromUtf8Exact(line);
                                                         if (!encoded) {
                                                             throw NotHeld{};
                                                         }
                                                         output(*encoded);
                                                         return;
                                                     }
                                                     for (; next < original; ++next) {
                                                         at = raw.LineEnd(at);
                                                     }
                                                     output(raw.Line(at));
                                                 },
                                                 [&](std::string_view lineEnd) {
                                                     std::optional<std::string> encoded =
                                                         codec.FromUtf8Exact(lineEnd);
                                                     if (!encoded) {
                                                         throw NotHeld{};
                                                     }
                                                     output(*encoded);
                                                 }};
                            summary =
                                tidier.Tidy(text, facts, &out, shown, false, stretch, checkStop);
                            if (!mapping.Intact()) {
                                RaiseChangedWhileRead(path);
                            }
                        });
        } catch (const NotHeld&) {
            result.refusals.push_back(
                EditRefusal{CannotHoldMessage(path, encoding, BatchMessages::WhatTransformed)});
            return true;
        }
    }
    result.total += summary.counts;
    result.files.push_back({path, summary.counts, std::move(summary.changes)});
    return true;
}

}  // namespace

void TidyFiles(const std::vector<FsPath>& files, const std::vector<platform::Encoding>& encodings,
               const Tidier& tidier, bool write, TidyOutcome& result, Progress* progress,
               std::size_t shown, std::size_t stretch) {
    // The rules alone, all of them naming what their lines hold: read only those lines.
    std::optional<CompiledRules> rules;
    std::optional<std::vector<std::string>> needles;
    if (RulesAlone(tidier.Options())) {
        rules.emplace(tidier.Options().ruleList);
        needles = rules->Needles();
    }
    WalkRewritesIn(
        files, encodings,
        [&](const FsPath& path, platform::Encoding encoding) {
            if (needles && TidyRulesInBytes(path, encoding, *rules, *needles, write, result,
                                            progress, shown)) {
                return;
            }
            if (TidyMapped(path, encoding, tidier, write, result, progress, shown, stretch)) {
                return;
            }
            std::optional<DecodedFile> decoded = ReadDecodedFile(path, encoding);
            if (!decoded) {
                result.refusals.push_back(EditRefusal{TidyMessages::StandInsHeld(path.Bytes())});
                return;
            }
            TidyResult tidied = tidier.Tidy(decoded->text, shown);
            if (tidied.counts.Total() != 0 && write) {
                std::vector<DecodedLine> lines;
                lines.reserve(tidied.lines.size());
                for (const TidyLine& line : tidied.lines) {
                    lines.push_back({line.original,
                                     std::string_view(tidied.text).substr(line.start, line.size)});
                }
                if (std::optional<EditRefusal> refusal =
                        RewriteDecodedLines(path, *decoded, lines, tidied.lineEnd,
                                            tidied.endsWithBreak, progress, &result.warnings)) {
                    result.refusals.push_back(std::move(*refusal));
                    return;
                }
            }
            result.total += tidied.counts;
            result.files.push_back({path, tidied.counts, std::move(tidied.changes)});
        },
        progress, "tidy");
}

}  // namespace txt
