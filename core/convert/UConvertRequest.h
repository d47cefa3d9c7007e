#pragma once

// The conversion dialog's check, for the dialog (TFrmConvert::BtnConvertClick) and the
// command line (txtsplitter-cli convert); the texts both show are in ConvertMessages.h.

#include "core/common/Refusal.h"
#include "core/convert/ConvertMessages.h"
#include "platform/text/TextTypes.h"

namespace txt {

/// Where the focus goes after a refusal.
enum class ConvertFocus { Unchanged, BtnAdd };

struct ConvertRequest {
    FsPath source;  ///< TxtFile as it stands (the check trims it)
};

/// A source that is no existing file is refused (warning, focus to BtnAdd); accepted is
/// the trimmed source.
Verdict<ConvertFocus, FsPath> CheckConvertRequest(const ConvertRequest& request);

}  // namespace txt
