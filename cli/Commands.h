#pragma once

// The subcommands, one file each (CmdSplit.cpp, ...).

#include "cli/Cli.h"

namespace txt::cli {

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
