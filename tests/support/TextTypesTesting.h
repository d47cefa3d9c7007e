#pragma once

// Tests compare the typed strings of the product with byte literals, and print them as
// their bytes when an expectation fails.

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/TextTypes.h"

namespace txt {

template <class Tag>
bool operator==(const TaggedText<Tag>& text, std::string_view bytes) {
    return text.View() == bytes;
}

template <class Tag>
void PrintTo(const TaggedText<Tag>& text, std::ostream* out) {
    *out << '"' << text.View() << '"';
}

inline void PrintTo(const FsPath& path, std::ostream* out) {
    *out << '"' << path.View() << '"';
}

}  // namespace txt

namespace txt::test {

/// Lines of bytes as the code-page lines the batch rewrites take.
inline std::vector<CodePageText> CodePageLines(std::initializer_list<std::string_view> lines) {
    std::vector<CodePageText> typed;
    for (std::string_view line : lines) {
        typed.emplace_back(line);
    }
    return typed;
}
inline std::vector<CodePageText> CodePageLines(const std::vector<std::string>& lines) {
    std::vector<CodePageText> typed;
    for (const std::string& line : lines) {
        typed.emplace_back(line);
    }
    return typed;
}

/// Paths in a test folder as file-system paths.
inline std::vector<FsPath> FsPaths(const std::vector<std::string>& paths) {
    std::vector<FsPath> typed;
    for (const std::string& path : paths) {
        typed.emplace_back(path);
    }
    return typed;
}

}  // namespace txt::test
