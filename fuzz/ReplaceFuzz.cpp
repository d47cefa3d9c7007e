// The case-insensitive replace with text, search text and replacement all arbitrary: the
// result is the one the plain definition gives (upper-case copies compared position by
// position, never at a second byte, left to right, the replacement never searched), and
// well-formed GBK in all three gives well-formed GBK out.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch/UBatchEdit.h"
#include "fuzz/FuzzSupport.h"
#include "platform/text/CodePage.h"

namespace {

using txt::fuzz::Check;

std::string PlainReplace(std::string_view text, std::string_view source, std::string_view target) {
    if (source.empty()) {
        return std::string(text);
    }
    const txt::platform::CodePage& page = txt::platform::CodePage::Ansi();
    const std::string upperText = page.ToUpper(text);
    const std::string upperSource = page.ToUpper(source);
    // Where each character of the text starts: a lead byte takes the byte after it along.
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size();) {
        starts[i] = true;
        i += page.IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    std::string result;
    std::size_t scan = 0;
    while (scan < text.size()) {
        std::size_t found = std::string::npos;
        for (std::size_t q = scan; q + source.size() <= text.size(); ++q) {
            if (starts[q] && upperText.compare(q, source.size(), upperSource) == 0) {
                found = q;
                break;
            }
        }
        if (found == std::string::npos) {
            break;
        }
        result.append(text.substr(scan, found - scan));
        result.append(target);
        scan = found + source.size();
    }
    if (scan < text.size()) {
        result.append(text.substr(scan));
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string source = input.ConsumeRandomLengthString(16);
    const std::string target = input.ConsumeRandomLengthString(16);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string replaced =
        txt::TBatchEdit::ReplaceAllIgnoreCase(text, source, target).Bytes();
    Check(replaced == PlainReplace(text, source, target),
          "the replace gives what the plain definition gives");
    if (txt::fuzz::IsWellFormedGbk(text) && txt::fuzz::IsWellFormedGbk(source) &&
        txt::fuzz::IsWellFormedGbk(target)) {
        Check(txt::fuzz::IsWellFormedGbk(replaced), "well-formed GBK stays well-formed");
    }
    // A batch asks for one search text in many files: the same search on a second text
    // must not be confused by what the first left behind.
    const std::string again =
        txt::TBatchEdit::ReplaceAllIgnoreCase(source + text, source, target).Bytes();
    Check(again == PlainReplace(source + text, source, target),
          "a second text with the same search text gives the plain result too");
    return 0;
}
