// File-name making on arbitrary headings and source names: the cleaned text holds none of
// the bytes a name may not hold (but the second byte of a double-byte character), every
// chapter file and every part lies inside its folder with a name of at most 255 bytes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/common/UUtils.h"
#include "core/split/UCommonCut.h"
#include "fuzz/FuzzSupport.h"

namespace {

using txt::fuzz::Check;

constexpr std::string_view Forbidden{"\"*/:<>?\\|"};
// Of the nine, these may stay after a lead byte: the two that can be the second byte of a
// double-byte character, and "/", which the file-system name then drops.
constexpr std::string_view SecondBytes{"\\|/"};

bool IsSpaceOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

void CheckCleaned(std::string_view text) {
    const std::string cleaned = txt::TUtils::CleanFileName(txt::CodePageText(text)).Bytes();
    Check(cleaned.empty() ||
              (!IsSpaceOrControl(cleaned.front()) && !IsSpaceOrControl(cleaned.back())),
          "a cleaned name is trimmed");
    std::size_t from = 0;
    for (std::size_t i = 0; i < cleaned.size(); ++i) {
        const char c = cleaned[i];
        if (Forbidden.find(c) != std::string_view::npos) {
            Check(SecondBytes.find(c) != std::string_view::npos,
                  "a cleaned name holds none of the bytes that cannot end a character");
            Check(i > 0 && txt::TUtils::IsLeadByte(static_cast<unsigned char>(cleaned[i - 1])),
                  "a kept \\, | or / follows a lead byte");
        }
        from = text.find(c, from);
        Check(from != std::string_view::npos, "a cleaned name keeps bytes of the text in order");
        ++from;
    }
    bool singleBytes = true;
    std::string plain;
    for (char c : text) {
        singleBytes = singleBytes && !txt::TUtils::IsLeadByte(static_cast<unsigned char>(c));
        if (Forbidden.find(c) == std::string_view::npos) {
            plain += c;
        }
    }
    if (singleBytes) {
        std::size_t first = 0;
        std::size_t last = plain.size();
        while (first < last && IsSpaceOrControl(plain[first])) {
            ++first;
        }
        while (last > first && IsSpaceOrControl(plain[last - 1])) {
            --last;
        }
        Check(cleaned == plain.substr(first, last - first),
              "a text of single bytes loses the nine bytes and is trimmed");
    }
}

void CheckPartName(const std::string& source, const std::string& folder, std::int32_t number) {
    const std::string path =
        txt::TCommonCut::MakePartName(txt::FsPath(source), txt::FsPath(folder), number).Bytes();
    Check(path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
              path[folder.size()] == '/',
          "a part lies in the folder");
    const std::string_view name = std::string_view(path).substr(folder.size() + 1);
    Check(name.find('/') == std::string_view::npos, "a part's name holds no /");
    Check(name.size() <= 255, "a part's name has at most 255 bytes");
    Check(!name.empty() && name != "." && name != "..", "a part's name is a name");
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.2d", number);
    const std::string sourceName = source.substr(source.rfind('/') + 1);
    const std::size_t dot = sourceName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : sourceName.substr(dot);
    if (std::string_view(digits).size() + extension.size() <= 255) {
        Check(name.ends_with(std::string(digits) + extension),
              "a part's name keeps its number and the source's extension");
        Check(
            sourceName.compare(0, name.size() - std::string_view(digits).size() - extension.size(),
                               name.substr(0, name.size() - std::string_view(digits).size() -
                                                  extension.size())) == 0,
            "a part's name begins with the source's base name or a start of it");
    }
    if (sourceName.size() + std::string_view(digits).size() <= 255) {
        Check(
            name == sourceName.substr(0, sourceName.size() - extension.size()) + digits + extension,
            "a part's name that fits is the base name, the number and the extension");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::int32_t number = input.ConsumeIntegralInRange<std::int32_t>(0, INT32_MAX);
    const std::string folder = input.ConsumeBool() ? "out" : "/tmp/out";
    const std::string text = input.ConsumeRemainingBytesAsString();
    CheckCleaned(text);
    txt::fuzz::CheckChapterFileName(folder, number, text);
    if (number > 0 && text.find('\0') == std::string::npos) {
        // A source is a path of the file system; its name is what follows the last "/".
        CheckPartName(text, folder, number);
    }
    return 0;
}
