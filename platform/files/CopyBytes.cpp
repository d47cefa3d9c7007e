#include "platform/files/CopyBytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/files/Sys.h"

namespace txt::platform {

namespace {

// The buffered copy's block: large enough that the system calls cost little, small
// enough to stay in the processor's cache between the read and the write. Measured on a
// cached 512 MiB file cut into 10 MB parts at odd offsets: 256 KiB is the fastest, 64 KiB
// and 1 MiB take about 10 % longer, 4 MiB half as long again.
constexpr std::size_t CopyBufferSize = 256 * 1024;

// When the source offset and the target position differ within a page, copy_file_range
// moves page fragments through a pipe and runs about 1.5 times slower than an aligned
// copy, and writing from a mapping of the source takes a page fault every 4 KiB. Reads
// into a buffer in the cache and writes from it are as fast as an aligned kernel copy
// (measured: 10 MB parts of a cached 512 MiB file, cut one byte off the page boundary).
bool Misaligned(std::int64_t offset, File& target) {
    long page = sysconf(_SC_PAGESIZE);
    std::int64_t position = target.Position();
    return page > 0 && position >= 0 && offset % page != position % page;
}

}  // namespace

bool CopyBytes(File& source, std::int64_t offset, std::int64_t count, File& target, int* error,
               CopySide* side) {
    auto fail = [&](int code, CopySide failed = CopySide::Either) {
        if (error) {
            *error = code;
        }
        if (side) {
            *side = failed;
        }
        return false;
    };
    off_t in = offset;
    bool kernelCopy = !Misaligned(offset, target);
    while (count > 0 && kernelCopy) {
        ssize_t n = sys::copy_file_range(source.Descriptor(), &in, target.Descriptor(), nullptr,
                                         static_cast<std::size_t>(count), 0);
        if (n > 0) {
            count -= n;
            continue;
        }
        if (n == 0) {
            return fail(EIO, CopySide::Source);  // the source ended before `count` bytes
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == ETXTBSY || errno == EPERM) {
            kernelCopy = false;  // not for this pair of files: copy through a buffer
            break;
        }
        return fail(errno);
    }
    if (count == 0) {
        return true;
    }
    std::unique_ptr<char[]> buffer(new char[CopyBufferSize]);
    while (count > 0) {
        std::size_t chunk = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(CopyBufferSize)));
        std::int64_t n = source.ReadAt(buffer.get(), chunk, in);
        if (n < 0) {
            return fail(source.Error(), CopySide::Source);
        }
        if (n == 0) {
            return fail(EIO, CopySide::Source);
        }
        if (!target.WriteAll(buffer.get(), static_cast<std::size_t>(n))) {
            return fail(target.Error(), CopySide::Target);
        }
        in += n;
        count -= n;
    }
    return true;
}

}  // namespace txt::platform
