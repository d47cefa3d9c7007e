/*
 * Builds the options that several subcommands can share and reads the --encoding value back into
 * an EncodingChoice. The values offered are drawn from the encoding and Chinese conversion tables,
 * so those lists follow the tables.
 */
#include "cli/Commands.h"
#include "core/chinese/ChineseConfigs.h"

namespace txt::cli {

namespace {

// "auto" and the names ParseEncodingChoice takes, from the table of encodings.
std::vector<OptionChoice> EncodingChoices() {
    std::vector<OptionChoice> choices;
    for (std::string_view name : platform::EncodingChoiceNames()) {
        choices.push_back({std::string(name)});
    }
    return choices;
}

}  // namespace

const Option& EncodingChoiceOption() {
    // The choices follow the table, but the help text names the encodings by hand and has to be
    // kept in step.
    static const Option option = {
        "--encoding", "NAME",
        "the text is read in NAME: auto (detected, the default), gbk, gb18030,\n"
        "big5, utf-8, utf-16le or utf-16be",
        OptionKind::Choice, EncodingChoices()};
    return option;
}

// Made anew on each call, as name and help vary. Option stores both as bare pointers, so they must
// outlive it, as string literals do.
Option ChineseConfigOption(const char* name, const char* help) {
    std::vector<OptionChoice> choices;
    for (const ChineseConfig& config : ChineseConfigs) {
        choices.push_back({std::string(config.name)});
    }
    return {name, "NAME", help, OptionKind::Choice, std::move(choices)};
}

platform::EncodingChoice EncodingOption(const Arguments& args) {
    std::optional<std::string> name = args.Get("--encoding");
    if (!name) {
        return {};
    }
    std::optional<platform::EncodingChoice> choice = platform::ParseEncodingChoice(*name);
    if (!choice) {
        throw UsageError("unknown encoding " + *name + " (" + platform::EncodingChoiceList() + ")");
    }
    return *choice;
}

}  // namespace txt::cli
