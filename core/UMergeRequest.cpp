/*
 * Refuses a merge of zero or one file, each with its own message, and returns an empty verdict
 * from two files up.
 */
#include "core/UMergeRequest.h"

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

}  // namespace txt
