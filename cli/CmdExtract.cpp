#include "cli/Commands.h"
#include "core/archive/ArchiveMessages.h"
#include "core/archive/UArchiveExtract.h"

namespace txt::cli {

// extract ARCHIVE FOLDER: the archive's members under their right UTF-8 names in FOLDER.
// An archive with a member that cannot be extracted safely is refused whole (status 1),
// each such member named on standard error, before anything is written.
int RunExtract(Invocation& call) {
    const Arguments& args = call.Args();
    if (args.operands.size() != 2) {
        throw UsageError("expected ARCHIVE FOLDER");
    }
    const FsPath archivePath = PathOperand(args.operands[0]);
    const FsPath folder = PathOperand(args.operands[1]);
    const Verdict<ExtractFocus> verdict = CheckExtract(archivePath, folder);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const ZipArchive archive = ZipArchive::Open(archivePath);
    const ExtractPlan plan = TArchiveExtract::Plan(archive, folder);
    if (!plan.refusals.empty()) {
        for (const std::string& refusal : plan.refusals) {
            call.Warn(refusal);
        }
        return call.Refuse(ArchiveMessages::Refused(plan.refusals.size()));
    }
    std::uint64_t files = 0;
    try {
        files = TArchiveExtract::Extract(archive, plan, folder, call.Meter());
    } catch (const Cancelled&) {
        return call.Stopped(ArchiveMessages::ExtractCancelled);
    }
    call.EndProgress();
    return call.Done(ArchiveMessages::Extracted(files));
}

const Command& ExtractCommand() {
    static const Command command = {
        "extract",
        "ARCHIVE FOLDER",
        "Extracts a zip archive into FOLDER, its members under their right UTF-8 names.",
        {},
        {{"ARCHIVE", OperandKind::File,
          "a zip archive; member names without the UTF-8 flag are read\n"
          "in GBK, Big5 or UTF-8, as all of them together tell"},
         {"FOLDER", OperandKind::Folder,
          "an existing folder; nothing is written outside it and no\n"
          "file in it is written over"}},
        true,
        RunExtract,
    };
    return command;
}

}  // namespace txt::cli
