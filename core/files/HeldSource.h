#pragma once

// A file a tool reads and then rewrites or checks against: opened shared with other
// readers, with what it was when opened (its identity), so that a rewrite can tell whether
// another program replaced it meanwhile.

#include "platform/files/File.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileMapping.h"
#include "platform/text/TextTypes.h"

namespace txt {

struct HeldSource {
    platform::File file;
    platform::FileIdentity identity;
};

/// `path` opened to be read; raises "Cannot open file" when it cannot be opened or looked at.
HeldSource HoldToRead(const FsPath& path);

struct MappedSource {
    HeldSource held;
    platform::FileMapping mapping;
};

/// `path` held as HoldToRead holds it and mapped whole; raises an I/O error when the mapping
/// fails.
MappedSource MapToRead(const FsPath& path);

}  // namespace txt
