#pragma once

// The libraries the program is built with, for its 关于 window: name, version as the
// library reports it at run time, and licence.

#include <string>
#include <vector>

namespace txt {

/// One library the core links.
struct LinkedLibrary {
    std::string name;     ///< "ICU"
    std::string version;  ///< "72.1"
    std::string licence;  ///< "Unicode-DFS-2016"
};

/// The libraries the core links (the windowing library is the desktop program's own).
std::vector<LinkedLibrary> LinkedLibraries();

}  // namespace txt
