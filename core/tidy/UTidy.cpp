#include "core/tidy/UTidy.h"

#include <algorithm>
#include <bitset>
#include <utility>

#include "core/batch/BatchMessages.h"
#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchRequest.h"
#include "core/encodings/TextEncodings.h"
#include "core/tidy/TidyMessages.h"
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

}  // namespace

void TidyFiles(const std::vector<FsPath>& files, const std::vector<platform::Encoding>& encodings,
               const Tidier& tidier, bool write, TidyOutcome& result, Progress* progress,
               std::size_t shown) {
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
