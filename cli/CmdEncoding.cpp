#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"
#include "core/convert/UFileConvert.h"

namespace txt::cli {

namespace {

// The encoding's own name for a marked file; "ansi" for one without a mark.
std::string_view KindName(EncodingKind kind) {
    switch (kind) {
        case ekUtf8:
            return platform::EncodingName(platform::Encoding::Utf8);
        case ekUtf16LE:
            return platform::EncodingName(platform::Encoding::Utf16LE);
        case ekUtf16BE:
            return platform::EncodingName(platform::Encoding::Utf16BE);
        case ekAnsi:
            break;
    }
    return "ansi";
}

}  // namespace

// encoding FILE...: the kind of each file by its byte-order mark, one line each. A file
// that cannot be opened or read fails the whole command (status 2) before anything is
// listed.
int RunEncoding(Invocation& call) {
    const Arguments& args = call.Args();
    if (args.operands.empty()) {
        throw UsageError("needs at least one FILE");
    }
    std::vector<std::string_view> kinds;
    for (const FsPath& path : PathOperands(args.operands)) {
        kinds.push_back(KindName(TFileConvert::DetectFileEncoding(path)));
    }
    for (std::string_view kind : kinds) {
        call.List(std::string(kind));
    }
    return StatusSuccess;
}

const Command& EncodingCommand() {
    static const Command command = {
        "encoding",
        "FILE...",
        "Prints the kind of each FILE by its byte-order mark: ansi, utf-8, utf-16le or "
        "utf-16be.",
        {},
        {{"FILE", OperandKind::File, "a file whose mark to read", true}},
        false,
        RunEncoding,
    };
    return command;
}

}  // namespace txt::cli
