#pragma once

// The subcommands, one file each (CmdSplit.cpp, ...).

#include <string>
#include <vector>

#include "cli/Cli.h"
#include "platform/TextTypes.h"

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

}  // namespace txt::cli
