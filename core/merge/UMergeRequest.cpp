/*
 * Checks a merge before it starts, without touching the target: one function refuses too few
 * files, the other words a warning when the detected encodings differ. They share no state, and
 * the second returns only text, leaving the decision to go on to its caller.
 */
#include "core/merge/UMergeRequest.h"

#include <algorithm>

#include "core/encodings/TextEncodings.h"
#include "platform/files/Paths.h"

namespace txt {

Verdict<MergeFocus> CheckMergeRequest(const MergeRequest& request) {
    if (request.fileCount == 0) {
        return {
            Refusal<MergeFocus>{MergeMessages::NoFiles, RefusalIcon::Warning, MergeFocus::BtnAdd}};
    }
    if (request.fileCount == 1) {
        return {
            Refusal<MergeFocus>{MergeMessages::OneFile, RefusalIcon::Warning, MergeFocus::BtnAdd}};
    }
    return {};
}

std::optional<std::string> CheckMergeEncodings(const std::vector<FsPath>& files) {
    using platform::Encoding;
    std::vector<Encoding> found;
    for (const FsPath& file : files) {
        Encoding encoding;
        if (platform::KindOf(file) != platform::PathKind::Regular) {
            continue;  // a pipe is read by the merge alone
        }
        try {
            encoding = ResolveEncoding(file, {});
        } catch (const std::exception&) {
            continue;
        }
        if (encoding == Encoding::Ascii) {
            continue;
        }
        // A linear search keeps each encoding once, in the order first met: GBK, UTF-8, GBK gives
        // "GBK、UTF-8".
        if (std::find(found.begin(), found.end(), encoding) == found.end()) {
            found.push_back(encoding);
        }
    }
    auto gbkFamily = [](Encoding e) { return e == Encoding::Gbk || e == Encoding::Gb18030; };
    // Fewer than two covers an empty list and one where every file was skipped. The family test
    // needs all entries to match, so GBK, GB18030 and UTF-8 together still warn, naming all three.
    if (found.size() < 2 || std::all_of(found.begin(), found.end(), gbkFamily)) {
        return std::nullopt;
    }
    std::string names;
    for (Encoding encoding : found) {
        if (!names.empty()) {
            names += MergeMessages::EncodingSeparator;
        }
        names += platform::EncodingLabel(encoding);
    }
    return MergeMessages::MixedEncodings(names);
}

}  // namespace txt
