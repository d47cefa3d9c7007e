#pragma once

// The conversion's Simplified/Traditional side: the completion message that, for
// Simplified text written to Big5 without a conversion, suggests one.

#include <string>

#include "core/convert/EncodedConvert.h"

namespace txt {

/// Who reads the suggestion: the dialog names its choice, the command line its option.
enum class SuggestionFor { Dialog, CommandLine };

/// ConvertedMessage, and when characters became "?" in Big5 with no Simplified/Traditional
/// conversion asked for (`converted` false) and the start of `source` (read in
/// `outcome.from`) reads as Simplified Chinese, the suggestion of Big5Config on a line
/// of its own.
std::string ChineseConvertedMessage(const ConvertOutcome& outcome, ConvertTarget target,
                                    bool converted, const FsPath& source, SuggestionFor reader);

/// The UTF-8 text of the first `bytes` bytes or so of `path` (whole lines where it has
/// them) read in `encoding`; empty when it cannot be read.
std::string SampleOf(const FsPath& path, platform::Encoding encoding, std::size_t bytes);

}  // namespace txt
