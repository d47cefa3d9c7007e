/*
 * Checks and runs the Chinese conversion of a list of files by handing both steps to the add-text
 * tool with no text to add. The encodings the check accepts are what the rewrite takes, one per
 * file in the same order.
 */
#include "core/chinese/UChineseRequest.h"

namespace txt {

Verdict<ChineseFocus, ChineseFiles> CheckChineseRequest(const ChineseRequest& request) {
    // The add-text tool's checks with no lines to add: the file list's check, the readings.
    EncodedAddRequest inner;
    inner.files = request.files;
    inner.encoding = request.encoding;
    Verdict<AddFocus, EncodedAddLines> verdict = CheckEncodedAddRequest(inner);
    if (!verdict.Passed()) {
        // The message and icon pass through as they are. Only the add button has a counterpart in
        // ChineseFocus, so a refusal aimed at another control leaves the focus where it is.
        return {Refusal<ChineseFocus>{verdict.refusal->message, verdict.refusal->icon,
                                      verdict.refusal->focus == AddFocus::BtnAddFiles
                                          ? ChineseFocus::BtnAddFiles
                                          : ChineseFocus::Unchanged}};
    }
    return {std::nullopt, ChineseFiles{std::move(verdict.accepted.encodings),
                                       std::move(verdict.accepted.unsure)}};
}

std::vector<EditRefusal> ConvertChineseInFiles(const std::vector<FsPath>& files,
                                               const std::vector<platform::Encoding>& encodings,
                                               const ChineseTransform& transform,
                                               Progress* progress,
                                               std::vector<EditWarning>* warnings) {
    // The transform is the only content handed over here: the two empty arguments carry no text.
    return AddTextToFiles(files, encodings, {}, {}, progress, &transform, warnings, "chinese");
}

}  // namespace txt
