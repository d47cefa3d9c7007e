#include <cerrno>
#include <vector>

#include "cli/ArchiveOperands.h"
#include "cli/Commands.h"
#include "core/common/UUtils.h"
#include "platform/files/FileServices.h"
#include "platform/text/CodePage.h"

namespace txt::cli {

// size FILE...: the merge list's size text of each file, one line each. A file whose size
// cannot be read fails the whole command before anything is listed.
int RunSize(Invocation& call) {
    const Arguments& args = call.Args();
    if (args.operands.empty()) {
        throw UsageError("needs at least one FILE");
    }
    std::vector<CodePageText> lines;
    ArchiveOperands members;
    for (const FsPath& path : PathOperands(members.Expand(args.operands))) {
        if (TUtils::FileSizeOf(path) < 0) {
            // Open it once more for the reason (missing, no permission, held open elsewhere).
            platform::File file =
                platform::File::Open(path, platform::Access::Read, platform::Share::None);
            RaiseCannotOpen(path, file ? EIO : file.Error());
        }
        lines.push_back(TUtils::FormatFileSize(path));
    }
    for (const CodePageText& line : lines) {
        call.List(platform::CodePage::Ansi().ToUtf8(line).Bytes());
    }
    return StatusSuccess;
}

const Command& SizeCommand() {
    static const Command command = {
        "size",
        "FILE...",
        "Prints the size of each FILE as the merge dialog's list shows it, one line each.",
        {},
        {{"FILE", OperandKind::File, "a file whose size to print", true}},
        false,
        RunSize,
    };
    return command;
}

}  // namespace txt::cli
