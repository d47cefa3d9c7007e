// linelist-roundtrip SOURCE TARGET: loads SOURCE into a LineList and saves it to TARGET,
// for the side-by-side timing of the line list against cp.

#include <cstdio>
#include <exception>

#include "core/files/LineList.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: linelist-roundtrip SOURCE TARGET\n");
        return 64;
    }
    try {
        txt::LineList lines;
        lines.LoadFromFile(txt::FsPath(argv[1]));
        lines.SaveToFile(txt::FsPath(argv[2]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    return 0;
}
