// Chapter file names under every rule and encoding: a split writes one file per chapter,
// each under a name of its own (two headings whose names would meet, "1" + "1a" and
// "11" + "a", still give two files), inside the output folder, without "/", NUL or a
// bidirectional control, and in the code pages without control bytes; the files hold the
// novel's bytes.
//
// Input: a byte choosing the rule, a byte choosing the encoding and padding, then the novel.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/chapters/UChapterCut.h"
#include "core/common/Errors.h"
#include "core/encodings/TextEncodings.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using txt::fuzz::Check;
using txt::fuzz::OutputFolder;
using txt::platform::Encoding;

bool HoldsBidiControl(std::string_view name) {
    for (std::string_view control : {"\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C",
                                     "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"}) {
        if (name.find(control) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

txt::ChapterRule RuleOf(std::uint8_t choice, Encoding encoding) {
    // Patterns whose headings may begin with digits, so that names meet.
    static const char* const patterns[] = {"^[0-9a-z()]+$", "^\\d.*", "^.{1,6}$", "[^\\n]*\\d"};
    switch (choice % 6) {
        case 0:
            return txt::ChapterRule::Standard(encoding);
        case 1:
            return txt::ChapterRule::Smart(encoding);
        default:
            return txt::ChapterRule::Custom(txt::CodePageText(patterns[choice % 6 - 2]), encoding);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static txt::fuzz::MemoryFile novel;
    static const OutputFolder output;
    if (size < 2) {
        return 0;
    }
    static const Encoding encodings[] = {Encoding::Gbk,     Encoding::Utf8, Encoding::Utf16LE,
                                         Encoding::Gb18030, Encoding::Big5, Encoding::Utf16BE};
    const Encoding encoding = encodings[(data[1] & 0x7F) % 6];
    const bool pad = (data[1] & 0x80) != 0;
    const std::string_view text = txt::fuzz::Bytes(data + 2, size - 2);
    novel.Set(text);
    const fs::path& folder = output.Path();
    std::size_t expected = 0;
    try {
        const txt::ChapterRule rule = RuleOf(data[0], encoding);
        txt::NovelSource source = txt::NovelSource::Open(novel.Path(), {encoding});
        const txt::ChapterList list = txt::TChapterCut::ListChapters(source, rule);
        expected = list.Entries.size() + (list.PrefaceSize != 0 || list.Entries.empty() ? 1 : 0);
        txt::TChapterCut::SplitByChapters(source, txt::FsPath(folder.string()), list,
                                          {.PadNumbers = pad});
    } catch (const txt::TxtError&) {
        // A novel that does not decode in the encoding is refused before anything is written.
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            fs::remove(entry.path(), ignored);
        }
        return 0;
    }
    std::size_t files = 0;
    std::uintmax_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        Check(entry.is_regular_file(), "a chapter is a plain file");
        Check(!name.empty() && name[0] >= '0' && name[0] <= '9',
              "a chapter file name starts with its number");
        Check(name.size() <= 255, "a chapter file name has at most 255 bytes");
        Check(name.ends_with(".txt"), "a chapter file name ends in .txt");
        Check(name.find('\0') == std::string::npos, "a chapter file name holds no NUL");
        Check(!HoldsBidiControl(name), "a chapter file name holds no bidirectional control");
        if (txt::ReadsAsGbk(encoding)) {
            for (char c : name) {
                const auto byte = static_cast<unsigned char>(c);
                Check(byte >= 0x20 && byte != 0x7F, "a chapter file name holds no control byte");
            }
        }
        ++files;
        bytes += entry.file_size();
        fs::remove(entry.path());
    }
    Check(files == expected, "one file of its own per chapter (and one for the preface)");
    Check(bytes == text.size(), "the chapter files hold the novel's bytes");
    return 0;
}
