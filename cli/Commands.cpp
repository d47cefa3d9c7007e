#include "cli/Commands.h"

namespace txt::cli {

namespace {

// "auto" and the names ParseEncodingChoice takes, in the order of the encoding choices.
std::vector<OptionChoice> EncodingChoices() {
    std::vector<OptionChoice> choices = {{"auto"}};
    for (platform::Encoding encoding : platform::AllEncodings) {
        if (encoding != platform::Encoding::Ascii) {
            choices.push_back({std::string(platform::EncodingName(encoding))});
        }
    }
    return choices;
}

std::string ChoiceList(const Option& option) {
    std::string list;
    for (const OptionChoice& choice : option.choices) {
        list += list.empty() ? "" : ", ";
        list += choice.value;
    }
    return list;
}

}  // namespace

const Option& EncodingChoiceOption() {
    static const Option option = {
        "--encoding", "NAME",
        "the text is read in NAME: auto (detected, the default), gbk, gb18030,\n"
        "big5, utf-8, utf-16le or utf-16be",
        OptionKind::Choice, EncodingChoices()};
    return option;
}

platform::EncodingChoice EncodingOption(const Arguments& args) {
    std::optional<std::string> name = args.Get("--encoding");
    if (!name) {
        return {};
    }
    std::optional<platform::EncodingChoice> choice = platform::ParseEncodingChoice(*name);
    if (!choice) {
        throw UsageError("unknown encoding " + *name + " (" + ChoiceList(EncodingChoiceOption()) +
                         ")");
    }
    return *choice;
}

}  // namespace txt::cli
