#pragma once

// What the fuzz targets share: a property check that stops the run with a message, byte
// tests, and an in-memory file for the operations that read a path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "core/chapters/UChapterCut.h"

namespace txt::fuzz {

/// Stops the run (libFuzzer keeps the input as a crash) when a property does not hold.
inline void Check(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

/// A folder of the run's own (in /dev/shm where there is one), removed at the end.
class OutputFolder {
public:
    OutputFolder() {
        namespace fs = std::filesystem;
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "txtsplitter-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr, "a folder for the outputs can be made");
        path_ = pattern;
    }
    ~OutputFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// The bytes of the file at `path` (empty when it cannot be read).
inline std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string_view Bytes(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// A byte that can follow a lead byte of code page 936 as its second byte.
inline bool IsGbkSecondByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

/// True when every lead byte (0x81-0xFE) of `text` is followed by a second byte.
inline bool IsWellFormedGbk(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x81 && byte <= 0xFE) {
            if (i + 1 >= text.size() || !IsGbkSecondByte(static_cast<unsigned char>(text[i + 1]))) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

/// True when `text` is UTF-8 as the standard defines it (no over-long form, no surrogate,
/// nothing beyond U+10FFFF).
inline bool IsStrictUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        std::size_t length;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + length > n) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return false;
            }
            c = c << 6 | (p[i + k] & 0x3F);
        }
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

/// Checks that the chapter file name made for `heading` stays inside `folder`: the folder,
/// "/", then one name of at most 255 bytes that is the number, then the cleaned heading as
/// UTF-8 without "/" or control bytes, then ".txt".
inline void CheckChapterFileName(const std::string& folder, std::int32_t number,
                                 std::string_view heading) {
    const std::string path =
        TChapterCut::MakeChapterFileName(FsPath(folder), number, CodePageText(heading)).Bytes();
    Check(path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
              path[folder.size()] == '/',
          "a chapter file lies in the folder");
    const std::string_view name = std::string_view(path).substr(folder.size() + 1);
    Check(name.size() <= 255, "a chapter file name has at most 255 bytes");
    Check(name != "." && name != "..", "a chapter file name is not . or ..");
    const std::string numberText = std::to_string(number);
    Check(name.starts_with(numberText) && name.ends_with(".txt"),
          "a chapter file name keeps its number and .txt");
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        Check(byte != '/' && byte != 0, "a chapter file name holds no / or NUL");
        Check(byte >= 0x20 && byte != 0x7F, "a chapter file name holds no control byte");
    }
    Check(IsStrictUtf8(name), "a chapter file name is UTF-8");
}

/// A file that lives in memory, reachable by a path, its content replaced at will.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("txtsplitter-fuzz", MFD_CLOEXEC)) {
        Check(fd_ >= 0, "memfd_create works");
        path_ = FsPath("/proc/self/fd/" + std::to_string(fd_));
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const FsPath& Path() const { return path_; }

    void Set(std::string_view bytes) {
        Check(ftruncate(fd_, 0) == 0, "the memory file can be emptied");
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n =
                pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            Check(n > 0, "the memory file can be written");
            done += static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
    FsPath path_;
};

}  // namespace txt::fuzz
