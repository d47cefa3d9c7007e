/*
 * Trims the path once and tests that trimmed form, so an accepted request hands back exactly the
 * path that was found to exist.
 */
#include "core/convert/UConvertRequest.h"

#include "core/common/Trim.h"
#include "platform/files/FileServices.h"

namespace txt {

Verdict<ConvertFocus, FsPath> CheckConvertRequest(const ConvertRequest& request) {
    FsPath source(TrimText(request.source.View()));
    if (!platform::FileExists(source)) {
        return {Refusal<ConvertFocus>{ConvertMessages::SourceMissing, RefusalIcon::Warning,
                                      ConvertFocus::BtnAdd}};
    }
    return {std::nullopt, std::move(source)};
}

}  // namespace txt
