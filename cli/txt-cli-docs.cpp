// Build-time tool: writes what is made from the commands' declarations.
//   txt-cli-docs completion OUT       the bash completion script
//   txt-cli-docs man TEMPLATE OUT     the man page, its synopsis and options filled in

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/Manual.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "completion" && argc == 3) {
        return Write(argv[2], txt::cli::BashCompletion()) ? 0 : 1;
    }
    if (what == "man" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        std::ostringstream page;
        page << in.rdbuf();
        if (!in) {
            std::cerr << "txt-cli-docs: cannot read " << argv[2] << '\n';
            return 1;
        }
        return Write(argv[3], txt::cli::FillManPage(page.str())) ? 0 : 1;
    }
    std::cerr << "usage: txt-cli-docs completion OUT | man TEMPLATE OUT\n";
    return 64;
}
