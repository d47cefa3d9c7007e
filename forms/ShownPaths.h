#pragma once

// Paths whose names are not UTF-8 (GBK or Big5 bytes from an archive made on Windows),
// shown as the names were meant and used by their bytes. A path carried as text through a
// box or a list comes back to the very bytes it was shown for: each such path shown is
// kept by its text for the rest of the run.

#include <QString>
#include <optional>

#include "platform/text/TextTypes.h"

namespace txt::forms {

/// The text that shows `path`: UTF-8 as it is; a name that is not, decoded as GBK (or
/// Big5) where it reads as a Chinese name, else its bytes beyond ASCII as \xHH. When the
/// decoded text names an existing file of its own, the \xHH form is shown instead, so that
/// no text stands for two files.
QString ShownPathOf(const FsPath& path);
/// The bytes of a path shown by ShownPathOf whose text is not its UTF-8; nothing for any
/// other text.
std::optional<FsPath> PathOfShown(const QString& shown);

}  // namespace txt::forms
