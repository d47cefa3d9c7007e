/*
 * Maps a whole file and pairs its pages with a guard number. Map builds the pair, a move hands
 * both on, and destruction or assignment releases them. Intact asks through the number whether the
 * pages were damaged.
 */
#include "platform/files/FileMapping.h"

#include <sys/mman.h>

#include <cerrno>

#include "platform/files/MappingGuard.h"
#include "platform/files/Sys.h"

namespace txt::platform {

FileMapping::~FileMapping() {
    if (data_ != nullptr) {
        // The guard goes while the addresses are still ours: after munmap the system may give them
        // to another mapping.
        UnguardMapping(guard_);
        sys::munmap(data_, size_);
    }
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : guard_(other.guard_),
      data_(other.data_),
      size_(other.size_),
      valid_(other.valid_),
      error_(other.error_) {
    other.guard_ = -1;
    // With data_ null, the emptied object's destructor unmaps nothing, so the pages have one
    // owner.
    other.data_ = nullptr;
    other.size_ = 0;
    other.valid_ = false;
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept {
    if (this != &other) {
        if (data_ != nullptr) {
            UnguardMapping(guard_);
            sys::munmap(data_, size_);
        }
        guard_ = other.guard_;
        other.guard_ = -1;
        data_ = other.data_;
        size_ = other.size_;
        valid_ = other.valid_;
        error_ = other.error_;
        other.data_ = nullptr;
        other.size_ = 0;
        other.valid_ = false;
    }
    return *this;
}

FileMapping FileMapping::Map(File& file, bool populate) {
    FileMapping mapping;
    std::int64_t size = file.Size();
    if (size < 0) {
        mapping.error_ = file.Error();
        return mapping;
    }
    if (size == 0) {
        // mmap refuses a length of zero, so an empty file is valid with data_ null and guard_ -1.
        mapping.valid_ = true;
        return mapping;
    }
    void* data = sys::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ,
                           MAP_PRIVATE | (populate ? MAP_POPULATE : 0), file.Descriptor(), 0);
    if (data == MAP_FAILED) {
        mapping.error_ = errno;
        return mapping;
    }
    mapping.guard_ = GuardMapping(data, static_cast<std::size_t>(size));
    // Only a hint: the mapping works without it, so the result is ignored.
    sys::madvise(data, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    mapping.data_ = data;
    mapping.size_ = static_cast<std::size_t>(size);
    mapping.valid_ = true;
    return mapping;
}

bool FileMapping::Intact() const {
    return !MappingDamaged(guard_);
}

}  // namespace txt::platform
