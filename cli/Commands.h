#pragma once

#include <functional>

// The subcommands, one file each (CmdSplit.cpp, ...): each declares its command and runs
// it.

#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Command.h"
#include "platform/text/Encoding.h"
#include "platform/text/TextTypes.h"

namespace txt {
struct EditRefusal;
struct EditWarning;
struct UnsureReading;
}  // namespace txt

namespace txt::cli {

/// Operands that name files: bytes as the file system holds them.
inline FsPath PathOperand(const std::string& operand) {
    return FsPath(operand);
}
inline std::vector<FsPath> PathOperands(const std::vector<std::string>& operands) {
    std::vector<FsPath> paths;
    paths.reserve(operands.size());
    for (const std::string& operand : operands) {
        paths.push_back(PathOperand(operand));
    }
    return paths;
}
/// Text given on the command line: UTF-8.
inline Utf8Text TextOperand(const std::string& operand) {
    return Utf8Text(operand);
}

/// --encoding NAME, as every subcommand that reads text declares it.
const Option& EncodingChoiceOption();
/// FILE... of a command that rewrites its files in place (replace, add).
inline constexpr Operand RewrittenFiles = {"FILE", OperandKind::File,
                                           "a file to rewrite in place; left unchanged when its "
                                           "encoding is unsure\nand no --encoding is given",
                                           true};

/// An option that names one of OpenCC's configurations (convert --chinese, chinese
/// --config), its values listed from the table of configurations.
Option ChineseConfigOption(const char* name, const char* help);

/// The value of --encoding (auto when absent); another name is wrong usage.
platform::EncodingChoice EncodingOption(const Arguments& args);

const Command& SplitCommand();
const Command& SizeCommand();
const Command& ChaptersCommand();
const Command& ChapterSplitCommand();
const Command& MergeCommand();
const Command& ConvertCommand();
const Command& EncodingCommand();
const Command& DetectCommand();
const Command& ReplaceCommand();
const Command& AddCommand();
const Command& ChineseCommand();
const Command& NamesCommand();
const Command& ExtractCommand();
const Command& EpubCommand();
const Command& TidyCommand();
const Command& UndoCommand();

int RunSplit(Invocation& call);
int RunSize(Invocation& call);
int RunChapters(Invocation& call);
int RunChapterSplit(Invocation& call);
int RunMerge(Invocation& call);
int RunConvert(Invocation& call);
int RunEncoding(Invocation& call);
int RunDetect(Invocation& call);
int RunReplace(Invocation& call);
int RunAdd(Invocation& call);
int RunChinese(Invocation& call);
int RunNames(Invocation& call);
int RunExtract(Invocation& call);
int RunEpub(Invocation& call);
int RunTidy(Invocation& call);
int RunUndo(Invocation& call);
/// Takes back the renames of the names tool's last --apply (its own record: renames, not
/// rewritten files); what `undo names` and `names --undo` do. With nothing to take back:
/// done, or refused with `refusalWhenNothing` when it is given.
int UndoNames(Invocation& call, const char* refusalWhenNothing = nullptr);
/// Names on standard error each of `files` that a batch passes over (it is no regular file)
/// and why; the run goes on.
void WarnPassedOver(Invocation& call, const std::vector<FsPath>& files);
/// The warnings of replace and add for the files that kept bytes of no character, on
/// standard error.
void WarnKept(Invocation& call, const std::vector<EditWarning>& warnings);
/// The end of a batch tool's run: `walk` (which fills `warnings` and gives the files left
/// unchanged); on a stop, the warnings so far and the stop (status 130); else the warnings,
/// the files left for an unsure reading and the refusals on standard error, and `done` when
/// there were none (status 0), else status 1.
int RunBatchWalk(Invocation& call, const std::vector<UnsureReading>& unsure,
                 std::vector<EditWarning>& warnings,
                 const std::function<std::vector<EditRefusal>()>& walk, const std::string& done);

}  // namespace txt::cli
