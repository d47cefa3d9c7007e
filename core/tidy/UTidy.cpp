#include "core/tidy/UTidy.h"

#include <unordered_set>
#include <utility>

#include "core/batch/UBatchEdit.h"
#include "core/batch/UBatchRequest.h"
#include "core/tidy/TidyMessages.h"
#include "platform/files/FileServices.h"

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
    TidyAccepted accepted;
    accepted.encodings.reserve(request.files.size());
    std::unordered_set<std::string> named;
    for (const FsPath& file : request.files) {
        platform::Encoding encoding = request.encoding.fixed.value_or(platform::Encoding::Gbk);
        if (!request.encoding.fixed && platform::FileExists(file)) {
            try {
                const Detection detection = ReadingOf(file, request.encoding);
                encoding = detection.encoding;
                std::optional<UnsureReading> unsure = UnsureOf(file, detection);
                if (unsure && named.insert(file.Bytes()).second) {
                    accepted.unsure.push_back(std::move(*unsure));
                }
            } catch (const std::exception&) {
                // Unreadable: the walk reports it when it reaches the file.
            }
        }
        accepted.encodings.push_back(encoding);
    }
    return {std::nullopt, std::move(accepted)};
}

void TidyFiles(const std::vector<FsPath>& files, const std::vector<platform::Encoding>& encodings,
               const Tidier& tidier, bool write, TidyOutcome& result, Progress* progress,
               std::size_t shown) {
    std::size_t next = 0;
    WalkRewrites(
        files,
        [&](const FsPath& path) {
            while (next < files.size() && !(files[next] == path)) {
                ++next;
            }
            const platform::Encoding encoding =
                next < encodings.size() ? encodings[next] : platform::Encoding::Gbk;
            ++next;
            std::optional<DecodedFile> decoded = ReadDecodedFile(path, encoding);
            if (!decoded) {
                result.refusals.push_back(EditRefusal{TidyMessages::StandInsHeld(path.Bytes())});
                return;
            }
            TidyResult tidied = tidier.Tidy(decoded->text, shown);
            if (tidied.counts.Total() != 0 && write) {
                if (std::optional<EditRefusal> refusal = RewriteDecodedFile(
                        path, *decoded, tidied.text, progress, &result.warnings)) {
                    result.refusals.push_back(std::move(*refusal));
                    return;
                }
            }
            result.total += tidied.counts;
            result.files.push_back({path, tidied.counts, std::move(tidied.changes)});
        },
        progress);
}

}  // namespace txt
