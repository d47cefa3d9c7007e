#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/files/RewriteStore.h"

namespace txt::cli {

namespace {

// The batch tools whose runs can be taken back.
const std::vector<std::string>& UndoableTools() {
    static const std::vector<std::string> tools = {"replace", "add", "tidy", "chinese", "names"};
    return tools;
}

}  // namespace

// undo [TOOL]: the files that the last run of TOOL (of any batch tool when none is named)
// rewrote get their previous versions back, each only when it is still as that run left
// it; the others are named on standard error and left as they are (status 1). The names
// tool renames rather than rewrites: `undo names` takes back its last --apply from its own
// record, and a bare `undo` turns to that record only when no rewriting tool has a run kept.
int RunUndo(Invocation& call) {
    const Arguments& args = call.Args();
    if (args.operands.size() > 1) {
        throw UsageError("at most one TOOL");
    }
    std::string tool;
    if (!args.operands.empty()) {
        tool = args.operands.front();
        bool known = false;
        for (const std::string& name : UndoableTools()) {
            known = known || name == tool;
        }
        if (!known) {
            throw UsageError("unknown tool " + tool + " (replace, add, tidy, chinese, names)");
        }
    } else {
        tool = platform::LastUndoableTool();
        if (tool.empty()) {
            return UndoNames(call, "txtsplitter-cli undo: no run of a batch tool to take back");
        }
    }
    if (tool == "names") {
        return UndoNames(call);
    }
    const platform::UndoOutcome outcome = platform::UndoLastRun(tool);
    if (outcome.tool.empty()) {
        return call.Refuse("txtsplitter-cli undo: no run of " + tool + " to take back");
    }
    for (const auto& [path, why] : outcome.left) {
        call.Warn("\"" + path + "\" is left as it is: " + why + ".");
    }
    const std::string done =
        "The last run of " + tool + " is taken back: " + std::to_string(outcome.restored.size()) +
        " file" + (outcome.restored.size() == 1 ? "" : "s") + " given the previous version.";
    if (!outcome.left.empty()) {
        call.Warn(done);
        return StatusRefused;
    }
    return call.Done(done);
}

const Command& UndoCommand() {
    static const Command command = {
        "undo",
        "[TOOL]",
        "Takes back the last run of a batch tool: its files get their previous versions.",
        {},
        {{"TOOL", OperandKind::File,
          "replace, add, tidy, chinese or names (the default: the one run last); a file\n"
          "changed since that run is named and left as it is"}},
        false,
        RunUndo,
    };
    return command;
}

}  // namespace txt::cli
