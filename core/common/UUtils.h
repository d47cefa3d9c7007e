#pragma once

// Small services shared by the dialogs and the splitters. No state; class-level only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/common/Errors.h"

namespace txt {

class TUtils {
public:
    TUtils() = delete;

    /// Size in bytes of the file, opened for reading with no sharing; -1 when it cannot be
    /// opened (missing, unreadable, held open by anyone else). 64-bit: no 4 GiB limit.
    static std::int64_t FileSizeOf(const FsPath& path);
    /// Size text of the merge list: "0 KB", "1 KB", "1,024 KB", "1.00 MB", ...
    static CodePageText FormatFileSize(const FsPath& path);
    /// The text without the nine bytes file names may not hold, trimmed of bytes <= 0x20.
    /// A double-byte character stays whole even when its second byte is one of the nine.
    static CodePageText CleanFileName(const CodePageText& text);
    /// CleanFileName for UTF-8 text: the nine bytes removed, the ends trimmed of bytes <= 0x20.
    static std::string CleanUtf8FileName(std::string_view text);
    /// True when `byte` is the first byte of a double-byte character of the ANSI code page.
    static bool IsLeadByte(unsigned char byte);
    /// Opens the folder in the file manager; failures are ignored.
    static void OpenFolder(const FsPath& folder);
    /// Opens a web address or document in its default program; failures are swallowed.
    static void OpenUrl(const Utf8Text& address);
    /// What OpenUrl does when it is known that no program took the address (the desktop
    /// program shows its offline help); nothing when none is set (an empty function).
    static void SetUrlFallback(std::function<void(const Utf8Text&)> fallback);
    /// OpenUrl(HomePageAddress).
    static void OpenHomePage();
};

namespace detail {

/// The longest start of the UTF-8 `text` of at most `limit` bytes that ends on a character:
/// ("第一", 4) -> "第".
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

}  // namespace detail

}  // namespace txt
