#include "core/common/UUtils.h"

#include <cstdio>

#include "core/common/Constants.h"
#include "core/common/Trim.h"
#include "platform/desktop/Desktop.h"
#include "platform/files/File.h"
#include "platform/text/CodePage.h"

namespace txt {

namespace {

// The merge list's size column always uses "," and "." as the thousands separator and the
// decimal point: no regional setting is read, so a size reads the same in every locale.
constexpr char ThousandsSeparator = ',';
constexpr char DecimalPoint = '.';

// "#,###" of a whole number of at least 1.
std::string GroupThousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            grouped += ThousandsSeparator;
        }
        grouped += digits[i];
    }
    return grouped;
}

bool IsForbiddenInFileName(unsigned char byte) {
    switch (byte) {
        case 0x22:
        case 0x2A:
        case 0x2F:
        case 0x3A:
        case 0x3C:
        case 0x3E:
        case 0x3F:
        case 0x5C:
        case 0x7C:
            return true;
        default:
            return false;
    }
}

// A lead byte before '"', '*', ':', '<', '>' or '?' is broken text, no character: no
// second byte lies below 0x40. That byte then goes as it does anywhere else. A lead byte
// before '\\' or '|' is a whole character; one before '/' is kept with it as well, for the
// file-system name, which shows such a pair as U+FFFD and drops the '/'.
bool CanFollowLeadByte(unsigned char byte) {
    switch (byte) {
        case 0x22:
        case 0x2A:
        case 0x3A:
        case 0x3C:
        case 0x3E:
        case 0x3F:
            return false;
        default:
            return true;
    }
}

}  // namespace

std::int64_t TUtils::FileSizeOf(const FsPath& path) {
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::Share::None);
    if (!file) {
        return -1;
    }
    return file.Size();
}

CodePageText TUtils::FormatFileSize(const FsPath& path) {
    std::int64_t size = FileSizeOf(path);
    if (size < 0) {
        // Not an enormous unsigned number: the list says plainly that the size is unknown.
        auto text = platform::CodePage::Ansi().FromUtf8Exact("无法读取");
        return CodePageText(text ? *text : std::string("?"));
    }
    auto n = static_cast<std::uint64_t>(size);
    if (n > 1024 * 1024) {
        // n / 1048576 is exact in binary; round half away from zero at the second decimal.
        unsigned __int128 hundredths =
            (static_cast<unsigned __int128>(n) * 100 + 1024 * 1024 / 2) / (1024 * 1024);
        auto whole = static_cast<std::uint64_t>(hundredths / 100);
        auto fraction = static_cast<unsigned>(hundredths % 100);
        char decimals[4];
        std::snprintf(decimals, sizeof decimals, "%02u", fraction);
        return CodePageText(std::to_string(whole) + DecimalPoint + decimals + " MB");
    }
    if (n == 0) {
        return CodePageText("0 KB");
    }
    if (n < 1024) {
        return CodePageText("1 KB");
    }
    return CodePageText(GroupThousands((n + 512) / 1024) + " KB");
}

CodePageText TUtils::CleanFileName(const CodePageText& typed) {
    const platform::CodePage& codePage = platform::CodePage::Ansi();
    const std::string_view text = typed.View();
    std::string cleaned;
    cleaned.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (codePage.IsLeadByte(byte) && i + 1 < text.size() &&
            CanFollowLeadByte(static_cast<unsigned char>(text[i + 1]))) {
            // A whole double-byte character, even when its second byte is '\\' or '|'.
            cleaned += text[i];
            cleaned += text[++i];
        } else if (!IsForbiddenInFileName(byte)) {
            cleaned += text[i];
        }
    }
    return CodePageText(TrimText(cleaned));
}

std::string TUtils::CleanUtf8FileName(std::string_view text) {
    // No byte of a UTF-8 character beyond ASCII is below 0x80, so the nine go byte by byte.
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text) {
        if (!IsForbiddenInFileName(static_cast<unsigned char>(c))) {
            cleaned += c;
        }
    }
    return TrimText(cleaned);
}

namespace detail {

std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace detail

bool TUtils::IsLeadByte(unsigned char byte) {
    return platform::CodePage::Ansi().IsLeadByte(byte);
}

void TUtils::OpenFolder(const FsPath& folder) {
    try {
        platform::Desktop::Current().OpenFolder(folder.Bytes());
    } catch (...) {
        // Opening the file manager is a convenience; its failure is not reported.
    }
}

namespace {

std::function<void(const Utf8Text&)>& UrlFallback() {
    static std::function<void(const Utf8Text&)> fallback;
    return fallback;
}

}  // namespace

void TUtils::SetUrlFallback(std::function<void(const Utf8Text&)> fallback) {
    UrlFallback() = std::move(fallback);
}

void TUtils::OpenUrl(const Utf8Text& address) {
    bool opened = true;
    try {
        platform::Desktop& desktop = platform::Desktop::Current();
        if (UrlFallback()) {
            opened = desktop.TryOpenUrl(address.Bytes());
        } else {
            desktop.OpenUrl(address.Bytes());
        }
    } catch (...) {
        // As the shell launch it stands for: any error while launching is swallowed.
    }
    if (!opened) {
        UrlFallback()(address);
    }
}

void TUtils::OpenHomePage() {
    OpenUrl(Utf8Text(HomePageAddress));
}

}  // namespace txt
