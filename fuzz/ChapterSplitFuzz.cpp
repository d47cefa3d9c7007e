// The chapter split on arbitrary novels: the chapter files, taken in number order, are the
// novel byte for byte, one file per chapter, every one inside the output folder.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/chapters/UChapterCut.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using txt::fuzz::Check;
using txt::fuzz::OutputFolder;
using txt::fuzz::ReadWhole;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static txt::fuzz::MemoryFile novel;
    static const OutputFolder output;
    const std::string_view text = txt::fuzz::Bytes(data, size);
    novel.Set(text);
    const fs::path& folder = output.Path();

    const std::vector<txt::detail::HeadingMatch> matches = txt::detail::FindHeadingMatches(text);
    // Text before the first heading gets a file of its own, and a novel with no headings, even an
    // empty one, is expected to give one file. Headings at 10 and 50 make three files, headings at
    // 0 and 50 make two.
    const bool preface = matches.empty() || matches.front().Start != 0;
    const std::size_t expected = matches.size() + (preface ? 1 : 0);

    txt::TChapterCut::SplitByChapters(novel.Path(), txt::FsPath(folder.string()));

    std::vector<std::pair<unsigned long, fs::path>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        Check(entry.is_regular_file(), "a chapter is a plain file");
        std::size_t digits = 0;
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
            ++digits;
        }
        // std::stoul throws when there are no digits, and nine digits fit even a 32-bit unsigned
        // long.
        Check(digits > 0 && digits < 10, "a chapter file name starts with its number");
        files.emplace_back(std::stoul(name.substr(0, digits)), entry.path());
    }
    Check(files.size() == expected, "one file per chapter (and one for the preface)");
    // A directory is listed in no set order, so the files are sorted by number, which puts 9
    // before 10.
    std::sort(files.begin(), files.end());
    std::string joined;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A repeated number fails here as well as a gap: 0, 1, 1 breaks at index 2.
        Check(files[i].first == i, "the chapters are numbered from 0 without a gap");
        joined += ReadWhole(files[i].second);
        // The folder is static and serves the next input too, where a leftover file would be
        // counted.
        fs::remove(files[i].second);
    }
    Check(joined == text, "the chapters joined are the novel");
    return 0;
}
