/*
 * Checks replace and add requests, giving either a refusal or the texts to work with. Each check
 * stops at its first problem, the file count being tested first. A verdict with an empty first
 * part means the request passed, and only then does it carry texts.
 */
#include "core/UBatchRequest.h"

#include "core/UBatchEdit.h"

namespace txt {

namespace {

template <class Focus>
Refusal<Focus> Warn(const char* message, Focus focus) {
    return {message, RefusalIcon::Warning, focus};
}

// An absent text and one with an embedded NUL fail alike, so both get the same message.
bool Holds(const std::optional<CodePageText>& text) {
    return text && text->View().find('\0') == std::string_view::npos;
}

}  // namespace

Verdict<ReplaceFocus, ReplaceTexts> CheckReplaceRequest(const ReplaceRequest& request) {
    if (request.fileCount == 0) {
        return {Warn(BatchMessages::NoFiles, ReplaceFocus::BtnAddFiles)};
    }
    if (!Holds(request.source)) {
        return {Warn(BatchMessages::SourceNotAnsi, ReplaceFocus::TxtSource)};
    }
    // Emptiness is judged after trimming, and the trimmed text is what the verdict carries.
    CodePageText source(TBatchEdit::Trim(request.source->View()));
    if (source.Empty()) {
        return {Warn(BatchMessages::EmptySource, ReplaceFocus::TxtSource)};
    }
    if (!Holds(request.target)) {
        return {Warn(BatchMessages::TargetNotAnsi, ReplaceFocus::TxtTarget)};
    }
    // Unlike the source, a target left empty by trimming is accepted.
    CodePageText target(TBatchEdit::Trim(request.target->View()));
    return {std::nullopt, ReplaceTexts{std::move(source), std::move(target)}};
}

Verdict<AddFocus, AddLines> CheckAddRequest(const AddRequest& request) {
    if (request.fileCount == 0) {
        return {Warn(BatchMessages::NoFiles, AddFocus::BtnAddFiles)};
    }
    if (!request.leading) {
        return {Warn(BatchMessages::LeadingNotAnsi, AddFocus::Memo1)};
    }
    if (!request.trailing) {
        return {Warn(BatchMessages::TrailingNotAnsi, AddFocus::Memo2)};
    }
    return {std::nullopt, AddLines{*request.leading, *request.trailing}};
}

}  // namespace txt
