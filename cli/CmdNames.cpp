/*
 * Finds names under a folder that can be mended, lists or renames them, and takes such renames
 * back. RunNames settles the usage first, then goes through CheckNames, TNameRepair::Find and,
 * with --apply, TNameRepair::Apply. Apply and Undo both yield a NamesOutcome, which Outcome turns
 * into warnings, a closing message and the exit status.
 */
#include "cli/Commands.h"
#include "core/archive/ArchiveMessages.h"
#include "core/archive/UNameRepair.h"

namespace txt::cli {

namespace {

// A passed-over name makes the whole run end refused, yet `done` is still given: 3 renamed and 1
// passed over yields one warning, then the text built for 3 as the refusal.
int Outcome(Invocation& call, const NamesOutcome& outcome, const std::string& done) {
    call.EndProgress();
    for (const std::string& message : outcome.passedOver) {
        call.Warn(message);
    }
    if (!outcome.passedOver.empty()) {
        return call.Refuse(done);
    }
    return call.Done(done);
}

}  // namespace

int UndoNames(Invocation& call, const char* refusalWhenNothing) {
    const NamesOutcome undone = TNameRepair::Undo();
    // Zero renames alone is not "nothing to undo": when names were passed over the outcome goes on
    // to Outcome, so they are still reported.
    if (undone.renamed == 0 && undone.passedOver.empty()) {
        return refusalWhenNothing != nullptr ? call.Refuse(refusalWhenNothing)
                                             : call.Done(ArchiveMessages::NothingToUndo);
    }
    return Outcome(call, undone, ArchiveMessages::Undone(undone.renamed));
}

// names [--apply] FOLDER: lists "old -> new" for every name under FOLDER that is GBK or
// Big5 bytes or mojibake of such a name; --apply makes the renames (never over an
// existing name: such a rename is named and passed over, status 1); --undo takes back
// the last --apply.
int RunNames(Invocation& call) {
    const Arguments& args = call.Args();
    if (args.Has("--undo")) {
        if (!args.operands.empty() || args.Has("--apply")) {
            throw UsageError("--undo takes no FOLDER and no --apply");
        }
        return UndoNames(call);
    }
    if (args.operands.size() != 1) {
        throw UsageError("expected FOLDER");
    }
    const FsPath folder = PathOperand(args.operands[0]);
    const Verdict<NamesFocus> verdict = CheckNames(folder);
    if (!verdict.Passed()) {
        return call.Refuse(verdict.refusal->message);
    }
    const std::vector<NameChange> changes = TNameRepair::Find(folder);
    if (!args.Has("--apply")) {
        for (const NameChange& change : changes) {
            call.List(change.shownFrom + " -> " + change.shownTo);
        }
        if (changes.empty()) {
            return call.Done(ArchiveMessages::NoRepairs);
        }
        // The list is itself the result, so no completion message follows it.
        return StatusSuccess;
    }
    if (changes.empty()) {
        return call.Done(ArchiveMessages::NoRepairs);
    }
    try {
        const NamesOutcome applied = TNameRepair::Apply(changes, call.Meter());
        return Outcome(call, applied, ArchiveMessages::Renamed(applied.renamed));
    } catch (const Cancelled&) {
        return call.Stopped(ArchiveMessages::NamesCancelled);
    }
}

// FOLDER is declared without regard to --undo, which takes none; RunNames itself checks the
// operand count for both forms.
const Command& NamesCommand() {
    static const Command command = {
        "names",
        "[--apply] FOLDER | --undo",
        "Lists (with --apply makes) the renames that mend GBK or Big5 names under FOLDER.",
        {{"--apply", "", "makes the renames listed; never over an existing name", OptionKind::Flag},
         {"--undo", "", "takes back the renames of the last --apply", OptionKind::Flag}},
        {{"FOLDER", OperandKind::Folder, "the folder whose names (and those below) to mend"}},
        true,
        RunNames,
    };
    return command;
}

}  // namespace txt::cli
