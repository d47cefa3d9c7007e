#pragma once

// Archives given where files are read: ARCHIVE.zip stands for its .txt members, each
// copied for the run into a private folder that is removed at the end; tools that
// rewrite in place refuse an archive, which is read-only to them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/text/TextTypes.h"

namespace txt {
class MemberCopies;
}

namespace txt::cli {

/// An operand that names an existing file ending in ".zip" (in any case).
bool IsArchiveOperand(const std::string& operand);

class ArchiveOperands {
public:
    ArchiveOperands();
    ~ArchiveOperands();
    ArchiveOperands(const ArchiveOperands&) = delete;
    ArchiveOperands& operator=(const ArchiveOperands&) = delete;

    /// The operands with every zip archive replaced by copies of its .txt members, in
    /// the archive's order. An archive without one raises TxtError naming it.
    std::vector<std::string> Expand(const std::vector<std::string>& operands);

private:
    std::unique_ptr<MemberCopies> copies_;
};

/// The refusal message for the first operand that is a zip archive, or nothing: for the
/// tools that rewrite their files in place.
std::optional<std::string> ArchiveRefusal(const std::vector<std::string>& operands);

}  // namespace txt::cli
