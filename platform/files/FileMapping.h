#pragma once

// A file read through a read-only mapping of its whole content, guarded against another
// program shortening the file meanwhile (MappingGuard.h).

#include <cstddef>
#include <string_view>

#include "platform/files/File.h"

namespace txt::platform {

/// The whole content of an open file mapped read-only (empty files map to an empty view).
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    /// Maps `file` from offset 0 to its current size. Not valid() on failure (error()).
    /// With `populate`, every page is mapped at once (for a reader of the whole file: one
    /// call instead of a fault every few pages).
    static FileMapping Map(File& file, bool populate = false);

    bool Valid() const { return valid_; }
    int Error() const { return error_; }
    std::string_view Bytes() const { return {static_cast<const char*>(data_), size_}; }
    /// False once a read of the mapping found a page gone: another program shortened the
    /// file meanwhile, and the bytes read there were zeros instead of the file's (see
    /// MappingGuard.h). A reader asks this after reading and before trusting what it read.
    bool Intact() const;

private:
    int guard_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool valid_ = false;
    int error_ = 0;
};

}  // namespace txt::platform
