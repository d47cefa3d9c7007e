/*
 * Reads zip archives through libzip: it lists the members once and then streams the bytes of one
 * at a time to a caller's sink. Open builds the whole member list; Read finds a member again by
 * its index, so a member must be used with the archive it came from. The sizes in the list are
 * only the archive's claims, and Read holds the actual bytes against them. Handle owns the libzip
 * archive, and through it the descriptor that libzip reads from.
 */
#include "core/archive/ZipArchive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "core/archive/ArchiveMessages.h"
#include "core/common/Errors.h"
#include "platform/files/File.h"

namespace txt {

// Lets go of the archive by zip_discard, which never writes anything back. The pointer is null
// when opening failed, and then there is nothing to free.
struct ZipArchive::Handle {
    zip_t* zip = nullptr;
    ~Handle() {
        if (zip != nullptr) {
            zip_discard(zip);
        }
    }
};

namespace {

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // Copied into a string first, because the text belongs to the error object and goes with it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Takes the kind from the Unix mode where the archive records one, and otherwise from the name.
// Attributes written under another system are not read as a mode.
MemberKind KindOf(zip_t* zip, zip_uint64_t index, std::string_view name) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // The mode sits in the upper 16 bits: 0xA1FF0000 shifted gives 0xA1FF, octal 120777, whose
        // type bits mark a symbolic link.
        const mode_t mode = (attributes >> 16) & S_IFMT;
        if (S_ISLNK(mode)) {
            return MemberKind::Link;
        }
        if (S_ISDIR(mode)) {
            return MemberKind::Folder;
        }
        if (mode != 0 && !S_ISREG(mode)) {
            return MemberKind::Special;
        }
    }
    // Also reached for a regular file or a mode without type bits. A backslash at the end counts,
    // since SafePath treats it as a separator too.
    return !name.empty() && (name.back() == '/' || name.back() == '\\') ? MemberKind::Folder
                                                                        : MemberKind::File;
}

}  // namespace

ZipArchive::ZipArchive(FsPath path, std::unique_ptr<Handle> handle,
                       std::vector<ArchiveMember> members)
    : path_(std::move(path)), handle_(std::move(handle)), members_(std::move(members)) {}
// Defaulted here, where Handle is a complete type, because unique_ptr needs that to delete it.
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&& other) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept = default;

ZipArchive ZipArchive::Open(const FsPath& path) {
    // Opened as every source is (shared with readers), so that a missing file or one
    // held by a writer is reported as for a novel; libzip reads through a copy of the
    // descriptor, which keeps the lock.
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    const int descriptor = ::dup(file.Descriptor());
    if (descriptor < 0) {
        RaiseCannotOpen(path, errno);
    }
    int code = 0;
    auto handle = std::make_unique<Handle>();
    // On success libzip owns the descriptor and closes it with the archive. ZIP_CHECKCONS adds
    // consistency checks, so an archive whose records contradict each other fails here.
    handle->zip = zip_fdopen(descriptor, ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // A failed zip_fdopen leaves the descriptor with the caller, so it is closed here.
    if (handle->zip == nullptr) {
        ::close(descriptor);
        throw TxtError(ArchiveMessages::Unreadable(path.View(), ZipErrorText(code)));
    }
    const zip_int64_t count = zip_get_num_entries(handle->zip, 0);
    std::vector<ArchiveMember> members;
    members.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(handle->zip, index, ZIP_FL_ENC_RAW);
        // Read strictly, a name without the UTF-8 flag is taken as code page 437 and comes
        // back converted; a flagged one comes back as it is.
        const char* strict = zip_get_name(handle->zip, index, ZIP_FL_ENC_STRICT);
        zip_stat_t stat;
        zip_stat_init(&stat);
        // One unreadable entry fails the whole open, so the member list is never partial; the
        // handle frees the archive on the way out.
        if (raw == nullptr || strict == nullptr ||
            zip_stat_index(handle->zip, index, 0, &stat) != 0) {
            throw TxtError(ArchiveMessages::Unreadable(path.View(), zip_strerror(handle->zip)));
        }
        ArchiveMember member;
        member.index = index;
        member.rawName = raw;
        // Equal means flagged, or the same in both readings. An unflagged byte 0x81 comes back as
        // the two bytes of "ü" and differs; a plain ASCII name without the flag compares equal,
        // which does no harm as it reads the same either way.
        member.utf8Flag = std::strcmp(raw, strict) == 0;
        // A field counts only if its valid bit is set. A size left at 0 makes Read throw as soon
        // as the member yields a byte.
        member.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        member.packed = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        member.encrypted =
            (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        member.kind = KindOf(handle->zip, index, member.rawName);
        members.push_back(std::move(member));
    }
    return ZipArchive(path, std::move(handle), std::move(members));
}

// Passes the member to the sink in blocks of up to 256 KiB. The sink may throw to stop; the guard
// then closes the member. A mismatch can show after blocks were handed over, so callers must not
// treat the data as whole before this returns.
void ZipArchive::Read(const ArchiveMember& member,
                      const std::function<void(std::string_view)>& sink) const {
    const std::string name = member.rawName;
    zip_file_t* file = zip_fopen_index(handle_->zip, member.index, 0);
    if (file == nullptr) {
        throw TxtError(
            ArchiveMessages::MemberUnreadable(path_.View(), name, zip_strerror(handle_->zip)));
    }
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
    static constexpr std::size_t BlockSize = 256 * 1024;
    std::string block(BlockSize, '\0');
    std::uint64_t total = 0;
    for (;;) {
        // One byte more than the record allows is enough to see a member that lies.
        const std::uint64_t left = member.size - total + 1;
        // At least one byte is asked for, so 0 can only mean the end. For a size of 300,000 and
        // full reads, the requests are 262,144, then 37,857, then 1, and the last gets 0.
        const zip_int64_t got = zip_fread(file, block.data(), left < BlockSize ? left : BlockSize);
        if (got < 0) {
            throw TxtError(
                ArchiveMessages::MemberUnreadable(path_.View(), name, zip_file_strerror(file)));
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::uint64_t>(got);
        // Tested before the sink is called, so it never receives more than the recorded size.
        if (total > member.size) {
            throw TxtError(ArchiveMessages::SizeMismatch(path_.View(), name));
        }
        // The view points into the buffer that the next turn overwrites, so a sink that needs the
        // bytes later must copy them.
        sink(std::string_view(block.data(), static_cast<std::size_t>(got)));
    }
    if (total != member.size) {
        throw TxtError(ArchiveMessages::SizeMismatch(path_.View(), name));
    }
}

// Holds the whole member in memory and reserves by the recorded size. If Read throws, the caller
// gets no partial bytes.
std::string ZipArchive::ReadAll(const ArchiveMember& member) const {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(member.size));
    Read(member, [&](std::string_view block) { bytes += block; });
    return bytes;
}

// Judges by the last four bytes only, without opening the file. The lowering covers just A to Z
// and ignores the locale, so "A.ZIP" passes.
bool IsZipArchivePath(const FsPath& path) {
    const std::string_view view = path.View();
    if (view.size() < 4) {
        return false;
    }
    std::string tail(view.substr(view.size() - 4));
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return tail == ".zip";
}

}  // namespace txt
