#pragma once

// Running a bash completion as bash runs it on a Tab: the words of a line, the function the
// completion registers, the candidates it offers.

#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace txt::test {

inline const char* const kBashCompletion = "/usr/share/bash-completion/bash_completion";

/// A bash script that runs `load` (lines that load the completion), completes the line in
/// the script's argument `lineArgument` ("$3") with the completion function `function`
/// (the cursor at the line's end) and prints the candidates one a line. Words break at
/// blanks and around "=", as bash breaks them with its COMP_WORDBREAKS.
inline std::string CompletionScript(std::string_view load, std::string_view lineArgument,
                                    std::string_view function) {
    std::string script(load);
    script += "\nline=";
    script += lineArgument;
    script += R"(
words=()
for w in $line; do
    if [[ $w == *=* ]]; then
        words+=("${w%%=*}" "=")
        w=${w#*=}
        [[ -n $w ]] && words+=("$w")
    else
        words+=("$w")
    fi
done
[[ $line == *" " ]] && words+=("")
COMP_WORDS=("${words[@]}")
COMP_CWORD=$((${#words[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMPREPLY=()
)";
    script += function;
    script += R"( txtsplitter-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
for candidate in "${COMPREPLY[@]}"; do
    printf '%s\n' "$candidate"
done
)";
    return script;
}

/// The candidates a completion script printed, one a line.
inline std::set<std::string> CandidatesOf(const std::string& printed) {
    std::set<std::string> candidates;
    std::istringstream lines(printed);
    for (std::string candidate; std::getline(lines, candidate);) {
        candidates.insert(candidate);
    }
    return candidates;
}

}  // namespace txt::test
