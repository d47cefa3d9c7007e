// Archives and names from outside: an arbitrary zip archive opens or is refused with an
// error (never a crash), every member its plan would write lies inside the folder, and a
// name's repair is a UTF-8 name of one path part, different from the name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/archive/NameEncodings.h"
#include "core/archive/UArchiveExtract.h"
#include "core/archive/UNameRepair.h"
#include "core/common/Errors.h"
#include "fuzz/FuzzSupport.h"
#include "platform/text/Utf8.h"

namespace {

using txt::fuzz::Check;

bool IsUtf8(std::string_view text) {
    return !txt::platform::utf8::FirstInvalid(text);
}

void CheckInside(const std::string& path) {
    Check(!path.empty() && path.front() != '/', "a member's path is relative");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view part(path.data() + start, end - start);
        Check(part != ".." && part != "." && !part.empty(), "a member's path stays in the folder");
        start = end + 1;
    }
}

void CheckArchive(std::string_view bytes) {
    static txt::fuzz::MemoryFile file;
    file.Set(bytes);
    try {
        const txt::ZipArchive archive = txt::ZipArchive::Open(file.Path());
        for (const std::string& name : txt::MemberNamesUtf8(archive)) {
            Check(IsUtf8(name), "a member's name is UTF-8");
        }
        const txt::ExtractPlan plan =
            txt::TArchiveExtract::Plan(archive, txt::FsPath("/nonexistent-fuzz-folder"));
        for (const txt::ExtractEntry& entry : plan.entries) {
            CheckInside(entry.path);
        }
    } catch (const txt::TxtError&) {
        // A broken archive is refused with a message.
    }
}

void CheckName(std::string_view name) {
    const std::string shown = txt::ShownName(name);
    Check(IsUtf8(shown), "a shown name is UTF-8");
    for (txt::platform::Encoding encoding :
         {txt::platform::Encoding::Gbk, txt::platform::Encoding::Big5}) {
        const std::optional<txt::NameRepair> repair = txt::RepairName(name, encoding);
        if (!repair) {
            continue;
        }
        Check(IsUtf8(repair->utf8), "a repaired name is UTF-8");
        Check(repair->utf8 != name, "a repair changes the name");
        Check(repair->utf8.find('/') == std::string::npos || name.find('/') != std::string::npos,
              "a repair makes no separator");
        Check(repair->utf8.find('\0') == std::string::npos, "a repair holds no NUL");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes = txt::fuzz::Bytes(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        CheckArchive(bytes);
    } else {
        CheckName(bytes);
    }
    return 0;
}
