// The command line's argument parsing, in process: any argument list given to any command
// ends in one of the statuses the program documents, with no crash, on a folder of a few
// small files of its own. Arguments are kept inside that folder: none holds "/".
//
// Input: the arguments separated by NUL bytes; the first picks the command by its value.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using txt::fuzz::Check;

// A working folder holding a GBK novel, a UTF-8 file and a sub-folder; made afresh for
// every input so that no run sees another's files.
class WorkFolder {
public:
    WorkFolder() {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "txtsplitter-cli-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr, "a working folder can be made");
        path_ = pattern;
        Check(chdir(path_.c_str()) == 0, "the working folder can be entered");
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    void Reset() const {
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
            fs::remove_all(entry.path(), ignored);
        }
        std::ofstream(path_ / "a.txt", std::ios::binary)
            << "\xD0\xF2\r\n\xB5\xDA\xD2\xBB\xD5\xC2 x\r\n\xD5\xFD\xCE\xC4\r\n";
        std::ofstream(path_ / "b.txt", std::ios::binary) << "第二章 y\n正文\n";
        fs::create_directory(path_ / "out");
    }

private:
    fs::path path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkFolder folder;
    static const char* const commands[] = {"split",    "chapters", "chapter-split", "merge",
                                           "convert",  "replace",  "add",           "size",
                                           "encoding", "detect"};
    if (size == 0) {
        return 0;
    }
    std::vector<std::string> args{commands[data[0] % std::size(commands)]};
    std::string arg;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    for (const std::string& a : args) {
        if (a.find('/') != std::string::npos || a.size() > 300) {
            return 0;  // outside the working folder, or a name no file system takes
        }
    }
    folder.Reset();
    std::ostringstream out;
    std::ostringstream err;
    const int status = txt::cli::Run(args, out, err);
    using namespace txt::cli;
    Check(status == StatusSuccess || status == StatusRefused || status == StatusFailed ||
              status == StatusUsage,
          "the status is one the program documents");
    Check(status == StatusSuccess || !err.str().empty(), "a run that fails says why");
    Check(err.str().find('\x1B') == std::string::npos, "standard error holds no raw ESC");
    return 0;
}
