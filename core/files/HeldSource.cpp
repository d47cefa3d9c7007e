/*
 * Opens a source file and takes its identity, then optionally maps it through that same handle;
 * each failing step raises instead of returning a partial result.
 */
#include "core/files/HeldSource.h"

#include <optional>
#include <utility>

#include "core/common/Errors.h"

namespace txt {

HeldSource HoldToRead(const FsPath& path) {
    platform::File file = platform::File::Open(path, platform::Access::Read, platform::Share::Read);
    if (!file) {
        RaiseCannotOpen(path, file.Error());
    }
    // Taken from the open handle rather than from the path, so it describes the file actually
    // being read even if the name is replaced meanwhile.
    std::optional<platform::FileIdentity> identity = platform::IdentityOf(file);
    if (!identity) {
        RaiseCannotOpen(path, file.Error());
    }
    return {std::move(file), *identity};
}

MappedSource MapToRead(const FsPath& path) {
    MappedSource source{HoldToRead(path), {}};
    source.mapping = platform::FileMapping::Map(source.held.file);
    if (!source.mapping.Valid()) {
        RaiseIoError(source.mapping.Error());
    }
    return source;
}

}  // namespace txt
